// Feeds arbitrary text to the XML object reader as an object file. Damaged
// input must fail the read; only sanitizer reports and stops are faults.
#include "fuzz_objects.h"

#include "vix/reflect/serialize/XMLDeserializer.h"
#include "vix/stream/input_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vixfuzz::InitializeOnce();
  vix::stream::StringInputStream input(vix::PieceString(reinterpret_cast<const char*>(data), size));
  vix::reflect::serialize::XMLDeserializer reader(input);
  vixfuzz::ReadAndFree(reader);
  return 0;
}
