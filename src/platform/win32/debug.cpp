#include "platform/win32/debug.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <sys/stat.h>

// The counters' writer of a coverage build (GCC --coverage; the coverage
// tool links it in). Other builds have no such symbol: the weak reference
// stays null there and nothing is written.
extern "C" void __gcov_dump() __attribute__((weak));

namespace plat {

namespace {

// True when the two streams reach the same file (a terminal, a pipe, a log):
// a line written to both would show twice there.
bool SameFile(std::FILE* a, std::FILE* b) {
  struct stat sa;
  struct stat sb;
  if (fstat(fileno(a), &sa) != 0 || fstat(fileno(b), &sb) != 0)
    return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

struct Channel {
  std::mutex lock;
  bool opened = false;
  std::FILE* file = nullptr;

  // Under the lock.
  std::FILE* Get() {
    if (opened)
      return file;
    opened = true;
    const char* target = std::getenv(kDebugOutputVariable);
    if (target == nullptr || target[0] == '\0')
      return file;
    std::FILE* chosen = std::strcmp(target, "stderr") == 0 ? stderr : std::fopen(target, "a");
    if (chosen == nullptr)
      return file;
    if (SameFile(chosen, stdout)) {
      if (chosen != stderr)
        std::fclose(chosen);
      return file;
    }
    file = chosen;
    return file;
  }

  // Under the lock.
  void Close() {
    if (file != nullptr && file != stderr)
      std::fclose(file);
    file = nullptr;
    opened = false;
  }
};

// Never destroyed (printing works during exit), and in static storage rather
// than from operator new: the first line may be printed while a level's (or a
// test's) memory manager is current, and the channel must not go with it.
Channel& TheChannel() {
  alignas(Channel) static unsigned char storage[sizeof(Channel)];
  static Channel* channel = ::new (static_cast<void*>(storage)) Channel;
  return *channel;
}

} // namespace

void OutputDebugText(const char* text) {
  Channel& channel = TheChannel();
  std::lock_guard<std::mutex> hold(channel.lock);
  std::FILE* file = channel.Get();
  if (file == nullptr)
    return;
  std::fputs(text ? text : "", file);
  std::fflush(file);
}

void ResetDebugOutput() {
  Channel& channel = TheChannel();
  std::lock_guard<std::mutex> hold(channel.lock);
  channel.Close();
}

void WriteStopText(const char* text) {
  std::fflush(stdout);
  std::fputs(text ? text : "", stderr);
  std::fflush(stderr);
  // A debugger channel in a file of its own gets the stop as well.
  Channel& channel = TheChannel();
  std::lock_guard<std::mutex> hold(channel.lock);
  std::FILE* file = channel.Get();
  if (file != nullptr && file != stderr && !SameFile(file, stderr)) {
    std::fputs(text ? text : "", file);
    std::fflush(file);
  }
}

void ShowErrorBox(const char* caption, const char* text) {
  std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
  std::fflush(stderr);
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_GetNumVideoDisplays() > 0) {
    const char* driver = SDL_GetCurrentVideoDriver();
    bool headless = driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
    if (!headless)
      SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, nullptr);
  }
}

void StopProcess(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  // The exit handlers that would write a coverage build's counters do not
  // run: they are written here.
  if (__gcov_dump != nullptr)
    __gcov_dump();
  std::_Exit(status);
}

} // namespace plat
