// The grid mesh the navigation benchmarks walk on: 400 cells ten wide, every
// fourth cell raised by 2 with the walls around it, one left out so that the
// mesh stays under 1000 triangles (992). Written by navwrite's library into
// the temporary folder; and the engine's 15-bit generator for repeatable
// inputs.
#pragma once

#include "nav_description.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace vixbench {

constexpr int kGridCells = 20;
constexpr float kGridCellSize = 10;

inline std::string GridDescription() {
  std::string text = "grid " + std::to_string(kGridCells) + " " + std::to_string(kGridCells) + " " +
                     std::to_string(int(kGridCellSize)) + "\n";
  for (int r = 0; r < kGridCells; ++r) {
    text += "row";
    for (int c = 0; c < kGridCells; ++c) {
      const bool raised = c % 4 == 2 && r % 4 == 2 && !(c == 18 && r == 18);
      text += raised ? " 2" : " 0";
    }
    text += "\n";
  }
  return text;
}

// Writes the grid's file "<stem>_<process number>.nav" in the temporary
// folder (two programs running at once each write and remove their own); its
// full name. Stops the program when the description is refused.
inline std::string WriteGridFile(const char* stem) {
  std::istringstream in(GridDescription());
  vixtools::NavDescription described;
  std::string error;
  if (!vixtools::ParseNavDescription(in, described, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    std::abort();
  }
  const auto bytes = vixtools::BuildNav(described);
  const std::string file = std::string(stem) + "_" + std::to_string(::getpid()) + ".nav";
  const std::string path = (std::filesystem::temp_directory_path() / file).string();
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              std::streamsize(bytes.size()));
  return path;
}

// Stops the program with an "ERROR: " line naming the mesh file that did not
// load.
[[noreturn]] inline void StopUnloaded(const std::string& path) {
  std::printf("ERROR: the grid mesh %s did not load\n", path.c_str());
  std::fflush(stdout);
  std::abort();
}

struct Random15 {
  uint32_t state = 1;
  float Next(float lo, float hi) {
    state = state * 214013u + 2531011u;
    return lo + (hi - lo) * float((state >> 16) & 0x7FFF) / 32767.0f;
  }
};

} // namespace vixbench
