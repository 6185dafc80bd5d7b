// chunkwrite <description> <output>: writes the chunk file a readable
// description gives (see description.h).
#include "description.h"
#include "tool_main.h"

int main(int argc, char** argv) {
  return vixtools::RunDescriptionTool(argc, argv, "chunkwrite", [](std::istream& in, auto& out, std::string& error) {
    vixtools::ChunkWriter writer;
    if (!vixtools::ParseDescription(in, writer, error))
      return false;
    out = writer.Build();
    return true;
  });
}
