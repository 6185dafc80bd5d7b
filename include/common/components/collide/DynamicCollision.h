// Dynamic collision: an entity's named collision primitives (upright
// capsules), each switchable, and a switch for the whole component. The
// component tests nothing itself: the world camera gathers the enabled
// primitives of the entities it sees and the world controller tests them in
// pairs. A debug drawable shows the capsules when the application's
// collision drawing option is on.
#pragma once

#include "pkg/ent/component.h"
#include "pkg/ent/drawable.h"
#include "vix/kernel/string_pool.h"
#include "vix/kernel/vixlut.h"
#include "vix/math/vector.h"

#include <vector>

namespace vix {
class Application;
}

namespace vix::event {
class Event;
}

namespace vix::lev2 {
class GfxMaterial3DSolid;
class GfxTarget;
class CallbackRenderable;
struct RenderDrawContext;
} // namespace vix::lev2

namespace tolv::ent {

// Only its subclasses are made by name.
class CollisionPrimitive : public vix::rtti::RTTI<CollisionPrimitive, vix::Object, vix::rtti::AbstractPolicy> {
public:
  static void Describe();

  // The centre relative to the entity's position, in the entity's frame.
  vix::TVector3<float> mOffset{0.0f, 0.0f, 0.0f};
  bool mbDefaultEnabled = true;
};

// Upright: Radius is the horizontal radius, Height the vertical extent.
class Capsule : public vix::rtti::RTTI<Capsule, CollisionPrimitive> {
public:
  static void Describe();

  float mfHeight = 100.0f;
  float mfRadius = 50.0f;
};

// Family "attach". Property "CollisionPrimitives": name to primitive (one
// name may carry several), owned by the data.
class DynamicCollisionData : public vix::rtti::RTTI<DynamicCollisionData, vix::ent::ComponentData> {
public:
  using PrimitiveTable = vix::vixlut<vix::PoolString, CollisionPrimitive*>;

  static void Describe();
  DynamicCollisionData();
  ~DynamicCollisionData() override;
  DynamicCollisionData(const DynamicCollisionData&) = delete;
  DynamicCollisionData& operator=(const DynamicCollisionData&) = delete;

  vix::ent::ComponentInst* CreateComponent(vix::ent::Entity* entity) const override;

  const PrimitiveTable& GetCollisionPrimitives() const { return mCollisionPrimitives; }
  // The data owns the primitive from then on.
  void AddPrimitive(const vix::PoolString& name, CollisionPrimitive* primitive);

private:
  PrimitiveTable mCollisionPrimitives;
};

struct CollisionPrimitiveEntry {
  bool enabled = false;
  CollisionPrimitive* primitive = nullptr; // the data's
};

class DynamicCollisionInst
    : public vix::rtti::RTTI<DynamicCollisionInst, vix::ent::ComponentInst, vix::rtti::AbstractPolicy> {
public:
  using EntryTable = vix::vixlut<vix::PoolString, CollisionPrimitiveEntry*>;
  // The sort key of the debug drawable.
  static constexpr uint32_t kDebugSortKey = 0x7FFFFFFE;

  static void Describe();
  // A name present twice in the data stops the program.
  DynamicCollisionInst(const DynamicCollisionData* data, vix::ent::Entity* entity);
  ~DynamicCollisionInst() override;
  DynamicCollisionInst(const DynamicCollisionInst&) = delete;
  DynamicCollisionInst& operator=(const DynamicCollisionInst&) = delete;

  void DoStart(vix::ent::SceneInst* scene, const vix::TMatrix4<float>& start) override;
  // EnableCollisionEvent switches by its name; nothing else is handled.
  bool Notify(const vix::event::Event* event) override;

  // Every entry back to its primitive's DefaultEnabled, the component on.
  void ResetEnables();
  // The empty name switches the component and leaves the entries; another
  // name switches every entry of that name.
  void Enable(vix::PoolString name);
  void Disable(vix::PoolString name);
  // The named capsule's radius; 0 without such an entry or for another shape.
  float GetRadius(vix::PoolString name);
  // The entry of that name, or null.
  CollisionPrimitiveEntry* FindPrimitive(vix::PoolString name) const;

  const DynamicCollisionData* GetCollisionData() const { return data; }
  const EntryTable& GetEntries() const { return entries; }
  bool IsEnabled() const { return enabled; }
  vix::ent::CallbackDrawable& GetDebugDrawable() { return mDebugDrawable; }

  // Draws the capsules while the collision drawing option is on.
  static void DrawDebug(vix::lev2::RenderDrawContext& context, vix::lev2::GfxTarget* target,
                        const vix::lev2::CallbackRenderable* renderable);

  // Whether the current application asks for the collision drawing; set by
  // the application, read by DrawDebug. Without an application everything is
  // drawn.
  using DrawOptionQuery = bool (*)(const vix::Application& application);
  static void SetDrawOptionQuery(DrawOptionQuery query);

  // Whether contacts of a capsule of that name reach an attack's receivers
  // (health, effects, scripts): "attack", "attack1", "attack2", "attack3".
  static bool IsAttackContactKey(vix::PoolString name);

private:
  void Switch(vix::PoolString name, bool on);
  // Prints, once per name, the error of a capsule switched on that no entry
  // holds or that looks like an attack but no contact key routes.
  void CheckSwitchedOn(vix::PoolString name);

  // The debug drawable's user data.
  struct DrawData {
    DynamicCollisionInst* mpComponent;
    vix::ent::Entity* mpEntity;
  };

  const DynamicCollisionData* data;
  EntryTable entries;
  bool enabled = true;
  vix::ent::CallbackDrawable mDebugDrawable;
  DrawData mDrawData;
  vix::lev2::GfxMaterial3DSolid* mpMaterial = nullptr; // owned, made on the first draw
  std::vector<vix::PoolString> mReported;               // names already in an error line
};

} // namespace tolv::ent
