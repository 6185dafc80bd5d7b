// What a benchmark program needs of its process beyond Google Benchmark:
// a memory block of its own size, and the engine's lines kept out of the
// report while they would bury it, yet shown when the program stops.
#pragma once

#include "vix/kernel/assert.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include <unistd.h>

namespace vixbench {

// A clock in the form of std::chrono's over the calling thread's CPU time:
// an interval timed with it leaves out the turns other programs take on the
// core (the machine may be shared), as Google Benchmark's CPU times do. A
// reading is a system call, dearer than the steady clock's, so it times
// stretches of many microseconds.
struct ThreadCpuClock {
  using duration = std::chrono::nanoseconds;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = std::chrono::time_point<ThreadCpuClock>;
  static constexpr bool is_steady = true;
  static time_point now() noexcept {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return time_point(duration(rep(now.tv_sec) * 1000000000 + rep(now.tv_nsec)));
  }
};

// The calling thread's CPU time in seconds: on a shared machine, what the
// benchmark itself spent (a rasteriser told to work in the calling thread,
// LP_NUM_THREADS=0, counts with it).
inline double ThreadSeconds() {
  return std::chrono::duration<double>(ThreadCpuClock::now().time_since_epoch()).count();
}

// The engine's memory block is sized by VIX_MEMORY_MIB when the program
// starts, before main. A program whose default sizes need a larger block
// starts itself again with the setting when the caller gave none (a
// caller's own setting stands); if it cannot, it goes on with the default.
inline void AskMemoryBlock(char** argv, int mib) {
  if (std::getenv("VIX_MEMORY_MIB") != nullptr)
    return;
  ::setenv("VIX_MEMORY_MIB", std::to_string(mib).c_str(), 1);
  std::fflush(nullptr);
  ::execv("/proc/self/exe", argv);
  ::unsetenv("VIX_MEMORY_MIB");
}

// Standard output goes into an unnamed temporary file while one lives. When
// the engine stops the program meanwhile (a full memory zone, a failed
// check), its "ERROR: " lines are written to the real standard output,
// flushed, before the stop's own message: a stop inside a quiet stretch
// still says why. One at a time.
class QuietOutput {
public:
  QuietOutput() {
    std::fflush(stdout);
    mpCapture = std::tmpfile();
    mSaved = ::dup(1);
    if (mpCapture != nullptr)
      ::dup2(::fileno(mpCapture), 1);
    spActive = this;
    mPrevious = vix::SetStopHandler(&OnStop);
  }
  ~QuietOutput() {
    vix::SetStopHandler(mPrevious);
    spActive = nullptr;
    Restore();
    if (mpCapture != nullptr)
      std::fclose(mpCapture);
  }
  QuietOutput(const QuietOutput&) = delete;
  QuietOutput& operator=(const QuietOutput&) = delete;

private:
  void Restore() {
    std::fflush(stdout);
    if (mSaved >= 0) {
      ::dup2(mSaved, 1);
      ::close(mSaved);
      mSaved = -1;
    }
  }
  static void OnStop(const char* message) {
    QuietOutput* quiet = spActive;
    if (quiet == nullptr)
      return;
    spActive = nullptr;
    quiet->Restore();
    if (quiet->mpCapture != nullptr) {
      std::rewind(quiet->mpCapture);
      char line[4096];
      while (std::fgets(line, sizeof(line), quiet->mpCapture) != nullptr)
        if (std::string(line).rfind("ERROR: ", 0) == 0)
          std::fputs(line, stdout);
      std::fflush(stdout);
    }
    if (quiet->mPrevious != nullptr && quiet->mPrevious != &vix::DefaultStopHandler)
      quiet->mPrevious(message);
  }

  std::FILE* mpCapture = nullptr;
  int mSaved = -1;
  vix::StopHandler mPrevious = nullptr;
  static inline QuietOutput* spActive = nullptr;
};

// Silences standard output while the body runs (see QuietOutput).
template <typename Body> void Quiet(Body body) {
  QuietOutput quiet;
  body();
}

} // namespace vixbench

// BENCHMARK_MAIN for a program that asks for a memory block of mib MiB.
#define VIXBENCH_MAIN_WITH_MEMORY(mib)                                                                           \
  int main(int argc, char** argv) {                                                                              \
    ::vixbench::AskMemoryBlock(argv, (mib));                                                                     \
    ::benchmark::Initialize(&argc, argv);                                                                        \
    if (::benchmark::ReportUnrecognizedArguments(argc, argv))                                                    \
      return 1;                                                                                                  \
    ::benchmark::RunSpecifiedBenchmarks();                                                                       \
    ::benchmark::Shutdown();                                                                                     \
    return 0;                                                                                                    \
  }
