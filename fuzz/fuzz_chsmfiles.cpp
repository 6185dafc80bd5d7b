// Feeds arbitrary text to the XML object reader as a state-machine file and
// takes and runs what it reads as fuzz_chsm.h describes. Only sanitizer
// reports and stops other than the documented ones are faults. Seeds:
// tests/data/chsm/*.qsx and tests/data/triggers/*.qsx.
#include "fuzz_chsm.h"
#include "fuzz_stop.h"
#include "vix/reflect/serialize/XMLDeserializer.h"
#include "vix/stream/input_stream.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vixfuzz::RunPastStops([&] {
    vix::stream::StringInputStream input(vix::PieceString(reinterpret_cast<const char*>(data), size));
    vix::reflect::serialize::XMLDeserializer reader(input);
    vixfuzz::ReadAndRunMachine(reader);
  });
  return 0;
}
