// The size of the game's window in a test, by the display configuration
// file the start-up reads from the settings folder. The smallest size it
// takes (320 by 240) has the default window's shape: for a program that
// reads back no pixel, the same play (the same views) with a quarter of the
// default's pixels to draw, where nearly all of a frame's time goes.
#pragma once

#include "game/displayconfig.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace gametest {

// Writes the display configuration of a window of that size into the game's
// folder of the settings folder (XDG_CONFIG_HOME), made when missing; false
// when it cannot be written.
inline bool WriteDisplaySize(const std::filesystem::path& settingsFolder, int width, int height) {
  const std::filesystem::path folder = settingsFolder / "GrixTheGame";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  std::FILE* file = std::fopen((folder / tolv::kDisplayConfigFileName).c_str(), "w");
  if (file == nullptr)
    return false;
  std::fprintf(file, "<grix_settings><resolution>%dx%d</resolution></grix_settings>\n", width, height);
  return std::fclose(file) == 0;
}

inline bool WriteTheSmallestWindow(const std::filesystem::path& settingsFolder) {
  return WriteDisplaySize(settingsFolder, tolv::kMinDisplayWidth, tolv::kMinDisplayHeight);
}

} // namespace gametest
