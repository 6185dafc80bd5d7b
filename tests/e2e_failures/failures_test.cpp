// Missing and damaged files as a player meets them: for each case one file
// of a copy of data/ is removed or damaged, and the game runs headless in a
// child process from the menu into the first level. The child must get
// there (no stop) and print exactly one "ERROR: " line naming the file.
// The player's own files go the same way: a damaged profiles file (alone,
// beside a sound backup, and one far too large), a temporary file left by
// an interrupted save, a settings folder that cannot be made, found or
// written to, a save that fails half way, a saved game whose last level is
// no level name or a level not there, a game never saved left for the main
// menu, display configurations good and bad, and the switches on the
// command line (a scene named that is not there among them); a message box
// the game opens on the way is closed by Return, as a player closes it. A
// damaged or missing menu file leaves the game without menus: it says so,
// and the window still closes it.
#include "testing/game_driver.h"
#include "testing/display_size.h"
#include "testing/temp_folder.h"

#include "common/application/gameprofile.h"
#include "common/application/profilesfile.h"
#include "common/application/tolvapplication.h"
#include "common/menu/hud.h"
#include "common/menu/menudialog.h"
#include "common/menu/menumanager.h"
#include "common/scene/tolvsceneinst.h"
#include "platform/win32/debug.h"
#include "vix/application/app_context.h"
#include "vix/lev2/gfx/font/font.h"
#include "vix/lev2/gfx/texture.h"

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

WinApptor<TolvApptor>* gpDriver = nullptr;

const char* ScenePath() {
  tolv::TolvSceneInst* scene = gpDriver->GetScene();
  return scene != nullptr && scene->mCurrentScenePath.c_str() != nullptr ? scene->mCurrentScenePath.c_str() : "";
}

bool InScene(const char* path) { return std::strcmp(ScenePath(), path) == 0; }

bool OnMainMenu() {
  const tolv::Menu* top = MenuManager::GetTopMenu();
  return InScene("data://levels/menu/menu.qsx") && top != nullptr && top->mName.c_str() != nullptr &&
         std::strcmp(top->mName.c_str(), "Main") == 0;
}

bool MessageBoxOpen() {
  const MenuDialog* dialog = MenuManager::GetDialog();
  return dialog != nullptr && dialog->IsOpen();
}

// A message box the game shows, closed by Return; noted for the parent as
// "a message box on <where>, closed" (or "not closed"). False when it stays.
bool CloseMessageBox(const char* where) {
  if (!MessageBoxOpen())
    return true;
  // Drawn for a few frames first, as a player sees it.
  for (int frame = 0; frame < 5; ++frame)
    gametest::Frame();
  gametest::TapKey(SDL_SCANCODE_RETURN);
  const bool closed = gametest::FramesUntil([] { return !MessageBoxOpen(); }, 10);
  std::printf("\na message box on %s, %s\n", where, closed ? "closed" : "not closed");
  return closed;
}

// What the child does once the game has started.
struct Walk {
  // The scene named after "-scene" (the menu level: the legal screens are
  // skipped), and the arguments after it.
  const char* mScene = "levels/menu/menu.qsx";
  std::vector<const char*> mArguments;
  // True: a new game on the first slot, and a while in the first level.
  // False (no menu to choose from): a while on the menu level, Return tried,
  // then the window closed.
  bool mNewGame = true;
  // The largest file the game may write while the new game is made and
  // saved (0: no limit): a disk that fills up half way through the save.
  long mSaveLimit = 0;
  // The slot chosen on the main menu (Down pressed that often first), and
  // the level the game must reach from it.
  int mSlot = 0;
  const char* mLevel = "data://levels/1/0/1_0.qsx";
  // True: after the while in the level, back to the main menu through the
  // pause menu ("Exit Game", "Yes").
  bool mExitToMenu = false;
  // True: no settings folder can be found (neither XDG_CONFIG_HOME nor
  // HOME is set).
  bool mNoSettingsFolder = false;
  // True: the game runs with an ordinary user's rights over files (the
  // superuser may write anywhere, so the child gives that right up first).
  bool mOrdinaryUser = false;
  // True: the settings folder holds the smallest window's display
  // configuration (testing/display_size.h), written before the child
  // starts: the cases that read no pixel and do not look at the window or
  // the display configuration draw a quarter of the default's pixels.
  bool mSmallestWindow = true;
};

void Frames(int count) {
  for (int frame = 0; frame < count; ++frame)
    gametest::Frame();
}

// The menu level without a menu: Return changes nothing, and the window
// closed ends the game. Its answer is the child's exit status.
int WalkWithoutMenus() {
  if (!gametest::FramesUntil([] { return InScene("data://levels/menu/menu.qsx"); }, 100))
    return 12;
  Frames(30);
  gametest::TapKey(SDL_SCANCODE_RETURN);
  Frames(30);
  const tolv::Menu* top = MenuManager::GetTopMenu();
  std::printf("\nthe menu level ran %d frames with %s\n", gpDriver->GetFrameCount(),
              top != nullptr && top->mName.c_str() != nullptr ? top->mName.c_str() : "no menu");
  gametest::PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
  const bool quit = gametest::FramesUntil([] { return gpDriver->IsQuit(); }, 10);
  std::printf("\nthe window closed: the game %s\n", quit ? "ends" : "goes on");
  return quit ? 0 : 16;
}

const char* SlotState(int slot) {
  auto* application = dynamic_cast<tolv::TolvApplication*>(vix::AppContextStack::GetRef().GetCurrentApplication());
  return application == nullptr ? "unknown" : application->GetProfile(unsigned(slot)).InUse ? "in use" : "empty";
}

// From a level back to the main menu as a player goes: Escape, "Exit Game",
// "Yes". Noted for the parent as "back on the main menu, the first slot
// <in use|empty>". False when the main menu does not come.
bool ExitToTheMainMenu() {
  const auto stopped = [](const char* step) {
    std::printf("\nthe way back to the main menu stopped at %s (scene <%s>)\n", step, ScenePath());
    return false;
  };
  // The level's opening skipped by the chord (1 and C held, then Return):
  // the heads-up display shows.
  gametest::PushKey(SDL_SCANCODE_1, true);
  gametest::PushKey(SDL_SCANCODE_C, true);
  gametest::Frame();
  gametest::Chord({SDL_SCANCODE_RETURN});
  gametest::PushKey(SDL_SCANCODE_1, false);
  gametest::PushKey(SDL_SCANCODE_C, false);
  if (!gametest::FramesUntil([] { return HUDManager::GetRef().mbShowHud; }, 100))
    return stopped("the level's opening");
  Frames(5);
  gametest::TapKey(SDL_SCANCODE_ESCAPE);
  if (!gametest::FramesUntil([] { return MenuManager::IsPaused(); }, 30))
    return stopped("the pause menu");
  gametest::TapKey(SDL_SCANCODE_DOWN);
  gametest::TapKey(SDL_SCANCODE_RETURN);
  gametest::TapKey(SDL_SCANCODE_RETURN);
  if (!gametest::FramesUntil(OnMainMenu, 100))
    return stopped("the exit");
  Frames(5);
  std::printf("\nback on the main menu, the first slot %s\n", SlotState(0));
  return true;
}

// A game on the walk's slot (a new one on an empty slot; under the walk's
// file size limit while the game is made and saved) and a while in the
// level it leads to. Its answer is the child's exit status.
int WalkIntoAGame(const Walk& walk) {
  const long saveLimit = walk.mSaveLimit;
  if (!gametest::FramesUntil(OnMainMenu, 100))
    return 12;
  if (!CloseMessageBox("the main menu"))
    return 14;
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  if (saveLimit > 0) {
    // A write past the limit fails (with EFBIG) instead of ending the game.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit full = limit;
    full.rlim_cur = rlim_t(saveLimit);
    ::setrlimit(RLIMIT_FSIZE, &full);
  }
  for (int slot = 0; slot < walk.mSlot; ++slot)
    gametest::TapKey(SDL_SCANCODE_DOWN);
  gametest::TapKey(SDL_SCANCODE_RETURN);
  const char* level = walk.mLevel;
  const bool started = gametest::FramesUntil([level] { return InScene(level); }, 100);
  ::setrlimit(RLIMIT_FSIZE, &limit);
  if (!started)
    return 13;
  for (int frame = 0; frame < 60; ++frame) {
    gametest::Frame();
    if (!CloseMessageBox("the first level"))
      return 15;
  }
  if (walk.mExitToMenu && !ExitToTheMainMenu())
    return 17;
  return 0;
}

// The menus' font draws from a loaded page and gives their texts a width.
bool MenusWriteTexts() {
  const MenuFont* font = MenuManager::GetCurrentFont();
  if (font == nullptr || font->GetNumPageTextures() == 0)
    return false;
  const vix::lev2::CTexture* page = font->GetPageTexture(0);
  return page != nullptr && page->IsLoaded() && MenuManager::MeasureText("Resume", 1.0f).x > 0.0f;
}

// The superuser keeps its name but no longer passes over file permissions:
// a folder its owner may not write to refuses it as it refuses a player,
// while the files it owns stay readable wherever they lie.
bool GiveUpPassingOverPermissions() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct rights[2] = {};
  if (::syscall(SYS_capget, &header, rights) != 0)
    return false;
  for (const int right : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
    rights[right / 32].effective &= ~(1u << (right % 32));
  return ::syscall(SYS_capset, &header, rights) == 0;
}

// The child: the game started in the data folder, with its output into the
// pipe, and walked. It ends as the game stops.
[[noreturn]] void PlayInChild(const std::string& data, const std::string& config, int output, const Walk& walk) {
  if (::dup2(output, STDOUT_FILENO) < 0 || ::dup2(output, STDERR_FILENO) < 0)
    std::_Exit(10);
  ::close(output);
  if (walk.mOrdinaryUser && ::geteuid() == 0 && !GiveUpPassingOverPermissions())
    std::_Exit(18);
  if (::chdir(data.c_str()) != 0)
    std::_Exit(11);
  ::unsetenv("APPDATA");
  if (walk.mNoSettingsFolder) {
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("HOME");
  } else {
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  }
  std::vector<char*> argv;
  for (const char* argument : {"grix", "-scene", walk.mScene})
    argv.push_back(const_cast<char*>(argument));
  for (const char* argument : walk.mArguments)
    argv.push_back(const_cast<char*>(argument));
  const int argc = int(argv.size());
  argv.push_back(nullptr);
  // The profiles image this process holds from the parent's own loads and
  // saves is dropped (an empty image is refused): a game started afresh
  // holds none.
  const unsigned char none[1] = {0};
  tolv::ProfilesFile::LoadImage(none, 0, nullptr);
  // The start-up's pause is a wait of real time that nothing here looks at.
  TolvApptor::siStartupPauseMs = 0;
  // Legal screens shown are skipped by Return, as a player skips them.
  gametest::LegalScreenSkipper skipper;
  if (std::strcmp(walk.mScene, Walk().mScene) != 0)
    skipper.Start();
  gpDriver = tolv::StartGame(argc, argv.data());
  skipper.Stop();
  std::printf("\nthe legal screens were %s\n", gpDriver->IsSkipLegal() ? "skipped" : "shown");
  const int status = walk.mNewGame ? WalkIntoAGame(walk) : WalkWithoutMenus();
  std::printf("\nthe menus write their texts: %s\n", MenusWriteTexts() ? "yes" : "no");
  const plat::Window* window = gpDriver->GetWindowHandle();
  std::printf("\nthe window is %dx%d\n", window->Width(), window->Height());
  std::printf("\nthe walk ended in <%s>\n", ScenePath());
  // At once, as the game stops (a coverage build's counters written first).
  plat::StopProcess(status);
}

struct Played {
  int mStatus = -1;
  std::string mPrinted;
};

// The game played in a child on the data folder, with the settings folder
// `config` (a fresh one when empty). What the child prints comes through a
// pipe (a file would be bound by the walk's file size limit).
Played Play(const std::string& data, const std::string& config = "", const Walk& walk = {}) {
  vixtest::TempFolder scratch;
  const std::string settings = config.empty() ? scratch.Path() : config;
  Played played;
  if (walk.mSmallestWindow && !walk.mNoSettingsFolder && !gametest::WriteTheSmallestWindow(settings)) {
    ADD_FAILURE() << "the smallest window's display configuration cannot be written into " << settings;
    return played;
  }
  int pipe[2];
  if (::pipe(pipe) != 0)
    return played;
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe[0]);
    PlayInChild(data, settings, pipe[1], walk);
  }
  ::close(pipe[1]);
  char buffer[4096];
  for (ssize_t got; (got = ::read(pipe[0], buffer, sizeof buffer)) != 0;) {
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      break;
    played.mPrinted.append(buffer, size_t(got));
  }
  ::close(pipe[0]);
  int status = 0;
  if (child > 0 && ::waitpid(child, &status, 0) == child)
    played.mStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return played;
}

// The lines that start with the prefix.
std::vector<std::string> LinesStartingWith(const std::string& printed, const char* prefix) {
  std::vector<std::string> lines;
  std::istringstream in(printed);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0)
      lines.push_back(line);
  return lines;
}

std::vector<std::string> ErrorLines(const std::string& printed) { return LinesStartingWith(printed, "ERROR: "); }

std::string Joined(const std::vector<std::string>& lines) {
  std::string joined;
  for (const std::string& line : lines)
    joined += line + "\n";
  return joined;
}

// The end of what the child printed, for a failure's message.
std::string Tail(const std::string& printed) {
  return printed.substr(printed.size() > 4000 ? printed.size() - 4000 : 0);
}

// The lines that hold the text.
std::string LinesNaming(const std::string& printed, const std::string& text) {
  std::string lines;
  std::istringstream in(printed);
  for (std::string line; std::getline(in, line);)
    if (line.find(text) != std::string::npos)
      lines += line + "\n";
  return lines;
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// Saved games as an earlier session left them in the settings folder: the
// second slot in use, world 1 finished with its bests, 2_1 (or the level
// given) last played.
void SaveEarlierGames(const std::string& folder, const char* lastLevel = "levels/2/1/2_1") {
  // The profiles are read and written through the class descriptions, as
  // the game has them (a child game finds them made).
  tolv::RegisterGameClasses();
  tolv::TolvGameProfile profiles[tolv::ProfilesFile::kNumSlots];
  profiles[1].InUse = true;
  profiles[1].HighestLevel = 2;
  profiles[1].MaxSkulls[0] = 6;
  profiles[1].MaxSalvage[0] = 4;
  std::snprintf(profiles[1].LastSceneLoaded, sizeof profiles[1].LastSceneLoaded, "%s", lastLevel);
  ASSERT_EQ(tolv::ProfilesFile(folder).Save(profiles), tolv::ProfilesFile::ESAVE_OK);
}

void ExpectTheEarlierGame(const tolv::TolvGameProfile& profile) {
  EXPECT_TRUE(profile.InUse);
  EXPECT_EQ(profile.HighestLevel, 2);
  EXPECT_EQ(profile.GetMaxSkulls(0), 6);
  EXPECT_EQ(profile.GetMaxSalvage(0), 4);
  EXPECT_STREQ(profile.LastSceneLoaded, "levels/2/1/2_1");
}

// A copy of data/ (hard links where they can be: a case replaces its file,
// never writes into it).
class DataCopy {
public:
  DataCopy() { mFolder.LinkTree(VIX_SAMPLE_DATA, "data"); }
  std::string Path() const { return mFolder.Path() + "/data"; }
  void Remove(const std::string& file) { std::filesystem::remove(Path() + "/" + file); }
  // The file cut to its first bytes (a new file, not the linked one).
  void Truncate(const std::string& file, size_t keep) {
    const std::string bytes = FileBytes(Path() + "/" + file).substr(0, keep);
    Remove(file);
    std::ofstream(Path() + "/" + file, std::ios::binary) << bytes;
  }

private:
  vixtest::TempFolder mFolder;
};

struct FailureCase {
  const char* mLabel;
  const char* mFile;
  // Bytes kept of the file; negative: the file is removed.
  int mKeep;
  // What its "ERROR: " line holds besides the file's name (may be empty).
  const char* mAskedBy;
  // A second file removed with it (null: none), told of the same way in a
  // line of its own.
  const char* mAlso = nullptr;
};
// (A damaged model or animation file ends in the chunk reader's documented
// stop, so those kinds are removed here.)

class MissingFiles : public ::testing::TestWithParam<FailureCase> {};

TEST_P(MissingFiles, PrintOneErrorLineAndPlayGoesOn) {
  const FailureCase& c = GetParam();
  DataCopy data;
  if (c.mKeep < 0)
    data.Remove(c.mFile);
  else
    data.Truncate(c.mFile, size_t(c.mKeep));
  std::vector<std::string> names = {std::filesystem::path(c.mFile).stem().string()};
  if (c.mAlso != nullptr) {
    data.Remove(c.mAlso);
    names.push_back(std::filesystem::path(c.mAlso).stem().string());
  }
  const Played played = Play(data.Path());
  EXPECT_EQ(played.mStatus, 0) << Tail(played.mPrinted);
  const std::vector<std::string> errors = ErrorLines(played.mPrinted);
  ASSERT_EQ(errors.size(), names.size()) << Joined(errors) << "lines naming the file:\n"
                                         << LinesNaming(played.mPrinted, names[0]);
  for (const std::string& name : names) {
    const auto line = std::find_if(errors.begin(), errors.end(),
                                   [&](const std::string& e) { return e.find(name) != std::string::npos; });
    ASSERT_NE(line, errors.end()) << "no line names " << name << ":\n" << Joined(errors);
    EXPECT_NE(line->find(c.mAskedBy), std::string::npos) << *line;
  }
  // Whatever is missing, the menus still write their texts (a missing menu
  // font is replaced by the other, both by the engine's default font).
  EXPECT_NE(played.mPrinted.find("the menus write their texts: yes"), std::string::npos)
      << LinesNaming(played.mPrinted, "the menus write");
  // The memory manager's complaints about blocks freed in the wrong context.
  EXPECT_EQ(LinesNaming(played.mPrinted, "Can't deallocate") + LinesNaming(played.mPrinted, "(LEAK?)"), "");
}

const FailureCase kCases[] = {
    {"GroundTexture", "models/levels/lvl_ground.tga", -1, "asked for by model <data://models/levels/menu.xgm>"},
    {"Portrait", "menuhud/textures/grix_portrait.tga", -1, ""},
    {"LevelModel", "models/levels/1_0.xgm", -1, ""},
    {"Animation", "models/chars/grix/idle.xga", -1, ""},
    {"Font", "fonts/Vera/vera.fbin", -1, "asked for by the menus"},
    {"DecorativeFont", "fonts/demonnight/demon_night.fbin", -1, "asked for by the menus"},
    {"BothMenuFonts", "fonts/Vera/vera.fbin", -1, "asked for by the menus", "fonts/demonnight/demon_night.fbin"},
    {"DebugFont", "textures/editor_font_1.tga", -1, ""},
    {"EffectsBank", "audio/banks/effects.xab", -1, ""},
    {"LevelMusic", "audio/streams/music/world1.wav", -1, ""},
    {"Sky", "models/levels/lvl_sky_day.tga", -1, ""},
    {"Effect", "shaders/dx9/fx/basic.fx", -1, "asked for by the start-up"},
    {"DamagedStream", "audio/streams/music/world1.wav", 30, "damaged"},
};

INSTANTIATE_TEST_SUITE_P(OneFileEach, MissingFiles, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.mLabel; });

// The player's own files in the game's settings folder, and the command
// line: what the game prints of them, the message box it shows, the window
// it opens.
struct SettingsCase {
  const char* mLabel;
  // A file written under the settings folder (XDG_CONFIG_HOME), with its
  // text; none when null.
  const char* mFile;
  const char* mText;
  // Arguments after the first scene's (at most six; the rest null).
  const char* mArguments[6];
  // The one line printed of the case ("ERROR: " or "WARNING: ", and a part
  // of its text); none of either kind when the prefix is null.
  const char* mPrefix;
  const char* mNaming;
  // Where a message box shows ("the main menu", "the first level"); none
  // when null.
  const char* mMessageBox;
  int mWidth, mHeight;
  // The scene named after "-scene" (the menu level when null).
  const char* mScene;
  // True: no settings folder can be found (the file above is not written).
  bool mNoSettingsFolder;
};

class PlayersFiles : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(PlayersFiles, AreToldOfAndPlayGoesOn) {
  const SettingsCase& c = GetParam();
  vixtest::TempFolder config;
  if (c.mFile != nullptr) {
    const std::filesystem::path file = std::filesystem::path(config.Path()) / c.mFile;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << c.mText;
  }
  std::vector<const char*> arguments;
  for (const char* argument : c.mArguments)
    if (argument != nullptr)
      arguments.push_back(argument);
  Walk walk;
  walk.mArguments = arguments;
  if (c.mScene != nullptr)
    walk.mScene = c.mScene;
  walk.mNoSettingsFolder = c.mNoSettingsFolder;
  // These cases are about the settings folder's files and the window.
  walk.mSmallestWindow = false;
  const Played played = Play(VIX_SAMPLE_DATA, config.Path(), walk);
  EXPECT_EQ(played.mStatus, 0) << Tail(played.mPrinted);

  const std::vector<std::string> errors = ErrorLines(played.mPrinted);
  const std::vector<std::string> warnings = LinesStartingWith(played.mPrinted, "WARNING: ");
  const bool error = c.mPrefix != nullptr && std::strcmp(c.mPrefix, "ERROR: ") == 0;
  const bool warning = c.mPrefix != nullptr && !error;
  ASSERT_EQ(errors.size(), error ? 1u : 0u) << Joined(errors);
  ASSERT_EQ(warnings.size(), warning ? 1u : 0u) << Joined(warnings);
  if (c.mPrefix != nullptr) {
    // The whole line when the text starts with the prefix, else a part.
    const std::string& line = error ? errors[0] : warnings[0];
    if (std::strncmp(c.mNaming, c.mPrefix, std::strlen(c.mPrefix)) == 0)
      EXPECT_EQ(line, c.mNaming);
    else
      EXPECT_NE(line.find(c.mNaming), std::string::npos) << line;
  }
  // A scene named that is not there: the legal screens are not skipped.
  EXPECT_NE(played.mPrinted.find(c.mScene != nullptr ? "the legal screens were shown\n"
                                                     : "the legal screens were skipped\n"),
            std::string::npos)
      << LinesNaming(played.mPrinted, "legal screens");
  const std::vector<std::string> boxes = LinesStartingWith(played.mPrinted, "a message box on ");
  if (c.mMessageBox == nullptr)
    EXPECT_EQ(Joined(boxes), "");
  else
    EXPECT_EQ(Joined(boxes), std::string("a message box on ") + c.mMessageBox + ", closed\n");
  char window[64];
  std::snprintf(window, sizeof window, "the window is %dx%d\n", c.mWidth, c.mHeight);
  EXPECT_NE(played.mPrinted.find(window), std::string::npos) << LinesNaming(played.mPrinted, "the window is");
  EXPECT_EQ(LinesNaming(played.mPrinted, "Can't deallocate") + LinesNaming(played.mPrinted, "(LEAK?)"), "");
}

const SettingsCase kSettingsCases[] = {
    // Slots start empty, and the player is told so on the main menu; the
    // damaged file is kept aside.
    {"DamagedProfiles", "GrixTheGame/profiles.qsx", "these are not the profiles", {}, "ERROR: ",
     "profiles.qsx\" is damaged and its backup", "the main menu", 640, 480, nullptr, false},
    // A file where the settings folder should be: the new game's save fails,
    // and the player is told so in the level.
    {"SettingsFolderIsAFile", "GrixTheGame", "", {}, "ERROR: ", "could not be made", "the first level", 640, 480,
     nullptr, false},
    {"DisplaySize", "GrixTheGame/GrixConfig.xml", "<grix_settings><resolution>800x600</resolution></grix_settings>",
     {}, nullptr, nullptr, nullptr, 800, 600, nullptr, false},
    // Spaces and a sign before the width: no size a window can take.
    {"DisplaySizeNegative", "GrixTheGame/GrixConfig.xml",
     "<grix_settings><resolution> -800x600</resolution></grix_settings>", {}, "WARNING: ",
     "GrixConfig.xml: the resolution \" -800x600\" is not a size such as \"1024x768\"; using 640x480", nullptr, 640,
     480, nullptr, false},
    // Larger than the desktop: the window takes the desktop's size.
    {"DisplaySizeLargerThanTheDesktop", "GrixTheGame/GrixConfig.xml",
     "<grix_settings><resolution>9000x9000</resolution></grix_settings>", {}, "WARNING: ",
     "GrixConfig.xml: the resolution \"9000x9000\" is larger than the desktop", nullptr, 1024, 768, nullptr, false},
    {"DisplaySizeTooSmall", "GrixTheGame/GrixConfig.xml",
     "<grix_settings><resolution>200x100</resolution></grix_settings>", {}, "WARNING: ",
     "GrixConfig.xml: the resolution \"200x100\" is smaller than 320x240; using 640x480", nullptr, 640, 480, nullptr, false},
    {"DisplayConfigWithoutResolution", "GrixTheGame/GrixConfig.xml", "<grix_settings><resolution/>", {},
     "WARNING: ", "holds no <resolution> in <grix_settings>", nullptr, 640, 480, nullptr, false},
    // The navigation mesh and collision drawn over play, the followers held.
    {"Switches", nullptr, nullptr, {"-draw_navmesh", "1", "-draw_collision", "1", "-never_follow", "1"}, nullptr,
     nullptr, nullptr, 640, 480, nullptr, false},
    // A level named on the command line that is not there (a typing slip):
    // the legal screens and the menu, as without the switch.
    {"SceneNotThere", nullptr, nullptr, {}, "ERROR: ",
     "ERROR: TolvApptor: the scene <data://levels/1/9/1_9.qsx> does not exist; starting the menu", nullptr, 640, 480,
     "levels/1/9/1_9.qsx", false},
    // No settings folder at all (neither XDG_CONFIG_HOME nor HOME set): the
    // game plays with empty slots and the new game's save tells the player
    // in the level that it was not written.
    {"NoSettingsFolder", nullptr, nullptr, {}, "ERROR: ",
     "ERROR: Couldn't save the profiles: no usable settings folder (APPDATA, XDG_CONFIG_HOME or HOME)",
     "the first level", 640, 480, nullptr, true},
};

INSTANTIATE_TEST_SUITE_P(OneEach, PlayersFiles, ::testing::ValuesIn(kSettingsCases),
                         [](const ::testing::TestParamInfo<SettingsCase>& info) { return info.param.mLabel; });

// A damaged or missing menu file: the game tells which file and goes on
// without menus (on the menu level Return starts nothing); the window
// closed ends it as always, and the player's saved games are left as they
// were.
struct MenuFileCase {
  const char* mLabel;
  // The file is cut after this text (removed when null).
  const char* mCutAfter;
  // The one "ERROR: " line; "{line}" stands for the line of the cut.
  const char* mError;
};

class MenuFile : public ::testing::TestWithParam<MenuFileCase> {};

TEST_P(MenuFile, IsToldOfAndTheWindowStillClosesTheGame) {
  const MenuFileCase& c = GetParam();
  DataCopy data;
  std::string error = c.mError;
  if (c.mCutAfter == nullptr) {
    data.Remove("menuhud/menu.xml");
  } else {
    const std::string menus = FileBytes(data.Path() + "/menuhud/menu.xml");
    ASSERT_NE(menus.find(c.mCutAfter), std::string::npos);
    const size_t cut = menus.find(c.mCutAfter) + std::strlen(c.mCutAfter);
    const long line = 1 + std::count(menus.begin(), menus.begin() + long(cut), '\n');
    data.Truncate("menuhud/menu.xml", cut);
    error.replace(error.find("{line}"), 6, std::to_string(line));
  }
  vixtest::TempFolder config;
  const std::string folder = config.Path() + "/GrixTheGame";
  SaveEarlierGames(folder);
  const std::string saved = FileBytes(folder + "/profiles.qsx");
  Walk walk;
  walk.mNewGame = false;
  const Played played = Play(data.Path(), config.Path(), walk);
  EXPECT_EQ(played.mStatus, 0) << Tail(played.mPrinted);
  EXPECT_EQ(Joined(ErrorLines(played.mPrinted)), error + "\n");
  EXPECT_EQ(Joined(LinesStartingWith(played.mPrinted, "WARNING: ")), "");
  EXPECT_NE(played.mPrinted.find("with no menu\n"), std::string::npos) << LinesNaming(played.mPrinted, "menu level");
  EXPECT_NE(played.mPrinted.find("the window closed: the game ends\n"), std::string::npos) << Tail(played.mPrinted);
  EXPECT_EQ(FileBytes(folder + "/profiles.qsx"), saved) << "the saved games changed";
}

const MenuFileCase kMenuFileCases[] = {
    // Cut in the middle of the pause menu's title.
    {"Damaged", "<Menu Name=\"MenuPause\" Text=\"Exit",
     "ERROR: MenuManager: the menu file <data://menuhud/menu.xml> is damaged (XML_ERROR_PARSING_ATTRIBUTE at line "
     "{line}); no menu is loaded"},
    {"Missing", nullptr,
     "ERROR: MenuManager: the menu file <data://menuhud/menu.xml> could not be read; no menu is loaded"},
};

INSTANTIATE_TEST_SUITE_P(OneEach, MenuFile, ::testing::ValuesIn(kMenuFileCases),
                         [](const ::testing::TestParamInfo<MenuFileCase>& info) { return info.param.mLabel; });

// The profiles file damaged (a crash, a bad sector) beside the backup the
// last save kept: the backup's games are loaded with one warning naming
// both files, the player starts a new game on the free first slot, and the
// save keeps the earlier game and the new one.
TEST(DamagedProfilesBesideABackup, TheBackupIsLoadedAndNothingIsLost) {
  vixtest::TempFolder config;
  const std::string folder = config.Path() + "/GrixTheGame";
  SaveEarlierGames(folder);
  std::filesystem::rename(folder + "/profiles.qsx", folder + "/profiles.qsx.bak");
  std::ofstream(folder + "/profiles.qsx", std::ios::binary) << "GRIX\0\0these are not the profiles";
  const Played played = Play(VIX_SAMPLE_DATA, config.Path());
  EXPECT_EQ(played.mStatus, 0) << Tail(played.mPrinted);
  EXPECT_EQ(Joined(ErrorLines(played.mPrinted)), "");
  EXPECT_EQ(Joined(LinesStartingWith(played.mPrinted, "WARNING: ")),
            "WARNING: the profiles file \"" + folder + "/profiles.qsx\" is damaged; its backup \"" + folder +
                "/profiles.qsx.bak\" was loaded\n");
  EXPECT_EQ(Joined(LinesStartingWith(played.mPrinted, "a message box on ")), "");
  tolv::TolvGameProfile profiles[tolv::ProfilesFile::kNumSlots];
  ASSERT_EQ(tolv::ProfilesFile(folder).Load(profiles), tolv::ProfilesFile::ELOAD_OK);
  EXPECT_TRUE(profiles[0].InUse) << "the new game was not saved";
  ExpectTheEarlierGame(profiles[1]);
}

// The disk fills up half way through the save of a new game: the player is
// told in the level and plays on; the profiles file is the one the earlier
// session saved, byte for byte, and no part-written file is left.
TEST(ASaveFailingHalfWay, LeavesThePreviousFileWhole) {
  vixtest::TempFolder config;
  const std::string folder = config.Path() + "/GrixTheGame";
  SaveEarlierGames(folder);
  const std::string saved = FileBytes(folder + "/profiles.qsx");
  Walk walk;
  walk.mSaveLimit = 100;
  const Played played = Play(VIX_SAMPLE_DATA, config.Path(), walk);
  EXPECT_EQ(played.mStatus, 0) << Tail(played.mPrinted);
  EXPECT_EQ(Joined(ErrorLines(played.mPrinted)),
            "ERROR: Couldn't save the profiles to \"" + folder + "/profiles.qsx\": File too large\n");
  EXPECT_EQ(Joined(LinesStartingWith(played.mPrinted, "a message box on ")),
            "a message box on the first level, closed\n");
  EXPECT_NE(played.mPrinted.find("the walk ended in <data://levels/1/0/1_0.qsx>"), std::string::npos);
  EXPECT_EQ(FileBytes(folder + "/profiles.qsx"), saved) << "the previous profiles file changed";
  EXPECT_FALSE(std::filesystem::exists(folder + "/profiles.qsx.tmp"));
  tolv::TolvGameProfile profiles[tolv::ProfilesFile::kNumSlots];
  ASSERT_EQ(tolv::ProfilesFile(folder).Load(profiles), tolv::ProfilesFile::ELOAD_OK);
  ExpectTheEarlierGame(profiles[1]);
}

// A profiles file far larger than any the game writes (another file saved
// over it by mistake) and no backup: the slots start empty, the player is
// told on the main menu, and the file is kept aside byte for byte where no
// save writes; the new game is saved beside it.
TEST(SavedGames, AFileTooLargeIsKeptAsideWhole) {
  vixtest::TempFolder config;
  const std::string folder = config.Path() + "/GrixTheGame";
  const std::string file = folder + "/profiles.qsx";
  std::filesystem::create_directories(folder);
  std::string large(2 * tolv::ProfilesFile::kBufferSize, '\0');
  for (size_t i = 0; i < large.size(); ++i)
    large[i] = char('A' + i % 26);
  std::ofstream(file, std::ios::binary) << large;
  const Played played = Play(VIX_SAMPLE_DATA, config.Path());
  EXPECT_EQ(played.mStatus, 0) << Tail(played.mPrinted);
  EXPECT_EQ(Joined(ErrorLines(played.mPrinted)),
            "ERROR: the profiles file \"" + file + "\" is damaged and its backup \"" + file +
                ".bak\" is missing; \"" + file + "\" is kept as \"" + file +
                ".damaged\" and the profile slots start empty\n");
  EXPECT_EQ(Joined(LinesStartingWith(played.mPrinted, "a message box on ")), "a message box on the main menu, closed\n");
  EXPECT_EQ(FileBytes(file + ".damaged"), large) << "the damaged file was not kept whole";
  tolv::RegisterGameClasses();
  tolv::TolvGameProfile profiles[tolv::ProfilesFile::kNumSlots];
  ASSERT_EQ(tolv::ProfilesFile(folder).Load(profiles), tolv::ProfilesFile::ELOAD_OK);
  EXPECT_TRUE(profiles[0].InUse) << "the new game was not saved";
}

// A saved game whose last level cannot be played, chosen on the main menu:
// the program does not stop and never opens the name as a path; the player
// is told once and starts in the first level, and the game's bests are
// kept (the other slots as they were).
struct LastLevelCase {
  const char* mLabel;
  const char* mLastLevel;
  const char* mError;
};

class SavedGameLastLevel : public ::testing::TestWithParam<LastLevelCase> {};

TEST_P(SavedGameLastLevel, StartsTheFirstLevelAndKeepsTheBests) {
  const LastLevelCase& c = GetParam();
  vixtest::TempFolder config;
  const std::string folder = config.Path() + "/GrixTheGame";
  SaveEarlierGames(folder, c.mLastLevel);
  Walk walk;
  walk.mSlot = 1;
  const Played played = Play(VIX_SAMPLE_DATA, config.Path(), walk);
  EXPECT_EQ(played.mStatus, 0) << Tail(played.mPrinted);
  EXPECT_EQ(Joined(ErrorLines(played.mPrinted)), std::string(c.mError) + "\n");
  EXPECT_EQ(Joined(LinesStartingWith(played.mPrinted, "a message box on ")), "");
  EXPECT_NE(played.mPrinted.find("the walk ended in <data://levels/1/0/1_0.qsx>"), std::string::npos)
      << LinesNaming(played.mPrinted, "the walk ended");
  tolv::TolvGameProfile profiles[tolv::ProfilesFile::kNumSlots];
  ASSERT_EQ(tolv::ProfilesFile(folder).Load(profiles), tolv::ProfilesFile::ELOAD_OK);
  EXPECT_STREQ(profiles[1].LastSceneLoaded, "levels/1/0/1_0");
  EXPECT_EQ(profiles[1].HighestLevel, 2);
  EXPECT_EQ(profiles[1].GetMaxSkulls(0), 6);
  EXPECT_FALSE(profiles[0].InUse);
}

const LastLevelCase kLastLevelCases[] = {
    // A file edited by hand.
    {"NoLevelName", "../../../../etc/passwd",
     "ERROR: GotoScene: Entity '' asks for \"../../../../etc/passwd\", which is not a level name (asked by the "
     "program); going to levels/1/0/1_0"},
    // Saved by another version of the levels.
    {"LevelNotThere", "levels/1/9/1_9",
     "ERROR: profile slot 1 was last in the level \"levels/1/9/1_9\", which does not exist; starting levels/1/0/1_0"},
};

INSTANTIATE_TEST_SUITE_P(OneEach, SavedGameLastLevel, ::testing::ValuesIn(kLastLevelCases),
                         [](const ::testing::TestParamInfo<LastLevelCase>& info) { return info.param.mLabel; });

// A save cut short (the power went) left its temporary file beside the
// profiles file it never replaced: the earlier games load without a word,
// the half-written file is not taken for them, and the next save keeps the
// earlier game and the new one.
TEST(SavedGames, ATemporaryFileLeftByAnInterruptedSaveIsNotTakenForTheGames) {
  vixtest::TempFolder config;
  const std::string folder = config.Path() + "/GrixTheGame";
  SaveEarlierGames(folder);
  const std::string saved = FileBytes(folder + "/profiles.qsx");
  std::ofstream(folder + "/profiles.qsx.tmp", std::ios::binary) << saved.substr(0, saved.size() / 2);
  const Played played = Play(VIX_SAMPLE_DATA, config.Path());
  EXPECT_EQ(played.mStatus, 0) << Tail(played.mPrinted);
  EXPECT_EQ(Joined(ErrorLines(played.mPrinted)) + Joined(LinesStartingWith(played.mPrinted, "WARNING: ")), "");
  EXPECT_EQ(Joined(LinesStartingWith(played.mPrinted, "a message box on ")), "");
  EXPECT_FALSE(std::filesystem::exists(folder + "/profiles.qsx.tmp"));
  tolv::TolvGameProfile profiles[tolv::ProfilesFile::kNumSlots];
  ASSERT_EQ(tolv::ProfilesFile(folder).Load(profiles), tolv::ProfilesFile::ELOAD_OK);
  EXPECT_TRUE(profiles[0].InUse) << "the new game was not saved";
  ExpectTheEarlierGame(profiles[1]);
}

// The game's settings folder the player may not write to (copied from
// another account): the earlier games load, the new game's save says where
// and why, the player is told in the level and plays on, and the earlier
// file is left byte for byte, with no temporary file.
TEST(SavedGames, AFolderThePlayerMayNotWriteToKeepsTheEarlierFile) {
  vixtest::TempFolder config;
  const std::string folder = config.Path() + "/GrixTheGame";
  SaveEarlierGames(folder);
  const std::string file = folder + "/profiles.qsx";
  const std::string saved = FileBytes(file);
  std::filesystem::permissions(config.Path(), std::filesystem::perms(0755));
  std::filesystem::permissions(folder, std::filesystem::perms(0555));
  std::filesystem::permissions(file, std::filesystem::perms(0644));
  Walk walk;
  walk.mOrdinaryUser = true;
  const Played played = Play(VIX_SAMPLE_DATA, config.Path(), walk);
  std::filesystem::permissions(folder, std::filesystem::perms(0755));
  EXPECT_EQ(played.mStatus, 0) << Tail(played.mPrinted);
  EXPECT_EQ(Joined(ErrorLines(played.mPrinted)), "ERROR: Couldn't save the profiles to \"" + file + "\": \"" + file +
                                                     ".tmp\" could not be opened for writing (" +
                                                     std::strerror(EACCES) + ")\n");
  EXPECT_EQ(Joined(LinesStartingWith(played.mPrinted, "a message box on ")),
            "a message box on the first level, closed\n");
  EXPECT_EQ(FileBytes(file), saved) << "the earlier profiles file changed";
  EXPECT_FALSE(std::filesystem::exists(file + ".tmp"));
}

// A new game that could not be saved (a file where the settings folder
// should be), left through the pause menu: the main menu shows the slot as
// the disk has it, empty, not as a saved game.
TEST(SavedGames, AGameNeverSavedIsNotShownAsSavedOnTheMainMenu) {
  vixtest::TempFolder config;
  std::ofstream(config.Path() + "/GrixTheGame", std::ios::binary) << "";
  Walk walk;
  walk.mExitToMenu = true;
  walk.mSmallestWindow = false; // no folder to hold its configuration
  const Played played = Play(VIX_SAMPLE_DATA, config.Path(), walk);
  EXPECT_EQ(played.mStatus, 0) << Tail(played.mPrinted);
  const std::vector<std::string> errors = ErrorLines(played.mPrinted);
  ASSERT_EQ(errors.size(), 1u) << Joined(errors);
  EXPECT_NE(errors[0].find("could not be made"), std::string::npos) << errors[0];
  EXPECT_EQ(Joined(LinesStartingWith(played.mPrinted, "a message box on ")),
            "a message box on the first level, closed\n");
  EXPECT_NE(played.mPrinted.find("back on the main menu, the first slot empty\n"), std::string::npos)
      << LinesNaming(played.mPrinted, "main menu");
}

} // namespace

WinApptor<TolvApptor>& gametest::Driver() { return *gpDriver; }
