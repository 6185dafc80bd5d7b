// A fuzz target's own folder for the files its reader opens: made under the
// system's temporary folder (TMPDIR's, else /tmp) on first use, and removed
// with what it holds when the process ends by exit, as libFuzzer ends after
// its runs or its time. A run stopped by a crash, a sanitizer report or an
// interrupt ends at once and leaves the folder, the last input in it.
#pragma once

#include "../tests/testing/process_folder.h"

#include <string>

namespace vixfuzz {

// The target's one folder, "vixfuzz-<name>-XXXXXX", made the first time
// (`name` names it then).
inline const std::string& OwnFolder(const char* name) {
  static const vixtest::ProcessFolder sFolder((std::string("vixfuzz-") + name).c_str());
  return sFolder.Path();
}

} // namespace vixfuzz
