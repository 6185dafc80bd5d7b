// objconv <input> <output>: an object file from one form to the other
// (".qsx" XML, ".qsb" binary, chosen by the extensions). Linked with every
// engine library, so every registered class converts.
#include "objconv.h"

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: objconv <input.qsx|.qsb> <output.qsx|.qsb>\n");
    return 2;
  }
  std::string error;
  if (!vixtools::ConvertObjectFile(argv[1], argv[2], error)) {
    std::fprintf(stderr, "ERROR: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
