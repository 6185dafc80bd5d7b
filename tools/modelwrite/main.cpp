// modelwrite <description> <output>: writes the model a readable description
// gives (see model_description.h).
#include "model_description.h"
#include "tool_main.h"

int main(int argc, char** argv) {
  return vixtools::RunDescriptionTool(argc, argv, "modelwrite", [](std::istream& in, auto& out, std::string& error) {
    vixtools::XgmModelDesc model;
    if (!vixtools::ParseModelDescription(in, model, error))
      return false;
    out = vixtools::BuildModel(model);
    return true;
  });
}
