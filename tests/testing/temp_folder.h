// A temporary folder for file tests: created empty under the system's
// temporary folder, removed with everything in it when the object ends.
//
// A process that a test program starts for a test (a death test's child,
// forked at its statement or the program started again for it, or any other
// fork) mostly ends without running destructors: its folders are made inside
// one folder of the test program's, ChildrenFolder, which the program removes
// after each test and at its end (tests/testing/children_folder.cpp, compiled
// into every test program). An object removes its folder only in the process
// that made it: a forked child that ends by exit() leaves its parent's
// folders alone.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>

namespace vixtest {

namespace detail {

// Whether this process is a test program started afresh by its parent for
// one death test (GoogleTest's "threadsafe" style).
inline bool StartedForADeathTest() {
  std::ifstream arguments("/proc/self/cmdline", std::ios::binary);
  for (std::string argument; std::getline(arguments, argument, '\0');)
    if (argument.rfind("--gtest_internal_run_death_test", 0) == 0)
      return true;
  return false;
}

} // namespace detail

// The test program's process: this one, or the program that started this one
// for a death test. Taken as the program starts, so a fork keeps its parent's.
inline const pid_t kTestProgramPid = detail::StartedForADeathTest() ? ::getppid() : ::getpid();

// The folder in which the processes that the test program `program` starts
// for its tests make their temporary folders.
inline std::filesystem::path ChildrenFolder(pid_t program) {
  std::error_code ignored;
  return std::filesystem::temp_directory_path(ignored) / ("vixtest-children-" + std::to_string(program));
}

// The system's temporary folder (TMPDIR's, else /tmp) with a closing slash.
// GoogleTest's own TempDir reads only TEST_TMPDIR.
inline std::string TempDir() {
  std::string path = std::filesystem::temp_directory_path().string();
  if (path.empty() || path.back() != '/')
    path += '/';
  return path;
}

class TempFolder {
public:
  TempFolder() : mOwner(::getpid()) {
    std::filesystem::path root = std::filesystem::temp_directory_path();
    if (mOwner != kTestProgramPid) {
      root = ChildrenFolder(kTestProgramPid);
      std::error_code ignored;
      std::filesystem::create_directory(root, ignored);
    }
    std::string pattern = (root / "vixtest-XXXXXX").string();
    char* made = ::mkdtemp(pattern.data());
    if (made != nullptr)
      mPath = made;
  }
  ~TempFolder() {
    if (mPath.empty() || ::getpid() != mOwner)
      return;
    std::error_code ignored;
    std::filesystem::remove_all(mPath, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder, without a trailing slash.
  const std::string& Path() const { return mPath; }
  // The folder followed by '/' and the relative name.
  std::string operator/(const std::string& name) const { return mPath + "/" + name; }

  // Writes a file (creating its folders) and returns its full name.
  std::string Write(const std::string& name, const std::string& contents) const {
    std::string full = *this / name;
    std::filesystem::create_directories(std::filesystem::path(full).parent_path());
    std::ofstream(full, std::ios::binary) << contents;
    return full;
  }
  // Copies the folder `source` as the relative name and returns its full
  // name: its files hard links (a user replaces a file, never writes into
  // it), or copies where the temporary folder is on another file system.
  std::string LinkTree(const std::string& source, const std::string& name) const {
    namespace fs = std::filesystem;
    const std::string full = *this / name;
    std::error_code notLinked;
    fs::copy(source, full, fs::copy_options::recursive | fs::copy_options::create_hard_links, notLinked);
    if (notLinked) {
      fs::remove_all(full, notLinked);
      fs::copy(source, full, fs::copy_options::recursive);
    }
    return full;
  }
  // Creates a folder (and its parents) and returns its full name.
  std::string MakeFolder(const std::string& name) const {
    std::string full = *this / name;
    std::filesystem::create_directories(full);
    return full;
  }

private:
  pid_t mOwner;
  std::string mPath;
};

// Makes a folder the working folder for the object's life.
class ScopedWorkingFolder {
public:
  explicit ScopedWorkingFolder(const std::string& folder)
      : mPrevious(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~ScopedWorkingFolder() {
    std::error_code ignored;
    std::filesystem::current_path(mPrevious, ignored);
  }
  ScopedWorkingFolder(const ScopedWorkingFolder&) = delete;
  ScopedWorkingFolder& operator=(const ScopedWorkingFolder&) = delete;

private:
  std::filesystem::path mPrevious;
};

} // namespace vixtest
