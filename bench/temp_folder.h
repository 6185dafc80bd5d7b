// A folder of a benchmark program's own under the system's temporary folder
// (TMPDIR's, else /tmp): made on first use and
// removed, with everything in it, when the program ends (a program that ends
// by std::_Exit removes it first, as static destructors do not run then).
// Children forked by the program leave it to the parent.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace vixbench {

class TempFolder {
public:
  // `prefix` names the folder: <temporary folder>/<prefix>-XXXXXX. A folder
  // that cannot be made stops the program with a line naming it.
  explicit TempFolder(const char* prefix) : mParent(::getpid()) {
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
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder() { Remove(); }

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

} // namespace vixbench
