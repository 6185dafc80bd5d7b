// The spawner pair and its spawn descriptions.
#include "common/components/control/Spawner.h"

#include "common/archetypes/PlayerArchetype.h"
#include "common/components/collide/Navigatable.h"
#include "common/components/control/HealthLinks.h"
#include "common/components/control/SimpleMovable.h"
#include "common/events/collision_events.h"
#include "common/events/spawn_events.h"
#include "common/events/surface_events.h"
#include "pkg/ent/archetype.h"
#include "pkg/ent/archetypeasset.h"
#include "pkg/ent/entity.h"
#include "pkg/ent/scene.h"
#include "vix/kernel/assert.h"
#include "vix/kernel/debug.h"
#include "vix/kernel/random.h"
#include "vix/reflect/DirectObjectMapProperty.h"
#include "vix/reflect/ObjectFunctor.h"
#include "vix/reflect/ObjectPropertyType.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace tolv::ent {

using vix::PoolString;

namespace {


// lo + draw % (hi - lo + 1), both ends included. A range whose upper end
// lies below its lower end gives the lower end; the draw is made all the
// same, so the sequence stays in step.
int64_t SpawnerDrawInclusive(int64_t lo, int64_t hi) {
  const int draw = vix::Rand();
  if (hi < lo)
    return lo;
  // Both ends can come up: from 2 to 5 a draw of 10 gives 2 + 10 % 4 = 4. The 64-bit type keeps
  // the width of a full 32-bit range from overflowing.
  return lo + draw % (hi - lo + 1);
}

// lo + draw % (hi - lo), the upper end excluded; no draw when the ends are
// equal. An upper end below the lower gives the lower end after a draw.
int64_t SpawnerDrawExclusive(int64_t lo, int64_t hi) {
  if (hi == lo)
    return lo;
  const int draw = vix::Rand();
  if (hi < lo)
    return lo;
  // From 0 to 3 a draw of 7 gives 1, and 3 cannot come up. The equal ends handled above would make
  // this a division by zero.
  return lo + draw % (hi - lo);
}

// Truncated toward zero; values past the 32-bit range are held at its ends.
int64_t SpawnerWhole(float value) {
  // Only NaN differs from itself. The clamp would let it through, and converting it to an integer
  // is undefined.
  if (!(value == value))
    return 0;
  // 2147483520 is the largest float below 2 to the power of 31; 2147483647 would round up to that
  // power and leave the range.
  return int64_t(std::clamp(value, -2147483648.0f, 2147483520.0f));
}

// v multiplied by the upper 3x3 of m (row vectors).
vix::TVector3<float> SpawnerTurn(const vix::TVector3<float>& v, const vix::TMatrix4<float>& m) {
  // The translation of m is left out, so the result is an offset or direction that the caller adds
  // to a position.
  return vix::TVector3<float>(v.x * m.GetElemYX(0, 0) + v.y * m.GetElemYX(1, 0) + v.z * m.GetElemYX(2, 0),
              v.x * m.GetElemYX(0, 1) + v.y * m.GetElemYX(1, 1) + v.z * m.GetElemYX(2, 1),
              v.x * m.GetElemYX(0, 2) + v.y * m.GetElemYX(1, 2) + v.z * m.GetElemYX(2, 2));
}

bool SpawnerContains(const PoolString& text, const char* part) {
  return text.IsSet() && std::strstr(text.c_str(), part) != nullptr;
}

const char* SpawnerText(const PoolString& text) { return text.IsSet() ? text.c_str() : ""; }

// The archetype an entity is made from; a reference stands for the
// archetype it refers to.
const vix::ent::Archetype* SpawnerArchetypeOf(const vix::ent::Entity* entity) {
  if (entity == nullptr)
    return nullptr;
  const vix::ent::Archetype* archetype = entity->GetArchetype();
  if (archetype != nullptr && archetype->GetClass() == vix::ent::ReferenceArchetype::GetClassStatic())
    archetype = static_cast<const vix::ent::ReferenceArchetype*>(archetype)->GetReferenced();
  return archetype;
}

// Compares the class itself, so an archetype of a class derived from PlayerArchetype does not
// count as a player.
bool SpawnerIsPlayerArchetype(const vix::ent::Archetype* archetype) {
  return archetype != nullptr && archetype->GetClass() == tolv::PlayerArchetype::GetClassStatic();
}

} // namespace

bool IsPlayerByArchetype(const vix::ent::Entity* entity) { return SpawnerIsPlayerArchetype(SpawnerArchetypeOf(entity)); }

///////////////////////////////////////////////////////////////////////////////

void SpawnInfo::Describe() {
  using vix::reflect::DirectObjectPropertyType;
  auto& d = GetClassStatic()->Description();
  // It names an archetype and never deletes it (one written in place inside
  // the spawner map is the reader's, freed when the read fails).
  d.AddProperty("Archetype", vix::reflect::Naming(new vix::reflect::AccessorObjectPropertyType<vix::ent::Archetype*>(
                                 &SpawnInfo::GetArchetypeAccessor, &SpawnInfo::SetArchetypeAccessor)));
  d.AnnotateProperty("Archetype", "editor.choicelist", "archetype");
  d.AnnotateProperty("Archetype", "editor.factorylistbase", "Ent3dArchetype");
  // Registers a count together with its editor limits. The limits are annotations only, so
  // SpawnEntry still copes with a reversed range.
  auto ranged = [&d](const char* name, int32_t SpawnInfo::*member, const char* min, const char* max) {
    d.AddProperty(name, new DirectObjectPropertyType<int32_t>(member));
    d.AnnotateProperty(name, "editor.range.min", min);
    d.AnnotateProperty(name, "editor.range.max", max);
  };
  ranged("MinCount", &SpawnInfo::miMinCount, "0", "100");
  ranged("MaxCount", &SpawnInfo::miMaxCount, "1", "100");
  // A total of 0 means no limit, as SpawnEntry reads it.
  ranged("TotalCount", &SpawnInfo::miTotalCount, "0", "1000");
  d.AddProperty("MinOffset", new DirectObjectPropertyType<vix::TVector3<float>>(&SpawnInfo::mMinOffset));
  d.AddProperty("MaxOffset", new DirectObjectPropertyType<vix::TVector3<float>>(&SpawnInfo::mMaxOffset));
  d.AddProperty("MinImpulse", new DirectObjectPropertyType<vix::TVector3<float>>(&SpawnInfo::mMinImpulse));
  d.AddProperty("MaxImpulse", new DirectObjectPropertyType<vix::TVector3<float>>(&SpawnInfo::mMaxImpulse));
  d.AddProperty("RunFadeScript", new DirectObjectPropertyType<bool>(&SpawnInfo::mbRunFadeScript));
  d.AddProperty("TurnOnGravity", new DirectObjectPropertyType<bool>(&SpawnInfo::mbTurnOnGravity));
  d.AddProperty("RecycleEntities", new DirectObjectPropertyType<bool>(&SpawnInfo::mbRecycleEntities));
  d.AddProperty("ConstrainEntitiesToNavMesh",
                new DirectObjectPropertyType<bool>(&SpawnInfo::mbConstrainEntitiesToNavMesh));
}

// An object that is not an archetype is stored as null, and a description without an archetype
// spawns nothing.
void SpawnInfo::SetArchetypeAccessor(vix::ent::Archetype* const& object) {
  mpArchetype = object != nullptr
                    ? static_cast<vix::ent::Archetype*>(vix::ent::Archetype::GetClassStatic()->Cast(object))
                    : nullptr;
}


///////////////////////////////////////////////////////////////////////////////

void SpawnerComponentData::Describe() {
  using vix::reflect::MakeObjectFunctor;
  vix::ent::ComponentDataClass::SetFamily(GetClassStatic(), "");
  auto& d = GetClassStatic()->Description();
  d.AddProperty("SpawnerMap",
                vix::reflect::Owning(new vix::reflect::DirectObjectMapPropertyType<SpawnerMap>(&SpawnerComponentData::mSpawnerMap),
                                     vix::reflect::Ownership::kOwnsRepeated));
  d.AnnotateProperty("SpawnerMap", "editor.factorylistbase", "SpawnInfo");
  d.AddFunctor("SlotArchetypeDeleted", MakeObjectFunctor(&SpawnerComponentData::SlotArchetypeDeleted));
  d.AddFunctor("SlotArchetypeReferenced", MakeObjectFunctor(&SpawnerComponentData::SlotArchetypeReferenced));
}

// Several descriptions may share a name; Spawn then runs them all.
SpawnerComponentData::SpawnerComponentData() : mSpawnerMap(vix::EKEYPOLICY_MULTILUT) {}

SpawnerComponentData::~SpawnerComponentData() {
  // A description listed twice (a back reference in the file) goes once.
  std::vector<SpawnInfo*> owned = mRemoved;
  for (const auto& entry : mSpawnerMap)
    owned.push_back(entry.second);
  // unique drops only neighbours that are equal, so the pointers have to be sorted first.
  std::sort(owned.begin(), owned.end());
  owned.erase(std::unique(owned.begin(), owned.end()), owned.end());
  for (SpawnInfo* info : owned)
    delete info;
}

vix::ent::ComponentInst* SpawnerComponentData::CreateComponent(vix::ent::Entity* entity) const {
  return new SpawnerComponentInst(this, entity);
}

// Each erase invalidates the iterator, so the search starts over until a full pass removes
// nothing.
void SpawnerComponentData::SlotArchetypeDeleted(const vix::ent::Archetype* archetype) {
  for (bool removed = true; removed;) {
    removed = false;
    for (auto it = mSpawnerMap.begin(); it != mSpawnerMap.end(); ++it) {
      if (it->second == nullptr) {
        vixprintf("uhoh, spawninfo<%s> has a null SpawnInfo\n", SpawnerText(it->first));
        continue;
      }
      if (it->second->GetArchetype() == archetype) {
        // The description is kept rather than deleted, because spawn tables of existing instances
        // hold plain pointers to it. The destructor frees it.
        mRemoved.push_back(it->second);
        mSpawnerMap.erase(it);
        removed = true;
        break;
      }
    }
  }
}

// True at the first description that uses the archetype; null entries are reported and skipped.
bool SpawnerComponentData::SlotArchetypeReferenced(const vix::ent::Archetype* archetype) {
  for (const auto& entry : mSpawnerMap) {
    if (entry.second == nullptr) {
      vixprintf("uhoh, spawninfo<%s> has a null SpawnInfo\n", SpawnerText(entry.first));
      continue;
    }
    if (entry.second->GetArchetype() == archetype)
      return true;
  }
  return false;
}

///////////////////////////////////////////////////////////////////////////////

void SpawnerComponentInst::Describe() {
  GetClassStatic()->Description().AddFunctor("Spawn", vix::reflect::MakeObjectFunctor(&SpawnerComponentInst::Spawn));
}

SpawnerComponentInst::SpawnerComponentInst(const SpawnerComponentData* data, vix::ent::Entity* entity)
    : RTTIType(data, entity), mpData(data), mSpawnTable(vix::EKEYPOLICY_MULTILUT),
      mpScene(entity != nullptr ? entity->GetSceneInst() : nullptr) {
  if (mpData == nullptr)
    return;
  // The table is the instance's own, so spawns are counted per spawner while the descriptions stay
  // shared in the data.
  for (const auto& item : mpData->GetSpawnerMap()) {
    if (item.second == nullptr)
      continue;
    if (mpScene != nullptr)
      mpScene->CreateSpawnerPool(item.second->GetArchetype());
    mSpawnTable.insert(item.first, Entry{item.second, 0});
  }
}

// Goes through the whole table, since entries that share the name are all spawned. An unknown name
// does nothing.
void SpawnerComponentInst::Spawn(PoolString name) {
  for (auto& entry : mSpawnTable)
    if (entry.first == name)
      SpawnEntry(entry.second);
}

void SpawnerComponentInst::SpawnEntry(Entry& entry) {
  const SpawnInfo* info = entry.mpInfo;
  if (info == nullptr || info->GetArchetype() == nullptr)
    return;
  const int64_t total = info->miTotalCount;
  if (total != 0 && entry.miSpawned >= total)
    return;
  int64_t count = SpawnerDrawInclusive(info->miMinCount, info->miMaxCount);
  // Cuts the draw to what is left of the total: with a total of 10, 8 spawned and a draw of 5, the
  // count becomes 2.
  if (total > 0 && count >= total - entry.miSpawned)
    count = total - entry.miSpawned;
  if (count <= 0 || mpScene == nullptr)
    return;
  vix::ent::Archetype* archetype = info->GetArchetype();
  for (int64_t attempt = 0; attempt < count; ++attempt) {
    vix::ent::Entity* spawned =
        info->mbRecycleEntities ? mpScene->SpawnRecycledEntity(archetype) : mpScene->SpawnFreeEntity(archetype);
    // A failed attempt is neither repeated nor counted: with a count of 5 and one failure, 4 are
    // spawned and the total keeps room for the fifth.
    if (spawned == nullptr)
      continue;
    SpawnOne(*info, spawned);
    ++entry.miSpawned;
  }
}

// Places, starts and queues the entity first and sets its motion last, using this spawner's
// transform throughout.
void SpawnerComponentInst::SpawnOne(const SpawnInfo& info, vix::ent::Entity* spawned) {
  vix::ent::Entity* self = GetEntity();
  // A copy of the spawner's matrix. Only its translation is replaced below, so the new entity
  // takes over the spawner's rotation.
  vix::TMatrix4<float> m = self->GetDagNode().GetTransformNode().GetTransform()->GetMatrix();

  vix::TVector3<float> offset;
  // Offsets are whole units: a range from 1.5 to 3.9 becomes 1 to 3, both included. The draws come
  // from one sequence, so reordering the axes changes the results.
  offset.x = float(SpawnerDrawInclusive(SpawnerWhole(info.mMinOffset.x), SpawnerWhole(info.mMaxOffset.x)));
  offset.y = float(SpawnerDrawInclusive(SpawnerWhole(info.mMinOffset.y), SpawnerWhole(info.mMaxOffset.y)));
  offset.z = float(SpawnerDrawInclusive(SpawnerWhole(info.mMinOffset.z), SpawnerWhole(info.mMaxOffset.z)));
  // The offset is given in the spawner's axes and turns with it.
  vix::TVector3<float> position = m.GetTranslation() + SpawnerTurn(offset, m);

  const PoolString archetypeName = info.GetArchetype()->GetName();
  const bool rocket = SpawnerContains(archetypeName, "rocket") && !SpawnerContains(archetypeName, "explode");
  // An archetype whose name contains "rocket" but not "explode" takes this way even when the
  // description does not ask for the constraint.
  if (info.mbConstrainEntitiesToNavMesh || rocket) {
    const NavigatableInst* nav = self->GetTypedComponent<NavigatableInst>();
    if (nav == nullptr) {
      const std::string reason = std::string("Can't constrain entities to navmesh if spawner entity doesn't have a "
                                             "navigatable! ") +
                                 SpawnerText(self->GetName());
      VixAssertFunction("Assert At: [File %s] [Line %d] [Reason: %s]", "src/common/components/SpawnerComponent",
                        355, reason.c_str());
    }
    position = nav->ProbeWalk(position, false, true, nullptr, rocket ? 10.0f : 10000000.0f);
  }

  m.SetTranslation(position);
  spawned->GetDagNode().GetTransformNode().GetTransform()->SetMatrix(m);
  // The archetype started is the one the entity itself reports, not the one in the description.
  if (vix::ent::Archetype* own = spawned->GetArchetype())
    own->StartEntity(mpScene, m, spawned);
  mpScene->QueueActivateEntity(spawned);

  SimpleMovableInst* movable = spawned->GetTypedComponent<SimpleMovableInst>();
  // Everything below needs the movable, so without one the entity gets no impulse and no fade
  // script either.
  if (movable == nullptr)
    return;
  vix::TVector3<float> impulse;
  // The upper end is left out here, unlike for the offset: 0 to 5 gives 0 to 4, while equal ends
  // give that exact value without a draw.
  impulse.x = float(SpawnerDrawExclusive(SpawnerWhole(info.mMinImpulse.x), SpawnerWhole(info.mMaxImpulse.x)));
  impulse.y = float(SpawnerDrawExclusive(SpawnerWhole(info.mMinImpulse.y), SpawnerWhole(info.mMaxImpulse.y)));
  impulse.z = float(SpawnerDrawExclusive(SpawnerWhole(info.mMinImpulse.z), SpawnerWhole(info.mMaxImpulse.z)));
  // These calls have to follow the start: SimpleMovableInst::DoStart clears the velocity, puts
  // gravity back to its default and may move the entity on the mesh. Warp brings it back to the
  // position chosen here, and the impulse is turned into the spawner's axes.
  movable->Warp(position);
  movable->AddImpulse(SpawnerTurn(impulse, m));
  movable->SetApplyGravity(info.mbTurnOnGravity);
  if (info.mbRunFadeScript)
    StartScriptGroup(spawned, vix::AddPooledLiteral("fade"));
}

// Spawns up to three names. Group "attack" with other "/player/tobble" spawns "attack",
// "attack.tobble" and "attack.not_rocket"; a name outside the list skips the middle one.
void SpawnerComponentInst::CollisionGroups(const char* group, const PoolString& other) {
  const std::string base = group;
  Spawn(vix::AddPooledString(base.c_str()));
  static const char* const kCharacters[] = {"grix", "kesh", "tobble", "quorr"};
  for (const char* character : kCharacters) {
    if (other == vix::AddPooledString((std::string("/player/") + character).c_str())) {
      Spawn(vix::AddPooledString((base + "." + character).c_str()));
      break;
    }
  }
  const bool rocket = other == vix::AddPooledLiteral(kRocketSpawnName);
  Spawn(vix::AddPooledString((base + (rocket ? ".rocket" : ".not_rocket")).c_str()));
}

bool SpawnerComponentInst::Notify(const vix::event::Event* event) {
  using event::CollisionEvent;
  using event::FloorCollisionEvent;
  using event::SpawnEvent;
  if (const auto* spawn = static_cast<const SpawnEvent*>(SpawnEvent::GetClassStatic()->Cast(event))) {
    Spawn(spawn->GetName());
    return true;
  }
  // Tested before the general collision, so a floor contact spawns "floor" whoever is involved and
  // goes no further.
  if (FloorCollisionEvent::GetClassStatic()->Cast(event) != nullptr) {
    Spawn(vix::AddPooledLiteral("floor"));
    return true;
  }
  const auto* collision = static_cast<const CollisionEvent*>(CollisionEvent::GetClassStatic()->Cast(event));
  if (collision == nullptr)
    return false;
  const vix::ent::Entity* other = collision->GetSourceEntity();
  // Only a player touching a spawner that is no player spawns something. Other collisions still
  // return true, as handled.
  if (!IsPlayerByArchetype(other) || IsPlayerByArchetype(GetEntity()))
    return true;
  const PoolString key = collision->GetSourceCollisionPrimitiveKey();
  const char* group = nullptr;
  if (key == vix::AddPooledLiteral("body"))
    group = "player_collide";
  else if (key == vix::AddPooledLiteral("attack") || key == vix::AddPooledLiteral("attack1") ||
           key == vix::AddPooledLiteral("attack2") || key == vix::AddPooledLiteral("attack3"))
    group = "attack";
  // other cannot be null here, because IsPlayerByArchetype is false for null. A key outside the
  // two sets leaves group null and spawns nothing.
  if (group != nullptr)
    CollisionGroups(group, other->GetName());
  return true;
}

} // namespace tolv::ent

VIX_RTTI_IMPLEMENT(tolv::ent::SpawnInfo, "SpawnInfo");
VIX_RTTI_IMPLEMENT(tolv::ent::SpawnerComponentData, "SpawnerComponentData");
VIX_RTTI_IMPLEMENT(tolv::ent::SpawnerComponentInst, "SpawnerComponentInst");
