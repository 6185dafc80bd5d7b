// A fuzz target's own folder for the files its reader opens: made under the
// system's temporary folder (TMPDIR's, else /tmp) on first use, and removed
// with what it holds when the process ends by exit, as libFuzzer ends after
// its runs or its time. A run stopped by a crash, a sanitizer report or an
// interrupt ends at once and leaves the folder, the last input in it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace vixfuzz {

class TemporaryFolder {
public:
  // Named "vixfuzz-<name>-XXXXXX"; a target that cannot make it stops.
  explicit TemporaryFolder(const char* name) {
    std::error_code failed;
    std::string pattern =
        (std::filesystem::temp_directory_path(failed) / (std::string("vixfuzz-") + name + "-XXXXXX")).string();
    if (failed || ::mkdtemp(pattern.data()) == nullptr)
      std::abort();
    mPath = pattern;
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(mPath, ignored);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  // The folder, without a closing slash.
  const std::string& Path() const { return mPath; }

private:
  std::string mPath;
};

// The target's one folder, made the first time (`name` names it then).
inline const std::string& OwnFolder(const char* name) {
  static const TemporaryFolder sFolder(name);
  return sFolder.Path();
}

} // namespace vixfuzz
