// The test programs' temporary folders: a process started for a test makes
// its folders inside its program's children folder (removed by the program
// after the test, whether or not the child ran its destructors), and a forked
// child that ends by exit() leaves its parent's folders alone.
#include "testing/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Whether the path lies inside the folder.
bool Inside(const std::string& path, const std::filesystem::path& folder) {
  return path.rfind(folder.string() + "/", 0) == 0;
}

// This program's static folder, made before any fork.
const vixtest::TempFolder& ProgramFolder() {
  static const vixtest::TempFolder sFolder;
  return sFolder;
}

TEST(TempFolder, AFolderOfTheProgramIsOutsideTheChildrenFolder) {
  const vixtest::TempFolder folder;
  ASSERT_TRUE(std::filesystem::is_directory(folder.Path()));
  EXPECT_TRUE(Inside(folder.Path(), std::filesystem::temp_directory_path()));
  EXPECT_FALSE(Inside(folder.Path(), vixtest::ChildrenFolder(::getpid())));
}

// The child answers 0 when its folder is inside the children folder of its
// parent, the program that runs the test, for both ways a death test's child
// starts (forked, or the program started again).
TEST(TempFolderDeathTest, AChildsFolderIsInsideItsProgramsChildrenFolder) {
  for (const char* style : {"fast", "threadsafe"}) {
    SCOPED_TRACE(style);
    GTEST_FLAG_SET(death_test_style, style);
    EXPECT_EXIT(
        {
          const vixtest::TempFolder folder;
          const bool inside = std::filesystem::is_directory(folder.Path()) &&
                              Inside(folder.Path(), vixtest::ChildrenFolder(::getppid()));
          std::_Exit(inside ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // The child's folder stays until the test's end, when the program
    // removes the children folder.
    EXPECT_TRUE(std::filesystem::is_directory(vixtest::ChildrenFolder(::getpid())));
  }
}

// A forked child that ends by exit() runs the static destructors it shares
// with its parent: the parent's folder stays.
TEST(TempFolderDeathTest, AForkedChildEndingByExitLeavesItsParentsFolder) {
  GTEST_FLAG_SET(death_test_style, "fast");
  const std::string path = ProgramFolder().Path();
  ASSERT_TRUE(std::filesystem::is_directory(path));
  EXPECT_EXIT(std::exit(0), ::testing::ExitedWithCode(0), "");
  EXPECT_TRUE(std::filesystem::is_directory(path));
}

} // namespace
