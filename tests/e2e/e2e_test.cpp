// The game played end to end on the sample world, by keys only, as grix runs
// it: the legal screens, the main menu with its profile slots, a new game in
// level 1_0 whose intro cinematic is skipped with the chord, play with the
// display (and the camp's smoke and fire beside the party), the keyboard's
// exit chord through 1_1 and the boss arena 1_7 out of world 1 (the
// level-end screen), level 2_1, and the pause menu back to the main menu.
// Frames are read back at each step; the saved profile and the mixer's
// output are checked on the way.
//
// Every heap block the program's own code makes while a level runs belongs
// to that level and goes with it, the test framework's records included. So
// the walk notes what it finds in static storage, and the test reports it
// once the last level has ended.
#include "e2e_driver.h"
#include "e2e_frames.h"
#include "e2e_notes.h"

#include "common/application/gameprofile.h"
#include "common/application/profilesfile.h"
#include "common/components/audio/AudioEffectComponent.h"
#include "common/components/camera/CameraComponent.h"
#include "common/components/lighting/Lighting.h"
#include "common/components/particle/ParticleControllable.h"
#include "common/components/particle/ParticleItem.h"
#include "common/menu/hud.h"
#include "common/menu/levelend.h"
#include "common/menu/menumanager.h"
#include "common/scene/tolvsceneinst.h"
#include "pkg/ent/entity.h"

#include "vix/lev2/aud/audiodevice_fmod.h"
#include "vix/lev2/gfx/gfxtarget.h"

#include "platform/d3dx9/image.h"
#include "testing/temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using e2e::Rect;
using e2e::Shot;
using gametest::Driver;
using gametest::Frame;
using gametest::FramesUntil;
using gametest::OnMainMenu;
using gametest::Placed;
using gametest::PushKey;
using gametest::TapKey;

using e2e::Checkpoint;
using e2e::gCheckpoint;
using e2e::gFailures;
using e2e::gFailuresLength;

// ---------------------------------------------------------------------------
// The game's state.

using gametest::InScene;
using gametest::ScenePath;
using gametest::TopMenu;

// Frames of a running scene, for its timers and streams to move on.
void Frames(int count) {
  for (int i = 0; i < count; ++i)
    Frame();
}

using gametest::Chord;

// ---------------------------------------------------------------------------
// The mixer's output.

// The root mean square of the mixer's output over the last frame (the
// program plays on the game's one clock, which mixes each frame's sound).
double MixerLevel() {
  const float* mix = gametest::GameClock::LastMix();
  double sum = 0.0;
  for (int i = 0; i < 2 * gametest::GameClock::kMixFrames; ++i)
    sum += double(mix[i]) * double(mix[i]);
  return std::sqrt(sum / double(2 * gametest::GameClock::kMixFrames));
}

// Whether a sound of a bank (not a stream) plays on the mixer.
bool InstrumentPlaying() {
  vix::lev2::AudioDevice* device = vix::lev2::AudioDevice::GetDevice();
  for (int i = 0; i < vix::lev2::AudioDevice::kmaxplaybacks; ++i)
    if (device->GetPlayback(i).GetActiveCount() > 0)
      return true;
  return false;
}

void ExpectMusic() {
  const double level = MixerLevel();
  E2E_CHECK(level > 1e-3, "the mixer's output is silent while music plays (rms %g)", level);
}

// ---------------------------------------------------------------------------
// Frames and their pixels.

// The letterbox texture's first texel, read as the game reads it.
uint32_t LetterboxColour() {
  uint32_t rgb = 0xFF00FFu;
  std::FILE* file = std::fopen((std::string(VIX_SAMPLE_DATA) + "menuhud/textures/letterbox.tga").c_str(), "rb");
  if (file == nullptr)
    return rgb;
  static uint8_t sBytes[65536];
  const size_t size = std::fread(sBytes, 1, sizeof sBytes, file);
  std::fclose(file);
  plat::dxx::Image image;
  if (plat::dxx::ReadImage(sBytes, size, &image) && image.info.format == plat::gfx::Format::A8R8G8B8 &&
      !image.surfaces.empty()) {
    std::memcpy(&rgb, image.Data(image.Surface(0, 0)), 4);
    rgb &= 0xFFFFFFu;
  }
  return rgb;
}

// Whether `shown` is `colour` with every channel scaled by one factor from 0
// to 1 (within a rounding step or two).
bool ScaledFrom(uint32_t shown, uint32_t colour) {
  int peak = 0, peakShown = 0;
  for (int shift : {0, 8, 16}) {
    const int c = int((colour >> shift) & 0xFFu);
    if (c > peak) {
      peak = c;
      peakShown = int((shown >> shift) & 0xFFu);
    }
  }
  if (peak == 0)
    return e2e::NearRGB(shown, 0, 6);
  const double k = double(peakShown) / double(peak);
  if (k > 1.02)
    return false;
  for (int shift : {0, 8, 16})
    if (std::abs(double((shown >> shift) & 0xFFu) - k * double((colour >> shift) & 0xFFu)) > 6.0)
      return false;
  return true;
}

// A frame drawn again without the display, for what only the display draws.
const Shot& ShotWithoutDisplay(const char* name) {
  HUDManager& hud = HUDManager::GetRef();
  hud.mbEnabled = false;
  Driver().draw();
  hud.mbEnabled = true;
  return e2e::TakeShot(name);
}

// The main menu's profile slots (data/menuhud/menu.xml): the left half of
// the screen, 40 rows each, from row 125 (under the page's title), 70 rows
// apart.
constexpr int kSlotTop = 125;
constexpr int kSlotStep = 70;
Rect SlotRect(const Shot& shot, int slot) {
  return Rect{12, kSlotTop + 2 + kSlotStep * slot, shot.w / 2 - 12, kSlotTop + 38 + kSlotStep * slot};
}

// ---------------------------------------------------------------------------
// The walk. False when it cannot go on.

bool WalkToTheMenu() {
  Checkpoint("start");
  e2e::PlayOnTheGameClock();
  Driver();
  E2E_CHECK(e2e::LegalScreensShown(), "the legal screens were not shown");
  // The controls screen alone stays a minute unless a key skips it (the
  // start-up's loading around the screens is not counted: a slow build
  // takes a minute over it).
  const float legal = Driver().GetLegalScreensSeconds();
  E2E_CHECK(legal < 60.0f, "the legal screens were not skipped by keys: they showed for %.1f s (start-up %.1f s)",
            double(legal), e2e::StartupSeconds());
  E2E_CHECK(FramesUntil(OnMainMenu, 10), "no main menu: scene <%s>, top menu <%s>", ScenePath(), TopMenu());
  Frames(10);
  Checkpoint("menu");
  const Shot& menu = e2e::TakeShot("menu");
  if (!E2E_CHECK(menu.Valid(), "the window cannot be read back"))
    return false;
  // The title, white over the backdrop's sky.
  const int cx = menu.w / 2;
  const double title = e2e::ShareUnlike(menu, Rect{cx - 100, 8, cx + 100, 48}, cx - 100, 8, 48);
  E2E_CHECK(title > 0.05, "no title at the top of the main menu (%.3f of its band drawn)", title);
  // The selected first slot looks unlike the others, which look alike.
  const double selected = e2e::ShareDifferingAt(menu, SlotRect(menu, 0), 0, kSlotStep, 24);
  const double unselected = e2e::ShareDifferingAt(menu, SlotRect(menu, 1), 0, kSlotStep, 24);
  E2E_CHECK(selected > 0.2 && selected > 2 * unselected,
            "the selected slot does not stand out: %.3f of it differs from the next slot, %.3f of that from the third",
            selected, unselected);
  ExpectMusic();
  // The cursor sounds through the mixer as it moves to the second slot and
  // back.
  PushKey(SDL_SCANCODE_DOWN, true);
  Frame();
  E2E_CHECK(InstrumentPlaying(), "moving the cursor plays no sound");
  PushKey(SDL_SCANCODE_DOWN, false);
  Frame();
  TapKey(SDL_SCANCODE_UP);
  tolv::Menu* main = MenuManager::GetTopMenu();
  E2E_CHECK(main != nullptr && main->mItems.size() == 3 && main->GetSelectedItem() == main->mItems[0],
            "the cursor is not back on the first of three slots");
  return OnMainMenu();
}

bool WalkIntoTheIntro() {
  Checkpoint("new game");
  TapKey(SDL_SCANCODE_RETURN);
  if (!E2E_CHECK(FramesUntil([] { return InScene("data://levels/1/0/1_0.qsx"); }, 10),
                 "level 1_0 did not start: scene <%s>", ScenePath()))
    return false;
  Checkpoint("intro");
  HUDManager& hud = HUDManager::GetRef();
  E2E_CHECK(FramesUntil([&] { return hud.mbLetterbox; }, 5), "the intro cinematic shows no letterbox");
  // The intro fades in over two seconds of game time. The frame kept is the
  // last one with the letterbox, the furthest into the fade.
  E2E_CHECK(FramesUntil([&] { return hud.meFadeMode == HUDManager::EFADE_IN; }, 20), "the intro does not fade in");
  // The fade still to run, from 1 (black) to 0.
  auto fadeLeftNow = [&] {
    return hud.meFadeMode == HUDManager::EFADE_NONE || hud.mfFadeTime <= 0.0f ? 0.0f
                                                                             : hud.mfFadeTimeLeft / hud.mfFadeTime;
  };
  e2e::TakeShot("intro");
  float fadeLeft = fadeLeftNow(); // of the kept frame
  for (int i = 0; i < 5000 && hud.mbLetterbox && hud.meFadeMode != HUDManager::EFADE_NONE; ++i) {
    Frame();
    if (hud.mbLetterbox) {
      e2e::TakeShot("intro");
      fadeLeft = fadeLeftNow();
    }
  }
  const bool faded = hud.mbLetterbox && hud.meFadeMode == HUDManager::EFADE_NONE;
  const Shot& intro = e2e::ShotNamed("intro");
  // The bars: full-width bands of one colour, the texture's first texel
  // (darkened in proportion while the fade is on).
  const int bar = int(hud.mfLetterboxFraction * float(intro.h));
  const uint32_t colour = LetterboxColour();
  const uint32_t shown = intro.Valid() ? intro.At(intro.w / 2, bar / 2) & 0xFFFFFFu : 0xFF00FFu;
  E2E_CHECK(faded ? e2e::NearRGB(shown, colour, 6) : ScaledFrom(shown, colour),
            "the letterbox shows #%06x, not its texture's #%06x%s", shown, colour, faded ? "" : " (fading)");
  const double top = e2e::ShareNear(intro, Rect{0, 0, intro.w, bar - 1}, shown, 6);
  const double bottom = e2e::ShareNear(intro, Rect{0, intro.h - bar + 1, intro.w, intro.h}, shown, 6);
  const double middle = e2e::ShareNear(intro, Rect{0, bar + 1, intro.w, intro.h - bar - 1}, shown, 6);
  E2E_CHECK(top > 0.99 && bottom > 0.99, "the letterbox bars (%d rows of #%06x) cover %.3f at the top, %.3f at the bottom",
            bar, shown, top, bottom);
  // The scene shows between the bars once the fade is half way (a frame still
  // nearly black shows nothing to tell).
  E2E_CHECK(fadeLeft > 0.5f || middle < 0.9, "between the bars the scene does not show (%.3f of #%06x)", middle, shown);
  return true;
}

// The camp where the party starts in 1_0: smoke rises from it, and its fire
// is heard while the camera is near.
void CheckTheCamp() {
  vix::ent::Entity* smoke = Placed("camp_smoke");
  const auto* particles = smoke != nullptr ? smoke->GetTypedComponent<tolv::ent::ParticleControllableInst>() : nullptr;
  size_t alive = 0;
  if (particles != nullptr)
    for (const tolv::ent::TolvParticleSystem* system : particles->GetSystems())
      if (const auto* smoke_system = dynamic_cast<const tolv::ent::TestSystem*>(system))
        alive += smoke_system->GetPool().mActive.size();
  E2E_CHECK(particles != nullptr && particles->IsEnabled() && alive > 0, "no smoke rises from the camp (%s, %zu particles)",
            particles == nullptr ? "no particle component" : particles->IsEnabled() ? "enabled" : "not enabled", alive);
  vix::ent::Entity* fire = Placed("camp_fire");
  const auto* sound = fire != nullptr ? fire->GetTypedComponent<tolv::ent::AudioEffectComponentInst>() : nullptr;
  tolv::TolvSceneInst* scene = gametest::Driver().GetScene();
  const auto* camera = scene != nullptr ? scene->FindTypedEntityComponent<tolv::ent::CameraComponentInst>(
                                              vix::AddPooledString("world"))
                                        : nullptr;
  const float distance = camera != nullptr && fire != nullptr ? (camera->GetEye() - fire->GetPosition()).Mag() : -1.0f;
  E2E_CHECK(sound != nullptr && sound->IsEmitterPlaying() && sound->GetEmitterPlayback() != nullptr,
            "the camp's fire is not heard with the camera %.0f units from it", distance);
  // The lantern above the fire: its spot light is in view and lights the
  // party at the start, and not the exit platform at the far end.
  vix::ent::Entity* lantern = Placed("camp_lantern");
  const auto* lamp = lantern != nullptr ? lantern->GetTypedComponent<tolv::ent::LightingComponentInst>() : nullptr;
  const vix::lev2::Light* light = lamp != nullptr ? lamp->GetLight() : nullptr;
  const vix::lev2::LightManager* lights = scene != nullptr ? scene->LightManager : nullptr;
  bool active = false;
  for (int i = 0; lights != nullptr && i < lights->GetNumActiveLights(); ++i)
    active = active || lights->GetActiveLight(i) == light;
  vix::ent::Entity* kesh = Placed("/player/kesh");
  vix::ent::Entity* exit = Placed("exit");
  E2E_CHECK(light != nullptr && light->GetLightType() == vix::lev2::ELIGHTTYPE_SPOT && active,
            "the camp's lantern gives no spot light in view (%s)", light == nullptr ? "no light" : "not active");
  E2E_CHECK(light != nullptr && kesh != nullptr && exit != nullptr &&
                light->AffectsSphere(kesh->GetPosition(), 100.0f) && !light->AffectsSphere(exit->GetPosition(), 100.0f),
            "the camp's lantern does not light the party at the start, or lights the exit");
}

bool WalkIntoPlay() {
  Checkpoint("skip");
  HUDManager& hud = HUDManager::GetRef();
  // The chord: 1 and C held, then Return.
  PushKey(SDL_SCANCODE_1, true);
  PushKey(SDL_SCANCODE_C, true);
  Frame();
  Chord({SDL_SCANCODE_RETURN});
  PushKey(SDL_SCANCODE_1, false);
  PushKey(SDL_SCANCODE_C, false);
  if (!E2E_CHECK(FramesUntil([&] { return !hud.mbLetterbox && hud.mbShowHud; }, 20),
                 "the chord did not skip the intro (letterbox %d, display %d)", hud.mbLetterbox, hud.mbShowHud))
    return false;
  Frames(5);
  Checkpoint("play");
  const Shot& play = e2e::TakeShot("play");
  const Shot& bare = ShotWithoutDisplay("play-without-display");
  // The first life bar's portrait, 96 pixels square, 30 from the left and
  // 20 above the bottom.
  const Rect portrait{30, play.h - 116, 126, play.h - 20};
  const double drawn = e2e::ShareDiffering(play, bare, portrait, 8);
  E2E_CHECK(drawn > 0.3, "the display's first life bar is not drawn over the scene (%.3f of it)", drawn);
  ExpectMusic();
  CheckTheCamp();
  return true;
}

bool WalkOutOfWorldOne() {
  Checkpoint("exit 1_0");
  Chord({SDL_SCANCODE_1, SDL_SCANCODE_C, SDL_SCANCODE_F3});
  if (!E2E_CHECK(FramesUntil([] { return InScene("data://levels/1/1/1_1.qsx"); }, 10),
                 "the exit chord did not lead from 1_0 to 1_1: scene <%s>", ScenePath()))
    return false;
  E2E_CHECK(!LevelEndScreen::GetRef().mbActive, "the level-end screen shows inside world 1");
  Frames(5);
  e2e::TakeShot("1_1");
  Checkpoint("exit 1_1");
  Chord({SDL_SCANCODE_1, SDL_SCANCODE_C, SDL_SCANCODE_F3});
  if (!E2E_CHECK(FramesUntil([] { return InScene("data://levels/1/7/1_7.qsx"); }, 10),
                 "the exit chord did not lead from 1_1 to 1_7: scene <%s>", ScenePath()))
    return false;
  E2E_CHECK(!LevelEndScreen::GetRef().mbActive, "the level-end screen shows inside world 1");
  // The arena's intro opens with a fade-in, which goes on over the next
  // levels when it is cut short: it is let finish.
  E2E_CHECK(FramesUntil([] { return HUDManager::GetRef().meFadeMode == HUDManager::EFADE_NONE; }, 1200),
            "the fade-in of 1_7's intro does not end: fade mode %d", HUDManager::GetRef().meFadeMode);
  const Shot& last = e2e::TakeShot("1_7");
  Checkpoint("exit 1_7");
  Chord({SDL_SCANCODE_1, SDL_SCANCODE_C, SDL_SCANCODE_F3});
  if (!E2E_CHECK(FramesUntil([] { return LevelEndScreen::GetRef().mbActive; }, 5),
                 "leaving world 1 shows no level-end screen: scene <%s>", ScenePath()))
    return false;
  Frames(3);
  Checkpoint("level end");
  const Shot& end = e2e::TakeShot("level-end");
  const Rect whole{0, 0, end.w, end.h};
  E2E_CHECK(e2e::ShareDiffering(end, last, whole, 8) > 0.8, "the level-end screen does not cover the level");
  // The panels down the middle, framed over the background: a column through
  // them crosses their edges, one beside them crosses none of them.
  const int panels = e2e::EdgesDown(end, end.w / 2 - 150, 0, end.h, 64);
  const int beside = e2e::EdgesDown(end, 8, 0, end.h, 64);
  E2E_CHECK(panels >= 8 && beside < panels / 2,
            "the level-end panels are not drawn (%d edges down through them, %d beside them)", panels, beside);
  Checkpoint("2_1");
  TapKey(SDL_SCANCODE_RETURN);
  return E2E_CHECK(FramesUntil([] { return InScene("data://levels/2/1/2_1.qsx"); }, 10),
                   "the level-end screen did not lead on to 2_1: scene <%s>", ScenePath());
}

bool WalkBackToTheMenu() {
  Checkpoint("pause");
  Frames(5);
  ExpectMusic();
  TapKey(SDL_SCANCODE_ESCAPE);
  if (!E2E_CHECK(FramesUntil([] { return MenuManager::IsPaused() && std::strcmp(TopMenu(), "Pause") == 0; }, 5),
                 "Escape does not pause level 2_1: top menu <%s>, paused %d", TopMenu(), MenuManager::IsPaused()))
    return false;
  Checkpoint("exit to menu");
  TapKey(SDL_SCANCODE_DOWN);
  TapKey(SDL_SCANCODE_RETURN);
  E2E_CHECK(std::strcmp(TopMenu(), "Exit Confirm") == 0, "the pause menu's exit item asks nothing: <%s>", TopMenu());
  TapKey(SDL_SCANCODE_RETURN);
  if (!E2E_CHECK(FramesUntil(OnMainMenu, 10), "no main menu after the exit: scene <%s>, top menu <%s>", ScenePath(),
                 TopMenu()))
    return false;
  Frames(5);
  Checkpoint("menu again");
  const Shot& again = e2e::TakeShot("menu-again");
  const Shot& menu = e2e::ShotNamed("menu");
  // The first slot now shows the profile's progress; the last is as it was.
  const double first = e2e::ShareDiffering(again, menu, SlotRect(again, 0), 24);
  const double last = e2e::ShareDiffering(again, menu, SlotRect(again, 2), 24);
  E2E_CHECK(first > 0.02 && last < 0.02,
            "the main menu does not show the played slot (%.3f of it changed, %.3f of the last slot)", first, last);
  return true;
}

TEST(EndToEnd, PlaysTheSampleWorldByKeys) {
  const bool walked = WalkToTheMenu() && WalkIntoTheIntro() && WalkIntoPlay() && WalkOutOfWorldOne() &&
                      WalkBackToTheMenu();
  // What the test framework keeps from here on must outlive the levels.
  gametest::EndRunningLevel();
  EXPECT_TRUE(walked) << "the walk stopped at " << gCheckpoint;
  EXPECT_EQ(gFailuresLength, 0u) << gFailures;
  if (gFailuresLength != 0 || !walked) {
    // The frames of every checkpoint reached, in a folder that stays.
    std::string folder = vixtest::TempDir() + "e2e-frames-XXXXXX";
    if (::mkdtemp(folder.data()) != nullptr) {
      e2e::SaveShots(folder.c_str());
      ADD_FAILURE() << "the frames of the checkpoints are in " << folder;
    }
  }

  // The profile as saved: slot 0 in use, world 1 finished, 2_1 the last
  // scene entered.
  const std::filesystem::path folder = std::filesystem::path(e2e::ConfigFolder()) / "GrixTheGame";
  ASSERT_TRUE(std::filesystem::exists(folder / "profiles.qsx"));
  tolv::TolvGameProfile profiles[tolv::ProfilesFile::kNumSlots];
  ASSERT_EQ(tolv::ProfilesFile(folder).Load(profiles), tolv::ProfilesFile::ELOAD_OK);
  EXPECT_TRUE(profiles[0].InUse);
  EXPECT_EQ(profiles[0].HighestLevel, 2);
  EXPECT_STREQ(profiles[0].LastSceneLoaded, "levels/2/1/2_1");
  EXPECT_FALSE(profiles[1].InUse);
  EXPECT_FALSE(profiles[2].InUse);
}

} // namespace
