/*
 * Gives components their shared behaviour: where their memory comes from, which family they belong
 * to, and the started state around their hooks. The family is stored once on the data's class
 * object, and an instance asks its data for it. Allocation takes the arena family current on the
 * thread and records it in front of the instance, so that deletion finds the way back by itself.
 * Update, Start and Stop wrap the Do hooks, which do nothing by default.
 */
#include "pkg/ent/component.h"

#include "pkg/ent/componentarena.h"
#include "pkg/ent/entity.h"
#include "vix/kernel/debug.h"
#include "vix/kernel/perf_item.h"
#include "vix/object/ObjectCategory.h"

namespace vix::ent {
namespace {

// "ComponentDataClass": the class object of ComponentDataClass, an object
// category under "ObjectClass".
object::ObjectCategory gComponentDataClassClass(object::ObjectClass::GetClassStatic(), [] {
  ComponentDataClass::GetClassStatic()->SetName("ComponentDataClass");
});

} // namespace

ComponentDataClass::ComponentDataClass(rtti::Class* parent, ClassInitializer initializer)
    : object::ObjectClass(parent, initializer), mFamily() {}

object::ObjectCategory* ComponentDataClass::GetClassStatic() { return &gComponentDataClassClass; }

rtti::Class* ComponentDataClass::GetClass() const { return GetClassStatic(); }

// The family belongs to the class object, so all data of that class reports the same one. The
// class object must itself be a ComponentDataClass, or the assertion fires.
void ComponentDataClass::SetFamily(rtti::Class* data_class, const PieceString& family) {
  auto* clazz = static_cast<ComponentDataClass*>(GetClassStatic()->Cast(data_class));
  VIX_ASSERT(clazz);
  clazz->mFamily = AddPooledString(family);
}

PoolString ComponentData::GetFamily() const {
  auto* clazz = static_cast<const ComponentDataClass*>(ComponentDataClass::GetClassStatic()->Cast(
      static_cast<const rtti::ICastable*>(GetClass())));
  VIX_ASSERT(clazz);
  return clazz->GetFamily();
}

namespace {

// Each instance is preceded by the family whose blocks hold it (null for
// the general allocator); the header keeps the instance 16-byte aligned.
constexpr size_t kHeader = 16;

} // namespace

// A 40-byte instance asks for 56 bytes: the family pointer sits at the start of the block and the
// caller gets the address 16 bytes in. An arena family rounds that request up to 64.
void* ComponentInst::operator new(size_t bytes) {
  ComponentArena::Family* family = ComponentArena::Current();
  void* block = family != nullptr ? family->Allocate(bytes + kHeader) : ::operator new(bytes + kHeader);
  *static_cast<ComponentArena::Family**>(block) = family;
  return static_cast<char*>(block) + kHeader;
}

// The size has to be the one operator new was given, because the family picks its free list by it.
// The family comes from the header, not from Current(), so a delete may happen under another scope
// or none.
void ComponentInst::operator delete(void* instance, size_t bytes) {
  if (instance == nullptr)
    return;
  void* block = static_cast<char*>(instance) - kHeader;
  if (ComponentArena::Family* family = *static_cast<ComponentArena::Family**>(block))
    family->Release(block, bytes + kHeader);
  else
    ::operator delete(block);
}

ComponentInst::ComponentInst(const ComponentData* data, Entity* entity)
    : mpData(data), mpEntity(entity), mbStarted(false) {}

bool ComponentInst::DoNotify(SceneInst*) { return false; }
void ComponentInst::DoUpdate(SceneInst*) {}
void ComponentInst::DoFetchAhead(int) const {}
void ComponentInst::DoStart(SceneInst*, const TMatrix4<float>&) {}
void ComponentInst::DoStop(SceneInst*) {}

PoolString ComponentInst::GetFamily() const {
  return mpData != nullptr ? mpData->GetFamily() : PoolString();
}

void ComponentInst::Update(SceneInst* scene) {
  // The scope costs more than most updates: it is opened while the
  // performance display is on; the scene's family steps mark every frame.
  if (CPerformanceTracker::IsDisplayOn()) {
    CheckpointScope scope("ComponentInst::Update");
    DoUpdate(scene);
    return;
  }
  DoUpdate(scene);
}

// A second Start before a Stop does nothing, so DoStart and DoStop alternate. The flag changes
// after the hook returns, so during a hook it still holds the old state.
void ComponentInst::Start(SceneInst* scene, const TMatrix4<float>& start) {
  if (mbStarted)
    return;
  DoStart(scene, start);
  mbStarted = true;
}

void ComponentInst::Stop(SceneInst* scene) {
  if (!mbStarted)
    return;
  DoStop(scene);
  mbStarted = false;
}

PoolString ComponentInst::GetEntityName() const {
  return mpEntity != nullptr ? mpEntity->GetName() : PoolString();
}

void EditorPropMapData::Describe() { ComponentDataClass::SetFamily(GetClassStatic(), ""); }

// Null: this data yields no instance for an entity.
ComponentInst* EditorPropMapData::CreateComponent(Entity*) const { return nullptr; }

} // namespace vix::ent

VIX_RTTI_IMPLEMENT(vix::ent::ComponentData, "ComponentData");
VIX_RTTI_IMPLEMENT(vix::ent::ComponentInst, "ComponentInst");
VIX_RTTI_IMPLEMENT(vix::ent::EditorPropMapData, "EditorPropMapData");
