// Files, folders and file times for this platform, over POSIX and
// std::filesystem. Every path given here may use '\' or '/' as separator; where
// a name does not exist as written, each element is matched against the folder's
// entries without regard to case (the first match in name order wins).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace plat {

// The path with every '\' turned into '/' and, where it does not exist as
// written, each element matched case-insensitively. Elements that match nothing
// are kept as written, so a file about to be created keeps its given name.
std::string ResolveFileName(const std::string& path);

// Between BeginKeptLookups and its EndKeptLookups on a thread, that thread's
// look-ups keep what they learn of the file system (whether a path is there,
// a folder's status, the caseless match of a name in a folder, an element
// that matches nothing) and answer the same
// questions from it, without asking the system again. For a burst of
// look-ups during which nothing else changes the files looked at (a level's
// start). The pairs nest; when the last one ends, everything kept goes and
// the next look-up asks afresh. Opening a file for writing or changing the
// working folder drops what was kept.
void BeginKeptLookups();
void EndKeptLookups();

// The working folder, without a trailing separator; "" when it cannot be read.
std::string GetCurrentFolder();
// Changes the working folder; false when the folder cannot be entered.
bool SetCurrentFolder(const std::string& folder);

// Opens a file with a C runtime mode text ("rb", "wb", "at+", "a+", ...). The
// text-mode letter 't' means nothing here and is dropped. Null on failure; a
// folder never opens.
std::FILE* OpenFile(const std::string& path, const char* mode);
// The same; `missing` is set when the path, as written and in any case,
// names nothing (and so does not open, whatever the mode).
std::FILE* OpenFile(const std::string& path, const char* mode, bool& missing);

// True when the path names an existing file or folder that can be opened for
// reading.
bool CanOpenForReading(const std::string& path);

// True when the path names an existing folder (links to folders count).
bool IsFolder(const std::string& path);

// Calendar fields of a time, in UTC.
struct CalendarTime {
  int miYear = 0;
  int miMonth = 0; // 1..12
  int miDay = 0;   // 1..31
  int miHour = 0;
  int miMinute = 0;
  int miSecond = 0;
};

// The last-write time of an existing, readable plain file (not a folder).
bool GetFileWriteTime(const std::string& path, CalendarTime& out);

// One entry of a folder listing ("." and ".." are never listed).
struct FolderEntry {
  enum class EKind {
    kFile,         // a plain file, or a link to one
    kFolder,       // a folder (never a link)
    kLinkToFolder, // a symbolic link whose target is a folder
    kOther,        // broken links, devices, pipes, sockets
  };
  std::string mName;
  EKind meKind = EKind::kOther;
};

// Lists a folder, entries sorted by name (byte order). False when the folder
// cannot be read.
bool ListFolder(const std::string& folder, std::vector<FolderEntry>& out);

} // namespace plat
