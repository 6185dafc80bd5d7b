#include "pkg/ent/archetype.h"

#include "pkg/ent/archetypeasset.h"
#include "pkg/ent/componentarena.h"
#include "pkg/ent/entity.h"
#include "pkg/ent/scene.h"
#include "vix/kernel/debug.h"
#include "vix/reflect/DirectObjectMapProperty.h"
#include "vix/reflect/ObjectFunctor.h"
#include "vix/reflect/ObjectPropertyType.h"

#include <cstddef>

namespace vix::ent {

using reflect::DirectObjectPropertyType;

///////////////////////////////////////////////////////////////////////////////

namespace {

// The components map as files give it: an entry whose object is not
// component data (an asset of its set, another's object, an object of another
// kind written in place) is left out as it is read, with a line naming the key
// and the class; the reader destroys an object it made for it. What is left
// out this way is never the archetype's, whether or not the rest of the file
// reads.
class ComponentsPropertyType : public reflect::DirectObjectMapPropertyType<ComponentDataTable::LutType> {
public:
  using DirectObjectMapPropertyType::DirectObjectMapPropertyType;

  bool AcceptsReadValue(Object* object, const PoolString& key, Object* const& value) const override {
    if (value == nullptr || value->GetClass()->IsSubclassOf(ComponentData::GetClassStatic()))
      return true;
    const PoolString name = static_cast<const Archetype*>(object)->GetName();
    vixprintf("ERROR: archetype \"%s\": component \"%s\" holds a %s, not component data; it is left out\n",
              name.IsSet() ? name.c_str() : "", key.IsSet() ? key.c_str() : "", value->GetClass()->Name().c_str());
    return false;
  }
};

} // namespace

void Archetype::Describe() {
  auto& description = GetClassStatic()->Description();
  description.AddProperty("Components", reflect::Owning(new ComponentsPropertyType(&Archetype::mComponents),
                                                        reflect::Ownership::kOwnsRepeated));
  description.AnnotateProperty("Components", "editor.map.policy.const", "true");
  description.AddProperty("EntityPoolSize",
                          new DirectObjectPropertyType<int>(&Archetype::miEntityPoolSize));
  description.AnnotateProperty("EntityPoolSize", "editor.range.min", "0");
  description.AnnotateProperty("EntityPoolSize", "editor.range.max", "100");
}

Archetype::Archetype()
    : mComponents(EKEYPOLICY_MULTILUT), mComponentDataTable(mComponents), miEntityPoolSize(0) {}

Archetype::~Archetype() {
  // A data object listed twice is deleted once. The table holds component
  // data only: reading leaves out everything else (see the property above).
  for (size_t i = 0; i < mComponents.size(); ++i) {
    Object* data = mComponents[i].second;
    bool earlier = false;
    for (size_t j = 0; j < i && !earlier; ++j)
      earlier = mComponents[j].second == data;
    if (!earlier)
      delete data;
  }
}

// The scene composes an archetype's whole pool at each start: a size outside
// the range the editor offers (a damaged file) would compose millions of
// entities, so such a size is an error of the read (the reader gives the
// archetype up), and an archetype kept all the same is never spawned.
bool Archetype::PostDeserialize(reflect::IDeserializer& deserializer) {
  if (miEntityPoolSize < kMinEntityPoolSize || miEntityPoolSize > kMaxEntityPoolSize) {
    const char* source = deserializer.SourceName();
    deserializer.Error("%s: archetype \"%s\": \"EntityPoolSize\" %d is outside %d to %d",
                       *source != 0 ? source : "<no file>", GetName().IsSet() ? GetName().c_str() : "",
                       miEntityPoolSize, kMinEntityPoolSize, kMaxEntityPoolSize);
    miEntityPoolSize = 0;
  }
  DoCompose();
  return true;
}

void Archetype::VisitComponentData() {
  for (auto& item : mComponents)
    if (item.second != nullptr)
      rtti::downcast<ComponentData*>(item.second)->ArchetypeHook();
}

void Archetype::ComposeEntity(Entity* entity) const {
  // Room for every component at once, not one growth after another.
  entity->GetComponents().GetComponents().reserve(entity->GetComponents().GetComponents().size() +
                                                  mComponents.size());
  for (const auto& item : mComponents) {
    if (item.second == nullptr)
      continue;
    const auto* data = rtti::downcast<const ComponentData*>(item.second);
    // The scene's instances of one family are made side by side, in the
    // order the scene composes (and then activates) its entities, so that
    // the family's update walks its instances in memory order.
    SceneInst* scene = entity->GetSceneInst();
    ComponentArena::Scope arena(scene != nullptr ? scene->GetComponentArena() : nullptr, data->GetFamily());
    if (ComponentInst* component = data->CreateComponent(entity))
      entity->GetComponents().AddComponent(component);
  }
}

void Archetype::DoLinkEntity(SceneInst*, Entity*) const {}
void Archetype::DoStopEntity(SceneInst*, Entity*) const {}

void Archetype::StartEntity(SceneInst* scene, const TMatrix4<float>& start, Entity* entity) const {
  StopEntity(scene, entity);
  if (!IsReference())
    for (auto& item : entity->GetComponents().GetComponents())
      item.second->Start(scene, start);
  DoStartEntity(scene, start, entity);
}

bool Archetype::IsReference() const { return GetClass() == ReferenceArchetype::GetClassStatic(); }

void Archetype::StopEntity(SceneInst* scene, Entity* entity) const {
  if (!IsReference())
    for (auto& item : entity->GetComponents().GetComponents())
      item.second->Stop(scene);
  DoStopEntity(scene, entity);
}

///////////////////////////////////////////////////////////////////////////////

void EntData::Describe() {
  auto* clazz = GetClassStatic();
  auto& description = clazz->Description();
  description.AddProperty("VariableMap",
                          new reflect::DirectObjectMapPropertyType<vixlut<PoolString, PoolString>>(
                              &EntData::mVariableMap));
  // A description names its archetype and never deletes it: the scene, the
  // archetype's asset or the file's maker holds it. One written in place in
  // a scene is the reader's until the scene takes it (SceneData), and the
  // reader frees it if the scene's read fails first.
  description.AddProperty("Archetype", reflect::Naming(new reflect::AccessorObjectPropertyType<Object*>(
                                           &EntData::GetArchetypeAccessor,
                                           &EntData::SetArchetypeAccessor)));
  description.AnnotateProperty("Archetype", "editor.choicelist", "archetype");
  description.AnnotateProperty("Archetype", "editor.factorylistbase", "Ent3dArchetype");
  AnnotatePlaceable(clazz);
  description.AddFunctor("SlotArchetypeDeleted",
                         reflect::MakeObjectFunctor(&EntData::SlotArchetypeDeleted));
}

EntData::EntData() : mVariableMap(EKEYPOLICY_LUT), mpArchetype(nullptr) {}

void EntData::SetArchetypeAccessor(Object* const& object) {
  mpArchetype = rtti::downcast<Archetype*>(object);
}

void EntData::SlotArchetypeDeleted(const Archetype* archetype) {
  if (archetype == mpArchetype)
    mpArchetype = nullptr;
}

} // namespace vix::ent

VIX_RTTI_IMPLEMENT(vix::ent::Archetype, "Ent3dArchetype");
VIX_RTTI_IMPLEMENT(vix::ent::EntData, "Ent3dEntData");
