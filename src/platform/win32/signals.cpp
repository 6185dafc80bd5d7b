#include "platform/win32/signals.h"

#include "platform/win32/debug.h"
#include "platform/win32/thread_times.h"

#include <SDL_hints.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

namespace plat {

namespace {

std::atomic<int> gSignal{0};
pthread_t gGuardThread;
int gGraceMs = kQuitGraceMs; // set before the guard starts

static_assert(std::atomic<int>::is_always_lock_free, "the quit flag is read without a lock");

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

sigset_t QuitSet() {
  sigset_t quit;
  sigemptyset(&quit);
  sigaddset(&quit, SIGINT);
  sigaddset(&quit, SIGTERM);
  return quit;
}

// Taken only by a thread that unblocked the quit signals itself (every
// thread started after the guard blocks them): hands the signal on to the
// guard. Async-signal-safe.
void OnQuitSignal(int signal) { ::pthread_kill(gGuardThread, signal); }

void SleepMs(int ms) {
  timespec pause{ms / 1000, long(ms % 1000) * 1000000L};
  while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

double MonotonicSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The one thread that takes the quit signals, straight from the kernel:
// woken by the signal itself, whichever threads of the game are running or
// waiting for a processor, it notes the signal, gives the game its grace to
// end by itself (a second signal meanwhile ends the process at once), then
// ends the process. The grace is the game's own time, not the machine's: it
// runs out when one thread of the game has had gGraceMs of processor time
// since the signal (a game spinning where it cannot end), or when gGraceMs
// of real time have passed in which no thread of it wanted a processor (a
// game blocked for good). A game starved by a busy machine but going on to
// its end is let end. Standard output is flushed only when no other thread
// holds it (a write blocked on a full pipe must not keep the process alive).
void* Guard(void*) {
  const sigset_t quit = QuitSet();
  int signal = -1;
  while ((signal = ::sigwaitinfo(&quit, nullptr)) < 0) {
  }
  gSignal.store(signal);
  ThreadTimes game(ThreadTimes::CallingThread());
  game.Read();
  const double grace = double(gGraceMs) / 1000.0;
  double idle = 0.0;
  for (double last = MonotonicSeconds();;) {
    constexpr timespec kLook{0, 10 * 1000 * 1000};
    if (::sigtimedwait(&quit, nullptr, &kLook) > 0)
      ::_exit(128 + signal); // the second one: the player means it
    game.Read();
    const double now = MonotonicSeconds();
    idle += game.Wanting() ? 0.0 : now - last;
    last = now;
    if (idle >= grace || game.MostProcessorSeconds() >= grace)
      break;
  }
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
  // The quit signals are blocked in this thread, and so in every thread it
  // starts from now on (the GL driver's, the sound output's): the guard
  // takes them with sigwaitinfo. A signal handled by whichever thread the
  // kernel picked would wait until that thread next ran, and on a busy
  // machine the game's own threads wait for a processor long enough to
  // outlast the grace.
  const sigset_t quit = QuitSet();
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &quit, nullptr);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_attr_setstacksize(&attributes, 64 * 1024);
  const int started = pthread_create(&gGuardThread, &attributes, &Guard, nullptr);
  pthread_attr_destroy(&attributes);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (started != 0) {
    pthread_sigmask(SIG_UNBLOCK, &quit, nullptr);
    std::printf("ERROR: cannot start the quit signals' guard: %s\n", std::strerror(started));
    return false;
  }
  // Threads started before this one and any that unblock the signals
  // themselves hand them on.
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = &OnQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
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
