/*
 * Runs a description tool from its arguments to the written file, leaving the conversion itself to
 * the callback.
 */
#include "tool_main.h"

#include <cstdio>
#include <fstream>

namespace vixtools {

int RunDescriptionTool(int argc, char** argv, const char* tool, const BuildFromDescription& build) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <description> <output>\n", tool);
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "ERROR: cannot open %s\n", argv[1]);
    return 1;
  }
  ChunkWriter::Bytes bytes;
  std::string error;
  // The output is opened only after the build succeeds, so a bad description leaves an existing
  // output file untouched.
  if (!build(in, bytes, error)) {
    std::fprintf(stderr, "ERROR: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "ERROR: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}

} // namespace vixtools
