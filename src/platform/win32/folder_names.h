// The names in folders, kept between caseless look-ups. A name that does not
// exist as written is looked for in its folder without regard to case, and
// loaders probe for names that are not there all the time (each extension in
// turn, each localised location first), so each such probe would read the
// whole folder again. A folder's names are kept while the folder stays as it
// was read: same device and node, same change and modification times.
//
// A folder changed in the last kSettleSeconds is read every time and not
// kept: the file system stamps its times from a clock that may step in
// coarse ticks, so a name added in the same tick as a read could leave both
// times as they were. Once a folder's times are older than that, any change
// gives it newer times, and a kept reading is never stale.
#pragma once

#include "platform/heap_allocator.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>

namespace plat {

class FolderNames {
public:
  static constexpr double kSettleSeconds = 2.0;
  static constexpr size_t kMaxFolders = 64;

  // `now` gives the time to judge a folder's times against (the real time
  // when null).
  explicit FolderNames(timespec (*now)() = nullptr) : mNow(now) {}
  FolderNames(const FolderNames&) = delete;
  FolderNames& operator=(const FolderNames&) = delete;

  // The entry of `folder` ("" for the working folder) whose name equals
  // `name` without regard to case; the first in name (byte) order when
  // several do. "" when none does or the folder cannot be read.
  std::string FindCaseless(const std::string& folder, const std::string& name);
  // The same, with the folder's status as the caller has just read it (by
  // stat, so a link to a folder counts as that folder).
  std::string FindCaseless(const std::string& folder, const struct stat& status, const std::string& name);

  // Answers from a kept reading of the folder whose status is `st` alone
  // (it reads nothing): false when none is kept. Else `exact` says whether
  // `name` is an entry as written, and, when it is not, `caseless` is what
  // FindCaseless answers ("" when it is).
  bool AnswerFromKept(const struct stat& st, const std::string& name, bool& exact, std::string& caseless);

  // How many times a folder was read (not answered from what was kept).
  uint64_t Readings() const;

  // The one the file functions use.
  static FolderNames& Shared();

private:
  struct Kept {
    dev_t mDevice = 0;
    ino_t mNode = 0;
    timespec mModified{};
    timespec mChanged{};
    HeapVector<HeapString> mNames;
  };

  timespec Now() const;

  timespec (*mNow)();
  mutable std::mutex mLock;
  HeapVector<Kept> mKept; // oldest first
  uint64_t muReadings = 0;
};

} // namespace plat
