// The particle controllable pair and the two particle base classes.
#include "common/components/particle/ParticleControllable.h"

#include "common/events/spawn_events.h"
#include "pkg/ent/entity.h"
#include "pkg/ent/scene.h"
#include "vix/kernel/prefetch.h"
#include "vix/mem/memmanager.h"
#include "vix/reflect/DirectObjectMapProperty.h"
#include "vix/reflect/ObjectFunctor.h"
#include "vix/reflect/ObjectPropertyType.h"

namespace tolv::ent {

namespace {

using SystemTable = ParticleControllableData::SystemTable;

// Runs the particle systems of an entity. The data object owns a named table of items; each
// instance asks those items for systems when it is built, owns the systems it gets, and updates,
// prefetches and finally deletes them. One item may be listed under several names, so the property
// writer and the data's destructor both look for other entries before deleting. Start and stop
// events switch a flag that gates updates and prefetching, while the systems stay in place.
bool Holds(const SystemTable& table, const ParticleItemBase* item) {
  for (const auto& entry : table)
    if (entry.second == item)
      return true;
  return false;
}

// The "Systems" table owns its items (an item listed under two names is
// freed once). An item replaced or removed through the property is freed
// unless the table still lists it under another name.
class SystemTableProperty : public vix::reflect::DirectObjectMapPropertyType<SystemTable> {
public:
  using DirectObjectMapPropertyType::DirectObjectMapPropertyType;

  // The old item has to be read before the base class overwrites the entry, and is deleted only
  // after a successful write. With item X under "a" and "b", replacing "a" leaves X alive for "b",
  // and replacing "b" as well frees it. Writing the same pointer back keeps it, because Holds
  // still finds it. With a multi_index of -1 no old item is looked up, so nothing is freed.
  bool WriteElement(vix::Object* object, const vix::PoolString* key, int multi_index,
                    ParticleItemBase* const* value) const override {
    ParticleItemBase* previous = nullptr;
    if (multi_index != -1)
      ReadElement(object, *key, multi_index, previous);
    const bool stored = DirectObjectMapPropertyType::WriteElement(object, key, multi_index, value);
    if (stored && previous != nullptr && !Holds(Table(object), previous))
      delete previous;
    return stored;
  }

private:
  static const SystemTable& Table(const vix::Object* object) {
    return static_cast<const ParticleControllableData*>(object)->GetSystems();
  }
};

} // namespace

// An item class that does not override this adds no system, because the instance's constructor
// skips null results.
TolvParticleSystem* ParticleItemBase::CreateSystem(vix::ent::Entity*) const { return nullptr; }

///////////////////////////////////////////////////////////////////////////////

void ParticleControllableData::Describe() {
  vix::ent::ComponentDataClass::SetFamily(GetClassStatic(), "control");
  auto& description = GetClassStatic()->Description();
  description.AddProperty("Systems", vix::reflect::Owning(new SystemTableProperty(&ParticleControllableData::mSystems),
                                                          vix::reflect::Ownership::kOwnsRepeated));
  description.AnnotateProperty("Systems", "editor.factorylistbase", "ParticleItemBase");
  description.AddProperty("DefaultEnable",
                          new vix::reflect::DirectObjectPropertyType<bool>(&ParticleControllableData::mbDefaultEnable));
}

ParticleControllableData::ParticleControllableData() : mSystems(vix::EKEYPOLICY_LUT) {}

ParticleControllableData::~ParticleControllableData() {
  // An item listed under two names is deleted once.
  for (size_t i = 0; i < mSystems.size(); ++i) {
    ParticleItemBase* item = mSystems[i].second;
    bool earlier = false;
    // Looks back over the earlier entries: for the items X, Y, X the third entry meets X at j = 0
    // and is skipped. Only pointers are compared, so an item already deleted is not read.
    for (size_t j = 0; j < i && !earlier; ++j)
      earlier = mSystems[j].second == item;
    if (!earlier)
      delete item;
  }
}

// Takes ownership of the item whatever the result. If the name is taken, the first item stays and
// the new one is deleted, so a caller that gets false must not use its pointer again.
bool ParticleControllableData::AddItem(const vix::PoolString& name, ParticleItemBase* item) {
  if (mSystems.find(name) != mSystems.end()) {
    delete item;
    return false;
  }
  mSystems.insert(name, item);
  return true;
}

vix::ent::ComponentInst* ParticleControllableData::CreateComponent(vix::ent::Entity* entity) const {
  return new ParticleControllableInst(this, entity);
}

///////////////////////////////////////////////////////////////////////////////

void ParticleControllableInst::Describe() {
  auto& description = GetClassStatic()->Description();
  description.AddFunctor("IsEnabled", vix::reflect::MakeObjectFunctor(&ParticleControllableInst::IsEnabled));
  description.AddFunctor("SetEnable", vix::reflect::MakeObjectFunctor(&ParticleControllableInst::SetEnable));
}

ParticleControllableInst::ParticleControllableInst(const ParticleControllableData* data,
                                                   vix::ent::Entity* entity)
    : RTTIType(data, entity), mpData(data), mbEnabled(data->IsDefaultEnable()) {
  // One bit for each of the stages 0, 1 and 2 that DoFetchAhead handles.
  SetFetchStages(0b111u);
  // The tag stays in scope while the items create their systems below.
  vix::MemoryTag tag("tolv::particles");
  for (const auto& item : data->GetSystems()) {
    if (item.second == nullptr)
      continue;
    // Null items and null systems are left out, which lets DoUpdate and ResetSystems call through
    // each pointer without a test. An item listed under two names is asked twice, once for each
    // entry.
    if (TolvParticleSystem* system = item.second->CreateSystem(entity))
      mSystems.push_back(system);
  }
}

ParticleControllableInst::~ParticleControllableInst() {
  for (TolvParticleSystem* system : mSystems)
    delete system;
}

void ParticleControllableInst::DoUpdate(vix::ent::SceneInst* scene) {
  // No time is passed on while disabled, so the systems later go on from the state they were left
  // in.
  if (!mbEnabled)
    return;
  const float dt = scene->mfDeltaTime;
  for (TolvParticleSystem* system : mSystems)
    system->Update(dt);
}

void ParticleControllableInst::DoFetchAhead(int stage) const {
  // The test for an empty list also guards &mSystems[0] in stage 0, which needs at least one
  // element.
  if (!mbEnabled || mSystems.empty())
    return;
  const size_t count = mSystems.size() < kFetchSystems ? mSystems.size() : kFetchSystems;
  // Each stage reads what the one before it fetched: stage 0 asks for the pointer array, stage 1
  // follows those pointers to the first kSystemHead bytes of each system, and stage 2 calls into
  // the systems. Out of order the result is the same, but the reads may wait for memory.
  if (stage == 0) {
    vix::PrefetchBytes(&mSystems[0], count * sizeof(TolvParticleSystem*));
  } else if (stage == 1) {
    for (size_t i = 0; i < count; ++i)
      vix::PrefetchBytes(mSystems[i], kSystemHead);
  } else if (stage == 2) {
    for (size_t i = 0; i < count; ++i)
      if (const TolvParticleSystem* system = mSystems[i])
        system->FetchAhead();
  }
}

bool ParticleControllableInst::Notify(const vix::event::Event* event) {
  // The cast serves only as a type test. Starting does not reset the systems; a fresh run needs
  // ResetSystems as well.
  if (event::StartParticlesEvent::GetClassStatic()->Cast(event) != nullptr) {
    mbEnabled = true;
    return true;
  }
  if (event::StopParticlesEvent::GetClassStatic()->Cast(event) != nullptr) {
    mbEnabled = false;
    return true;
  }
  return false;
}

// Does not look at mbEnabled, so systems can be reset while they are stopped.
void ParticleControllableInst::ResetSystems() {
  for (TolvParticleSystem* system : mSystems)
    system->Reset();
}

} // namespace tolv::ent

VIX_RTTI_IMPLEMENT(tolv::ent::ParticleItemBase, "ParticleItemBase");
VIX_RTTI_IMPLEMENT(tolv::ent::TolvParticleSystem, "TolvParticleSystem");
VIX_RTTI_IMPLEMENT(tolv::ent::ParticleControllableData, "ParticleControllableData");
VIX_RTTI_IMPLEMENT(tolv::ent::ParticleControllableInst, "ParticleControllableInst");
