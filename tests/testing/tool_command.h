// Runs a tool's command line from a test: the command's standard error is
// kept in a file of the given folder and handed back, with the exit status.
#pragma once

#include "testing/temp_folder.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>

namespace vixtest {

// The exit status of `command` (a tool and its arguments, all our own paths),
// -1 when it did not run to its end; `errors` gets what it wrote to standard error.
inline int RunToolCommand(const std::string& command, const TempFolder& folder, std::string& errors) {
  const std::string file = folder / "tool-errors";
  const int status = std::system((command + " 2>" + file).c_str());
  std::ifstream in(file);
  errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace vixtest
