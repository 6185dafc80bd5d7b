// Feeds arbitrary text to the XML object reader as an entity-system file
// (archetypes, entity descriptions, events), with the entity classes linked
// in. Damaged input must fail the read; only sanitizer reports and stops
// other than the documented ones are faults. Seeds: tests/data/ent/*.qsx.
#include "fuzz_stop.h"
#include "vix/object/ObjectCategory.h"
#include "vix/object/ObjectClass.h"
#include "vix/reflect/serialize/XMLDeserializer.h"
#include "vix/rtti/Class.h"
#include "vix/stream/input_stream.h"

#include <cstddef>
#include <cstdint>

static int RunOne(const uint8_t* data, size_t size) {
  static bool sInitialized = [] {
    vix::rtti::Class::InitializeClasses();
    return true;
  }();
  (void)sInitialized;
  vix::stream::StringInputStream input(vix::PieceString(reinterpret_cast<const char*>(data), size));
  vix::reflect::serialize::XMLDeserializer reader(input);
  vix::rtti::ICastable* instance = nullptr;
  vix::object::ObjectClass::GetClassStatic()->DeserializeReference(reader, instance);
  delete instance; // archetypes own their data, drawable events their event
  return 0;
}

// A damaged input that reaches an orderly stop ends that input only; what
// the unwound read leaves behind is no leak (see RunPastStopsUntracked).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vixfuzz::RunPastStopsUntracked([&] { RunOne(data, size); });
  return 0;
}
