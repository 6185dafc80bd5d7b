// game_pictures <folder>: the README's pictures of the game, taken from the
// real game on data/ as a player sees it: "main-menu.png" (the main menu
// over its stage) and "in-play.png" (level 1_0 in play, the display on).
// The game runs headless in this process; the frames are read back from its
// window. Exit status 0 when both pictures were written.
#include "look.h"

#include "../e2e/e2e_frames.h"
#include "testing/game_driver.h"

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: game_pictures <folder>\n");
    return 2;
  }
  // The driver changes into data/: the folder is made absolute first.
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::absolute(argv[1], error);
  std::filesystem::create_directories(folder, error);
  if (error) {
    std::fprintf(stderr, "game_pictures: cannot make the folder %s\n", argv[1]);
    return 1;
  }
  if (!look::ReachMainMenu()) {
    std::fprintf(stderr, "game_pictures: the main menu did not show\n");
    return 1;
  }
  for (int i = 0; i < 30; ++i)
    gametest::Frame();
  const bool menu = look::Picture("main-menu").Valid();
  const bool play = look::StartLevel("levels/1/0/1_0") && look::Picture("in-play").Valid();
  gametest::EndRunningLevel();
  if (!menu || !play) {
    std::fprintf(stderr, "game_pictures: %s\n", menu ? "level 1_0 did not come into play" : "no frame read back");
    return 1;
  }
  e2e::SaveShots(folder.c_str());
  for (const char* name : {"main-menu.png", "in-play.png"})
    if (!std::filesystem::exists(folder / name)) {
      std::fprintf(stderr, "game_pictures: %s was not written\n", name);
      return 1;
    }
  std::printf("game_pictures: wrote main-menu.png and in-play.png into %s\n", folder.c_str());
  return 0;
}
