// Feeds arbitrary text to the XML object reader as an entity-system file
// (archetypes, entity descriptions, events), with the entity classes linked
// in. Damaged input must fail the read; only sanitizer reports and stops
// other than the documented ones are faults. Seeds: tests/data/ent/*.qsx and
// the sample world's level and archetype files.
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

// An archetype named by a property (an entity description's, a spawn
// description's) is not owned by the object that names it: in a scene file it
// is one of the scene's own objects, named again by reference, and one written
// in place there (a player's rocket in the player's archetype file) lives with
// the file's asset, as long as the program. Deleting the root read here leaves
// such an archetype behind by design; the leak checker is told so.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:vix::reflect::SerializeObjectPointer<vix::ent::Archetype>\n";
}

// A damaged input that reaches an orderly stop ends that input only; what
// the unwound read leaves behind is no leak (see RunPastStopsUntracked).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vixfuzz::RunPastStopsUntracked([&] { RunOne(data, size); });
  return 0;
}
