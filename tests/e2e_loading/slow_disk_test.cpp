// The loading screen as a player meets it: the game played by keys from a
// slow disc, whose reads of a level's files take their time, and then from
// damaged ones, on which one read of one of a level's files fails (its
// navigation mesh, a texture, a script): the player sees the failed read
// told, the game tells of it in one error line, and the level plays. The disc is a file
// device of the harness serving "data://" (testing/slow_disk.h); what is slow
// or fails is decided by file name and read count. The frames the loading
// screen draws are read back from the window as it draws them. The program
// runs on the game's clock (testing/game_clock.h); a slow read's time passes
// on it, so the loading screen steps by the disc's time, not the machine's.
//
// Every heap block the program's own code makes while a level runs belongs
// to that level, so what the walk finds is kept in static storage (the
// end-to-end test's notes) and reported once the last level has ended.
#include "e2e/e2e_driver.h"
#include "e2e/e2e_frames.h"
#include "e2e/e2e_notes.h"
#include "testing/slow_disk.h"

#include "common/application/loadingscreen.h"
#include "common/menu/hud.h"
#include "common/menu/menumanager.h"
#include "common/scene/tolvsceneinst.h"
#include "pkg/ent/entity.h"

#include "platform/d3dx9/image.h"
#include "testing/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
using gametest::InScene;
using gametest::PushKey;
using gametest::ScenePath;
using gametest::TapKey;
using gametest::TopMenu;

constexpr const char* kFirstLevel = "data://levels/1/0/1_0.qsx";
// A slow read: more than the loading screen's frame step (1/30 s), so each
// draws a frame.
constexpr int kSlowMillis = 50;

gametest::SlowDisk gDisk;

tolv::TolvFileWatcher* Watcher() {
  return dynamic_cast<tolv::TolvFileWatcher*>(vix::CFileEnv::GetRef().GetDefaultDevice()->GetProgressWatcher());
}

// ---------------------------------------------------------------------------
// The loading frames, read back from the window after each slow read that
// drew one: the first, the last, and the one drawn for a failed read.

int gFramesSeen = 0;
int gLastDrawn = 0;
bool gFailedFrame = false;

// The gears' corner: 216 by 168 pixels at the bottom right.
Rect GearCorner(const Shot& shot) { return Rect{shot.w - 216, shot.h - 168, shot.w, shot.h}; }

// How far the later frames differ from the first: in the gears' corner, the
// most any frame turned (a gear turned by a whole number of teeth looks as it
// did, so one pair of frames can show no turn however long apart they are),
// and elsewhere the most any frame changed.
double gMostTurned = 0.0;
double gMostChanged = 0.0;

void AfterSlowRead(const char*, int bytes) {
  tolv::TolvFileWatcher* watcher = Watcher();
  if (watcher == nullptr || watcher->GetFramesDrawn() == gLastDrawn)
    return;
  gLastDrawn = watcher->GetFramesDrawn();
  if (bytes < 0) {
    gFailedFrame = true;
    e2e::TakeShot("loading-failed");
    return;
  }
  ++gFramesSeen;
  const Shot& shot = e2e::TakeShot(gFramesSeen == 1 ? "loading-first" : "loading-last");
  const Shot& first = e2e::ShotNamed("loading-first");
  if (gFramesSeen == 1 || !shot.Valid() || !first.Valid())
    return;
  const Rect gears = GearCorner(first);
  gMostTurned = std::max(gMostTurned, e2e::ShareDiffering(first, shot, gears, 24));
  gMostChanged = std::max(gMostChanged, e2e::ShareDiffering(first, shot, Rect{0, 0, first.w - 216, first.h}, 24));
}

// The loading image the next loading phase shows, as the game draws it: a
// full-window quad over u 0.1875 to 0.8125 of the image. Kept in static
// storage.
constexpr int kImageMax = 512 * 512;
uint32_t gImage[kImageMax];
int gImageW = 0, gImageH = 0;

bool ReadNextLoadingImage() {
  const int number = int(tolv::TolvFileWatcher::GetImageCounter() % tolv::TolvFileWatcher::kNumLoadingImages) + 1;
  char path[512];
  std::snprintf(path, sizeof path, "%smenuhud/textures/loading/loadingscrn_%02d.tga", VIX_SAMPLE_DATA, number);
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr)
    return false;
  static uint8_t sBytes[2 * 1024 * 1024];
  const size_t size = std::fread(sBytes, 1, sizeof sBytes, file);
  std::fclose(file);
  plat::dxx::Image image;
  if (!plat::dxx::ReadImage(sBytes, size, &image) || image.info.format != plat::gfx::Format::A8R8G8B8 ||
      image.surfaces.empty() || int(image.info.width * image.info.height) > kImageMax)
    return false;
  const plat::dxx::ImageSurface& surface = image.Surface(0, 0);
  gImageW = int(surface.width);
  gImageH = int(surface.height);
  for (int y = 0; y < gImageH; ++y)
    std::memcpy(&gImage[y * gImageW], image.Data(surface) + size_t(y) * surface.rowPitch, size_t(gImageW) * 4);
  return true;
}

// The image's texel under the window's pixel, every channel scaled by k.
uint32_t ImageAt(const Shot& shot, int x, int y, double k) {
  const double u = 0.1875 + 0.625 * (double(x) + 0.5) / double(shot.w);
  const double v = (double(y) + 0.5) / double(shot.h);
  const uint32_t texel = gImage[int(v * gImageH) * gImageW + int(u * gImageW)];
  uint32_t out = 0;
  for (int shift : {0, 8, 16})
    out |= uint32_t(double((texel >> shift) & 0xFFu) * k + 0.5) << shift;
  return out;
}

bool Inside(Rect r, int x, int y) { return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1; }

// The share of the rectangle's pixels (every fourth row and column) that show
// the loading image scaled by k, within the tolerance (the texture is
// filtered); pixels inside `skip` are not counted.
double ShareOfImage(const Shot& shot, Rect rect, double k, Rect skip) {
  int near = 0, total = 0;
  for (int y = rect.y0; y < rect.y1; y += 4)
    for (int x = rect.x0; x < rect.x1; x += 4) {
      if (Inside(skip, x, y))
        continue;
      ++total;
      near += e2e::NearRGB(shot.At(x, y), ImageAt(shot, x, y, k), 24) ? 1 : 0;
    }
  return total == 0 ? 0.0 : double(near) / double(total);
}

// ---------------------------------------------------------------------------
// Play.

// Frames with their output kept: every "ERROR" or "WARNING" line is noted.
void WatchedFrame() {
  std::string printed;
  Frame(&printed);
  for (const char* word : {"ERROR", "WARNING"}) {
    const char* at = std::strstr(printed.c_str(), word);
    if (at == nullptr)
      continue;
    char line[200];
    std::snprintf(line, sizeof line, "%s", at);
    if (char* end = std::strchr(line, '\n'))
      *end = '\0';
    E2E_CHECK(false, "the game printed <%s>", line);
  }
}

// The first level started by Return on the main menu's first slot (a new
// game, then the same slot again), its frames' output watched for errors.
bool StartTheFirstLevelByReturn() {
  PushKey(SDL_SCANCODE_RETURN, true);
  WatchedFrame();
  PushKey(SDL_SCANCODE_RETURN, false);
  for (int i = 0; i < 100 && !InScene(kFirstLevel); ++i)
    WatchedFrame();
  return E2E_CHECK(InScene(kFirstLevel), "the first level did not start: scene <%s>", ScenePath());
}

// The level's opening skipped by the chord (1 and C held, then Return), and
// the party walked by the arrow keys: the display shows and someone moves.
bool PlayTheLevel() {
  PushKey(SDL_SCANCODE_1, true);
  PushKey(SDL_SCANCODE_C, true);
  WatchedFrame();
  gametest::Chord({SDL_SCANCODE_RETURN});
  PushKey(SDL_SCANCODE_1, false);
  PushKey(SDL_SCANCODE_C, false);
  HUDManager& hud = HUDManager::GetRef();
  if (!E2E_CHECK(FramesUntil([&] { return !hud.mbLetterbox && hud.mbShowHud; }, 100),
                 "the chord did not skip the opening (letterbox %d, display %d)", hud.mbLetterbox, hud.mbShowHud))
    return false;
  const char* const kParty[] = {"/player/grix", "/player/tobble", "/player/quorr", "/player/kesh"};
  vix::TVector3<float> before[4];
  for (int i = 0; i < 4; ++i)
    if (vix::ent::Entity* who = Placed(kParty[i]))
      before[i] = who->GetPosition();
  PushKey(SDL_SCANCODE_UP, true);
  for (int i = 0; i < 60; ++i)
    WatchedFrame();
  PushKey(SDL_SCANCODE_UP, false);
  WatchedFrame();
  float moved = 0.0f;
  for (int i = 0; i < 4; ++i)
    if (vix::ent::Entity* who = Placed(kParty[i]))
      moved = std::max(moved, (who->GetPosition() - before[i]).Mag());
  return E2E_CHECK(moved > 1.0f, "nobody walked while Up was held (%.2f units at most)", double(moved));
}

// From a level back to the main menu: Escape, "Exit Game", "Yes".
bool BackToTheMainMenu() {
  TapKey(SDL_SCANCODE_ESCAPE);
  if (!E2E_CHECK(FramesUntil([] { return MenuManager::IsPaused(); }, 30), "Escape does not pause the level"))
    return false;
  TapKey(SDL_SCANCODE_DOWN);
  TapKey(SDL_SCANCODE_RETURN);
  TapKey(SDL_SCANCODE_RETURN);
  return E2E_CHECK(FramesUntil(OnMainMenu, 100), "no main menu after the exit: scene <%s>", ScenePath());
}

// ---------------------------------------------------------------------------
// The walks.

bool WalkFromASlowDisc() {
  e2e::Checkpoint("menu");
  if (!E2E_CHECK(FramesUntil(OnMainMenu, 100), "no main menu: scene <%s>, top menu <%s>", ScenePath(), TopMenu()))
    return false;
  for (int i = 0; i < 5; ++i)
    Frame();
  const Shot& menu = e2e::TakeShot("menu");
  if (!E2E_CHECK(menu.Valid() && ReadNextLoadingImage(), "the window or the loading image cannot be read"))
    return false;

  e2e::Checkpoint("slow disc");
  gDisk.Insert();
  gDisk.SetSlow("levels/1/0/", kSlowMillis, AfterSlowRead);
  gLastDrawn = Watcher()->GetFramesDrawn();
  const bool started = StartTheFirstLevelByReturn();
  const int slowReads = gDisk.SlowReads();
  gDisk.SetSlow("", 0);
  // The level's scene file, read in blocks: each slow read draws a frame.
  E2E_CHECK(gFramesSeen >= 3, "the loading screen drew %d frames over %d slow reads", gFramesSeen, slowReads);
  const Shot& first = e2e::ShotNamed("loading-first");
  const Shot& last = e2e::ShotNamed("loading-last");
  if (!E2E_CHECK(first.Valid() && last.Valid(), "no loading frames were read back"))
    return false;
  const Rect whole{0, 0, first.w, first.h};
  const Rect gears = GearCorner(first);
  // The loading image over the whole window but the gears: no menu, display
  // or level drawn over it.
  const double image = ShareOfImage(first, whole, 1.0, gears);
  E2E_CHECK(image > 0.95, "the loading frame shows the loading image on %.3f of the window", image);
  E2E_CHECK(e2e::ShareDiffering(first, menu, whole, 24) > 0.5, "the loading frame looks like the main menu");
  // The gears turn from frame to frame; nothing else moves.
  E2E_CHECK(gMostTurned > 0.05 && gMostChanged < 0.005,
            "over %d loading frames at most %.3f of the gears' corner changed, %.3f of the rest", gFramesSeen,
            gMostTurned, gMostChanged);
  E2E_CHECK(ShareOfImage(first, gears, 1.0, Rect{}) < 0.9, "no gears are drawn over the loading image");
  if (!started)
    return false;
  e2e::Checkpoint("play");
  return PlayTheLevel();
}

// A read of one of the first level's files that fails on a damaged disc.
struct Damage {
  const char* what;
  const char* file; // a part of the file's name
  int read;         // which of its reads fails, from 1
  int bytes;        // what the device tells of it
};
const Damage kDamages[] = {
    {"the level's navigation mesh (its string table)", "models/levels/1_0.nav", 3, -1},
    {"the ground's texture", "models/levels/lvl_ground.tga", 1, -2},
    {"the bell's script", "scripts/levels/1_0/bell.qsc", 1, -1},
};

// Back on the main menu, the first level started again from a damaged disc:
// the player is shown the failed read, the game tells of it in one error line
// naming the file, and the level plays without what was lost.
bool WalkFromADamagedDisc(const Damage& damage) {
  char checkpoint[64];
  std::snprintf(checkpoint, sizeof checkpoint, "back to the menu before %s", damage.file);
  e2e::Checkpoint(checkpoint);
  if (!BackToTheMainMenu())
    return false;
  for (int i = 0; i < 5; ++i)
    Frame();
  if (!E2E_CHECK(ReadNextLoadingImage(), "the loading image cannot be read"))
    return false;

  std::snprintf(checkpoint, sizeof checkpoint, "%s failing", damage.file);
  e2e::Checkpoint(checkpoint);
  gDisk.SetSlow(damage.file, kSlowMillis, AfterSlowRead);
  gDisk.FailRead(damage.read, damage.bytes);
  gLastDrawn = Watcher()->GetFramesDrawn();
  gFailedFrame = false;
  // Kept in static storage: the frames change levels.
  static char sPrinted[1 << 18];
  size_t length = 0;
  sPrinted[0] = '\0';
  const auto watchedFrame = [&] {
    std::string more;
    Frame(&more);
    e2e::Append(sPrinted, sizeof sPrinted, length, more.c_str());
  };
  PushKey(SDL_SCANCODE_RETURN, true);
  watchedFrame();
  PushKey(SDL_SCANCODE_RETURN, false);
  for (int i = 0; i < 100 && !InScene(kFirstLevel); ++i)
    watchedFrame();
  gDisk.SetSlow("", 0);
  gDisk.FailRead(0, 0);
  E2E_CHECK(std::strstr(gDisk.FailedFile(), damage.file) != nullptr, "no read of %s failed", damage.what);
  // The error the failed read gives is expected; no other.
  const char* printed = sPrinted;
  int errors = 0;
  for (const char* at = std::strstr(printed, "ERROR"); at != nullptr; at = std::strstr(at + 1, "ERROR"))
    ++errors;
  const char* told = std::strstr(printed, "ERROR: ");
  const char* name = std::strrchr(damage.file, '/') + 1;
  char stem[64];
  std::snprintf(stem, sizeof stem, "%.*s", int(std::strcspn(name, ".")), name);
  E2E_CHECK(errors == 1 && told != nullptr && std::strstr(told, stem) != nullptr,
            "the failed read of %s was told in %d error lines (the first: %.160s)", damage.what, errors,
            told != nullptr ? told : "none");
  E2E_CHECK(std::strstr(printed, "WARNING") == nullptr, "the damaged disc gave a warning");
  // What the player saw meanwhile: the loading image darkened, no gears, and
  // the message ("The game data could not be read." for -1, "The game data
  // is damaged." otherwise) at the top left.
  const Shot& failed = e2e::ShotNamed("loading-failed");
  if (E2E_CHECK(gFailedFrame && failed.Valid(), "no loading frame was drawn for the failed read")) {
    const Rect whole{0, 0, failed.w, failed.h};
    const Rect text{100, 0, 420, 40};
    const double dark = ShareOfImage(failed, whole, double(0x22) / 255.0, text);
    E2E_CHECK(dark > 0.95, "the failed read's frame shows the darkened image on %.3f of the window", dark);
    const double message = e2e::ShareNear(failed, text, 0xFFFFFF, 40);
    E2E_CHECK(message > 0.02, "the failed read's frame shows no message (%.3f of its place white)", message);
  }
  if (!E2E_CHECK(InScene(kFirstLevel), "the level did not start after the failed read: scene <%s>", ScenePath()))
    return false;
  std::snprintf(checkpoint, sizeof checkpoint, "play without %s", damage.file);
  e2e::Checkpoint(checkpoint);
  return PlayTheLevel();
}

bool WalkFromDamagedDiscs() {
  for (const Damage& damage : kDamages)
    if (!WalkFromADamagedDisc(damage))
      return false;
  return true;
}

TEST(LoadingScreen, ShowsOnASlowDiscAndTellsOfFailedReads) {
  e2e::PlayOnTheGameClock();
  Driver();
  gDisk.SetClock(&gametest::GameClock::Pass);
  const bool walked = WalkFromASlowDisc() && WalkFromDamagedDiscs();
  gDisk.Remove();
  // What the test framework keeps from here on must outlive the levels.
  gametest::EndRunningLevel();
  EXPECT_TRUE(walked) << "the walk stopped at " << e2e::gCheckpoint;
  EXPECT_EQ(e2e::gFailuresLength, 0u) << e2e::gFailures;
  if (e2e::gFailuresLength != 0 || !walked) {
    std::string folder = vixtest::TempDir() + "loading-frames-XXXXXX";
    if (::mkdtemp(folder.data()) != nullptr) {
      e2e::SaveShots(folder.c_str());
      ADD_FAILURE() << "the frames are in " << folder;
    }
  }
}

} // namespace
