// The settings folder named by the environment, and the file operations that
// replace a settings file.
#include "platform/win32/configfolder.h"

#include "shell_testing.h"
#include "testing/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using shelltest::ScopedEnv;

// One row of the environment table: what the three variables hold and the folder that must come
// out. An absent optional is kept apart from an empty string, so an unset variable and one set to
// nothing can both be tried. mName becomes the suffix of the test's name, so it must be unique and
// made of letters, digits or underscores.
struct FolderCase {
  const char* mName;
  std::optional<std::string> mAppData;
  std::optional<std::string> mConfigHome;
  std::optional<std::string> mHome;
  std::string mExpected;
};

class ConfigFolderCases : public ::testing::TestWithParam<FolderCase> {};

// All three variables are put under control in every case, including the absent ones, so that the
// settings of the machine running the test cannot change the result. An empty path is the answer
// when there is no usable folder.
TEST_P(ConfigFolderCases, PicksTheFirstUsableVariable) {
  const FolderCase& c = GetParam();
  ScopedEnv appdata("APPDATA", c.mAppData);
  ScopedEnv config("XDG_CONFIG_HOME", c.mConfigHome);
  ScopedEnv home("HOME", c.mHome);
  EXPECT_EQ(plat::GetApplicationDataFolder().string(), c.mExpected);
}

// A relative APPDATA and a relative XDG_CONFIG_HOME are treated differently: the first ends the
// search with an empty path although /cfg is usable, the second falls through to HOME. HOME is the
// one variable that gets "/.config" appended.
INSTANTIATE_TEST_SUITE_P(
    Environment, ConfigFolderCases,
    ::testing::Values(FolderCase{"AppData", "/data/roaming", "/cfg", "/home/u", "/data/roaming"},
                      FolderCase{"ConfigHome", std::nullopt, "/cfg", "/home/u", "/cfg"},
                      FolderCase{"Home", std::nullopt, std::nullopt, "/home/u", "/home/u/.config"},
                      FolderCase{"EmptyCountsAsUnset", "", "", "/home/u", "/home/u/.config"},
                      FolderCase{"RelativeConfigHomeIgnored", std::nullopt, "cfg", "/home/u", "/home/u/.config"},
                      FolderCase{"RelativeAppDataUnusable", "roaming", "/cfg", "/home/u", ""},
                      FolderCase{"RelativeHomeUnusable", std::nullopt, std::nullopt, "home", ""},
                      FolderCase{"Nothing", std::nullopt, std::nullopt, std::nullopt, ""},
                      FolderCase{"LongValueKeptWhole", "/" + std::string(300, 'a'), std::nullopt, std::nullopt,
                                 "/" + std::string(300, 'a')}),
    [](const ::testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.mName); });

// Binary mode keeps line ends as they are stored. A file that cannot be opened reads as an empty
// string, so a missing file shows up as a failed comparison.
std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The steps build on one another: the copy leaves "one" in both files, then the third file takes
// the place of the first.
TEST(ConfigFolder, FilesAreMadeCopiedReplacedAndRemoved) {
  vixtest::TempFolder temp;
  const std::filesystem::path folder = std::filesystem::path(temp.Path()) / "a" / "b";
  ASSERT_TRUE(plat::MakeFolders(folder));
  EXPECT_TRUE(plat::MakeFolders(folder)); // an existing folder is fine
  const std::string first = temp.Write("a/b/first", "one");
  const std::string second = temp.Write("a/b/second", "two");

  EXPECT_TRUE(plat::SyncFile(first));
  EXPECT_FALSE(plat::SyncFile(folder / "missing"));
  EXPECT_TRUE(plat::CopyFile(first, second));
  EXPECT_EQ(Contents(second), "one");
  temp.Write("a/b/third", "three");
  // The source comes first and the file to be replaced second. The source must be gone afterwards,
  // which tells a replacement from a copy.
  EXPECT_TRUE(plat::ReplaceFile(folder / "third", first));
  EXPECT_EQ(Contents(first), "three");
  EXPECT_FALSE(std::filesystem::exists(folder / "third"));
  EXPECT_TRUE(plat::RemoveFile(first));
  EXPECT_TRUE(plat::RemoveFile(first)); // already gone
  EXPECT_FALSE(std::filesystem::exists(first));
  // The target still exists here, so the failure comes from the missing source.
  EXPECT_FALSE(plat::ReplaceFile(folder / "missing", second));
}

} // namespace
