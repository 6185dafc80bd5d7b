// Missing and damaged files as a player meets them: for each case one file
// of a copy of data/ is removed or damaged, and the game runs headless in a
// child process from the menu into the first level. The child must get
// there (no stop) and print exactly one "ERROR: " line naming the file.
#include "testing/game_driver.h"
#include "testing/temp_folder.h"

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

// The child's walk: the game started in the data copy (the menu level named,
// so the legal screens are skipped), a new game on the first slot, and a
// while in the first level. Its answer is its exit status.
[[noreturn]] void PlayInChild(const std::string& data, const std::string& config, const std::string& output) {
  std::FILE* out = std::freopen(output.c_str(), "w", stdout);
  if (out == nullptr || ::dup2(::fileno(stdout), STDERR_FILENO) < 0)
    std::_Exit(10);
  ::unsetenv("APPDATA");
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  if (::chdir(data.c_str()) != 0)
    std::_Exit(11);
  static char arg0[] = "grix";
  static char arg1[] = "-scene";
  static char arg2[] = "levels/menu/menu.qsx";
  static char* argv[] = {arg0, arg1, arg2, nullptr};
  gpDriver = tolv::StartGame(3, argv);
  int status = 0;
  if (!gametest::FramesUntil(OnMainMenu, 100)) {
    status = 12;
  } else {
    gametest::TapKey(SDL_SCANCODE_RETURN);
    if (!gametest::FramesUntil([] { return InScene("data://levels/1/0/1_0.qsx"); }, 100))
      status = 13;
    for (int frame = 0; frame < 60 && status == 0; ++frame)
      gametest::Frame();
  }
  std::printf("\nthe walk ended in <%s>\n", ScenePath());
  std::fflush(stdout);
  std::_Exit(status);
}

struct Played {
  int mStatus = -1;
  std::string mPrinted;
};

Played Play(const std::string& data) {
  vixtest::TempFolder config;
  const std::string output = config.Path() + "/printed.txt";
  std::fflush(stdout);
  const pid_t child = ::fork();
  if (child == 0)
    PlayInChild(data, config.Path(), output);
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

// The lines that start with "ERROR: ".
std::vector<std::string> ErrorLines(const std::string& printed) {
  std::vector<std::string> lines;
  std::istringstream in(printed);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("ERROR: ", 0) == 0)
      lines.push_back(line);
  return lines;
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
  EXPECT_EQ(played.mStatus, 0) << played.mPrinted.substr(played.mPrinted.size() > 4000 ? played.mPrinted.size() - 4000 : 0);
  const std::vector<std::string> errors = ErrorLines(played.mPrinted);
  std::string listed;
  for (const std::string& line : errors)
    listed += line + "\n";
  const std::string name = std::filesystem::path(c.mFile).stem().string();
  ASSERT_EQ(errors.size(), 1u) << listed << "lines naming the file:\n" << LinesNaming(played.mPrinted, name);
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

} // namespace

WinApptor<TolvApptor>& gametest::Driver() { return *gpDriver; }
