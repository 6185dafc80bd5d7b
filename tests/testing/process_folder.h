// A folder of a program's own (a benchmark's, a fuzz target's) under the
// system's temporary folder (TMPDIR's, else /tmp): made when the object is,
// and removed with everything in it when the object ends, at the program's
// end for a static one (a program that ends by std::_Exit calls Remove first,
// as static destructors do not run then). Only the process that made it
// removes it: a forked child leaves it to its parent. A program stopped by a
// crash or a signal leaves it behind.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace vixtest {

class ProcessFolder {
public:
  // `prefix` names the folder: <temporary folder>/<prefix>-XXXXXX. A folder
  // that cannot be made stops the program with a line naming it.
  explicit ProcessFolder(const char* prefix) : mParent(::getpid()) {
    std::error_code failed;
    std::filesystem::path under = std::filesystem::temp_directory_path(failed);
    if (failed)
      under = "/tmp";
    std::string pattern = (under / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::printf("ERROR: no temporary folder %s\n", pattern.c_str());
      std::fflush(stdout);
      std::abort();
    }
    mPath = pattern;
  }
  ProcessFolder(const ProcessFolder&) = delete;
  ProcessFolder& operator=(const ProcessFolder&) = delete;
  ~ProcessFolder() { Remove(); }

  const std::string& Path() const { return mPath; }

  void Remove() {
    if (mPath.empty() || ::getpid() != mParent)
      return;
    std::error_code ignored;
    std::filesystem::remove_all(mPath, ignored);
    mPath.clear();
  }

private:
  std::string mPath;
  pid_t mParent;
};

} // namespace vixtest
