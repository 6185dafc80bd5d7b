// A temporary folder for file tests: created empty under the system's
// temporary folder, removed with everything in it when the object ends.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace vixtest {

class TempFolder {
public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vixtest-XXXXXX").string();
    char* made = ::mkdtemp(pattern.data());
    if (made != nullptr)
      mPath = made;
  }
  ~TempFolder() {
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
  // Creates a folder (and its parents) and returns its full name.
  std::string MakeFolder(const std::string& name) const {
    std::string full = *this / name;
    std::filesystem::create_directories(full);
    return full;
  }

private:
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
