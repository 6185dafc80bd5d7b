// Quit signals: taken by the guard, handed out as the quit message, waited
// for by the start-up's pause, and the guard that ends a game that does not
// end by itself. Each case runs in a child process: the handlers and the
// guard are the process's for good. The signals are sent to the process, as
// a terminal or another program sends them (the game's threads block them
// and leave them to the guard: one raised at a thread of its own would wait
// there).
#include "platform/win32/messages.h"
#include "platform/win32/signals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sched.h>
#include <sys/prctl.h>
#include <thread>
#include <unistd.h>

namespace {

// Sends the signal to this process and waits until the guard noted it (a
// minute at most, on a loaded machine).
void SendAndWait(int signal) {
  ::kill(::getpid(), signal);
  const auto sent = std::chrono::steady_clock::now();
  while (plat::QuitSignal() == 0 && std::chrono::steady_clock::now() - sent < std::chrono::seconds(60)) {
  }
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The calling thread's processor time in seconds.
double ThreadSeconds() {
  timespec used{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
  return double(used.tv_sec) + double(used.tv_nsec) * 1e-9;
}

// Works the processor until the calling thread has had that much of it.
void Work(double seconds) {
  const double from = ThreadSeconds();
  while (ThreadSeconds() - from < seconds) {
  }
}

TEST(QuitSignalsDeathTest, ASignalBecomesTheFirstQuitMessageOnce) {
  EXPECT_EXIT(
      {
        if (!plat::InstallQuitSignals() || plat::QuitSignal() != 0)
          std::_Exit(2);
        plat::PostQuitMessage(0);
        SendAndWait(SIGINT);
        plat::Message message;
        const bool first = plat::PeekMessage(message, true);
        std::fprintf(stderr, "first %d %#x %d\n", int(first), message.message, int(message.wParam));
        const bool second = plat::PeekMessage(message, true);
        std::fprintf(stderr, "second %d %#x %d\n", int(second), message.message, int(message.wParam));
        const bool third = plat::PeekMessage(message, true);
        std::fprintf(stderr, "third %d\n", int(third));
        std::_Exit(7);
      },
      ::testing::ExitedWithCode(7), "first 1 0x12 130\nsecond 1 0x12 0\nthird 0\n");
}

TEST(QuitSignalsDeathTest, ThePauseEndsAtTheSignalAndTheStopCarriesItsStatus) {
  EXPECT_EXIT(
      {
        plat::InstallQuitSignals();
        const auto start = std::chrono::steady_clock::now();
        if (plat::SleepUnlessQuit(50))
          std::_Exit(2);
        std::fprintf(stderr, "slept %d\n", Seconds(start) >= 0.05 ? 1 : 0);
        plat::StopOnQuitSignal(); // none came: returns
        std::signal(SIGALRM, [](int) { ::kill(::getpid(), SIGTERM); });
        ::ualarm(100 * 1000, 0);
        const auto waited = std::chrono::steady_clock::now();
        // Woken by the signal, long before the pause's end (with room for
        // a loaded machine, where the alarm itself may come late).
        const bool woke = plat::SleepUnlessQuit(5000);
        std::fprintf(stderr, "woke %d early %d\n", int(woke), Seconds(waited) < 2.5 ? 1 : 0);
        plat::StopOnQuitSignal();
        std::_Exit(2);
      },
      ::testing::ExitedWithCode(128 + SIGTERM), "slept 1\nwoke 1 early 1\n");
}

TEST(QuitSignalsDeathTest, TheGuardEndsAGameThatKeepsRunning) {
  EXPECT_EXIT(
      {
        plat::InstallQuitSignals();
        ::kill(::getpid(), SIGTERM);
        // Five seconds of its own processor time: on a loaded machine the
        // real time it takes is longer, and so is the guard's grace.
        Work(5.0);
        std::_Exit(2);
      },
      ::testing::ExitedWithCode(128 + SIGTERM), "SIGTERM received; the game did not end within 600 ms");
}

// The child that keeps its parent's calling thread waiting in the kernel
// (a vfork's wait, which only a kill ends) for five seconds at most, or
// until the parent is gone.
int HoldTheParent(void* parent) {
  for (int i = 0; i < 500 && ::getppid() == *static_cast<pid_t*>(parent); ++i) {
    const timespec pause{0, 10 * 1000 * 1000};
    ::nanosleep(&pause, nullptr);
  }
  return 0;
}

// A game whose main thread cannot run when the signal comes (on a busy
// machine it waits for a processor; here it waits in the kernel): the guard
// learns of the signal all the same and ends the game after its grace.
// Taken by a handler on the main thread, the signal would wait with it.
TEST(QuitSignalsDeathTest, TheGuardEndsAGameWhoseMainThreadCannotRun) {
  EXPECT_EXIT(
      {
        plat::InstallQuitSignals();
        std::thread([] {
          const timespec pause{0, 100 * 1000 * 1000};
          ::nanosleep(&pause, nullptr);
          ::kill(::getpid(), SIGTERM);
        }).detach();
        static pid_t parent = ::getpid();
        static char stack[64 * 1024];
        ::clone(&HoldTheParent, stack + sizeof stack, CLONE_VM | CLONE_VFORK | SIGCHLD, &parent);
        std::fprintf(stderr, "the main thread ran again\n");
        std::_Exit(2);
      },
      ::testing::ExitedWithCode(128 + SIGTERM), "^grix: SIGTERM received; the game did not end within 600 ms");
}

// Sleeps a millisecond at a time for good, as the game's timer thread does.
void Tick() {
  for (;;) {
    const timespec pause{0, 1000 * 1000};
    ::nanosleep(&pause, nullptr);
  }
}

// The calling thread and `count` processes that only spin, all on one
// processor of those allowed: the process waits there for its turn, as a game
// does on a busy machine. The spinning processes end with this one (or after
// a minute).
void ShareAProcessorWithSpinners(int count) {
  cpu_set_t allowed, one;
  ::sched_getaffinity(0, sizeof allowed, &allowed);
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &allowed)) {
      CPU_SET(cpu, &one);
      break;
    }
  ::sched_setaffinity(0, sizeof one, &one);
  const pid_t parent = ::getpid();
  for (int i = 0; i < count; ++i)
    if (::fork() == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      const auto start = std::chrono::steady_clock::now();
      while (::getppid() == parent && Seconds(start) < 60.0) {
      }
      std::_Exit(0);
    }
}

// The guard's grace is the game's own time. Each game has a timer thread
// ticking. A game blocked for good and one spinning in two threads are ended by
// the guard; a game that keeps working to its end, starved by processes
// that share its processor (it ends well after 600 ms of real time), and one
// that ends soon are let end by themselves.
TEST(QuitSignalsDeathTest, TheGuardCountsTheGamesOwnTime) {
  struct Case {
    const char* game;
    int spinners; // processes spinning on the game's one processor (none: the game is not pinned)
    void (*afterTheSignal)();
    int status;
    const char* output;
  };
  const Case cases[] = {
      {"blocked", 0, [] {
         for (;;)
           ::pause();
       },
       128 + SIGTERM, "^grix: SIGTERM received; the game did not end within 600 ms: ending it now\n$"},
      {"spinning in two threads", 0, [] {
         std::thread([] { Work(60.0); }).detach();
         Work(60.0);
       },
       128 + SIGTERM, "^grix: SIGTERM received; the game did not end within 600 ms: ending it now\n$"},
      {"starved but going on", 4, [] {
         const auto sent = std::chrono::steady_clock::now();
         Work(0.25);
         std::fprintf(stderr, "worked %s 600 ms\n", Seconds(sent) > 0.6 ? "past" : "within");
         plat::StopOnQuitSignal();
       },
       128 + SIGTERM, "^worked past 600 ms\n$"},
      {"ending soon", 0, [] {
         Work(0.05);
         std::fprintf(stderr, "worked\n");
         plat::StopOnQuitSignal();
       },
       128 + SIGTERM, "^worked\n$"},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          plat::InstallQuitSignals();
          std::thread(&Tick).detach();
          if (c.spinners > 0)
            ShareAProcessorWithSpinners(c.spinners);
          SendAndWait(SIGTERM);
          c.afterTheSignal();
          std::_Exit(2);
        },
        ::testing::ExitedWithCode(c.status), c.output)
        << c.game;
  }
}

TEST(QuitSignalsDeathTest, TheGuardWaitsTheGraceItWasGiven) {
  EXPECT_EXIT(
      {
        plat::InstallQuitSignals(4000);
        plat::InstallQuitSignals(); // the first grace holds
        SendAndWait(SIGTERM);
        // The grace is counted in the game's own processor time.
        Work(1.0);
        std::fprintf(stderr, "still running\n");
        Work(29.0);
        std::_Exit(2);
      },
      ::testing::ExitedWithCode(128 + SIGTERM), "still running\n.*SIGTERM received; the game did not end within 4000 ms");
}

TEST(QuitSignalsDeathTest, ASecondSignalEndsAtOnce) {
  EXPECT_EXIT(
      {
        plat::InstallQuitSignals();
        SendAndWait(SIGINT);
        ::kill(::getpid(), SIGTERM);
        const auto start = std::chrono::steady_clock::now();
        while (Seconds(start) < 30.0) {
        }
        std::_Exit(2);
      },
      ::testing::ExitedWithCode(128 + SIGINT), "^$"); // not the guard's end, with its line
}

TEST(QuitSignals, NamesAndStatusWithoutASignal) {
  EXPECT_STREQ(plat::QuitSignalName(SIGINT), "SIGINT");
  EXPECT_STREQ(plat::QuitSignalName(SIGTERM), "SIGTERM");
  EXPECT_STREQ(plat::QuitSignalName(SIGHUP), "signal");
  EXPECT_EQ(plat::QuitSignal(), 0);
  EXPECT_EQ(plat::QuitSignalStatus(), 0);
}

} // namespace
