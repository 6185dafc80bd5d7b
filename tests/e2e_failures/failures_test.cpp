// Missing and damaged files as a player meets them: for each case one file
// of a copy of data/ is removed or damaged, and the game runs headless in a
// child process from the menu into the first level. The child must get
// there (no stop) and print exactly one "ERROR: " line naming the file.
// The player's own files go the same way: a damaged profiles file, a
// settings folder that cannot be made, display configurations good and bad,
// and the switches on the command line; a message box the game
// opens on the way is closed by Return, as a player closes it.
#include "testing/game_driver.h"
#include "testing/temp_folder.h"

#include "common/menu/menudialog.h"
#include "common/menu/menumanager.h"
#include "common/scene/tolvsceneinst.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The coverage build's counters (tools/coverage.sh links the writer in;
// absent elsewhere): the child ends without the exit handlers that would
// write them, so it writes them itself.
extern "C" void __gcov_dump() __attribute__((weak));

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

// The child's walk: the game started in the data copy (the menu level named,
// so the legal screens are skipped, and the case's own arguments after it),
// a new game on the first slot, and a while in the first level. Its answer
// is its exit status.
[[noreturn]] void PlayInChild(const std::string& data, const std::string& config, const std::string& output,
                              const std::vector<const char*>& arguments) {
  std::FILE* out = std::freopen(output.c_str(), "w", stdout);
  if (out == nullptr || ::dup2(::fileno(stdout), STDERR_FILENO) < 0)
    std::_Exit(10);
  ::unsetenv("APPDATA");
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  if (::chdir(data.c_str()) != 0)
    std::_Exit(11);
  std::vector<char*> argv;
  for (const char* argument : {"grix", "-scene", "levels/menu/menu.qsx"})
    argv.push_back(const_cast<char*>(argument));
  for (const char* argument : arguments)
    argv.push_back(const_cast<char*>(argument));
  const int argc = int(argv.size());
  argv.push_back(nullptr);
  gpDriver = tolv::StartGame(argc, argv.data());
  int status = 0;
  if (!gametest::FramesUntil(OnMainMenu, 100)) {
    status = 12;
  } else if (!CloseMessageBox("the main menu")) {
    status = 14;
  } else {
    gametest::TapKey(SDL_SCANCODE_RETURN);
    if (!gametest::FramesUntil([] { return InScene("data://levels/1/0/1_0.qsx"); }, 100))
      status = 13;
    for (int frame = 0; frame < 60 && status == 0; ++frame) {
      gametest::Frame();
      if (!CloseMessageBox("the first level"))
        status = 15;
    }
  }
  const plat::Window* window = gpDriver->GetWindowHandle();
  std::printf("\nthe window is %dx%d\n", window->Width(), window->Height());
  std::printf("\nthe walk ended in <%s>\n", ScenePath());
  std::fflush(stdout);
  if (__gcov_dump != nullptr)
    __gcov_dump();
  std::_Exit(status);
}

struct Played {
  int mStatus = -1;
  std::string mPrinted;
};

// The game played in a child on the data folder, with the settings folder
// `config` (a fresh one when empty) and the arguments after the scene's.
Played Play(const std::string& data, const std::string& config = "", const std::vector<const char*>& arguments = {}) {
  vixtest::TempFolder scratch;
  const std::string settings = config.empty() ? scratch.Path() : config;
  const std::string output = scratch.Path() + "/printed.txt";
  std::fflush(stdout);
  const pid_t child = ::fork();
  if (child == 0)
    PlayInChild(data, settings, output, arguments);
  Played played;
  int status = 0;
  if (child > 0 && ::waitpid(child, &status, 0) == child)
    played.mStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::ifstream in(output);
  std::ostringstream text;
  text << in.rdbuf();
  played.mPrinted = text.str();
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

// A copy of data/ (hard links: a case replaces its file, never writes into
// it).
class DataCopy {
public:
  DataCopy() {
    std::filesystem::copy(VIX_SAMPLE_DATA, mFolder.Path() + "/data",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::create_hard_links);
  }
  std::string Path() const { return mFolder.Path() + "/data"; }
  void Remove(const std::string& file) { std::filesystem::remove(Path() + "/" + file); }
  // The file cut to its first bytes (a new file, not the linked one).
  void Truncate(const std::string& file, size_t keep) {
    std::string bytes;
    {
      std::ifstream in(Path() + "/" + file, std::ios::binary);
      std::ostringstream all;
      all << in.rdbuf();
      bytes = all.str().substr(0, keep);
    }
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
  // What the one "ERROR: " line holds besides the file's name (may be empty).
  const char* mAskedBy;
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
  const Played played = Play(data.Path());
  EXPECT_EQ(played.mStatus, 0) << Tail(played.mPrinted);
  const std::vector<std::string> errors = ErrorLines(played.mPrinted);
  const std::string name = std::filesystem::path(c.mFile).stem().string();
  ASSERT_EQ(errors.size(), 1u) << Joined(errors) << "lines naming the file:\n" << LinesNaming(played.mPrinted, name);
  EXPECT_NE(errors[0].find(name), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find(c.mAskedBy), std::string::npos) << errors[0];
  // The memory manager's complaints about blocks freed in the wrong context.
  EXPECT_EQ(LinesNaming(played.mPrinted, "Can't deallocate") + LinesNaming(played.mPrinted, "(LEAK?)"), "");
}

const FailureCase kCases[] = {
    {"GroundTexture", "models/levels/lvl_ground.tga", -1, "asked for by model <data://models/levels/menu.xgm>"},
    {"Portrait", "menuhud/textures/grix_portrait.tga", -1, ""},
    {"LevelModel", "models/levels/1_0.xgm", -1, ""},
    {"Animation", "models/chars/grix/idle.xga", -1, ""},
    {"Font", "fonts/Vera/vera.fbin", -1, "asked for by the menus"},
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
  const Played played = Play(VIX_SAMPLE_DATA, config.Path(), arguments);
  EXPECT_EQ(played.mStatus, 0) << Tail(played.mPrinted);

  const std::vector<std::string> errors = ErrorLines(played.mPrinted);
  const std::vector<std::string> warnings = LinesStartingWith(played.mPrinted, "WARNING: ");
  const bool error = c.mPrefix != nullptr && std::strcmp(c.mPrefix, "ERROR: ") == 0;
  const bool warning = c.mPrefix != nullptr && !error;
  ASSERT_EQ(errors.size(), error ? 1u : 0u) << Joined(errors);
  ASSERT_EQ(warnings.size(), warning ? 1u : 0u) << Joined(warnings);
  if (c.mPrefix != nullptr) {
    const std::string& line = error ? errors[0] : warnings[0];
    EXPECT_NE(line.find(c.mNaming), std::string::npos) << line;
  }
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
     "profiles.qsx\" is damaged and its backup", "the main menu", 640, 480},
    // A file where the settings folder should be: the new game's save fails,
    // and the player is told so in the level.
    {"SettingsFolderIsAFile", "GrixTheGame", "", {}, "ERROR: ", "could not be made", "the first level", 640, 480},
    {"DisplaySize", "GrixTheGame/GrixConfig.xml", "<grix_settings><resolution>800x600</resolution></grix_settings>",
     {}, nullptr, nullptr, nullptr, 800, 600},
    {"DisplaySizeTooSmall", "GrixTheGame/GrixConfig.xml",
     "<grix_settings><resolution>200x100</resolution></grix_settings>", {}, "WARNING: ",
     "GrixConfig.xml: the resolution \"200x100\" is smaller than 320x240; using 640x480", nullptr, 640, 480},
    {"DisplayConfigWithoutResolution", "GrixTheGame/GrixConfig.xml", "<grix_settings><resolution/>", {},
     "WARNING: ", "holds no <resolution> in <grix_settings>", nullptr, 640, 480},
    // The navigation mesh and collision drawn over play, the followers held.
    {"Switches", nullptr, nullptr, {"-draw_navmesh", "1", "-draw_collision", "1", "-never_follow", "1"}, nullptr,
     nullptr, nullptr, 640, 480},
};

INSTANTIATE_TEST_SUITE_P(OneEach, PlayersFiles, ::testing::ValuesIn(kSettingsCases),
                         [](const ::testing::TestParamInfo<SettingsCase>& info) { return info.param.mLabel; });

} // namespace

WinApptor<TolvApptor>& gametest::Driver() { return *gpDriver; }
