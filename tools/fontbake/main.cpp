// fontbake <description> <output base>: bakes the font pages a readable
// description gives (see font_description.h); the grid form writes
// "<output base>.tga", the page form "<output base>_<n>.tga" for each page
// and "<output base>.fbin". Errors go to standard error as "ERROR: " lines with
// exit code 1 (2 for bad usage).
#include "fontbake.h"

#include <cstdio>
#include <fstream>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: fontbake <description> <output base>\n");
    return 2;
  }
  const std::string path = argv[1];
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "ERROR: cannot open %s\n", path.c_str());
    return 1;
  }
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
  vixtools::FontDescription desc;
  std::vector<vixtools::BakedFile> files;
  std::string error;
  if (!vixtools::ParseFontDescription(in, folder, desc, error) ||
      !vixtools::BakeFont(desc, files, error)) {
    std::fprintf(stderr, "ERROR: %s: %s\n", path.c_str(), error.c_str());
    return 1;
  }
  for (const vixtools::BakedFile& file : files) {
    const std::string name = std::string(argv[2]) + file.suffix;
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.bytes.data()), std::streamsize(file.bytes.size()));
    if (!out) {
      std::fprintf(stderr, "ERROR: cannot write %s\n", name.c_str());
      return 1;
    }
  }
  return 0;
}
