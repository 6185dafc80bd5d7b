// Feeds arbitrary bytes to the binary object reader as a shared archetype
// file (".qsb" under "archetypes/"), taken the way the archetype asset
// loader takes it: the object must be an archetype (else an "ERROR: " line
// and nothing), which is named as the loader names it; then an entity is
// built from it, as a scene builds one from an entity description naming the
// archetype, and deleted. Only sanitizer reports and stops other than the
// documented ones are faults. Seeds: the archetype files of
// tests/data/components and tests/data/ent and the sample world's
// data/archetypes, turned binary by objconv.
#include "fuzz_readers_own.h"
#include "fuzz_stop.h"
#include "pkg/ent/archetype.h"
#include "pkg/ent/entity.h"
#include "pkg/ent/scene.h"
#include "vix/object/ObjectCategory.h"
#include "vix/object/ObjectClass.h"
#include "vix/reflect/serialize/BinarySerializer.h"
#include "vix/rtti/Class.h"
#include "vix/stream/input_stream.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

// The archetype taken as the loader takes it, and an entity built from it;
// all of it is deleted on return.
void BuildEntity(vix::rtti::ICastable* instance) {
  auto* archetype =
      static_cast<vix::ent::Archetype*>(vix::ent::Archetype::GetClassStatic()->Cast(instance));
  if (archetype == nullptr) {
    delete instance;
    return;
  }
  std::unique_ptr<vix::ent::Archetype> owned(archetype);
  archetype->SetName("ReferencedArchetype");
  vix::ent::SceneInst scene;
  vix::ent::EntData description;
  description.SetArchetype(archetype);
  vix::ent::Entity entity(&description, &scene);
  archetype->ComposeEntity(&entity);
}

void RunOne(const uint8_t* data, size_t size) {
  static bool sInitialized = [] {
    vix::rtti::Class::InitializeClasses();
    return true;
  }();
  (void)sInitialized;
  vix::stream::StringInputStream input(vix::PieceString(reinterpret_cast<const char*>(data), size));
  vix::reflect::serialize::BinaryDeserializer reader(input);
  vix::rtti::ICastable* instance = nullptr;
  if (!vix::object::ObjectClass::GetClassStatic()->DeserializeReference(reader, instance)) {
    delete instance;
    return;
  }
  BuildEntity(instance);
  // What the archetype's asset would keep (an archetype written in place
  // where a spawn description names it) goes last.
  vixfuzz::FreeReadersOwn(reader);
}

} // namespace

// A damaged input that reaches an orderly stop ends that input only; what
// the unwound read leaves behind is no leak (see RunPastStopsUntracked).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vixfuzz::RunPastStopsUntracked([&] { RunOne(data, size); });
  return 0;
}
