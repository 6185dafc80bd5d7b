// levelgen <level description> <model description> <navigation description>:
// writes the modelwrite and navwrite descriptions of a level (see
// level_description.h). A description that cannot be read, or whose mesh
// would break the navigation mesh's rules, is reported as
// "ERROR: <description>: line N: ..." with exit code 1 and nothing is written
// (2 for bad usage).
#include "level_mesh.h"

#include <cstdio>
#include <fstream>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: levelgen <level description> <model description> <navigation description>\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "ERROR: cannot open %s\n", argv[1]);
    return 1;
  }
  std::string model, nav, error;
  if (!vixtools::GenerateLevel(in, model, nav, error)) {
    std::fprintf(stderr, "ERROR: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  for (const auto& [name, text] : {std::pair{argv[2], &model}, std::pair{argv[3], &nav}}) {
    std::ofstream out(name, std::ios::binary);
    out << *text;
    if (!out) {
      std::fprintf(stderr, "ERROR: cannot write %s\n", name);
      return 1;
    }
  }
  return 0;
}
