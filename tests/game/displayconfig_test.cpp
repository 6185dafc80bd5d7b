// The display configuration: the resolution text, the document around it and
// the file in the settings folder.
#include "game/displayconfig.h"

#include "testing/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

namespace {

struct SizeCase {
  const char* text;
  int32_t width;
  int32_t height;
};

TEST(DisplayConfig, ResolutionTextSplitsAtTheFirstLowerCaseX) {
  const SizeCase cases[] = {
      {"1024x768", 1024, 768},   {"1280x720", 1280, 720},  {"1280X720", 1280, 1280}, {"800", 800, 800},
      {"  640x 480", 640, 480},  {"+800x-600", 800, -600}, {"axb", 0, 0},           {"12x34x56", 12, 34},
      {"99999999999x1", 2147483647, 1},                    {"x", 0, 0},             {"", 0, 0},
  };
  for (const SizeCase& c : cases) {
    int32_t w = -7, h = -7;
    tolv::SplitResolutionText(c.text, w, h);
    EXPECT_EQ(w, c.width) << c.text;
    EXPECT_EQ(h, c.height) << c.text;
  }
}

std::string Document(const std::string& resolution) {
  return "<?xml version=\"1.0\"?>\n<grix_settings>\n  <resolution>" + resolution +
         "</resolution>\n</grix_settings>\n";
}

TEST(DisplayConfig, OnlyACompleteDocumentWithSizesInRangeGivesTheSize) {
  struct DocCase {
    std::string text;
    bool used;
    int32_t width, height;
  };
  const DocCase cases[] = {
      {Document("1280x720"), true, 1280, 720},
      {Document("1280X720"), true, 1280, 1280},
      {Document("1x16384"), true, 1, 16384},
      {Document("0x480"), false, 0, 0},
      {Document("640x0"), false, 0, 0},
      {Document("-640x480"), false, 0, 0},
      {Document("16385x480"), false, 0, 0},
      {Document("640x99999999999"), false, 0, 0},
      {Document("wide"), false, 0, 0},
      {Document(""), false, 0, 0},
      {"<grix_settings></grix_settings>", false, 0, 0},
      {"<grix_settings><other>800x600</other></grix_settings>", false, 0, 0},
      {"<settings><resolution>800x600</resolution></settings>", false, 0, 0},
      {"<grix_settings><resolution><b/></resolution></grix_settings>", false, 0, 0},
      {"<grix_settings><resolution>800x600</resolution>", false, 0, 0},
      {"not xml at all", false, 0, 0},
      {"", false, 0, 0},
  };
  for (const DocCase& c : cases) {
    int32_t w = 640, h = 480;
    EXPECT_EQ(tolv::ReadDisplayConfig(c.text.data(), c.text.size(), w, h), c.used) << c.text;
    EXPECT_EQ(w, c.used ? c.width : 640) << c.text;
    EXPECT_EQ(h, c.used ? c.height : 480) << c.text;
  }
}

// Sets or unsets the settings-folder variables for its lifetime.
class ScopedVar {
public:
  ScopedVar(const char* name, std::optional<std::string> value) : mName(name) {
    if (const char* old = std::getenv(name))
      mOld = old;
    value ? (void)::setenv(name, value->c_str(), 1) : (void)::unsetenv(name);
  }
  ~ScopedVar() { mOld ? (void)::setenv(mName, mOld->c_str(), 1) : (void)::unsetenv(mName); }

private:
  const char* mName;
  std::optional<std::string> mOld;
};

class DisplayConfigFile : public ::testing::Test {
protected:
  void SetUp() override {
    tolv::giDisplayWidth = tolv::kDefaultDisplayWidth;
    tolv::giDisplayHeight = tolv::kDefaultDisplayHeight;
  }
  void TearDown() override { SetUp(); }
  void Write(const std::string& text) {
    std::filesystem::create_directories(Root() / "GrixTheGame");
    std::ofstream(Root() / "GrixTheGame" / "GrixConfig.xml") << text;
  }
  std::filesystem::path Root() const { return mFolder.Path(); }
  vixtest::TempFolder mFolder;
};

TEST_F(DisplayConfigFile, IsReadFromTheGameFolderUnderAppData) {
  ScopedVar appdata("APPDATA", mFolder.Path());
  EXPECT_EQ(tolv::DisplayConfigPath(), Root() / "GrixTheGame" / "GrixConfig.xml");
  EXPECT_FALSE(tolv::LoadDisplayConfig()); // no file yet
  EXPECT_EQ(tolv::giDisplayWidth, 640);
  Write(Document("1024x768"));
  EXPECT_TRUE(tolv::LoadDisplayConfig());
  EXPECT_EQ(tolv::giDisplayWidth, 1024);
  EXPECT_EQ(tolv::giDisplayHeight, 768);
}

TEST_F(DisplayConfigFile, AnUnusableFileKeepsWhatWasThere) {
  ScopedVar appdata("APPDATA", mFolder.Path());
  Write(Document("0x0"));
  EXPECT_FALSE(tolv::LoadDisplayConfig());
  EXPECT_EQ(tolv::giDisplayWidth, 640);
  EXPECT_EQ(tolv::giDisplayHeight, 480);
}

TEST_F(DisplayConfigFile, NoSettingsFolderKeepsTheDefault) {
  ScopedVar appdata("APPDATA", std::nullopt);
  ScopedVar xdg("XDG_CONFIG_HOME", std::nullopt);
  ScopedVar home("HOME", std::nullopt);
  EXPECT_TRUE(tolv::DisplayConfigPath().empty());
  EXPECT_FALSE(tolv::LoadDisplayConfig());
  EXPECT_EQ(tolv::giDisplayWidth, 640);
  EXPECT_EQ(tolv::giDisplayHeight, 480);
}

TEST_F(DisplayConfigFile, TheXdgFolderStandsInForAppData) {
  ScopedVar appdata("APPDATA", std::nullopt);
  ScopedVar xdg("XDG_CONFIG_HOME", mFolder.Path());
  Write(Document("800x600"));
  EXPECT_TRUE(tolv::LoadDisplayConfig());
  EXPECT_EQ(tolv::giDisplayWidth, 800);
  EXPECT_EQ(tolv::giDisplayHeight, 600);
}

} // namespace
