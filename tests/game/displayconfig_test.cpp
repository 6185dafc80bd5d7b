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
  // Only a lower-case x splits. "1280X720" has none, so the whole text serves for both sides and
  // each reading stops at the X, giving 1280 twice; "800" doubles in the same way. Each side takes
  // leading blanks and a sign and ends at the first other character, so "12x34x56" gives 34 as the
  // height. No digits give 0, and a number too large for 32 bits is held at 2147483647.
  const SizeCase cases[] = {
      {"1024x768", 1024, 768},   {"1280x720", 1280, 720},  {"1280X720", 1280, 1280}, {"800", 800, 800},
      {"  640x 480", 640, 480},  {"+800x-600", 800, -600}, {"axb", 0, 0},           {"12x34x56", 12, 34},
      {"99999999999x1", 2147483647, 1},                    {"x", 0, 0},             {"", 0, 0},
  };
  for (const SizeCase& c : cases) {
    // No case expects -7, so a side that is left unwritten fails the check.
    int32_t w = -7, h = -7;
    tolv::SplitResolutionText(c.text, w, h);
    EXPECT_EQ(w, c.width) << c.text;
    EXPECT_EQ(h, c.height) << c.text;
  }
}

// The resolution goes in without escaping, so a text with markup in it would change the document's
// structure and not just its value.
std::string Document(const std::string& resolution) {
  return "<?xml version=\"1.0\"?>\n<grix_settings>\n  <resolution>" + resolution +
         "</resolution>\n</grix_settings>\n";
}

// The document around the resolution, as the start-up reads it (no desktop
// to compare with): only a complete document naming a size in range gives
// that size; anything else keeps 640 by 480 and says why.
TEST(DisplayConfig, OnlyACompleteDocumentWithSizesInRangeGivesTheSize) {
  struct DocCase {
    std::string text;
    bool used;
    // Compared only when used is true; the zeros in the other rows are never looked at.
    int32_t width, height;
  };
  // Both ends of the range are included: 320 and 16384 pass, 16385 does not. The size must stand
  // as text in a <resolution> inside <grix_settings>, so another root, another element or a nested
  // one gives none. The row without the closing root tag names a good size and is still refused,
  // so a file cut off there is not half used.
  const DocCase cases[] = {
      {Document("1280x720"), true, 1280, 720},
      {Document("1280X720"), true, 1280, 1280},
      {Document("320x16384"), true, 320, 16384},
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
    const tolv::DisplayChoice choice = tolv::ChooseDisplaySize(c.text.data(), c.text.size(), 0, 0, "GrixConfig.xml");
    EXPECT_EQ(choice.fromFile, c.used) << c.text;
    // Without a desktop a warning means that the default was taken. With one this no longer holds:
    // a reduced size comes from the file and has a warning too.
    EXPECT_EQ(choice.warning.empty(), c.used) << c.text;
    EXPECT_EQ(choice.width, c.used ? c.width : 640) << c.text;
    EXPECT_EQ(choice.height, c.used ? c.height : 480) << c.text;
  }
}

// Sets or unsets the settings-folder variables for its lifetime.
class ScopedVar {
public:
  // The old value is copied before the change, because setenv may invalidate the text getenv
  // points to. An empty optional means unset, which is not the same as set to an empty text.
  ScopedVar(const char* name, std::optional<std::string> value) : mName(name) {
    if (const char* old = std::getenv(name))
      mOld = old;
    value ? (void)::setenv(name, value->c_str(), 1) : (void)::unsetenv(name);
  }
  // A variable that was not set before is removed again, so later tests in this process see the
  // environment as it was.
  ~ScopedVar() { mOld ? (void)::setenv(mName, mOld->c_str(), 1) : (void)::unsetenv(mName); }

private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
  const char* mName;
  std::optional<std::string> mOld;
};

// Loading writes the size into two globals, so each test starts from the default size and puts it
// back for the tests that follow. The folder is a member and therefore new for each test, which is
// why no configuration exists until Write is called.
class DisplayConfigFile : public ::testing::Test {
protected:
  void SetUp() override {
    tolv::giDisplayWidth = tolv::kDefaultDisplayWidth;
    tolv::giDisplayHeight = tolv::kDefaultDisplayHeight;
  }
  void TearDown() override { SetUp(); }
  void Write(const std::string& text) {
    // Opening a stream makes no folders; without this the text would be lost with no error.
    std::filesystem::create_directories(Root() / "GrixTheGame");
    // The stream is a temporary, so the file is flushed and closed when the statement ends, before
    // a test loads it. An earlier file is replaced.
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
  // The document is well formed, but 0 is no usable size, so the load fails and both globals keep
  // what SetUp gave them.
  Write(Document("0x0"));
  EXPECT_FALSE(tolv::LoadDisplayConfig());
  EXPECT_EQ(tolv::giDisplayWidth, 640);
  EXPECT_EQ(tolv::giDisplayHeight, 480);
}

TEST_F(DisplayConfigFile, NoSettingsFolderKeepsTheDefault) {
  // All three are unset, as one left over from the machine running the test could supply a folder.
  ScopedVar appdata("APPDATA", std::nullopt);
  ScopedVar xdg("XDG_CONFIG_HOME", std::nullopt);
  ScopedVar home("HOME", std::nullopt);
  EXPECT_TRUE(tolv::DisplayConfigPath().empty());
  EXPECT_FALSE(tolv::LoadDisplayConfig());
  EXPECT_EQ(tolv::giDisplayWidth, 640);
  EXPECT_EQ(tolv::giDisplayHeight, 480);
}

TEST_F(DisplayConfigFile, TheXdgFolderStandsInForAppData) {
  // APPDATA has to be gone for the other folder to be used. The layout below it is the same, so
  // Write serves both.
  ScopedVar appdata("APPDATA", std::nullopt);
  ScopedVar xdg("XDG_CONFIG_HOME", mFolder.Path());
  Write(Document("800x600"));
  EXPECT_TRUE(tolv::LoadDisplayConfig());
  EXPECT_EQ(tolv::giDisplayWidth, 800);
  EXPECT_EQ(tolv::giDisplayHeight, 600);
}

} // namespace

namespace {

// The size the game opens its window with, checked against the desktop: too
// large is reduced to the desktop, too small or no size keeps 640 by 480, and
// each of these says so in one line naming the file, the value read and the
// size used.
TEST(DisplayConfig, TheSizeIsCheckedAgainstTheDesktopAndTheSmallestSize) {
  struct Case {
    std::string text;
    int32_t desktopWidth, desktopHeight;
    int32_t width, height;
    // True for a size reduced to the desktop as well, since it began with the file's value; false
    // when 640 by 480 stands in.
    bool fromFile;
    const char* warning; // what the line says after the file's name; null: no line
  };
  // Each side is reduced by itself, without keeping the proportions: 2560x600 on a 1920x1080
  // desktop becomes 1920x600. With a desktop even 99999999999 is reduced and not refused, while
  // without one 16385 is already too much. One side below the smallest size is enough to refuse
  // both, as 319x240 shows.
  const Case cases[] = {
      {Document("1024x768"), 1920, 1080, 1024, 768, true, nullptr},
      {Document("1920x1080"), 1920, 1080, 1920, 1080, true, nullptr},
      {Document("320x240"), 1920, 1080, 320, 240, true, nullptr},
      {Document("800"), 1920, 1080, 800, 800, true, nullptr},
      {Document("16384x16384"), 1920, 1080, 1920, 1080, true,
       ": the resolution \"16384x16384\" is larger than the desktop (1920x1080); using 1920x1080"},
      {Document("2560x600"), 1920, 1080, 1920, 600, true,
       ": the resolution \"2560x600\" is larger than the desktop (1920x1080); using 1920x600"},
      {Document("99999999999x99999999999"), 1280, 720, 1280, 720, true,
       ": the resolution \"99999999999x99999999999\" is larger than the desktop (1280x720); using 1280x720"},
      {Document("10x10"), 1920, 1080, 640, 480, false,
       ": the resolution \"10x10\" is smaller than 320x240; using 640x480"},
      {Document("319x240"), 1920, 1080, 640, 480, false,
       ": the resolution \"319x240\" is smaller than 320x240; using 640x480"},
      {Document("banana"), 1920, 1080, 640, 480, false,
       ": the resolution \"banana\" is not a size such as \"1024x768\"; using 640x480"},
      {Document("-800x600"), 1920, 1080, 640, 480, false,
       ": the resolution \"-800x600\" is not a size such as \"1024x768\"; using 640x480"},
      // Without a desktop to compare with, the largest size read is 16384.
      {Document("16384x16384"), 0, 0, 16384, 16384, true, nullptr},
      {Document("16385x480"), 0, 0, 640, 480, false,
       ": the resolution \"16385x480\" is not a size such as \"1024x768\"; using 640x480"},
      {"<grix_settings></grix_settings>", 1920, 1080, 640, 480, false,
       " holds no <resolution> in <grix_settings>; using 640x480"},
      {"not xml", 1920, 1080, 640, 480, false, " holds no <resolution> in <grix_settings>; using 640x480"},
      // What the line quotes is cut short and printable.
      {Document(std::string(60, '7') + "\x01"), 1920, 1080, 1920, 1080, true,
       ": the resolution \"7777777777777777777777777777777777777777...\" is larger than the desktop (1920x1080); "
       "using 1920x1080"},
      {Document("a\tb"), 1920, 1080, 640, 480, false,
       ": the resolution \"a?b\" is not a size such as \"1024x768\"; using 640x480"},
  };
  for (const Case& c : cases) {
    const tolv::DisplayChoice choice =
        tolv::ChooseDisplaySize(c.text.data(), c.text.size(), c.desktopWidth, c.desktopHeight, "GrixConfig.xml");
    EXPECT_EQ(choice.width, c.width) << c.text;
    EXPECT_EQ(choice.height, c.height) << c.text;
    EXPECT_EQ(choice.fromFile, c.fromFile) << c.text;
    // The null case is split off first, because adding a null pointer to a std::string is
    // undefined.
    if (c.warning == nullptr)
      EXPECT_EQ(choice.warning, "") << c.text;
    else
      EXPECT_EQ(choice.warning, std::string("WARNING: GrixConfig.xml") + c.warning) << c.text;
  }
}

// What the start-up prints: one line naming the file for a value it does
// not use as it stands, nothing for a file that is not there.
TEST_F(DisplayConfigFile, PrintsOneWarningLineOrNothing) {
  ScopedVar appdata("APPDATA", mFolder.Path());
  // The loader names the full path in its warning, where the cases above pass a bare file name.
  const std::string path = (Root() / "GrixTheGame" / "GrixConfig.xml").string();
  testing::internal::CaptureStdout();
  EXPECT_FALSE(tolv::LoadDisplayConfig());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  Write(Document("banana"));
  testing::internal::CaptureStdout();
  EXPECT_FALSE(tolv::LoadDisplayConfig());
  // The whole output is compared, so a second line would fail as well.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "WARNING: " + path +
                                                        ": the resolution \"banana\" is not a size such as "
                                                        "\"1024x768\"; using 640x480\n");
  EXPECT_EQ(tolv::giDisplayWidth, 640);
  EXPECT_EQ(tolv::giDisplayHeight, 480);
  // This size equals the default, so the globals could not show that the file was used; the return
  // value does.
  Write(Document("640x480"));
  testing::internal::CaptureStdout();
  EXPECT_TRUE(tolv::LoadDisplayConfig());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

} // namespace
