// riggen <character description> <output folder>: writes the descriptions of
// a character (see rig_description.h) into the folder: "model.txt" for
// modelwrite, "skin.tex" for texgen (when the character has colours, not a
// texture) and "<clip>.txt" for animwrite, one per clip. A description that
// cannot be read is reported as "ERROR: <description>: line N: ..." with exit
// code 1 and nothing is written (2 for bad usage).
#include "rig_outputs.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: riggen <character description> <output folder>\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "ERROR: cannot open %s\n", argv[1]);
    return 1;
  }
  vixtools::RigOutputs outputs;
  std::string error;
  if (!vixtools::GenerateRig(in, outputs, error)) {
    std::fprintf(stderr, "ERROR: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  std::vector<std::pair<std::string, const std::string*>> files = {{"model.txt", &outputs.model}};
  if (!outputs.skin.empty())
    files.emplace_back("skin.tex", &outputs.skin);
  for (const auto& [name, text] : outputs.clips)
    files.emplace_back(name + ".txt", &text);
  std::error_code ignored;
  std::filesystem::create_directories(argv[2], ignored);
  for (const auto& [name, text] : files) {
    const std::filesystem::path path = std::filesystem::path(argv[2]) / name;
    std::ofstream out(path, std::ios::binary);
    out << *text;
    if (!out) {
      std::fprintf(stderr, "ERROR: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
