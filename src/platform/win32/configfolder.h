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

// Writes the folder's entries (names made, renamed or removed in it) out to
// its storage.
bool SyncFolder(const std::filesystem::path& folder);

// Renames a file over another (which is replaced in one step), then syncs
// the folder that holds them.
bool ReplaceFile(const std::filesystem::path& from, const std::filesystem::path& to);

// The temporary file beside `to` that CopyFile writes: `to` followed by ".tmp".
std::filesystem::path CopyTempPath(const std::filesystem::path& to);

// Copies a file over another: the copy is written to CopyTempPath(to),
// synced, and renamed over `to` (ReplaceFile). A copy cut part way (the
// process ended, the disc full) leaves `to` as it was and the temporary file
// behind; a failed copy removes it.
bool CopyFile(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes a file; true when it no longer exists.
bool RemoveFile(const std::filesystem::path& file);

} // namespace plat
