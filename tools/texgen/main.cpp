// texgen <description> <output folder> <face folder>: draws every image of a
// readable description (see image_description.h) into "<name>.tga" under the
// output folder, faces read from the face folder. A line that cannot be
// understood, or a text that cannot be drawn, is reported as
// "ERROR: <description>: line N: ..." with exit code 1 and nothing is
// written (2 for bad usage).
#include "texgen.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: texgen <description> <output folder> <face folder>\n");
    return 2;
  }
  const std::string path = argv[1];
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "ERROR: cannot open %s\n", path.c_str());
    return 1;
  }
  std::vector<vixtools::ImageDescription> images;
  std::vector<vixtools::TexFile> files;
  std::string error;
  if (!vixtools::ParseImageDescription(in, images, error) ||
      !vixtools::BuildImageFiles(images, argv[3], files, error)) {
    std::fprintf(stderr, "ERROR: %s: %s\n", path.c_str(), error.c_str());
    return 1;
  }
  for (const vixtools::TexFile& file : files) {
    const std::filesystem::path name = std::filesystem::path(argv[2]) / file.name;
    std::error_code ignored;
    std::filesystem::create_directories(name.parent_path(), ignored);
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.bytes.data()), std::streamsize(file.bytes.size()));
    if (!out) {
      std::fprintf(stderr, "ERROR: cannot write %s\n", name.c_str());
      return 1;
    }
  }
  return 0;
}
