// Ending grix by signals in a crowd: ten games started together on three
// processors (four games a processor where fewer are free), each sent SIGTERM
// or SIGINT one to five seconds after its start (a crowd for each second),
// each ends within three seconds of its signal.
#include "start/signal_testing.h"

#include "testing/temp_folder.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using namespace signaltest;

constexpr int kMostCopies = 10;
constexpr int kGamesAProcessor = 4;
constexpr double kCrowdLimitSeconds = 3.0;

struct Copy {
  pid_t pid = -1;
  int signal = 0;
  std::string output;
  double start = 0.0, sent = -1.0;
  bool done = false;
  Ending ending;
};

// `count` games started together on the processors, each sent its signal
// `after` seconds after its start; how each ended.
std::vector<Copy> RunACrowd(const std::string& folder, const cpu_set_t& processors, int count, int after,
                            int attempt) {
  std::vector<Copy> copies(size_t(count), Copy{});
  for (int i = 0; i < count; ++i) {
    Copy& copy = copies[size_t(i)];
    copy.signal = i % 2 == 0 ? SIGTERM : SIGINT;
    const std::string name = std::to_string(after) + "-" + std::to_string(attempt) + "-" + std::to_string(i);
    copy.output = folder + "/crowd-" + name + ".out";
    copy.start = RealSeconds();
    copy.pid = StartGrix(VIX_SAMPLE_DATA, copy.output, folder + "/crowd-config-" + name, &processors);
    if (copy.pid <= 0) {
      ADD_FAILURE() << "game " << name << " cannot start";
      copy.done = true;
    }
  }
  for (size_t left = size_t(std::count_if(copies.begin(), copies.end(), [](const Copy& c) { return !c.done; }));
       left > 0;) {
    const double now = RealSeconds();
    for (Copy& copy : copies) {
      if (copy.done)
        continue;
      if (copy.sent < 0.0 && now - copy.start >= double(after)) {
        copy.sent = now;
        ::kill(copy.pid, copy.signal);
      }
      int status = 0;
      if (::waitpid(copy.pid, &status, WNOHANG) == copy.pid) {
        copy.ending = Ending{true, status, copy.sent < 0.0 ? -1.0 : now - copy.sent};
        copy.done = true;
        --left;
      } else if (copy.sent >= 0.0 && now - copy.sent > 10.0) {
        ::kill(copy.pid, SIGKILL);
        ::waitpid(copy.pid, nullptr, 0);
        copy.done = true;
        --left;
      }
    }
    const timespec pause{0, 2 * 1000 * 1000};
    ::nanosleep(&pause, nullptr);
  }
  return copies;
}

// Whether the game ended by its signal with the status and line expected
// (a game killed by the signal before its main function ran prints none).
bool EndedRight(const Copy& copy, const std::string& output) {
  const int status = copy.ending.status;
  if (!copy.ending.ended || copy.ending.seconds < 0.0)
    return false;
  if (WIFSIGNALED(status))
    return WTERMSIG(status) == copy.signal && output.empty();
  return ExitCode(copy.ending) == 128 + copy.signal && LineRight(output, copy.signal, Way::OrderlyOrGuard);
}

// A crowd: ten games started together on as few processors as hold four
// games each (three), sent SIGTERM or SIGINT (every other game) one, two,
// three, four or five seconds after their start, a crowd for each second.
// Each ends within three seconds of its signal with the signal's status and
// one line, the game's own or the guard's (the signal lands anywhere in the
// start-up, the GL driver's start included). A game not yet past the start
// of its main function when the signal comes ends by the signal itself,
// without a line. A crowd whose games all ended right, some of them late,
// is started once more; any other fault is reported as found.
// The guard's grace is the game's own processor time, so how soon a game
// cut by it ends in real time follows the games a processor: where fewer
// than three processors are free, the crowd is four games for each of them
// (eight on two), never more. The test asks CTest for three processors, so
// no other test shares them.
TEST(GrixCrowd, ACrowdOfGamesEndsWithinThreeSecondsOfASignalInTheirFirstSeconds) {
  vixtest::TempFolder temp;
  cpu_set_t allowed, processors;
  CPU_ZERO(&processors);
  ASSERT_EQ(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
  int chosen = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE && chosen < (kMostCopies + kGamesAProcessor - 1) / kGamesAProcessor; ++cpu)
    if (CPU_ISSET(cpu, &allowed)) {
      CPU_SET(cpu, &processors);
      ++chosen;
    }
  const int count = std::min(kMostCopies, kGamesAProcessor * chosen);
  std::printf("%d games at a time on %d processors\n", count, chosen);
  const double began = RealSeconds();
  for (int after = 1; after <= 5; ++after) {
    // Its processors may be busy with other work.
    std::vector<Copy> copies;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      copies = RunACrowd(temp.Path(), processors, count, after, attempt);
      const bool allRight = std::all_of(copies.begin(), copies.end(),
                                        [](const Copy& c) { return EndedRight(c, ReadFile(c.output)); });
      const bool someLate = std::any_of(copies.begin(), copies.end(), [](const Copy& c) {
        return c.ending.seconds >= kCrowdLimitSeconds;
      });
      if (!allRight || !someLate)
        break;
    }
    for (const Copy& copy : copies) {
      const std::string what = "signal " + std::to_string(after) + " s after the start, " +
                               plat::QuitSignalName(copy.signal) + ", pid " + std::to_string(copy.pid);
      const std::string output = ReadFile(copy.output);
      EXPECT_TRUE(copy.ending.ended) << what << ": still running 10 s after the signal";
      if (!copy.ending.ended)
        continue;
      EXPECT_GE(copy.ending.seconds, 0.0) << what << ": ended before its signal\n" << output;
      EXPECT_LT(copy.ending.seconds, kCrowdLimitSeconds) << what << "\n" << output;
      const int status = copy.ending.status;
      if (WIFSIGNALED(status)) {
        EXPECT_EQ(WTERMSIG(status), copy.signal) << what;
        EXPECT_EQ(output, "") << what << ": killed by the signal after its start";
      } else {
        EXPECT_EQ(ExitCode(copy.ending), 128 + copy.signal) << what << "\n" << output;
        EXPECT_TRUE(LineRight(output, copy.signal, Way::OrderlyOrGuard)) << what << "\n" << output;
      }
    }
  }
  std::printf("the crowds' %d games took %.1f s\n", 5 * count, RealSeconds() - began);
}

} // namespace
