#include "platform/win32/files.h"

#include "platform/win32/folder_names.h"
#include "platform/heap_allocator.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>

namespace plat {
namespace {

// What one thread's look-ups learnt while it keeps them (KeptLookups).
struct KeptAnswers {
  int depth = 0;
  HeapMap<HeapString, bool> present;       // by lstat: something is there
  HeapMap<HeapString, std::optional<struct stat>> status; // by stat: nothing, or what is there
  HeapMap<HeapString, HeapString> caseless; // by folder and name: the match
  // A path as written up to an element that matched nothing, and that path
  // as resolved: every path through it is missing.
  HeapVector<std::pair<HeapString, HeapString>> missing;

  void Clear() {
    present.clear();
    status.clear();
    caseless.clear();
    missing.clear();
  }
};
thread_local KeptAnswers tKept;

bool Exists(const std::string& path) {
  struct stat st;
  if (tKept.depth == 0)
    return ::lstat(path.c_str(), &st) == 0;
  HeapString key(path.c_str(), path.size());
  const auto kept = tKept.present.find(key);
  if (kept != tKept.present.end())
    return kept->second;
  const bool there = ::lstat(path.c_str(), &st) == 0;
  tKept.present.emplace(std::move(key), there);
  return there;
}

// The status of a folder ("" is the working folder) by stat; false when
// nothing is there.
bool FolderStatus(const std::string& folder, struct stat& st) {
  const char* path = folder.empty() ? "." : folder.c_str();
  if (tKept.depth == 0)
    return ::stat(path, &st) == 0;
  HeapString key(path);
  auto kept = tKept.status.find(key);
  if (kept == tKept.status.end()) {
    std::optional<struct stat> found;
    if (::stat(path, &st) == 0)
      found = st;
    kept = tKept.status.emplace(std::move(key), found).first;
  }
  if (kept->second)
    st = *kept->second;
  return kept->second.has_value();
}

// The entry of a folder whose name matches without regard to case ("" for
// none), `st` the folder's status.
std::string FindCaseless(const std::string& folder, const struct stat& st, const std::string& name) {
  if (tKept.depth == 0)
    return FolderNames::Shared().FindCaseless(folder, st, name);
  HeapString key((folder + '/' + name).c_str());
  const auto kept = tKept.caseless.find(key);
  if (kept != tKept.caseless.end())
    return std::string(kept->second.c_str(), kept->second.size());
  std::string match = FolderNames::Shared().FindCaseless(folder, st, name);
  tKept.caseless.emplace(std::move(key), HeapString(match.c_str(), match.size()));
  return match;
}

// Inside kept look-ups: the answer for a path through an element already
// found to match nothing.
bool KeptMissing(const std::string& text, std::string& resolved) {
  for (const auto& [written, as] : tKept.missing)
    if (text.size() >= written.size() && text.compare(0, written.size(), written.c_str()) == 0 &&
        (text.size() == written.size() || text[written.size()] == '/')) {
      resolved = std::string(as.c_str(), as.size()) + text.substr(written.size());
      return true;
    }
  return false;
}

// The path with every '\\' turned into '/' and each element that does not
// exist as written matched without regard to case (see ResolveFileName).
// `missing` is set when an element (as written or in any case) names
// nothing: the path as answered does not exist, and nothing that needs it
// to exist has to ask the system again.
std::string Resolve(const std::string& path, bool& missing) {
  missing = false;
  std::string text = path;
  std::replace(text.begin(), text.end(), '\\', '/');
  if (text.empty())
    return text;
  const size_t last = text.rfind('/');
  if (tKept.depth > 0) {
    std::string kept;
    if (KeptMissing(text, kept)) {
      missing = true;
      return kept;
    }
    // A name in a folder whose names are kept (and whose status this start
    // has read) is answered from those names: the same answer as below.
    if (last != std::string::npos && last + 1 < text.size()) {
      const std::string element = text.substr(last + 1);
      const std::string folder = text.substr(0, last + 1);
      struct stat status;
      bool exact = false;
      std::string match;
      if (element != "." && element != ".." && FolderStatus(folder, status) && S_ISDIR(status.st_mode) &&
          FolderNames::Shared().AnswerFromKept(status, element, exact, match)) {
        if (exact)
          return text;
        missing = match.empty();
        return folder + (match.empty() ? element : match);
      }
    }
  }
  if (Exists(text))
    return text;

  // Most often only the last element differs (or names nothing yet): when
  // the folder above it exists as written, only that folder is searched.
  if (last != std::string::npos && last + 1 < text.size()) {
    const std::string element = text.substr(last + 1);
    const std::string folder = text.substr(0, last + 1);
    struct stat status;
    if (element != "." && element != ".." && FolderStatus(folder, status)) {
      const std::string match = FindCaseless(folder, status, element);
      missing = match.empty();
      return folder + (match.empty() ? element : match);
    }
  }

  // Walk the elements: `resolved` always ends in '/' (or is empty for a
  // relative path) before the next element is added.
  std::string resolved;
  size_t pos = 0;
  if (text[0] == '/') {
    resolved = "/";
    pos = 1;
  }
  while (pos <= text.size()) {
    size_t slash = text.find('/', pos);
    bool last = slash == std::string::npos;
    std::string element = text.substr(pos, last ? std::string::npos : slash - pos);
    if (!element.empty() && element != "." && element != ".." && !Exists(resolved + element)) {
      struct stat status;
      std::string match;
      if (FolderStatus(resolved, status))
        match = FindCaseless(resolved, status, element);
      if (match.empty()) {
        // Nothing matches: keep the rest as written.
        missing = true;
        if (tKept.depth > 0)
          tKept.missing.emplace_back(HeapString(text.c_str(), pos + element.size()),
                                     HeapString((resolved + element).c_str()));
        resolved += text.substr(pos);
        return resolved;
      }
      element = match;
    }
    resolved += element;
    if (last)
      break;
    resolved += '/';
    pos = slash + 1;
  }
  return resolved;
}

} // namespace

std::string ResolveFileName(const std::string& path) {
  bool missing = false;
  return Resolve(path, missing);
}

std::string GetCurrentFolder() {
  std::vector<char> buffer(256);
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr)
      return std::string(buffer.data());
    if (errno != ERANGE)
      return std::string();
    buffer.resize(buffer.size() * 2);
  }
}

bool SetCurrentFolder(const std::string& folder) {
  const bool changed = ::chdir(ResolveFileName(folder).c_str()) == 0;
  tKept.Clear(); // relative paths may name other places now
  return changed;
}

void BeginKeptLookups() { ++tKept.depth; }

void EndKeptLookups() {
  if (tKept.depth > 0 && --tKept.depth == 0)
    tKept.Clear();
}

std::FILE* OpenFile(const std::string& path, const char* mode) {
  bool missing = false;
  return OpenFile(path, mode, missing);
}

std::FILE* OpenFile(const std::string& path, const char* mode, bool& missing) {
  missing = false;
  std::string cmode;
  for (const char* c = mode; c && *c; ++c) {
    if (*c != 't')
      cmode += *c;
  }
  if (path.empty() || cmode.empty())
    return nullptr;
  const std::string resolved = Resolve(path, missing);
  // Reading needs the file to be there.
  if (missing && cmode[0] == 'r') {
    errno = ENOENT;
    return nullptr;
  }
  // What is written may make what was kept untrue.
  if (cmode[0] != 'r' || cmode.find('+') != std::string::npos)
    tKept.Clear();
  std::FILE* file = std::fopen(resolved.c_str(), cmode.c_str());
  // A folder is not a file: it does not open.
  struct stat st;
  if (file != nullptr && ::fstat(::fileno(file), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(file);
    errno = EISDIR;
    return nullptr;
  }
  return file;
}

bool CanOpenForReading(const std::string& path) {
  if (path.empty())
    return false;
  int fd = ::open(ResolveFileName(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  ::close(fd);
  return true;
}

bool IsFolder(const std::string& path) {
  if (path.empty())
    return false;
  bool missing = false;
  const std::string resolved = Resolve(path, missing);
  struct stat st;
  return !missing && ::stat(resolved.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool GetFileWriteTime(const std::string& path, CalendarTime& out) {
  if (path.empty())
    return false;
  int fd = ::open(ResolveFileName(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  struct stat st;
  bool ok = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
  ::close(fd);
  if (!ok)
    return false;
  std::tm fields;
  time_t seconds = st.st_mtim.tv_sec;
  if (::gmtime_r(&seconds, &fields) == nullptr)
    return false;
  out.miYear = fields.tm_year + 1900;
  out.miMonth = fields.tm_mon + 1;
  out.miDay = fields.tm_mday;
  out.miHour = fields.tm_hour;
  out.miMinute = fields.tm_min;
  out.miSecond = fields.tm_sec;
  return true;
}

bool ListFolder(const std::string& folder, std::vector<FolderEntry>& out) {
  out.clear();
  std::string base = ResolveFileName(folder.empty() ? std::string(".") : folder);
  DIR* dir = ::opendir(base.c_str());
  if (dir == nullptr)
    return false;
  if (base.back() != '/')
    base += '/';
  while (struct dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..")
      continue;
    FolderEntry item;
    item.mName = name;
    struct stat st;
    std::string full = base + name;
    if (::lstat(full.c_str(), &st) == 0) {
      if (S_ISLNK(st.st_mode)) {
        struct stat target;
        if (::stat(full.c_str(), &target) == 0) {
          if (S_ISDIR(target.st_mode))
            item.meKind = FolderEntry::EKind::kLinkToFolder;
          else if (S_ISREG(target.st_mode))
            item.meKind = FolderEntry::EKind::kFile;
        }
      } else if (S_ISDIR(st.st_mode)) {
        item.meKind = FolderEntry::EKind::kFolder;
      } else if (S_ISREG(st.st_mode)) {
        item.meKind = FolderEntry::EKind::kFile;
      }
    }
    out.push_back(std::move(item));
  }
  ::closedir(dir);
  std::sort(out.begin(), out.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.mName < b.mName; });
  return true;
}

} // namespace plat
