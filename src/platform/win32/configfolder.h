// The folder that keeps the user's application settings, and the few file
// operations that replace a settings file safely.
//
// "APPDATA" names the folder when it is set; otherwise "XDG_CONFIG_HOME", and
// otherwise ".config" under "HOME". An empty variable counts as unset, and a
// value that is not an absolute path is not used (a relative one would depend
// on the working folder).
#pragma once

#include <filesystem>

namespace plat {

// The settings folder, or an empty path when no variable names a usable one.
std::filesystem::path GetApplicationDataFolder();

// Creates the folder and its parents; true when it exists afterwards.
bool MakeFolders(const std::filesystem::path& folder);

// Writes what the system still holds of the file out to its storage.
bool SyncFile(const std::filesystem::path& file);

// Renames a file over another (which is replaced in one step).
bool ReplaceFile(const std::filesystem::path& from, const std::filesystem::path& to);

// Copies a file over another (which is replaced).
bool CopyFile(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes a file; true when it no longer exists.
bool RemoveFile(const std::filesystem::path& file);

} // namespace plat
