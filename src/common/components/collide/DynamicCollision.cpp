// The dynamic collision pair and its primitives.
#include "common/components/collide/DynamicCollision.h"

#include "common/events/collision_events.h"
#include "pkg/ent/archetype.h"
#include "pkg/ent/archetypeasset.h"
#include "pkg/ent/entity.h"
#include "pkg/ent/scene.h"
#include "vix/application/app_context.h"
#include "vix/application/application.h"
#include "vix/gfx/renderer/renderable.h"
#include "vix/kernel/debug.h"
#include "vix/lev2/gfx/gfxmaterial_solid.h"
#include "vix/lev2/gfx/gfxprimitives.h"
#include "vix/lev2/gfx/gfxtarget.h"
#include "vix/math/quaternion.h"
#include "vix/math/transform.h"
#include "vix/reflect/DirectObjectMapProperty.h"
#include "vix/reflect/ObjectFunctor.h"
#include "vix/reflect/ObjectPropertyType.h"
#include <cstring>
#include <string>

namespace tolv::ent {

namespace {

// Shared by all instances. While it is null, an application that is running gets no collision
// drawing.
DynamicCollisionInst::DrawOptionQuery gDrawOptionQuery = nullptr;

void AnnotateRange(vix::reflect::Description& description, const char* name, const char* min, const char* max) {
  description.AnnotateProperty(name, "editor.range.min", min);
  description.AnnotateProperty(name, "editor.range.max", max);
  description.AnnotateProperty(name, "editor.range.log", "true");
}

// Without a current application the capsules are drawn. With one, drawing has to be granted by the
// installed query.
bool CollisionDrawingIsOn() {
  const vix::Application* application = vix::AppContextStack::GetRef().GetCurrentApplication();
  if (application == nullptr)
    return true;
  return gDrawOptionQuery != nullptr && gDrawOptionQuery(*application);
}

} // namespace

void CollisionPrimitive::Describe() {
  auto& description = GetClassStatic()->Description();
  description.AddProperty("Offset",
                          new vix::reflect::DirectObjectPropertyType<vix::TVector3<float>>(&CollisionPrimitive::mOffset));
  description.AddProperty("DefaultEnabled",
                          new vix::reflect::DirectObjectPropertyType<bool>(&CollisionPrimitive::mbDefaultEnabled));
}

void Capsule::Describe() {
  auto& description = GetClassStatic()->Description();
  description.AddProperty("Height", new vix::reflect::DirectObjectPropertyType<float>(&Capsule::mfHeight));
  // The limits are editor annotations held as text. Nothing here clamps the value itself to them.
  AnnotateRange(description, "Height", "0.0", "5000.0");
  description.AddProperty("Radius", new vix::reflect::DirectObjectPropertyType<float>(&Capsule::mfRadius));
  AnnotateRange(description, "Radius", "1.0", "1000.0");
}

///////////////////////////////////////////////////////////////////////////////

void DynamicCollisionData::Describe() {
  vix::ent::ComponentDataClass::SetFamily(GetClassStatic(), "attach");
  auto& description = GetClassStatic()->Description();
  description.AddProperty("CollisionPrimitives",
                          vix::reflect::Owning(new vix::reflect::DirectObjectMapPropertyType<PrimitiveTable>(
                                                   &DynamicCollisionData::mCollisionPrimitives),
                                               vix::reflect::Ownership::kOwnsRepeated));
  description.AnnotateProperty("CollisionPrimitives", "editor.factorylistbase", "CollisionPrimitive");
}

// The multi-key policy lets several primitives share one name, so code that walks this table must
// not assume that names are unique.
DynamicCollisionData::DynamicCollisionData() : mCollisionPrimitives(vix::EKEYPOLICY_MULTILUT) {}

DynamicCollisionData::~DynamicCollisionData() {
  // A primitive listed under two names is deleted once.
  for (size_t i = 0; i < mCollisionPrimitives.size(); ++i) {
    CollisionPrimitive* primitive = mCollisionPrimitives[i].second;
    // Only pointer values are compared, so looking back at entries whose primitive is already
    // deleted does not touch freed memory.
    bool earlier = false;
    for (size_t j = 0; j < i && !earlier; ++j)
      earlier = mCollisionPrimitives[j].second == primitive;
    if (!earlier)
      delete primitive;
  }
}

// Ownership passes to this table, whose destructor deletes the primitive. The caller must not free
// it.
void DynamicCollisionData::AddPrimitive(const vix::PoolString& name, CollisionPrimitive* primitive) {
  mCollisionPrimitives.insert(name, primitive);
}

vix::ent::ComponentInst* DynamicCollisionData::CreateComponent(vix::ent::Entity* entity) const {
  return new DynamicCollisionInst(this, entity);
}

///////////////////////////////////////////////////////////////////////////////

void DynamicCollisionInst::Describe() {
  using vix::reflect::MakeObjectFunctor;
  auto& description = GetClassStatic()->Description();
  description.AddFunctor("Enable", MakeObjectFunctor(&DynamicCollisionInst::Enable));
  description.AddFunctor("Disable", MakeObjectFunctor(&DynamicCollisionInst::Disable));
  description.AddFunctor("GetRadius", MakeObjectFunctor(&DynamicCollisionInst::GetRadius));
}

DynamicCollisionInst::DynamicCollisionInst(const DynamicCollisionData* data, vix::ent::Entity* entity)
    : RTTIType(data, entity), data(data), entries(vix::EKEYPOLICY_LUT), mDebugDrawable(entity),
      mDrawData{this, entity} {
  // Each instance gets its own entries around the shared primitives. Switching a capsule on one
  // entity therefore leaves the data, and other entities built from it, unchanged.
  for (const auto& item : data->GetCollisionPrimitives()) {
    auto* entry = new CollisionPrimitiveEntry;
    entry->primitive = item.second;
    entries.insert(item.first, entry);
  }
  // Has to follow the loop, as it sets the starting state of the entries just made.
  ResetEnables();
  mDebugDrawable.SetOwner(entity);
  mDebugDrawable.SetRenderCallback(&DynamicCollisionInst::DrawDebug);
  // DrawDebug finds its way back through this address. It points into the component itself, so the
  // component must stay where it is while the drawable is in use.
  mDebugDrawable.SetUserData(reinterpret_cast<uintptr_t>(&mDrawData));
  mDebugDrawable.SetSortKey(kDebugSortKey);
  entity->AddDrawable(&mDebugDrawable);
}

// Deletes the entries but not the primitives they point at, which belong to the data. The material
// exists only if DrawDebug has run far enough to create it; otherwise the pointer is null and the
// delete does nothing.
DynamicCollisionInst::~DynamicCollisionInst() {
  for (auto& item : entries)
    delete item.second;
  delete mpMaterial;
}

void DynamicCollisionInst::SetDrawOptionQuery(DrawOptionQuery query) { gDrawOptionQuery = query; }

// Each start returns to the data's defaults, so switches made before it do not carry over.
void DynamicCollisionInst::DoStart(vix::ent::SceneInst*, const vix::TMatrix4<float>&) { ResetEnables(); }

// Sets both levels of switching: one flag per entry and one for the whole component. An entry
// without a primitive starts disabled.
void DynamicCollisionInst::ResetEnables() {
  for (auto& item : entries)
    item.second->enabled = item.second->primitive != nullptr && item.second->primitive->mbDefaultEnabled;
  enabled = true;
}

// An empty name switches the whole component and leaves the entry flags alone, so turning it back
// on restores the earlier mix. Any other name changes just the entries under it.
void DynamicCollisionInst::Switch(vix::PoolString name, bool on) {
  if (name.empty()) {
    enabled = on;
    return;
  }
  // Only switching on is checked. The check merely reports, and the loop below runs either way;
  // for an unknown name it finds nothing to change.
  if (on)
    CheckSwitchedOn(name);
  // Equal names lie side by side in the sorted table, so the loop starts at the first match and
  // stops at the first different name.
  for (auto it = entries.lower_bound(name); it != entries.end() && (*it).first == name; ++it)
    (*it).second->enabled = on;
}

// The match is exact: "attack3" is a key, while "attack4" and "attacks" are not.
bool DynamicCollisionInst::IsAttackContactKey(vix::PoolString name) {
  for (const char* key : {"attack", "attack1", "attack2", "attack3"})
    if (name == vix::AddPooledLiteral(key))
      return true;
  return false;
}

namespace {

// Where an entity's archetype comes from: the shared archetype's file, else
// the archetype named in the scene.
std::string ArchetypeFile(const vix::ent::Entity* entity) {
  const vix::ent::Archetype* archetype = entity != nullptr ? entity->GetArchetype() : nullptr;
  if (archetype == nullptr)
    return "no archetype";
  // A reference archetype is identified by its asset's name, which points to the place to correct.
  // If the cast fails or the asset has no name, the archetype's own name is used below.
  if (auto* reference = static_cast<const vix::ent::ReferenceArchetype*>(
          vix::ent::ReferenceArchetype::GetClassStatic()->Cast(archetype)))
    if (reference->GetAsset() != nullptr && reference->GetAsset()->GetName().c_str() != nullptr)
      return std::string("archetype ") + reference->GetAsset()->GetName().c_str();
  const char* name = archetype->GetName().c_str();
  // A null name is swapped for an empty one, because building a std::string from a null pointer is
  // undefined.
  return std::string("the scene's archetype '") + (name != nullptr ? name : "") + "'";
}

// Tests only the first six characters, so "attack", "attack7" and "attacker" all pass.
// CheckSwitchedOn uses this loose test to find names that resemble a contact key but are not one.
bool LooksLikeAnAttack(vix::PoolString name) {
  const char* text = name.c_str();
  return text != nullptr && std::strncmp(text, "attack", 6) == 0;
}

} // namespace

// Reports two kinds of mistake in a name being switched on. If held, "body" and "attack1" pass
// quietly, while "attack5" is reported as having no contact key. A name that is not held is
// reported as missing, whatever it looks like.
void DynamicCollisionInst::CheckSwitchedOn(vix::PoolString name) {
  const bool held = FindPrimitive(name) != nullptr;
  if (held && (!LooksLikeAnAttack(name) || IsAttackContactKey(name)))
    return;
  for (const vix::PoolString& reported : mReported)
    if (reported == name)
      return;
  // Recorded before printing, so each name is reported once per component. DoStart does not clear
  // the list, so a restart does not repeat the message.
  mReported.push_back(name);
  const vix::ent::Entity* entity = GetEntity();
  const char* entityName = entity != nullptr && entity->GetName().c_str() != nullptr ? entity->GetName().c_str() : "";
  const std::string file = ArchetypeFile(entity);
  if (!held)
    vixprintf("ERROR: Entity '%s' switches on the collision capsule \"%s\", which its collision data does not hold "
              "(%s)\n",
              entityName, name.c_str(), file.c_str());
  else
    vixprintf("ERROR: Entity '%s' switches on the attack capsule \"%s\", which no contact key routes; the keys are "
              "\"attack\", \"attack1\", \"attack2\" and \"attack3\" (%s)\n",
              entityName, name.c_str(), file.c_str());
}

void DynamicCollisionInst::Enable(vix::PoolString name) { Switch(name, true); }

void DynamicCollisionInst::Disable(vix::PoolString name) { Switch(name, false); }

// Returns 0 both for an unknown name and for a primitive that is not a Capsule, so 0 does not tell
// a caller which of the two it met.
float DynamicCollisionInst::GetRadius(vix::PoolString name) {
  const CollisionPrimitiveEntry* entry = FindPrimitive(name);
  if (entry == nullptr)
    return 0.0f;
  const auto* capsule = static_cast<const Capsule*>(Capsule::GetClassStatic()->Cast(entry->primitive));
  return capsule != nullptr ? capsule->mfRadius : 0.0f;
}

// Null means the name is not held. The entry remains the component's property and is deleted with
// it.
CollisionPrimitiveEntry* DynamicCollisionInst::FindPrimitive(vix::PoolString name) const {
  auto it = entries.find(name);
  return it == entries.end() ? nullptr : (*it).second;
}

// Only an enable event is claimed. It goes through the same Switch as the script functions, and
// true is returned even when its name matches no entry.
bool DynamicCollisionInst::Notify(const vix::event::Event* event) {
  const auto* enable =
      static_cast<const event::EnableCollisionEvent*>(event::EnableCollisionEvent::GetClassStatic()->Cast(event));
  if (enable == nullptr)
    return false;
  Switch(enable->GetName(), enable->GetEnable());
  return true;
}

void DynamicCollisionInst::DrawDebug(vix::lev2::RenderDrawContext&, vix::lev2::GfxTarget* target,
                                     const vix::lev2::CallbackRenderable* renderable) {
  using namespace vix::lev2;
  if (!CollisionDrawingIsOn())
    return;
  // The user data is the mDrawData address stored by the constructor, which gives this callback
  // both the component and its entity.
  const auto* draw = reinterpret_cast<const DrawData*>(renderable->mUserData);
  DynamicCollisionInst* self = draw->mpComponent;
  if (!self->enabled)
    return;

  vix::TMatrix4<float> world;
  self->mDebugDrawable.GetDrawTransform()->GetMatrix(world);
  vix::TVector3<float> position;
  vix::TQuaternion<float> rotation;
  float scale = 1.0f;
  // The decomposed scale is not used further on, so capsules are drawn at their own size even on a
  // scaled entity.
  world.DecomposeMatrix(position, rotation, scale);
  const vix::TMatrix4<float> turn = rotation.ToMatrix();

  vix::TVector4<float> color(1.0f, 1.0f, 0.0f, 0.3f);
  // While picking, the colour carries the drawable's identifying value in place of the translucent
  // yellow, so that the pixel can be traced back to it.
  if (target->GetPickState() > 0)
    color.SetRGBAU32(uint32_t(renderable->mDrawableData));
  // Created on the first draw, because it needs a graphics target, and then reused until the
  // destructor frees it.
  if (self->mpMaterial == nullptr)
    self->mpMaterial = new GfxMaterial3DSolid(target);
  target->PushModColor(color);
  target->BindMaterial(self->mpMaterial);
  CGfxPrimitives::Init(target);

  const vix::ent::SceneInst* scene = draw->mpEntity->GetSceneInst();
  // Disabled capsules are left out only when the scene's mode is 2. In other modes, or without a
  // scene, they are drawn too, provided the component as a whole is enabled.
  const bool running = scene != nullptr && scene->GetMode() == 2;
  for (const auto& item : self->entries) {
    const CollisionPrimitiveEntry* entry = item.second;
    const auto* capsule = static_cast<const Capsule*>(Capsule::GetClassStatic()->Cast(entry->primitive));
    // Skipped before the matrix is pushed, so each push below still has its matching pop.
    if (capsule == nullptr || (!entry->enabled && running))
      continue;
    vix::TMatrix4<float> matrix;
    matrix.SetScale(capsule->mfRadius, capsule->mfHeight, capsule->mfRadius);
    // The entity's rotation turns the offset but is not put into the matrix, so the capsule moves
    // around with the entity while staying upright.
    matrix.SetTranslation(position + capsule->mOffset.Transform3x3(turn));
    target->PushMMatrix(matrix);
    CGfxPrimitives::RenderCapsule(target, capsule->mfRadius);
    target->PopMMatrix();
  }
  // Undoes the colour pushed before the loop. An early return placed after that push would leave
  // it on the target's stack.
  target->PopModColor();
}

} // namespace tolv::ent

VIX_RTTI_IMPLEMENT(tolv::ent::CollisionPrimitive, "CollisionPrimitive");
VIX_RTTI_IMPLEMENT(tolv::ent::Capsule, "Capsule");
VIX_RTTI_IMPLEMENT(tolv::ent::DynamicCollisionData, "DynamicCollisionData");
VIX_RTTI_IMPLEMENT(tolv::ent::DynamicCollisionInst, "DynamicCollisionInst");
