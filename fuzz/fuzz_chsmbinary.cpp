// Feeds arbitrary bytes to the binary object reader as a state-machine file
// (".qsb", the form the state-machine asset loader prefers) and takes and
// runs what it reads as fuzz_chsm.h describes. Only sanitizer reports and
// stops other than the documented ones are faults. Seeds: the machines of
// tests/data/chsm and tests/data/triggers turned binary by objconv.
#include "fuzz_chsm.h"
#include "fuzz_stop.h"
#include "vix/reflect/serialize/BinarySerializer.h"
#include "vix/stream/input_stream.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vixfuzz::RunPastStops([&] {
    vix::stream::StringInputStream input(vix::PieceString(reinterpret_cast<const char*>(data), size));
    vix::reflect::serialize::BinaryDeserializer reader(input);
    vixfuzz::ReadAndRunMachine(reader);
  });
  return 0;
}
