// 1_0's camp as a player meets it: a new game started by keys, the intro
// skipped by the chord, the lead walked by the arrow keys to the camp's bell
// and striking it. Struck, the bell is still for three seconds, then tolls;
// struck again while it tolls, its timer and its count of three start
// again, and after its third toll it is still. With the third toll the far
// horn beyond the north wall answers: a six-channel call whose far layer is heard first
// and whose near layer swells in, followed by the bell's low note echoed
// back, and the call ends by itself. Struck again while the horn answers,
// the bell cuts the answer short: the call stops and no echo follows. Then
// the lead walks toward the exit's platform, and a chime rings once as the
// view comes near it.
//
// What the player hears is taken where the game hands it to the mixer: the
// sounds it starts, the streams it plays and stops, and the levels of a
// six-channel stream's three layers. The program plays on the game's one
// clock (testing/game_clock.h): each frame mixes its own game time, so the
// layers' levels, ramped by game time, are weighed against the call's own
// time alike however fast or slowly the machine draws the frames.
#include "e2e/e2e_driver.h"
#include "e2e/e2e_notes.h"
#include "e2e/e2e_player.h"
#include "e2e/e2e_steps.h"
#include "testing/hearing_device.h"

#include "common/application/tolvapplication.h"
#include "common/components/audio/AudioStream.h"
#include "common/components/camera/CameraComponent.h"
#include "common/components/control/Variables.h"
#include "common/menu/hud.h"
#include "common/scene/tolvsceneinst.h"
#include "pkg/ent/entity.h"
#include "vix/application/app_context.h"
#include "vix/lev2/aud/audiostream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

namespace {

using e2e::ArrowsToward;
using e2e::gGameTime;
using e2e::HoldArrows;
using e2e::ReleaseArrows;
using e2e::Lead;
using e2e::Step;
using e2e::StepUntil;
using e2e::Wait;
using gametest::Driver;
using gametest::Frame;
using gametest::FramesUntil;
using gametest::InScene;
using gametest::OnMainMenu;
using gametest::Placed;
using gametest::PushKey;
using gametest::ScenePath;
using Vec3 = vix::TVector3<float>;

constexpr char kFirstLevel[] = "data://levels/1/0/1_0.qsx";
constexpr int kStrikeNote = 52, kTollNote = 45, kEchoNote = 40;
// The chime that rings once when the view first centres near the exit.
constexpr int kGuideNote = 67;

// ---------------------------------------------------------------------------
// What the game hands to the mixer, with the game time: kept in static
// storage (a level's heap goes with the level).

using gametest::Heard;
Heard gHeard[512];
int gHeardLength = 0;

// The six-channel stream (the horn's call): each start and stop, and the
// levels of its layers as the game sets them.
struct Layered {
  vix::lev2::AudioStreamHandle handle;
  double started;
  double stopped;    // < 0 while not stopped by the game
  int levelsAtStop;  // the levels set before the stop: gLevels[0, levelsAtStop)
};
Layered gLayered[8];
int gLayeredLength = 0;

struct Levels {
  int stream; // index into gLayered
  double time;
  float at; // the stream's own time
  float first, second, third;
};
Levels gLevels[65536];
int gLevelsLength = 0;

// The hearing mixer, which also notes the six-channel stream's starts, stops
// and layer levels.
class LayerHearingDevice final : public gametest::HearingDevice {
public:
  LayerHearingDevice() : HearingDevice({gHeard, int(std::size(gHeard)), &gHeardLength, &gGameTime}) {}
  vix::lev2::AudioStreamHandle DoPlayStream(vix::lev2::AudioStream* stream) override {
    vix::lev2::AudioStreamHandle handle = AudioDeviceFMOD::DoPlayStream(stream);
    if (stream != nullptr && stream->GetNumChannels() == 6 && handle != nullptr &&
        gLayeredLength < int(std::size(gLayered)))
      gLayered[gLayeredLength++] = Layered{handle, gGameTime, -1.0, -1};
    return handle;
  }
  void DoStopStream(vix::lev2::AudioStreamHandle handle) override {
    if (int k = Index(handle); k >= 0 && gLayered[k].stopped < 0.0) {
      gLayered[k].stopped = gGameTime;
      gLayered[k].levelsAtStop = gLevelsLength;
    }
    AudioDeviceFMOD::DoStopStream(handle);
  }
  void SetStreamSubMix(vix::lev2::AudioStreamHandle handle, float a, float b, float c) override {
    if (int k = Index(handle); k >= 0 && gLevelsLength < int(std::size(gLevels)))
      gLevels[gLevelsLength++] = Levels{k, gGameTime, GetStreamTime(handle), a, b, c};
    AudioDeviceFMOD::SetStreamSubMix(handle, a, b, c);
  }

private:
  // The latest start of the six-channel stream with this handle (a handle
  // may be used again), or -1.
  static int Index(vix::lev2::AudioStreamHandle handle) {
    for (int k = gLayeredLength - 1; k >= 0; --k)
      if (gLayered[k].handle == handle)
        return k;
    return -1;
  }
};

bool ListenToTheGame() {
  return gametest::ListenToTheGame<LayerHearingDevice>([] { return new LayerHearingDevice(); });
}

int NotesSince(double since, const char* program, int note) {
  int count = 0;
  for (int i = 0; i < gHeardLength; ++i)
    count += gHeard[i].time >= since && std::strcmp(gHeard[i].program, program) == 0 && gHeard[i].note == note;
  return count;
}

// The layers' levels of the stream's start `k` set within [from, to) of the
// game time, reduced by `pick` (each set of levels in turn).
template <typename Pick> void LevelsOf(int k, double from, double to, Pick pick) {
  for (int i = 0; i < gLevelsLength; ++i)
    if (gLevels[i].stream == k && gLevels[i].time >= from && gLevels[i].time < to)
      pick(gLevels[i]);
}

// The call's own time at the latest levels set for the stream's start `k`,
// or -1 before any.
float CallTime(int k) {
  for (int i = gLevelsLength - 1; i >= 0; --i)
    if (gLevels[i].stream == k)
      return gLevels[i].at;
  return -1.0f;
}

// ---------------------------------------------------------------------------
// Playing.

tolv::TolvSceneInst* Scene() { return Driver().GetScene(); }

float Flat(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// A new game on the first slot by Return, its intro skipped by the chord.
bool StartTheCamp() {
  if (!E2E_CHECK(FramesUntil(OnMainMenu, 200), "no main menu: scene <%s>", ScenePath()))
    return false;
  PushKey(SDL_SCANCODE_RETURN, true);
  Frame();
  PushKey(SDL_SCANCODE_RETURN, false);
  if (!E2E_CHECK(FramesUntil([] { return InScene(kFirstLevel); }, 200), "the new game did not start 1_0: <%s>",
                 ScenePath()))
    return false;
  PushKey(SDL_SCANCODE_1, true);
  PushKey(SDL_SCANCODE_C, true);
  Frame();
  gametest::Chord({SDL_SCANCODE_RETURN});
  PushKey(SDL_SCANCODE_1, false);
  PushKey(SDL_SCANCODE_C, false);
  HUDManager& hud = HUDManager::GetRef();
  return E2E_CHECK(StepUntil([&] { return !hud.mbLetterbox && hud.mbShowHud && Lead() != nullptr; }, 20.0),
                   "the chord did not skip the intro into play");
}

bool WalkToTheBell(vix::ent::Entity* bell) {
  const bool near = StepUntil(
      [&] {
        vix::ent::Entity* lead = Lead();
        if (lead == nullptr)
          return false;
        const Vec3 d = bell->GetPosition() - lead->GetPosition();
        if (Flat(bell->GetPosition(), lead->GetPosition()) < 90.0f)
          return true;
        HoldArrows(ArrowsToward(d.x, d.z));
        return false;
      },
      30.0);
  ReleaseArrows();
  Step();
  return E2E_CHECK(near, "the lead did not reach the camp's bell");
}

// A blow (Ctrl, no arrow held) until the bell rings, at most three.
bool StrikeTheBell() {
  const double since = gGameTime;
  for (int blow = 0; blow < 3 && NotesSince(since, "gong", kStrikeNote) == 0; ++blow) {
    PushKey(SDL_SCANCODE_LCTRL, true);
    Wait(0.2);
    PushKey(SDL_SCANCODE_LCTRL, false);
    StepUntil([&] { return NotesSince(since, "gong", kStrikeNote) > 0; }, 0.6);
  }
  return E2E_CHECK(NotesSince(since, "gong", kStrikeNote) > 0, "the camp's bell did not ring when struck");
}

// Struck, the bell tolls three times; with its third toll the horn answers,
// not before, also when the bell had fallen silent after an earlier round
// (the blow sets it tolling again, and the horn listens for it to fall
// silent). Returns the answer's start (its index in gLayered), or -1.
int StrikeAndAwaitTheAnswer() {
  const double struck = gGameTime;
  const int before = gLayeredLength;
  if (!StrikeTheBell())
    return -1;
  const bool tolled = StepUntil([&] { return NotesSince(struck, "gong", kTollNote) >= 3; }, 14.0);
  if (!E2E_CHECK(tolled, "the bell tolled %d times after a blow, not three", NotesSince(struck, "gong", kTollNote)))
    return -1;
  E2E_CHECK(gLayeredLength == before, "the far horn answered before the bell's third toll");
  if (!E2E_CHECK(StepUntil([&] { return gLayeredLength > before; }, 1.0),
                 "the far horn did not answer the bell's third toll"))
    return -1;
  return gLayeredLength - 1;
}

int TollsSince(double since) { return NotesSince(since, "gong", kTollNote); }

// Struck, the bell tolls three seconds later (its timer started by the blow,
// started again by its machine at each toll, stopped by its count); struck
// again a while after its first toll, the timer and the count of three start
// again, so the next toll comes three seconds after that blow; it counts its
// tolls ("tolled"), and after the third it is still. The horn's answer to
// this round is let end.
bool TollOnTheBellsTimer(vix::ent::Entity* bell, vix::ent::Entity* horn) {
  const double since = gGameTime;
  if (!StrikeTheBell())
    return false;
  E2E_CHECK(!StepUntil([&] { return TollsSince(since) > 0; }, 2.0), "the bell tolled before its timer ran out");
  if (!E2E_CHECK(StepUntil([&] { return TollsSince(since) > 0; }, 3.0), "the struck bell never tolled"))
    return false;
  Wait(1.5);
  const double again = gGameTime;
  if (!StrikeTheBell())
    return false;
  E2E_CHECK(!StepUntil([&] { return TollsSince(again) > 0; }, 2.0),
            "the bell tolled on its old count: the blow did not start its timer again");
  if (!E2E_CHECK(StepUntil([&] { return TollsSince(again) >= 3; }, 14.0), "the bell tolled %d times after a blow, not three",
                 TollsSince(again)))
    return false;
  // Its "toll" scripts count the toll a frame after they are started.
  const auto* variables = bell->GetTypedComponent<tolv::ent::VariablesComponentInst>();
  auto tolled = [&] {
    const vix::PoolString value =
        variables != nullptr ? variables->GetVariable(vix::AddPooledString("tolled")) : vix::PoolString();
    return std::string(value.c_str() != nullptr ? value.c_str() : "");
  };
  E2E_CHECK(StepUntil([&] { return tolled() == "3"; }, 1.0), "the bell counted \"%s\" tolls", tolled().c_str());
  const double quiet = gGameTime;
  auto* streams = horn->GetTypedComponent<tolv::ent::AudioStreamComponentInst>();
  StepUntil([&] { return streams == nullptr || streams->FindPlaying(vix::AddPooledString("answer")) == nullptr; }, 12.0);
  Wait(1.0);
  E2E_CHECK(TollsSince(quiet) == 0, "the bell went on tolling after its third toll (%d more)", TollsSince(quiet));
  E2E_CHECK(TollsSince(since) == 4, "the bell tolled %d times in all, not four (one, then three)", TollsSince(since));
  return true;
}

bool HearTheWholeAnswer(vix::ent::Entity* horn) {
  const int k = StrikeAndAwaitTheAnswer();
  if (k < 0)
    return false;
  const double start = gLayered[k].started;
  auto* streams = horn->GetTypedComponent<tolv::ent::AudioStreamComponentInst>();
  if (!E2E_CHECK(streams != nullptr && streams->FindPlaying(vix::AddPooledString("answer")) != nullptr,
                 "the horn's call is not the horn's \"answer\""))
    return false;
  const bool ended = StepUntil([&] { return streams->FindPlaying(vix::AddPooledString("answer")) == nullptr; }, 12.0);

  // Far first: the steady wind and the far call, the near call silent, for
  // the two seconds of the call before the horn's script crossfades (the
  // script follows the call's own time).
  float nearestEarly = 0.0f, farEarly = 1.0f, windEarly = 1.0f;
  int early = 0;
  LevelsOf(k, start, start + 12.0, [&](const Levels& l) {
    if (l.at < 0.0f || l.at >= 1.9f)
      return;
    ++early;
    nearestEarly = std::max(nearestEarly, l.second);
    farEarly = std::min(farEarly, l.third);
    windEarly = std::min(windEarly, l.first);
  });
  E2E_CHECK(early >= 3 && nearestEarly < 0.02f && farEarly > 0.6f && windEarly > 0.6f,
            "the call's first 1.9 s: %d level settings, near call up to %.3f, far call down to %.3f, wind down "
            "to %.3f (wanted near silent, far and wind about 0.73)",
            early, double(nearestEarly), double(farEarly), double(windEarly));
  // Then nearer: the near call full and the far one gone before its end.
  float nearAt = -1.0f;
  float windLate = 1.0f;
  LevelsOf(k, start, start + 12.0, [&](const Levels& l) {
    if (nearAt < 0.0f && l.second > 0.7f && l.third < 0.02f)
      nearAt = l.at;
    windLate = std::min(windLate, l.first);
  });
  E2E_CHECK(nearAt > 2.0f && nearAt < 8.0f && windLate > 0.6f,
            "the near call was full %.2f s into the call (wanted 2 to 8 s, before its end), the wind down to %.3f",
            double(nearAt), double(windLate));
  // The bell's low note echoed at the end, once.
  const int echoes = NotesSince(start, "gong", kEchoNote);
  E2E_CHECK(echoes == 1, "the bell's echo was heard %d times during the answer, not once", echoes);
  // And the call ends by itself: the game did not stop it.
  E2E_CHECK(ended && gLayered[k].stopped < 0.0, "the answer %s (stopped by the game at %.2f s)",
            ended ? "ended" : "did not end within 12 s", gLayered[k].stopped < 0.0 ? -1.0 : gLayered[k].stopped - start);
  return ended;
}

bool CutTheAnswerShort() {
  const int k = StrikeAndAwaitTheAnswer();
  if (k < 0)
    return false;
  // A second into the call by its own time.
  StepUntil([&] { return CallTime(k) >= 1.0f; }, 1.0);
  if (!StrikeTheBell())
    return false;
  if (!E2E_CHECK(StepUntil([&] { return gLayered[k].stopped >= 0.0; }, 1.0),
                 "a blow on the bell did not stop the answer"))
    return false;
  // Nothing of the answer follows the stop: no near call, no echo.
  const double stopped = gLayered[k].stopped;
  Wait(8.0);
  float nearest = 0.0f;
  for (int i = gLayered[k].levelsAtStop; i < gLevelsLength; ++i)
    if (gLevels[i].stream == k)
      nearest = std::max(nearest, gLevels[i].second);
  E2E_CHECK(nearest < 0.02f, "the near call rose to %.3f after the answer was cut short", double(nearest));
  E2E_CHECK(NotesSince(stopped, "gong", kEchoNote) == 0, "the echo sounded after the answer was cut short");
  return true;
}

// Walked from the camp toward the exit's platform: the chime rings once as
// the view comes near it, and not before.
bool WalkTowardTheExit() {
  if (!E2E_CHECK(NotesSince(0.0, "item_pickup", kGuideNote) == 0, "the exit's chime rang while the view was at the camp"))
    return false;
  const Vec3 target(800.0f, 0.0f, 400.0f); // the ground east of the exit's platform
  const bool chimed = StepUntil(
      [&] {
        vix::ent::Entity* lead = Lead();
        if (NotesSince(0.0, "item_pickup", kGuideNote) > 0 || lead == nullptr)
          return NotesSince(0.0, "item_pickup", kGuideNote) > 0;
        const Vec3 d = target - lead->GetPosition();
        if (Flat(target, lead->GetPosition()) < 60.0f)
          ReleaseArrows();
        else
          HoldArrows(ArrowsToward(d.x, d.z));
        return false;
      },
      25.0);
  ReleaseArrows();
  const auto* camera =
      Scene()->FindTypedEntityComponent<tolv::ent::CameraComponentInst>(vix::AddPooledString("world"));
  const Vec3 exit(550.0f, 200.0f, 550.0f);
  const float seen = camera != nullptr ? (camera->GetLookat() - exit).Mag() : -1.0f;
  if (!E2E_CHECK(chimed, "no chime as the view came near the exit (the view %.0f units from it)", double(seen)))
    return false;
  E2E_CHECK(seen < 760.0f, "the exit's chime rang with the view %.0f units from it", double(seen));
  Wait(2.0);
  return E2E_CHECK(NotesSince(0.0, "item_pickup", kGuideNote) == 1, "the exit's chime rang %d times, not once",
                   NotesSince(0.0, "item_pickup", kGuideNote));
}

TEST(Camp, TheFarHornAnswersTheBellAndTheExitChimesWhenInView) {
  ASSERT_TRUE(ListenToTheGame()) << "the game made its audio device before the test could listen to it";
  e2e::PlayOnTheGameClock();
  e2e::PlayInTheSmallestWindow();
  Driver();
  bool walked = StartTheCamp();
  vix::ent::Entity* bell = walked ? Placed("bell") : nullptr;
  vix::ent::Entity* horn = walked ? Placed("far_horn") : nullptr;
  walked = walked && E2E_CHECK(bell != nullptr && horn != nullptr, "1_0 has no bell or no far horn");
  e2e::Checkpoint("the bell");
  walked = walked && WalkToTheBell(bell);
  e2e::Checkpoint("the bell's timer");
  walked = walked && TollOnTheBellsTimer(bell, horn);
  e2e::Checkpoint("the whole answer");
  walked = walked && HearTheWholeAnswer(horn);
  e2e::Checkpoint("the answer cut short");
  walked = walked && CutTheAnswerShort();
  e2e::Checkpoint("toward the exit");
  walked = walked && WalkTowardTheExit();
  // What the test framework keeps from here on must outlive the level.
  gametest::EndRunningLevel();
  EXPECT_TRUE(walked) << "the walk stopped at " << e2e::gCheckpoint;
  EXPECT_EQ(e2e::gFailuresLength, 0u) << e2e::gFailures;
}

} // namespace
