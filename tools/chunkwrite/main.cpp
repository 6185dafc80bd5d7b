// chunkwrite <description> <output>: writes the chunk file a readable
// description gives (see description.h).
#include "description.h"

#include <cstdio>
#include <fstream>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: chunkwrite <description> <output>\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "ERROR: cannot open %s\n", argv[1]);
    return 1;
  }
  vixtools::ChunkWriter writer;
  std::string error;
  if (!vixtools::ParseDescription(in, writer, error)) {
    std::fprintf(stderr, "ERROR: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  const vixtools::ChunkWriter::Bytes bytes = writer.Build();
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "ERROR: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
