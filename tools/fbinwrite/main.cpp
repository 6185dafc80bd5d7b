// fbinwrite <description> <output>: writes the ".fbin" font file a readable
// description gives (see fbin_description.h).
#include "fbin_description.h"
#include "tool_main.h"

int main(int argc, char** argv) {
  return vixtools::RunDescriptionTool(argc, argv, "fbinwrite", [](std::istream& in, auto& out, std::string& error) {
    vixtools::FbinFont font;
    if (!vixtools::ParseFbinDescription(in, font, error))
      return false;
    out = vixtools::BuildFbin(font);
    return true;
  });
}
