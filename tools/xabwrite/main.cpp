// xabwrite <description> <output>: writes the audio bank a readable
// description gives (see bank_description.h).
#include "bank_description.h"
#include "tool_main.h"

int main(int argc, char** argv) {
  return vixtools::RunDescriptionTool(argc, argv, "xabwrite", [](std::istream& in, auto& out, std::string& error) {
    vixtools::XabBank bank;
    if (!vixtools::ParseBankDescription(in, bank, error))
      return false;
    out = vixtools::BuildBank(bank);
    return true;
  });
}
