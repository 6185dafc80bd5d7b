// animwrite <description> <output>: writes the animation a readable
// description gives (see anim_description.h).
#include "anim_description.h"
#include "tool_main.h"

int main(int argc, char** argv) {
  return vixtools::RunDescriptionTool(argc, argv, "animwrite", [](std::istream& in, auto& out, std::string& error) {
    vixtools::XgaAnim anim;
    if (!vixtools::ParseAnimDescription(in, anim, error))
      return false;
    out = vixtools::BuildAnim(anim);
    return true;
  });
}
