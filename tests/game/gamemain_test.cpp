// The start-up's check of the working folder: the game's data is where grix
// runs, or it says where to start it.
#include "game/gamemain.h"

#include "testing/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

TEST(GameFolder, TheFirstMissingItemOfTheGamesDataIsNamed) {
  vixtest::TempFolder folder;
  const std::filesystem::path root = folder.Path();
  EXPECT_EQ(tolv::MissingGameData(root), tolv::kRequiredGameData[0]);
  for (size_t i = 0; i < std::size(tolv::kRequiredGameData); ++i) {
    EXPECT_EQ(tolv::MissingGameData(root), tolv::kRequiredGameData[i]) << i;
    const std::filesystem::path item = root / tolv::kRequiredGameData[i];
    std::filesystem::create_directories(item.parent_path());
    std::ofstream(item) << "x";
  }
  EXPECT_EQ(tolv::MissingGameData(root), "");
}

} // namespace
