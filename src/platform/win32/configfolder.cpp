/*
 * Finds the settings folder from environment variables and replaces files so that a reader of the
 * target name meets the old contents or the new. CopyFile ties the steps together: it fills a
 * temporary file beside the target, syncs it, then has ReplaceFile rename it and sync the parent
 * folder. Failures come back as false or an empty path, and no state is kept between calls.
 */
#include "platform/win32/configfolder.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace plat {

namespace {

// The variable's value as an absolute path; empty when unset, empty or relative.
std::filesystem::path AbsoluteFromVariable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] == '\0')
    return {};
  std::filesystem::path path(value);
  if (!path.is_absolute())
    return {};
  return path;
}

} // namespace

std::filesystem::path GetApplicationDataFolder() {
  const char* appdata = std::getenv("APPDATA");
  // A set APPDATA settles the answer even when unusable: with APPDATA=data and HOME=/home/u the
  // result is empty, not /home/u/.config.
  if (appdata != nullptr && appdata[0] != '\0')
    return AbsoluteFromVariable("APPDATA");
  if (std::filesystem::path config = AbsoluteFromVariable("XDG_CONFIG_HOME"); !config.empty())
    return config;
  if (std::filesystem::path home = AbsoluteFromVariable("HOME"); !home.empty())
    return home / ".config";
  return {};
}

bool MakeFolders(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // The outcome is judged by what exists now, so a folder that was already there gives true and a
  // plain file of that name gives false.
  return std::filesystem::is_directory(folder, error);
}

bool SyncFile(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
}

bool SyncFolder(const std::filesystem::path& folder) {
  // The parent of a bare name such as "a.cfg" is an empty path, which stands for the working
  // folder.
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return false;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
}

bool ReplaceFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code error;
  std::filesystem::rename(from, to, error);
  if (error)
    return false;
  SyncFolder(to.parent_path()); // the rename stands; a folder that cannot be synced does not undo it
  return true;
}

std::filesystem::path CopyTempPath(const std::filesystem::path& to) { return std::filesystem::path(to.string() + ".tmp"); }

bool CopyFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  const std::filesystem::path temp = CopyTempPath(to);
  std::error_code error;
  std::filesystem::copy_file(from, temp, std::filesystem::copy_options::overwrite_existing, error);
  // The order matters: the contents reach storage before the rename gives them the final name.
  if (error || !SyncFile(temp) || !ReplaceFile(temp, to)) {
    // Removing the temporary file may change errno, so the value is kept for the caller.
    const int reason = errno;
    RemoveFile(temp);
    errno = reason;
    return false;
  }
  return true;
}

bool RemoveFile(const std::filesystem::path& file) {
  std::error_code error;
  std::filesystem::remove(file, error);
  // A file that was already missing counts as removed. The link itself is checked, not its target,
  // so a dangling link still counts as present.
  return !error && !std::filesystem::exists(std::filesystem::symlink_status(file, error));
}

} // namespace plat
