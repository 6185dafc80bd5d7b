// Recursive file search with wild cards, and the file and folder choosers.
#include "vix/file/file_env.h"

#include "vix/kernel/assert.h"
#include "vix/kernel/debug.h"
#include "platform/shell/choosers.h"
#include "platform/win32/files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>

namespace vix {

bool CFileEnv::WildcardMatch(const char* name, const char* pattern) {
  // Greedy match with one back-tracking point: the last '*' seen.
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*name != '\0') {
    if (*pattern == '*') {
      star = pattern++;
      resume = name;
    } else if (*pattern == '?' || *pattern == *name) {
      ++pattern;
      ++name;
    } else if (star != nullptr) {
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*')
    ++pattern;
  return *pattern == '\0';
}

vector<std::string> CFileEnv::filespec_search(const std::string& wildcard, const file::Path& root) {
  file::Path absolute;
  root.ToAbsolute(absolute, file::Path::EPATHTYPE_DOS);
  std::string start = absolute.c_str();
  if (start.empty())
    start = "./";
  std::replace(start.begin(), start.end(), '/', '\\');
  // The root names a folder even when it was written without a final separator.
  if (start.back() != '\\')
    start += '\\';
  const std::string pattern = wildcard.empty() ? std::string("*") : wildcard;

  vector<std::string> found;
  vector<std::string> pending;
  pending.push_back(start);
  std::vector<plat::FolderEntry> entries;
  while (!pending.empty()) {
    const std::string folder = pending.back();
    pending.pop_back();
    // A folder that cannot be read is skipped.
    if (!plat::ListFolder(folder, entries))
      continue;
    for (const plat::FolderEntry& entry : entries) {
      std::this_thread::yield();
      if (entry.meKind == plat::FolderEntry::EKind::kFile && WildcardMatch(entry.mName.c_str(), pattern.c_str()))
        found.push_back(folder + entry.mName);
    }
    // Only real folders are entered: a link to a folder could lead back up
    // the tree.
    for (const plat::FolderEntry& entry : entries) {
      std::this_thread::yield();
      if (entry.meKind == plat::FolderEntry::EKind::kFolder)
        pending.push_back(folder + entry.mName + "\\");
    }
  }
  return found;
}

std::set<std::string> CFileEnv::filespec_search_sorted(const std::string& wildcard, const file::Path& root) {
  const vector<std::string> found = filespec_search(wildcard, root);
  return std::set<std::string>(found.begin(), found.end());
}

std::string CFileEnv::BrowseForFolder(const std::string& title) {
  std::string folder;
  if (!plat::ChooseFolder(title, folder))
    return std::string();
  char filebuffer[1024];
  const size_t slen = folder.size() + 1;
  VIX_ASSERT(slen<sizeof(filebuffer));
  std::snprintf(filebuffer, sizeof(filebuffer), "%s\\", folder.c_str());
  std::string result = filebuffer;
  std::replace(result.begin(), result.end(), '\\', '/');
  return result;
}

std::string getfilename(const std::string& filterName, const std::string& filterPattern,
                        const std::string&, const std::string&) {
  // The last choice is kept for the next call.
  static char sFileName[260];
  static const char kAllFiles[] = "All Files (*.*)";
  static const char kAllPattern[] = "*.*";
  char filter[260] = {};
  const size_t needed =
      filterName.size() + 1 + filterPattern.size() + 1 + sizeof(kAllFiles) + sizeof(kAllPattern) + 1;
  if (needed > sizeof(filter)) {
    vixprintf("ERROR: getfilename: filter \"%s\" \"%s\" is too long\n", filterName.c_str(),
              filterPattern.c_str());
    return std::string();
  }
  char* out = filter;
  for (const char* piece : {filterName.c_str(), filterPattern.c_str(), kAllFiles, kAllPattern}) {
    const size_t n = std::strlen(piece);
    std::memcpy(out, piece, n);
    out += n + 1; // the zero byte is already there
  }
  if (!plat::ChooseFileToOpen(filter, sFileName, sizeof(sFileName), "ma4"))
    return std::string();
  return sFileName;
}

} // namespace vix
