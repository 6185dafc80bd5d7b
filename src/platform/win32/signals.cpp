#include "platform/win32/signals.h"

#include "platform/win32/debug.h"

#include <SDL_hints.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <unistd.h>

namespace plat {

namespace {

std::atomic<int> gSignal{0};
sem_t gGuardWake;
int gGraceMs = kQuitGraceMs; // set before the guard starts

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");

void WriteRaw(const char* text) {
  size_t left = std::strlen(text);
  while (left > 0) {
    const ssize_t written = ::write(STDERR_FILENO, text, left);
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0)
      return;
    text += written;
    left -= size_t(written);
  }
}

// Async-signal-safe: an atomic exchange, sem_post and _exit.
void OnQuitSignal(int signal) {
  int expected = 0;
  if (!gSignal.compare_exchange_strong(expected, signal)) {
    // The second one: the player means it.
    ::_exit(128 + expected);
  }
  ::sem_post(&gGuardWake);
}

void SleepMs(int ms) {
  timespec pause{ms / 1000, long(ms % 1000) * 1000000L};
  while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

// Waits for the first signal, gives the game gGraceMs to end by itself,
// then ends the process. Standard output is flushed only when no other thread
// holds it (a write blocked on a full pipe must not keep the process alive).
void* Guard(void*) {
  while (::sem_wait(&gGuardWake) != 0 && errno == EINTR) {
  }
  SleepMs(gGraceMs);
  const int signal = gSignal.load();
  char line[128];
  std::snprintf(line, sizeof line, "grix: %s received; the game did not end within %d ms: ending it now\n",
                QuitSignalName(signal), gGraceMs);
  if (::ftrylockfile(stdout) == 0) {
    std::fflush(stdout);
    ::funlockfile(stdout);
  }
  WriteRaw(line);
  ::_exit(128 + signal);
}

bool Install(int graceMs) {
  gGraceMs = graceMs > 0 ? graceMs : kQuitGraceMs;
  // SDL would otherwise turn the signals into a quit event of its own when
  // its event subsystem starts; ours are installed first and kept.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (::sem_init(&gGuardWake, 0, 0) != 0) {
    std::printf("ERROR: cannot prepare the quit signals: %s\n", std::strerror(errno));
    return false;
  }
  // The guard blocks every signal but the quit signals: it is the one thread
  // always ready to take them, even while the game's threads block every
  // signal for a while (the GL driver does so as it starts its own threads,
  // and a signal sent then would wait until they are done).
  sigset_t all, previous;
  sigfillset(&all);
  sigdelset(&all, SIGINT);
  sigdelset(&all, SIGTERM);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_attr_setstacksize(&attributes, 64 * 1024);
  pthread_t thread;
  const int started = pthread_create(&thread, &attributes, &Guard, nullptr);
  pthread_attr_destroy(&attributes);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (started != 0) {
    std::printf("ERROR: cannot start the quit signals' guard: %s\n", std::strerror(started));
    return false;
  }
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = &OnQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0; // no SA_RESTART: blocking waits return with EINTR
  for (int signal : {SIGINT, SIGTERM}) {
    if (::sigaction(signal, &action, nullptr) != 0) {
      std::printf("ERROR: cannot install the handler of %s: %s\n", QuitSignalName(signal), std::strerror(errno));
      return false;
    }
  }
  return true;
}

} // namespace

bool InstallQuitSignals(int graceMs) {
  static const bool sInstalled = Install(graceMs);
  return sInstalled;
}

int QuitSignal() { return gSignal.load(); }

int QuitSignalStatus() {
  const int signal = gSignal.load();
  return signal != 0 ? 128 + signal : 0;
}

void StopOnQuitSignal() {
  const int signal = gSignal.load();
  if (signal == 0)
    return;
  std::printf("grix: %s received: quitting\n", QuitSignalName(signal));
  StopProcess(128 + signal);
}

bool SleepUnlessQuit(int ms) {
  constexpr int kSlice = 10;
  for (int slept = 0; slept < ms; slept += kSlice) {
    if (gSignal.load() != 0)
      return true;
    SleepMs(ms - slept < kSlice ? ms - slept : kSlice);
  }
  return gSignal.load() != 0;
}

const char* QuitSignalName(int signal) {
  switch (signal) {
  case SIGINT:
    return "SIGINT";
  case SIGTERM:
    return "SIGTERM";
  default:
    return "signal";
  }
}

} // namespace plat
