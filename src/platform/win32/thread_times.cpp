#include "platform/win32/thread_times.h"

#include <cstring>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace plat {

namespace {

// The number at the start of the text, and where it ends.
long long Number(const char* text, const char** end) {
  long long value = 0;
  for (; *text >= '0' && *text <= '9'; ++text)
    value = value * 10 + (*text - '0');
  *end = text;
  return value;
}

// "/proc/self/task/<id>/stat".
void StatPath(long id, char (&path)[64]) {
  static const char kFolder[] = "/proc/self/task/";
  std::memcpy(path, kFolder, sizeof kFolder);
  char digits[24];
  int count = 0;
  for (long left = id; left > 0 && count < int(sizeof digits); left /= 10)
    digits[count++] = char('0' + left % 10);
  size_t at = sizeof kFolder - 1;
  while (count > 0)
    path[at++] = digits[--count];
  std::memcpy(path + at, "/stat", 6);
}

} // namespace

ThreadTimes::ThreadTimes(long skipped) : mSkipped(skipped), mTicksASecond(::sysconf(_SC_CLK_TCK)) {
  if (mTicksASecond <= 0)
    mTicksASecond = 100;
}

long ThreadTimes::CallingThread() { return ::syscall(SYS_gettid); }

double ThreadTimes::MostProcessorSeconds() const { return double(mMostTicks) / double(mTicksASecond); }

bool ThreadTimes::Read() {
  mbWanting = false;
  const int folder = ::open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0)
    return false;
  // linux_dirent64: inode (8 bytes), offset (8), record length (2), type
  // (1), name.
  alignas(8) char entries[4096];
  long got = 0;
  while ((got = ::syscall(SYS_getdents64, folder, entries, sizeof entries)) > 0) {
    for (long at = 0; at < got;) {
      unsigned short length = 0;
      std::memcpy(&length, entries + at + 16, sizeof length);
      const char* end = nullptr;
      const long id = long(Number(entries + at + 19, &end));
      if (*end == '\0' && id > 0 && id != mSkipped)
        ReadThread(id);
      at += length;
    }
  }
  ::close(folder);
  mbRead = true;
  return got == 0;
}

void ThreadTimes::ReadThread(long id) {
  char path[64];
  StatPath(id, path);
  const int file = ::open(path, O_RDONLY | O_CLOEXEC);
  if (file < 0)
    return; // ended meanwhile
  char text[1024];
  const ssize_t got = ::read(file, text, sizeof text - 1);
  ::close(file);
  if (got <= 0)
    return;
  text[got] = '\0';
  // "<id> (<name>) <state> ..." : the name may hold anything, so the fields
  // from the third (the state) on start after the last ')'. User and system
  // time are the fourteenth and fifteenth.
  const char* field = std::strrchr(text, ')');
  if (field == nullptr || field[1] != ' ')
    return;
  field += 2;
  const char state = *field;
  long long ticks = 0;
  for (int number = 3; number <= 15; ++number) {
    const char* end = field;
    const long long value = Number(field, &end);
    if (number >= 14)
      ticks += value;
    field = std::strchr(end, ' ');
    if (field == nullptr)
      return;
    ++field;
  }
  mbWanting = mbWanting || state == 'R';
  const long long since = ticks - StartTicks(id, ticks);
  mMostTicks = since > mMostTicks ? since : mMostTicks;
}

long long ThreadTimes::StartTicks(long id, long long ticks) {
  for (int i = 0; i < mCount; ++i)
    if (mThreads[i].id == id)
      return mThreads[i].ticks;
  // Started since the first reading: all its time counts.
  const long long start = mbRead ? 0 : ticks;
  if (mCount < kMostThreads)
    mThreads[mCount++] = {id, start};
  return start;
}

} // namespace plat
