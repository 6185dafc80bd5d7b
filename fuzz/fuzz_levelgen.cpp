// Feeds arbitrary level descriptions to levelgen: reading, building the
// mesh with its walls and neighbours, the mesh check and both generated
// descriptions. A refusal is an answer; any crash, sanitizer report or hang
// is a fault.
#include "level_mesh.h"

#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::string model, nav, error;
  (void)vixtools::GenerateLevel(in, model, nav, error);
  return 0;
}
