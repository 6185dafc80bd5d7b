// The menus as a player reads them, on frames read back from the game
// window: every page of the menus with each of its items selected and not
// (a world still locked among them), the message box and the level-end
// screen. Each screen is drawn twice, as it shows and with its texts left
// out; every text found so stands at a contrast ratio of at least 4.5:1
// against the pixels behind it, in each of its parts, and inside its panel
// (the ground round it flat). The main menu's stage shows no hard edge.
// All of it at each of the game's two common display sizes, 640 by 480 and
// 1024 by 768 (set in the settings folder's display configuration, as a
// player sets it), and again with both menu fonts missing from a copy of the
// data, where the engine's default font stands in for them: every text then
// still stands at least as tall as the least the menu fonts give. The game
// starts once in a process, so each run is a test of its own, played in a
// fresh run of the program when more than one test is to run.
#include "look.h"
#include "screen_texts.h"

#include "../e2e/e2e_driver.h"
#include "../e2e/e2e_notes.h"

#include "testing/game_driver.h"
#include "testing/run_afresh.h"
#include "testing/temp_folder.h"

#include "common/application/playermessage.h"
#include "common/application/tolvapplication.h"
#include "common/menu/hud.h"
#include "common/menu/levelend.h"
#include "common/menu/menudialog.h"
#include "common/menu/menumanager.h"
#include "vix/application/app_context.h"
#include "vix/lev2/gfx/font/font.h"
#include "vix/lev2/gfx/font/gridfont.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace {

using e2e::Checkpoint;
using e2e::gFailures;
using e2e::gFailuresLength;

// The least contrast ratio of a text against the pixels behind it.
constexpr double kLeastContrast = 4.5;
// The most the luminance of a text's ground may spread: a panel's fill, a
// gentle shading at most; a rim, an edge or the stage beyond go far past it.
constexpr double kMostGround = 40.0;
// A hard edge: the menu's shade over two neighbouring columns of the stage
// apart by more than this (of 255).
constexpr double kHardEdge = 12.0;
// The least height of a line of text, from the top of its tallest glyph to
// the foot of its lowest, in pixels: what the menu fonts give the smallest
// texts of these screens (the message box's, in the plain font's 21-pixel
// line: capitals 12 pixels tall), and so what a font standing in for them
// must give too.
constexpr int kLeastLineHeight = 12;

char gMeasures[16384];
size_t gMeasuresLength = 0;

void Line(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Line(const char* format, ...) {
  char line[400];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  e2e::Append(gMeasures, sizeof gMeasures, gMeasuresLength, line);
}

// The glyphs of the menus' and the level-end screen's fonts left out while
// it lives: every character keeps its advance (texts measure and lay out as
// before, and what is placed beside them stays put) but draws no piece.
class HiddenGlyphs {
public:
  HiddenGlyphs() {
    for (MenuFont* font : {MenuManager::GetPlainFont(), MenuManager::GetDecorativeFont(),
                           LevelEndScreen::GetRef().mpFont}) {
      vix::FontData* data = font != nullptr ? font->GetData() : nullptr;
      if (data == nullptr || std::find(mFonts.begin(), mFonts.end(), data) != mFonts.end())
        continue;
      mFonts.push_back(data);
      for (int r = 0; r < data->miNumRanges; ++r)
        for (int c = 0; c < data->mpRanges[r].miCount; ++c) {
          vix::FontCharacter& character = data->mpRanges[r].mpCharacters[c];
          mPieces.push_back(character.nglyphs);
          character.nglyphs = 0;
        }
    }
  }
  ~HiddenGlyphs() {
    size_t i = 0;
    for (vix::FontData* data : mFonts)
      for (int r = 0; r < data->miNumRanges; ++r)
        for (int c = 0; c < data->mpRanges[r].miCount; ++c)
          data->mpRanges[r].mpCharacters[c].nglyphs = mPieces[i++];
  }

private:
  std::vector<vix::FontData*> mFonts;
  std::vector<int32_t> mPieces;
};

// The lines of text of a screen: its texts (a word, or a part of a glyph
// that stands apart) whose rows overlap, as tall as all of them together.
void JudgeLineHeights(const char* screen, const look::ScreenText* texts, size_t found) {
  std::vector<e2e::Rect> boxes;
  for (size_t i = 0; i < found; ++i)
    boxes.push_back(texts[i].box);
  std::sort(boxes.begin(), boxes.end(), [](const e2e::Rect& a, const e2e::Rect& b) { return a.y0 < b.y0; });
  for (size_t i = 0; i < boxes.size();) {
    e2e::Rect line = boxes[i];
    for (++i; i < boxes.size() && boxes[i].y0 < line.y1; ++i) {
      line.x0 = std::min(line.x0, boxes[i].x0);
      line.x1 = std::max(line.x1, boxes[i].x1);
      line.y1 = std::max(line.y1, boxes[i].y1);
    }
    const int height = line.y1 - line.y0;
    Line("%s: a line of text at (%d,%d)-(%d,%d), %d tall\n", screen, line.x0, line.y0, line.x1, line.y1, height);
    E2E_CHECK(height >= kLeastLineHeight, "%s: the line of text at (%d,%d)-(%d,%d) is %d pixels tall", screen,
              line.x0, line.y0, line.x1, line.y1, height);
  }
}

// The screen as it shows and again with the menus' and the level-end
// screen's texts left out; the display is off for both (its counters are
// not the menus').
void Judge(const char* screen, size_t least) {
  Checkpoint(screen);
  HUDManager& hud = HUDManager::GetRef();
  const bool enabled = hud.mbEnabled;
  hud.mbEnabled = false;
  char name[32];
  std::snprintf(name, sizeof name, "%s", screen);
  const e2e::Shot& with = look::Picture(name);
  std::snprintf(name, sizeof name, "%s-bare", screen);
  const e2e::Shot* bare = nullptr;
  {
    HiddenGlyphs hidden;
    bare = &look::Picture(name);
  }
  const e2e::Shot& without = *bare;
  hud.mbEnabled = enabled;

  static look::ScreenText texts[32];
  const size_t found = look::FindScreenTexts(with, without, texts, std::size(texts));
  E2E_CHECK(found >= least, "%s: %zu texts found, %zu expected", screen, found, least);
  for (size_t i = 0; i < found; ++i) {
    const look::ScreenText& t = texts[i];
    Line("%s: text at (%d,%d)-(%d,%d), %zu px, (%.0f,%.0f,%.0f) on (%.0f,%.0f,%.0f): %.1f:1, least part %.1f:1; "
         "ground spread %.0f\n",
         screen, t.box.x0, t.box.y0, t.box.x1, t.box.y1, t.pixels, t.text.r, t.text.g, t.text.b, t.behind.r,
         t.behind.g, t.behind.b, t.ratio, t.least, t.ground);
    E2E_CHECK(t.least >= kLeastContrast, "%s: the text at (%d,%d)-(%d,%d) stands at %.1f:1 in a part", screen,
              t.box.x0, t.box.y0, t.box.x1, t.box.y1, t.least);
    E2E_CHECK(t.ground <= kMostGround,
              "%s: the text at (%d,%d)-(%d,%d) is not inside its panel (its ground spreads %.0f of 255)", screen,
              t.box.x0, t.box.y0, t.box.x1, t.box.y1, t.ground);
  }
  JudgeLineHeights(screen, texts, found);
}

double Luminance(uint32_t c) {
  return 0.299 * double((c >> 16) & 0xFF) + 0.587 * double((c >> 8) & 0xFF) + 0.114 * double(c & 0xFF);
}

// How much the menu's page takes off the stage, column by column (the mean
// over the screen's lowest quarter, below the items, of the stage's
// luminance less the menu's): the largest step of it between neighbouring
// columns, from the page's middle rightwards (left of it is the screen's
// edge). A page that ends in a hard edge steps by its whole depth there.
double HardestEdge(const e2e::Shot& menu, const e2e::Shot& stage, int& column) {
  column = 0;
  if (!menu.Valid() || !stage.Valid() || menu.w != stage.w || menu.h != stage.h)
    return 255.0;
  const int y0 = menu.h - menu.h / 4, y1 = menu.h;
  double hardest = 0.0, previous = 0.0;
  for (int x = menu.w / 4; x < menu.w; ++x) {
    double taken = 0.0;
    for (int y = y0; y < y1; ++y)
      taken += Luminance(stage.At(x, y)) - Luminance(menu.At(x, y));
    taken /= double(y1 - y0);
    if (x > menu.w / 4 && std::fabs(taken - previous) > hardest) {
      hardest = std::fabs(taken - previous);
      column = x;
    }
    previous = taken;
  }
  return hardest;
}

tolv::TolvApplication& Application() {
  return *dynamic_cast<tolv::TolvApplication*>(vix::AppContextStack::GetRef().GetCurrentApplication());
}

bool Top(const char* name) { return std::strcmp(gametest::TopMenu(), name) == 0; }

// Taps the key and waits for the page.
bool TapTo(SDL_Scancode key, const char* page) {
  gametest::TapKey(key);
  return gametest::FramesUntil([&] { return Top(page); }, 10);
}

void MainMenuPages() {
  // The first slot holds a game of world 1 with world 2 reached; the other
  // two are free.
  tolv::TolvGameProfile& profile = Application().GetProfile(0);
  profile.InUse = true;
  profile.HighestLevel = 2;
  profile.MaxSkulls[0] = 9;
  Judge("main-first", 4);
  // The stage alone: the main menu taken off the stack for a frame.
  MenuManager::PopMenu();
  const e2e::Shot& stage = look::Picture("stage");
  MenuManager::PushMenu(vix::AddPooledLiteral("Main"));
  int column = 0;
  const double edge = HardestEdge(e2e::ShotNamed("main-first-bare"), stage, column);
  Line("main menu: the steepest step of its shade between two columns %.1f of 255, at x %d of %d\n", edge,
       column, stage.w);
  E2E_CHECK(edge <= kHardEdge, "main menu: a hard edge (a column step of %.1f at x %d) crosses the stage", edge,
            column);
  gametest::TapKey(SDL_SCANCODE_DOWN);
  Judge("main-second", 4);
  gametest::TapKey(SDL_SCANCODE_UP);
  // The world select of the first slot: world 1 open, world 2 locked.
  if (E2E_CHECK(TapTo(SDL_SCANCODE_EQUALS, "Level Select"), "= on the first slot shows no world select")) {
    Judge("worlds-first", 4);
    gametest::TapKey(SDL_SCANCODE_DOWN);
    Judge("worlds-locked", 4);
    gametest::TapKey(SDL_SCANCODE_DOWN);
    Judge("worlds-back", 4);
    gametest::TapKey(SDL_SCANCODE_RETURN);
    E2E_CHECK(gametest::FramesUntil([] { return Top("Main"); }, 10), "Back does not leave the world select");
  }
  if (E2E_CHECK(TapTo(SDL_SCANCODE_MINUS, "Delete Profile"), "- on the first slot shows no delete page")) {
    Judge("delete-no", 3);
    gametest::TapKey(SDL_SCANCODE_DOWN);
    Judge("delete-yes", 3);
    gametest::TapKey(SDL_SCANCODE_UP);
    gametest::TapKey(SDL_SCANCODE_RETURN);
    E2E_CHECK(gametest::FramesUntil([] { return Top("Main"); }, 10), "No does not leave the delete page");
  }
  // The menu level's pause page and its confirmation (left by No).
  if (E2E_CHECK(TapTo(SDL_SCANCODE_ESCAPE, "MenuPause"), "Escape on the main menu shows no pause page")) {
    Judge("menupause-exit", 3);
    gametest::TapKey(SDL_SCANCODE_DOWN);
    Judge("menupause-resume", 3);
    gametest::TapKey(SDL_SCANCODE_UP);
    if (E2E_CHECK(TapTo(SDL_SCANCODE_RETURN, "Quit Confirm"), "Exit Game shows no confirmation")) {
      Judge("quit-yes", 3);
      gametest::TapKey(SDL_SCANCODE_DOWN);
      Judge("quit-no", 3);
      gametest::TapKey(SDL_SCANCODE_RETURN);
    }
    gametest::FramesUntil([] { return Top("MenuPause"); }, 10);
    gametest::TapKey(SDL_SCANCODE_DOWN);
    gametest::TapKey(SDL_SCANCODE_RETURN);
    E2E_CHECK(gametest::FramesUntil(gametest::OnMainMenu, 10), "Resume does not leave the pause page");
  }
}

bool MessageOpen() { return MenuManager::GetDialog() != nullptr && MenuManager::GetDialog()->IsOpen(); }

void PlayPages() {
  if (!E2E_CHECK(look::StartLevel("levels/1/0/1_0"), "1_0 did not start into play"))
    return;
  if (E2E_CHECK(TapTo(SDL_SCANCODE_ESCAPE, "Pause"), "Escape does not pause 1_0")) {
    Judge("pause-resume", 3);
    gametest::TapKey(SDL_SCANCODE_DOWN);
    Judge("pause-exit", 3);
    if (E2E_CHECK(TapTo(SDL_SCANCODE_RETURN, "Exit Confirm"), "Exit Game shows no confirmation")) {
      Judge("exit-yes", 3);
      gametest::TapKey(SDL_SCANCODE_DOWN);
      Judge("exit-no", 3);
      gametest::TapKey(SDL_SCANCODE_RETURN);
      gametest::FramesUntil([] { return Top("Pause"); }, 10);
    }
    gametest::TapKey(SDL_SCANCODE_UP);
    gametest::TapKey(SDL_SCANCODE_RETURN);
    E2E_CHECK(gametest::FramesUntil([] { return !MenuManager::IsPaused(); }, 10), "Resume does not resume 1_0");
  }
  tolv::ShowPlayerMessage(0, "The controller was taken away.");
  if (E2E_CHECK(gametest::FramesUntil(MessageOpen, 10), "the message box does not open")) {
    Judge("message", 3);
    gametest::TapKey(SDL_SCANCODE_RETURN);
    E2E_CHECK(gametest::FramesUntil([] { return !MessageOpen(); }, 10), "Return does not close the message box");
    if (MenuManager::IsPaused()) {
      gametest::TapKey(SDL_SCANCODE_ESCAPE);
      gametest::FramesUntil([] { return !MenuManager::IsPaused(); }, 10);
    }
  }
  // The level-end screen of world 1, as the driver shows it: the display
  // off, this run's results beside the best.
  tolv::TolvGameProfile& profile = Application().GetProfile(unsigned(Application().GetCurrentProfile()));
  profile.LastWorldSkulls = 12;
  profile.LastWorldMaxSkulls = 15;
  profile.LastWorldSalvage = 140;
  profile.LastWorldMaxSalvage = 260;
  HUDManager& hud = HUDManager::GetRef();
  const bool enabled = hud.mbEnabled;
  hud.mbEnabled = false;
  LevelEndScreen::GetRef().Show(0, nullptr);
  gametest::Frame();
  // Title, two headers, four figures, footer.
  Judge("level-end", 8);
  gametest::TapKey(SDL_SCANCODE_RETURN);
  E2E_CHECK(!LevelEndScreen::GetRef().mbActive, "Return does not close the level-end screen");
  hud.mbEnabled = enabled;
}

struct Display {
  int width;
  int height;
  // Both menu fonts removed from the data the game starts on.
  bool noMenuFonts;
  bool operator==(const Display& other) const {
    return width == other.width && height == other.height && noMenuFonts == other.noMenuFonts;
  }
};

void PrintTo(const Display& display, std::ostream* out) {
  *out << display.width << "x" << display.height << (display.noMenuFonts ? " without the menu fonts" : "");
}

// How the game of this process starts (0 by 0 until it starts).
Display gStarted{0, 0, false};

// The files of the two menu fonts, under data/.
constexpr const char* kMenuFontFiles[] = {"fonts/Vera/vera.fbin", "fonts/demonnight/demon_night.fbin"};

// The game's world before it starts: the display configuration of the size,
// and without the menu fonts the game started in a copy of data/ (hard
// links, the two files removed from the copy alone) that lives as long as
// the process.
void ArrangeTheStart(const char* configFolder) {
  e2e::WriteDisplaySize(configFolder, gStarted.width, gStarted.height);
  if (!gStarted.noMenuFonts)
    return;
  static vixtest::TempFolder folder;
  const std::filesystem::path data = folder.LinkTree(VIX_SAMPLE_DATA, "data");
  for (const char* file : kMenuFontFiles)
    std::filesystem::remove(data / file);
  if (::chdir(data.c_str()) != 0)
    std::fprintf(stderr, "the game cannot start in %s\n", data.c_str());
}

class MenuLook : public ::testing::TestWithParam<Display> {};

TEST_P(MenuLook, EveryTextReadsInsideItsPanel) {
  const Display display = GetParam();
  // A process plays one run.
  if (gametest::PlayedAfresh(gStarted.width != 0 && !(gStarted == display)))
    return;
  if (gStarted.width == 0) {
    gStarted = display;
    e2e::ArrangeBeforeStart(&ArrangeTheStart);
  }
  Checkpoint("menu");
  const bool onMenu = look::ReachMainMenu();
  const plat::Window* window = gametest::Driver().GetWindowHandle();
  ASSERT_TRUE(window->Width() == display.width && window->Height() == display.height)
      << "the window is " << window->Width() << "x" << window->Height();
  Line("display %dx%d%s\n", display.width, display.height, display.noMenuFonts ? ", no menu fonts" : "");
  // Without their files the menus write in the engine's default font at
  // the missing fonts' line heights; with them, those are the fonts' own.
  // (Noted, as every finding of the walk, outside the heap.)
  MenuFont* plain = MenuManager::GetPlainFont();
  MenuFont* decorative = MenuManager::GetDecorativeFont();
  ASSERT_TRUE(plain != nullptr && decorative != nullptr);
  if (display.noMenuFonts) {
    E2E_CHECK(plain == vix::DefaultPageFont(MenuManager::kPlainLineHeight) &&
                  decorative == vix::DefaultPageFont(MenuManager::kDecorativeLineHeight),
              "the menus do not write in the default font at their fonts' line heights");
  } else {
    E2E_CHECK(plain->GetLineHeight() == MenuManager::kPlainLineHeight &&
                  decorative->GetLineHeight() == MenuManager::kDecorativeLineHeight,
              "the menu fonts' lines are %d and %d pixels, not the %d and %d the menus are laid out for",
              plain->GetLineHeight(), decorative->GetLineHeight(), int(MenuManager::kPlainLineHeight),
              int(MenuManager::kDecorativeLineHeight));
  }
  E2E_CHECK(LevelEndScreen::GetRef().mpFont == decorative, "the level-end screen does not write in the title font");
  if (E2E_CHECK(onMenu, "no main menu after the start-up"))
    MainMenuPages();
  PlayPages();
  gametest::EndRunningLevel();
  std::printf("%s", gMeasures);
  EXPECT_EQ(gFailuresLength, 0u) << gFailures;
  if (gFailuresLength != 0) {
    std::string folder = vixtest::TempDir() + "menu-look-frames-XXXXXX";
    if (::mkdtemp(folder.data()) != nullptr) {
      e2e::SaveShots(folder.c_str());
      ADD_FAILURE() << "the frames are in " << folder;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Display, MenuLook,
                         ::testing::Values(Display{640, 480, false}, Display{1024, 768, false},
                                           Display{640, 480, true}, Display{1024, 768, true}),
                         [](const ::testing::TestParamInfo<Display>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) +
                                  (info.param.noMenuFonts ? "NoMenuFonts" : "");
                         });

} // namespace
