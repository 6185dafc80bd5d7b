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

#if defined(__has_include)
#if __has_include(<sanitizer/lsan_interface.h>)
#include <sanitizer/lsan_interface.h>
#define VIX_FUZZ_HAS_LSAN 1
#endif
#endif

// Allocations between the two calls are never reported as leaks.
static void UntrackedBegin() {
#ifdef VIX_FUZZ_HAS_LSAN
  __lsan_disable();
#endif
}
static void UntrackedEnd() {
#ifdef VIX_FUZZ_HAS_LSAN
  __lsan_enable();
#endif
}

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

// A damaged input that reaches an orderly stop ends that input only. Such a
// stop ends the program, so what the unwound read leaves behind is no leak:
// each input first runs with leak tracking off, and an input that ends
// without a stop runs again with it on.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bool stopped = true;
  UntrackedBegin();
  vixfuzz::RunPastStops([&] {
    RunOne(data, size);
    stopped = false;
  });
  UntrackedEnd();
  if (!stopped)
    vixfuzz::RunPastStops([&] { RunOne(data, size); });
  return 0;
}
