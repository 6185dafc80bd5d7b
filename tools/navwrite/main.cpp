// navwrite <description> <output>: writes the navigation mesh a readable
// description gives (see nav_description.h).
#include "nav_description.h"
#include "tool_main.h"

int main(int argc, char** argv) {
  return vixtools::RunDescriptionTool(argc, argv, "navwrite", [](std::istream& in, auto& out, std::string& error) {
    vixtools::NavDescription mesh;
    if (!vixtools::ParseNavDescription(in, mesh, error))
      return false;
    out = vixtools::BuildNav(mesh);
    return true;
  });
}
