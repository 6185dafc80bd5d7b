// The fire in 1_1's yard, played by keys as a player meets it. An earlier
// session left a saved game in the first slot, last in 1_1; Return on the
// main menu starts it. The fire burns and crackles, and at its full blaze it
// does not flare; the lead walks into it and is burnt; blows beat it down,
// each one cutting its crackle short with a hiss, while it feeds itself back
// up with a flare; beaten out, it falls silent at once, its flames die, it
// burns nobody and a blow on the ashes only thuds; six seconds on it roars up
// again at half its blaze, burning the lead that stands at it, and for a
// moment no blow bites; then blows bite again; last a rocket fired on the
// move smothers it at once, with a jolt on the pad.
//
// The frames and sounds are checked as the player meets them: the mixer is a
// hearing device that notes every sound started and stopped with its game
// time.
// Frames are kept in a folder on failure (or in FIRE_TEST_FRAMES).
#include "e2e/e2e_driver.h"
#include "e2e/e2e_frames.h"
#include "e2e/e2e_notes.h"
#include "e2e/e2e_player.h"
#include "e2e/e2e_steps.h"
#include "testing/hearing_device.h"

#include "common/application/gameprofile.h"
#include "common/application/profilesfile.h"
#include "common/components/audio/AudioEffectComponent.h"
#include "common/components/camera/CameraComponent.h"
#include "common/components/control/HealthControllable.h"
#include "common/components/control/InputControllable.h"
#include "common/menu/hud.h"
#include "common/scene/tolvsceneinst.h"
#include "pkg/ent/entity.h"
#include "vix/lev2/gfx/camera/cameradata.h"
#include "testing/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

using e2e::Arrows;
using e2e::ArrowsToward;
using e2e::Checkpoint;
using e2e::gCheckpoint;
using e2e::gFailures;
using e2e::gFailuresLength;
using e2e::gGameTime;
using e2e::HoldArrows;
using e2e::InState;
using e2e::Lead;
using e2e::Press;
using e2e::ReleaseArrows;
using e2e::Rect;
using e2e::Shot;
using e2e::Step;
using e2e::Steps;
using e2e::StepUntil;
using e2e::Wait;
using gametest::Driver;
using gametest::FramesUntil;
using gametest::InScene;
using gametest::OnMainMenu;
using gametest::Placed;
using gametest::PushKey;
using gametest::ScenePath;
using gametest::TopMenu;
using Vec3 = vix::TVector3<float>;

constexpr char kSavedLevel[] = "data://levels/1/1/1_1.qsx";

// The fire's sounds, as its placement names them: program and note.
struct Sound {
  const char* program;
  int note;
};
constexpr Sound kCrackle{"crackle", 60};
constexpr Sound kFlare{"jump", 50};
constexpr Sound kHiss{"attack", 74};
constexpr Sound kThud{"land", 48};
constexpr Sound kDouse{"hurt", 45};

// ---------------------------------------------------------------------------
// What the player hears: each sound started on the mixer (the shared
// hearing device's log) and each stopped, with the game time, and whether a
// stopped sound was still sounding.

gametest::Heard gHeard[8192];
int gHeardLength = 0;

struct Stopped {
  gametest::Heard sound;
  bool sounding;
};
Stopped gStopped[8192];
int gStoppedLength = 0;

class StopHearingDevice final : public gametest::HearingDevice {
public:
  StopHearingDevice() : HearingDevice({gHeard, int(std::size(gHeard)), &gHeardLength, &gGameTime}) {}
  void DoStopSound(vix::lev2::AudioInstrumentPlayback* playback) override {
    const vix::lev2::AudioProgram* program = playback->GetProgram();
    if (program != nullptr && gStoppedLength < int(std::size(gStopped))) {
      Stopped& stopped = gStopped[gStoppedLength++];
      const char* name = program->mName.c_str();
      std::snprintf(stopped.sound.program, sizeof stopped.sound.program, "%s", name != nullptr ? name : "");
      stopped.sound.note = playback->GetNote();
      stopped.sound.time = gGameTime;
      stopped.sounding = playback->GetActiveCount() > 0;
    }
    HearingDevice::DoStopSound(playback);
  }
};

bool Is(const gametest::Heard& heard, const Sound& sound) {
  return heard.note == sound.note && std::strcmp(heard.program, sound.program) == 0;
}

// Starts of the sound at or after the game time.
int StartsSince(double time, const Sound& sound) {
  int count = 0;
  for (int i = 0; i < gHeardLength; ++i)
    count += gHeard[i].time >= time && Is(gHeard[i], sound) ? 1 : 0;
  return count;
}

// The times from `time` on where the sound was stopped while it still
// sounded and not started again in the same frame (at the same game time):
// cut short.
int CutsSince(double time, const Sound& sound) {
  // A sound played again while it sounds is stopped and started in one
  // frame: a restart, not a cut. In a frame, the sounding stops beyond the
  // starts are cuts (a cut can fall in the frame of a restart).
  int count = 0;
  for (int i = 0; i < gStoppedLength; ++i) {
    const Stopped& cut = gStopped[i];
    if (!cut.sounding || cut.sound.time < time || !Is(cut.sound, sound))
      continue;
    bool first = true;
    for (int j = 0; j < i; ++j)
      first = first &&
              !(gStopped[j].sounding && gStopped[j].sound.time == cut.sound.time && Is(gStopped[j].sound, sound));
    if (!first)
      continue;
    int stops = 0, starts = 0;
    for (int j = i; j < gStoppedLength; ++j)
      stops +=
          gStopped[j].sounding && gStopped[j].sound.time == cut.sound.time && Is(gStopped[j].sound, sound) ? 1 : 0;
    for (int j = 0; j < gHeardLength; ++j)
      starts += gHeard[j].time == cut.sound.time && Is(gHeard[j], sound) ? 1 : 0;
    count += std::max(0, stops - starts);
  }
  return count;
}

// ---------------------------------------------------------------------------
// The game, read only.

tolv::TolvSceneInst* Scene() { return Driver().GetScene(); }

vix::ent::Entity* Fire() { return Placed("fire"); }

const tolv::ent::HealthControllableInst* HealthComponent(vix::ent::Entity* entity) {
  return entity != nullptr ? entity->GetTypedComponent<tolv::ent::HealthControllableInst>() : nullptr;
}
float HealthOf(vix::ent::Entity* entity) {
  const auto* health = HealthComponent(entity);
  return health != nullptr ? health->GetHealth() : -1.0f;
}

// The crackle plays six seconds, started again every second and a half. A
// blow or a rocket can cut short only a crackle that still sounds, so the
// frame in which the blaze last fell is noted with whether a crackle then
// still sounded, with a second to spare. Watched after every frame.
constexpr double kCrackleSeconds = 6.0;
double gCrackleStarted = -1e9; // game seconds
int gCrackleLooked = 0;        // the log's entries looked at
float gLastBlaze = -1.0f;
bool gCrackleSoundedAtFall = false;

bool CrackleSounds() {
  vix::ent::Entity* fire = Fire();
  const auto* audio = fire != nullptr ? fire->GetTypedComponent<tolv::ent::AudioEffectComponentInst>() : nullptr;
  if (audio == nullptr)
    return false;
  for (const auto& entry : audio->GetPlaybacks())
    if (entry.first == vix::AddPooledString("crackle") && entry.second != nullptr && entry.second->GetActiveCount() > 0)
      return true;
  return false;
}

void WatchTheCrackle() {
  const float blaze = HealthOf(Fire());
  if (gLastBlaze >= 0.0f && blaze < gLastBlaze)
    gCrackleSoundedAtFall = gGameTime - gCrackleStarted < kCrackleSeconds - 1.0;
  gLastBlaze = blaze;
  for (; gCrackleLooked < gHeardLength; ++gCrackleLooked)
    if (Is(gHeard[gCrackleLooked], kCrackle))
      gCrackleStarted = gGameTime;
  if (!CrackleSounds())
    gCrackleStarted = -1e9;
}

float RumbleOf(vix::ent::Entity* entity) {
  const auto* input = entity != nullptr ? entity->GetTypedComponent<tolv::ent::InputControllableInst>() : nullptr;
  return input != nullptr ? input->GetRumbleTime() : 0.0f;
}

Vec3 PositionOf(vix::ent::Entity* entity) { return entity != nullptr ? entity->GetPosition() : Vec3(0, 0, 0); }

float Flat(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

bool FireIn(const char* state) { return InState(Fire(), (std::string("/Machine/Root/") + state).c_str()); }

// The mesh of the fire's model shown now, by its blaze ("" for none).
std::string FireShows() { return Fire() != nullptr ? e2e::ShownMeshes(Fire()) : std::string(); }
bool FireShows(const char* mesh) { return FireShows() == mesh; }

// The fiery pixels over the fire's logs, from 50 to 170 units up, in the
// frame just read back (the camera as it drew it): the flames are orange;
// the yard is grey and blue, and whoever stands in front of the fire is
// seen lower down.
int FieryPixels(const Shot& shot) {
  HUDManager& hud = HUDManager::GetRef();
  tolv::TolvSceneInst* scene = Scene();
  const auto* camera = scene != nullptr ? static_cast<const vix::lev2::CameraData*>(
                                              scene->FindNamedObject(vix::AddPooledString("game")))
                                        : nullptr;
  if (!shot.Valid() || camera == nullptr || hud.mpViewport == nullptr || Fire() == nullptr)
    return -1;
  Vec3 base, top;
  hud.mpViewport->Project(base, PositionOf(Fire()) + Vec3(0, 50, 0), camera->GetPMatrix(), camera->GetVMatrix(),
                          vix::TMatrix4<float>());
  hud.mpViewport->Project(top, PositionOf(Fire()) + Vec3(0, 170, 0), camera->GetPMatrix(), camera->GetVMatrix(),
                          vix::TMatrix4<float>());
  const int half = std::max(12, int(std::fabs(base.y - top.y)));
  const Rect box{std::max(0, int(base.x) - half), std::max(0, int(top.y)), std::min(shot.w, int(base.x) + half),
                 std::min(shot.h, int(base.y))};
  int fiery = 0;
  for (int y = box.y0; y < box.y1; ++y)
    for (int x = box.x0; x < box.x1; ++x) {
      const uint32_t p = shot.At(x, y);
      const int r = int((p >> 16) & 0xFFu), b = int(p & 0xFFu);
      fiery += r > 140 && r > b + 70 ? 1 : 0;
    }
  return fiery;
}

// The fiery pixels of the frame where the lead first saw the fire burn.
int gBurningPixels = -1;

// ---------------------------------------------------------------------------
// The keys.

// How near the lead comes to the fire's middle when it walks into it: the
// bodies push each other apart (the fire's is 45 units round, the lead's 24
// to 40), and the flames (70) reach it there.
constexpr float kTouching = 90.0f;

// Walks the lead straight toward the point until it is within `near` of it
// or `stop` holds; false when it does not get there in the game seconds.
template <typename Stop> bool WalkTo(float x, float z, float near, double seconds, Stop stop) {
  const double end = gGameTime + seconds;
  bool there = false;
  while (gGameTime < end && !there) {
    const Vec3 here = PositionOf(Lead());
    there = Flat(here, Vec3(x, here.y, z)) < near || stop();
    HoldArrows(there ? Arrows{} : ArrowsToward(x - here.x, z - here.z));
    Step();
  }
  ReleaseArrows();
  Steps(2);
  return there;
}
bool WalkTo(float x, float z, float near, double seconds) {
  return WalkTo(x, z, near, seconds, [] { return false; });
}

// The lead walks up against the fire's body (which holds it off), so that it
// faces the fire.
void FaceTheFire() {
  const double end = gGameTime + 0.4;
  while (gGameTime < end) {
    const Vec3 d = PositionOf(Fire()) - PositionOf(Lead());
    HoldArrows(ArrowsToward(d.x, d.z));
    Step();
  }
  ReleaseArrows();
  Steps(2);
}

// One blow of the lead (Ctrl), facing the fire; the game time it was struck
// at.
double Strike() {
  FaceTheFire();
  const double time = gGameTime;
  Press(SDL_SCANCODE_LCTRL, 0.2);
  Wait(0.35);
  return time;
}

// ---------------------------------------------------------------------------
// The walk. False when it cannot go on.

void Arrange(const char* configFolder) {
  e2e::SaveEarlierGame(configFolder, "levels/1/1/1_1");
  // The game plays through the hearing mixer, made before the game's own.
  if (!gametest::ListenToTheGame<StopHearingDevice>([] { return new StopHearingDevice(); }))
    e2e::Note("the game had its audio device before the test's");
}

bool StartTheSavedGame() {
  Checkpoint("menu");
  Driver();
  if (!E2E_CHECK(FramesUntil(OnMainMenu, 20), "no main menu: scene <%s>, top menu <%s>", ScenePath(), TopMenu()))
    return false;
  Steps(10);
  gametest::TapKey(SDL_SCANCODE_RETURN);
  if (!E2E_CHECK(FramesUntil([] { return InScene(kSavedLevel); }, 20), "the saved game in 1_1 did not start: <%s>",
                 ScenePath()))
    return false;
  HUDManager& hud = HUDManager::GetRef();
  return E2E_CHECK(FramesUntil([&] { return hud.mbShowHud && !hud.mbLetterbox && Lead() != nullptr; }, 3000),
                   "1_1 never comes to play") &&
         E2E_CHECK(Fire() != nullptr && HealthComponent(Fire()) != nullptr, "1_1 has no fire with a health");
}

// Burning at its full blaze, since the game time: high flames, a crackle every
// second and a half, and no flare (it feeds itself only while it is low).
void TheFireBurnsSince(double since) {
  Checkpoint("burning");
  E2E_CHECK(FireIn("Burning") && FireShows("fire_high"), "the fire does not burn high as the level starts: <%s>",
            FireShows().c_str());
  E2E_CHECK(HealthOf(Fire()) == 40.0f, "the fire's blaze is %.1f, not its full 40", double(HealthOf(Fire())));
  const double seconds = gGameTime - since;
  E2E_CHECK(seconds > 3.0 && StartsSince(since, kCrackle) >= int(seconds / 1.5) - 1,
            "the fire crackled %d times in %.1f s", StartsSince(since, kCrackle), seconds);
  E2E_CHECK(StartsSince(since, kFlare) == 0, "the fire flared %d times at its full blaze",
            StartsSince(since, kFlare));
}

// The lead walks up to the fire from the south and is burnt as it reaches
// the flames: once, by the fire's damage, with its hurt sound.
bool WalkIntoTheFire() {
  Checkpoint("walk");
  const double start = gGameTime;
  const Vec3 fire = PositionOf(Fire());
  if (!E2E_CHECK(WalkTo(fire.x - 250.0f, fire.z - 300.0f, 40.0f, 20.0), "the lead does not reach the yard's north"))
    return false;
  if (!E2E_CHECK(WalkTo(fire.x, fire.z - 250.0f, 30.0f, 10.0), "the lead does not get south of the fire"))
    return false;
  TheFireBurnsSince(start);
  gBurningPixels = FieryPixels(e2e::TakeShot("burning"));
  Checkpoint("burnt");
  vix::ent::Entity* lead = Lead();
  const float before = HealthOf(lead);
  const double since = gGameTime;
  WalkTo(fire.x, fire.z, 10.0f, 4.0, [&] { return HealthOf(lead) < before; });
  Wait(0.5);
  E2E_CHECK(before - HealthOf(lead) == 5.0f, "walking into the fire took %.1f of the lead's health, not 5",
            double(before - HealthOf(lead)));
  E2E_CHECK(StartsSince(since, Sound{"hurt", 60}) >= 1, "the burnt lead made no hurt sound");
  E2E_CHECK(Flat(PositionOf(lead), fire) < 130.0f, "the lead stands %.0f units from the fire",
            double(Flat(PositionOf(lead), fire)));
  return true;
}

// Blows beat the fire down: each takes off the lead's damage and cuts its
// crackle short with a hiss; meanwhile it feeds itself back up with a flare.
// The last blow puts it out: silent at once, no flames, no burn, and a blow
// on the ashes only thuds.
bool BeatItOut() {
  Checkpoint("blows");
  vix::ent::Entity* lead = Lead();
  // The first blow, the fire at its full blaze and crackling.
  StepUntil([] { return StartsSince(gGameTime - 0.3, kCrackle) > 0; }, 2.0);
  const float full = HealthOf(Fire());
  const double first = Strike();
  E2E_CHECK(HealthOf(Fire()) <= full - 5.0f, "a blow on the fire left its blaze at %.1f", double(HealthOf(Fire())));
  E2E_CHECK(StartsSince(first, kHiss) == 1, "a blow that bit made %d hisses", StartsSince(first, kHiss));
  E2E_CHECK(gCrackleSoundedAtFall, "no crackle sounded as the first blow bit");
  E2E_CHECK(CutsSince(first, kCrackle) >= 1, "a blow that bit did not cut the crackle short");
  // Fed back up while it is low.
  const float low = HealthOf(Fire());
  const double fed = gGameTime;
  StepUntil([&] { return HealthOf(Fire()) > low; }, 2.0);
  E2E_CHECK(HealthOf(Fire()) == low + 5.0f, "the low fire fed itself from %.1f to %.1f", double(low),
            double(HealthOf(Fire())));
  E2E_CHECK(StartsSince(fed, kFlare) >= 1, "the fire fed itself without a flare");
  // Beaten out.
  const double beaten = gGameTime;
  for (int i = 0; i < 12 && !FireIn("Out"); ++i)
    Strike();
  if (!E2E_CHECK(FireIn("Out"), "a dozen blows did not put the fire out (blaze %.1f)", double(HealthOf(Fire()))))
    return false;
  const double out = gGameTime;
  Wait(2.0);
  E2E_CHECK(FireShows("fire_out"), "the fire that is out shows <%s>, not its logs alone", FireShows().c_str());
  E2E_CHECK(StartsSince(beaten, kDouse) == 1, "the fire went out without its sound");
  E2E_CHECK(StartsSince(out, kCrackle) == 0 && StartsSince(out, kFlare) == 0,
            "the fire that is out crackled %d times and flared %d times", StartsSince(out, kCrackle),
            StartsSince(out, kFlare));
  // The ashes, seen from where the lead saw the flames: no burn, and a blow
  // only thuds.
  const float health = HealthOf(lead);
  const Vec3 fire = PositionOf(Fire());
  WalkTo(fire.x, fire.z - 250.0f, 30.0f, 4.0);
  const int burning = gBurningPixels;
  const int cold = FieryPixels(e2e::TakeShot("out"));
  E2E_CHECK(burning > 20 && cold < burning / 4, "the flames show %d fiery pixels burning and %d out", burning, cold);
  WalkTo(fire.x, fire.z, kTouching, 4.0);
  E2E_CHECK(HealthOf(lead) == health, "the cold fire burnt the lead (%.1f to %.1f)", double(health),
            double(HealthOf(lead)));
  const double ashes = Strike();
  E2E_CHECK(StartsSince(ashes, kThud) == 1 && StartsSince(ashes, kHiss) == 0,
            "a blow on the ashes thudded %d times and hissed %d times", StartsSince(ashes, kThud),
            StartsSince(ashes, kHiss));
  return true;
}

// Six seconds after it went out it roars up at half its blaze with a flare,
// its flames back, burning the lead that stands at it; for a moment no blow
// bites (it thuds), then blows bite again.
bool ItKindles() {
  Checkpoint("kindle");
  vix::ent::Entity* lead = Lead();
  const float health = HealthOf(lead);
  const double since = gGameTime;
  if (!E2E_CHECK(StepUntil([] { return FireIn("Kindling"); }, 8.0), "the fire never kindles again"))
    return false;
  Steps(3);
  E2E_CHECK(HealthOf(Fire()) == 20.0f, "the fire kindles at a blaze of %.1f, not half of its 40",
            double(HealthOf(Fire())));
  E2E_CHECK(FireShows("fire_low") && StartsSince(since, kFlare) == 1,
            "the fire kindles with <%s> and %d flares, not low flames and one", FireShows().c_str(),
            StartsSince(since, kFlare));
  E2E_CHECK(HealthOf(lead) == health - 5.0f, "the kindling fire took %.1f of the lead's health, not 5",
            double(health - HealthOf(lead)));
  const double early = Strike();
  E2E_CHECK(HealthOf(Fire()) == 20.0f && StartsSince(early, kThud) == 1 && StartsSince(early, kHiss) == 0,
            "a blow on the fire roaring up bit (blaze %.1f, %d thuds, %d hisses)", double(HealthOf(Fire())),
            StartsSince(early, kThud), StartsSince(early, kHiss));
  if (!E2E_CHECK(StepUntil([] { return FireIn("Burning"); }, 3.0), "the kindled fire does not burn on"))
    return false;
  const float before = HealthOf(Fire());
  const double late = Strike();
  E2E_CHECK(HealthOf(Fire()) <= before - 5.0f && StartsSince(late, kHiss) == 1,
            "a blow once the fire burns on does not bite (blaze %.1f to %.1f)", double(before),
            double(HealthOf(Fire())));
  return true;
}

// A rocket fired on the move from the south smothers the burning fire at
// once: out, its crackle cut short, and a jolt on the lead's pad.
bool SmotherItWithARocket() {
  Checkpoint("rocket");
  vix::ent::Entity* lead = Lead();
  const Vec3 fire = PositionOf(Fire());
  // Ctrl with the up arrow held: a rocket on the move, northward. A rocket
  // that misses (the arrows walk eight ways, turned by the camera) is fired
  // again from the same place, as a player would.
  const float health = HealthOf(lead);
  double fired = 0.0;
  float rumble = 0.0f;
  bool smothered = false;
  for (int shot = 0; shot < 3 && !smothered; ++shot) {
    if (!E2E_CHECK(WalkTo(fire.x, fire.z - 420.0f, 12.0f, 6.0), "the lead does not back away from the fire"))
      return false;
    if (shot == 0) {
      // Feed it up a little and let the lead's pad come to rest.
      Wait(2.0);
      if (!E2E_CHECK(FireIn("Burning") && HealthOf(Fire()) > 0.0f, "the fire is not burning before the rocket"))
        return false;
      E2E_CHECK(RumbleOf(lead) == 0.0f, "the lead's pad still rumbles before the rocket (%.2f)",
                double(RumbleOf(lead)));
    }
    // Walked a step north first, so that the lead faces the fire square.
    HoldArrows(ArrowsToward(0.0f, 1.0f));
    Wait(0.4);
    fired = gGameTime;
    PushKey(SDL_SCANCODE_LCTRL, true);
    Wait(0.2);
    PushKey(SDL_SCANCODE_LCTRL, false);
    ReleaseArrows();
    rumble = 0.0f;
    smothered = StepUntil(
        [&] {
          rumble = std::max(rumble, RumbleOf(lead));
          return FireIn("Out");
        },
        2.5);
  }
  Steps(3);
  e2e::TakeShot("smothered");
  if (!E2E_CHECK(smothered, "the rocket did not smother the fire (blaze %.1f)", double(HealthOf(Fire()))))
    return false;
  E2E_CHECK(HealthOf(lead) == health, "the lead was hurt meanwhile");
  E2E_CHECK(rumble > 0.0f, "the smothered fire gave the pad no jolt");
  E2E_CHECK(gCrackleSoundedAtFall, "no crackle sounded as the rocket landed");
  E2E_CHECK(CutsSince(fired, kCrackle) >= 1, "the smothered fire's crackle was not cut short");
  E2E_CHECK(StartsSince(fired, kHiss) == 0, "the rocket's blast hissed as a blow does");
  return true;
}

TEST(FirePlay, TheYardsFireBurnsIsBeatenOutKindlesAndIsSmothered) {
  e2e::PlayOnTheGameClock();
  e2e::gWatch = &WatchTheCrackle;
  e2e::ArrangeBeforeStart(Arrange);
  const bool walked = StartTheSavedGame() && WalkIntoTheFire() && BeatItOut() && ItKindles() &&
                      SmotherItWithARocket();
  ReleaseArrows();
  gametest::EndRunningLevel();
  EXPECT_TRUE(walked) << "the walk stopped at " << gCheckpoint;
  EXPECT_EQ(gFailuresLength, 0u) << gFailures;
  const std::string folder = e2e::KeepShots("FIRE_TEST_FRAMES", vixtest::TempDir(), "fire-frames", gFailuresLength != 0 || !walked);
  if (!folder.empty())
    ADD_FAILURE() << "the frames of the checkpoints are in " << folder;
}

} // namespace
