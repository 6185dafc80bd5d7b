// The one clock of a test program that plays the game: every frame is a
// thirtieth of a second of game time, however long it took to draw, and the
// game reads nothing else. The scene steps by it; the system timer (the
// sound filter's repeat window, the shaders' time, the legal and loading
// screens) reads it; the mixer's output device is held and each frame mixes
// its own game time on the program's thread, so the streams, and the
// cinematics timed by their streams, move on with the frames. Nothing waits
// for real time: a program runs as fast as the machine draws, and what it
// sees does not depend on how loaded the machine is. Time that passes inside
// a frame (a slow disc's reads while a level loads, which the loading
// screen's frames step by) is passed to the clock by what takes it.
//
// A watchdog ends the program when the clock has stood while the thread
// that plays did nothing for a minute (under a second of its processor time
// in the last minute of real time: it waits on something that will not
// come), or worked a minute of its own processor time (it loops). A hang
// costs a minute, not the test's limit; a frame that is only slow, because
// the machine is loaded, is not one. All of it in static storage and a plain
// thread: a level's heap goes with the level.
#pragma once

#include "common/scene/tolvsceneinst.h"
#include "vix/kernel/random.h"
#include "vix/kernel/system_timer.h"
#include "vix/lev2/aud/audiodevice_fmod.h"

#include <pthread.h>
#include <time.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace gametest {

class GameClock {
public:
  static constexpr double kFrameStep = 1.0 / 30.0;
  static constexpr int kMixRate = 44100;
  // Frames of sound mixed for one frame of the game.
  static constexpr int kMixFrames = kMixRate / 30;
  static constexpr int kWatchdogSeconds = 60;
  // Less processor time than this over the watchdog's minute is waiting.
  static constexpr double kWaitingCpuSeconds = 1.0;
  static constexpr uint32_t kSeed = 1;

  // Makes the clock the game's, from the next frame on: the system timer and
  // the scene read it. Before the game starts (its start-up's pause and legal
  // screens then pass on it too: testing/game_driver.h) or once it runs; once
  // per program. A benchmark, which draws the same moment for as long as it
  // times it, starts no watchdog.
  static void Start(bool watchdog = true) {
    State& s = Get();
    if (s.started)
      return;
    s.started = true;
    // The timer goes on from its reading now, so that nothing sees it run
    // backwards.
    s.timerBase = uint32_t(std::lround(double(vix::GetTimerSeconds()) * 1000.0));
    if (::pthread_getcpuclockid(::pthread_self(), &s.playerClock) != 0)
      s.playerClock = CLOCK_PROCESS_CPUTIME_ID;
    tolv::TolvSceneInst::SetClock(&SceneSeconds);
    vix::SetTimerTickSource(&Ticks);
    pthread_t thread;
    if (watchdog && ::pthread_create(&thread, nullptr, &Watch, nullptr) == 0)
      ::pthread_detach(thread);
  }
  // The game seeds its random generator from the wall clock as it starts:
  // one seed is taken here instead, after the start, so that its draws
  // repeat from run to run.
  static void Seed() { vix::SRand(kSeed); }
  static bool Started() { return Get().started; }

  // The game seconds since the clock started.
  static double Seconds() {
    const State& s = Get();
    return double(s.frames.load()) * kFrameStep + double(s.passedMicros.load()) * 1e-6;
  }
  static uint64_t Frames() { return Get().frames.load(); }

  // While held, frames do not move the clock (a frame drawn again to be
  // looked at, the same moment with something hidden).
  static void Hold(bool held) { Get().held = held; }

  // Moves the clock on by the seconds without a frame: time taken inside one
  // (a slow read while a level loads). The system timer reads it; no sound
  // is mixed for it, as a frame's load holds the mixer's hands too.
  static void Pass(double seconds) {
    State& s = Get();
    if (s.started && !s.held && seconds > 0.0)
      s.passedMicros += uint64_t(std::llround(seconds * 1e6));
  }

  // Called by each frame (testing/game_driver.h): before it the clock moves
  // on a frame; after it the mixer plays that frame's sound.
  static void BeforeFrame() {
    State& s = Get();
    if (s.started && !s.held)
      ++s.frames;
  }
  static void AfterFrame() {
    State& s = Get();
    if (!s.started || s.held)
      return;
    if (auto* device = dynamic_cast<vix::lev2::AudioDeviceFMOD*>(vix::lev2::AudioDevice::GetDevice())) {
      if (!s.mixerHeld) {
        device->GetMixSystem().SetOutputPaused(true);
        s.mixerHeld = true;
      }
      device->GetMixSystem().Render(s.mix, kMixFrames);
    }
    if (s.eachSecond != nullptr && s.frames.load() % 30 == 0)
      s.eachSecond();
  }

  // Called after every thirtieth frame, a second of game time (none when
  // null).
  static void EachSecond(void (*sample)()) { Get().eachSecond = sample; }

  // The sound the last frame mixed: kMixFrames stereo frames, interleaved.
  static const float* LastMix() { return Get().mix; }

private:
  struct State {
    bool started = false;
    bool held = false;
    bool mixerHeld = false;
    std::atomic<uint64_t> frames{0};
    std::atomic<uint64_t> passedMicros{0};
    uint32_t timerBase = 0;
    clockid_t playerClock = CLOCK_PROCESS_CPUTIME_ID; // the thread that plays
    void (*eachSecond)() = nullptr;
    float mix[2 * kMixFrames] = {};
  };
  static State& Get() {
    static State sState;
    return sState;
  }

  // The scene steps by the frames alone: a frame is its thirtieth of a
  // second however long its load took.
  static float SceneSeconds() { return float(double(Get().frames.load()) * kFrameStep); }
  static uint32_t Ticks() { return Get().timerBase + uint32_t(std::llround(Seconds() * 1000.0)); }

  static double PlayerCpuSeconds() {
    timespec t{};
    ::clock_gettime(Get().playerClock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
  }

  static void* Watch(void*) {
    // The playing thread's processor time at each of the last minute's
    // seconds, and when the clock last moved.
    double cpu[kWatchdogSeconds + 1];
    uint64_t last = Frames();
    double movedCpu = PlayerCpuSeconds();
    int still = 0;
    for (int second = 0;; ++second) {
      cpu[second % (kWatchdogSeconds + 1)] = PlayerCpuSeconds();
      const timespec pause{1, 0};
      ::nanosleep(&pause, nullptr);
      const uint64_t now = Frames();
      const double nowCpu = PlayerCpuSeconds();
      if (now != last) {
        still = 0;
        movedCpu = nowCpu;
      } else {
        ++still;
      }
      last = now;
      // The slot written 60 s ago (every slot is written by then).
      const char* why = nullptr;
      if (still >= kWatchdogSeconds && nowCpu - cpu[(second + 2) % (kWatchdogSeconds + 1)] < kWaitingCpuSeconds)
        why = "waited (under a second of its processor time in the last minute)";
      else if (nowCpu - movedCpu >= kWatchdogSeconds)
        why = "worked a minute of its processor time";
      if (why != nullptr) {
        std::fprintf(stderr,
                     "\nwatchdog: the game's clock has stood at %.2f s of game time for %d s of real time and the "
                     "thread that plays %s: the program hangs\n",
                     Seconds(), still, why);
        std::fflush(stderr);
        std::_Exit(3);
      }
    }
    return nullptr;
  }
};

} // namespace gametest
