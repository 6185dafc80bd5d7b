/*
 * Finds a folder's entry by name without regard to case, from names read earlier when the folder's
 * device, node and both times still match. The stat result is the key: FindCaseless looks for a
 * kept reading with it and otherwise reads the folder, while AnswerFromKept only consults what is
 * kept. One mutex guards the kept readings and the count. The status has to be taken before the
 * names are read: a change in between then leaves the reading with outdated times, which the next
 * stat does not match.
 */
#include "platform/win32/folder_names.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace plat {
namespace {

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Whether `time` lies at least `seconds` before `now`.
bool SettledBy(const timespec& time, const timespec& now, double seconds) {
  // The nanosecond difference may be negative and borrows from the seconds: 10.9 s to 12.1 s gives
  // 2 - 0.8 = 1.2, not yet settled at 2.0. A time ahead of the clock gives a negative age, so it
  // does not count as settled.
  const double age = double(now.tv_sec - time.tv_sec) + double(now.tv_nsec - time.tv_nsec) * 1e-9;
  return age >= seconds;
}

// The first of `names` equal to `name` without regard to case, in byte order.
template <class Names> std::string FirstCaseless(const Names& names, const std::string& name) {
  // Points into `names`, so the caller keeps them unchanged until the copy is made. With "readme"
  // and "README" present, "README" wins, as 'R' sorts before 'r'.
  const char* found = nullptr;
  for (const auto& candidate : names)
    if (::strcasecmp(candidate.c_str(), name.c_str()) == 0 && (found == nullptr || std::strcmp(found, candidate.c_str()) > 0))
      found = candidate.c_str();
  return found != nullptr ? std::string(found) : std::string();
}

} // namespace

timespec FolderNames::Now() const {
  if (mNow != nullptr)
    return mNow();
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

std::string FolderNames::FindCaseless(const std::string& folder, const std::string& name) {
  struct stat st;
  if (::stat(folder.empty() ? "." : folder.c_str(), &st) != 0)
    return std::string();
  return FindCaseless(folder, st, name);
}

bool FolderNames::AnswerFromKept(const struct stat& st, const std::string& name, bool& exact, std::string& caseless) {
  std::lock_guard<std::mutex> hold(mLock);
  for (const Kept& kept : mKept) {
    if (kept.mDevice != st.st_dev || kept.mNode != st.st_ino || !SameTime(kept.mModified, st.st_mtim) ||
        !SameTime(kept.mChanged, st.st_ctim))
      continue;
    exact = false;
    for (const HeapString& candidate : kept.mNames)
      if (candidate.size() == name.size() && std::memcmp(candidate.data(), name.data(), name.size()) == 0) {
        exact = true;
        break;
      }
    caseless = exact ? std::string() : FirstCaseless(kept.mNames, name);
    return true;
  }
  return false;
}

std::string FolderNames::FindCaseless(const std::string& folder, const struct stat& st, const std::string& name) {
  const char* path = folder.empty() ? "." : folder.c_str();
  if (!S_ISDIR(st.st_mode))
    return std::string();
  // Held across the directory read too, so two threads cannot both read and keep the same folder.
  std::lock_guard<std::mutex> hold(mLock);
  for (size_t i = 0; i < mKept.size(); ++i) {
    const Kept& kept = mKept[i];
    if (kept.mDevice != st.st_dev || kept.mNode != st.st_ino)
      continue;
    if (SameTime(kept.mModified, st.st_mtim) && SameTime(kept.mChanged, st.st_ctim))
      return FirstCaseless(kept.mNames, name);
    // Same folder but other times: the old reading goes before a new one is added, which keeps one
    // reading per folder.
    mKept.erase(mKept.begin() + long(i));
    break;
  }

  // Only the names are read: no look at each entry's kind, no sorted copy.
  DIR* dir = ::opendir(path);
  if (dir == nullptr)
    return std::string();
  ++muReadings;
  Kept reading;
  reading.mDevice = st.st_dev;
  reading.mNode = st.st_ino;
  reading.mModified = st.st_mtim;
  reading.mChanged = st.st_ctim;
  while (const struct dirent* entry = ::readdir(dir)) {
    const char* candidate = entry->d_name;
    if (std::strcmp(candidate, ".") != 0 && std::strcmp(candidate, "..") != 0)
      reading.mNames.emplace_back(candidate);
  }
  ::closedir(dir);
  // Searched before the reading is moved into the list, and answered even when the reading is too
  // fresh to keep.
  std::string found = FirstCaseless(reading.mNames, name);
  const timespec now = Now();
  if (SettledBy(st.st_mtim, now, kSettleSeconds) && SettledBy(st.st_ctim, now, kSettleSeconds)) {
    // Drops the reading made longest ago; a hit does not move a reading back.
    if (mKept.size() >= kMaxFolders)
      mKept.erase(mKept.begin());
    mKept.push_back(std::move(reading));
  }
  return found;
}

uint64_t FolderNames::Readings() const {
  std::lock_guard<std::mutex> hold(mLock);
  return muReadings;
}

FolderNames& FolderNames::Shared() {
  // Made on first use and never destroyed: file look-ups may come from any
  // thread until the very end of the program.
  static FolderNames* sShared = [] {
    void* block = std::malloc(sizeof(FolderNames));
    if (block == nullptr)
      std::abort();
    return new (block) FolderNames();
  }();
  return *sShared;
}

} // namespace plat
