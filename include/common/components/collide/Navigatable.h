// The navigatable keeps an entity on the level's navigation mesh (the mesh of
// the scene's entity named "world"). Once a frame, in the "navigate" family,
// it walks the entity from where its simple movable's step started to where
// the step ended, writes the corrected position back, reports landing,
// falling and walls to its entity, adds the conveyor while on the ground and
// writes the entity's transform from the movable's position and heading.
#pragma once

#include "common/components/collide/NavMesh.h"
#include "pkg/ent/componentref.h"

#include <cstdint>

namespace tolv {
class WorldControllerInst;
}

namespace tolv::ent {

class SimpleMovableInst;

class NavigatableData : public vix::rtti::RTTI<NavigatableData, vix::ent::ComponentData> {
public:
  static void Describe();

  vix::ent::ComponentInst* CreateComponent(vix::ent::Entity* entity) const override;

  bool mbDefaultClampFace = true;
};

class NavigatableInst
    : public vix::rtti::RTTI<NavigatableInst, vix::ent::ComponentInst, vix::rtti::AbstractPolicy> {
public:
  using Vec3 = vix::TVector3<float>;

  // The height of the walls that one frame's walk may climb or step down.
  static constexpr float kFrameStepBudget = 10.0f;

  static void Describe();

  NavigatableInst(const NavigatableData* data, vix::ent::Entity* entity);

  void DoUpdate(vix::ent::SceneInst* scene) override;
  bool Notify(const vix::event::Event* event) override;

  // Script functions. SetNavTri takes -1 ("not placed") or a ground triangle
  // of the mesh; any other number is refused with a warning and the current
  // triangle kept.
  void SetNavTri(int triangle);
  int GetNavTri() const { return mWalkState.miTriangle; }
  void SetClampFace(bool enable) { mbClampFace = enable; }
  bool IsClampFace() const { return mbClampFace; }

  // Finds the triangle under p and stores it; moves p onto the triangle's
  // plane when clamping without gravity. -1 when p is outside the mesh; the
  // current triangle, unchanged, when there is no mesh.
  int PlaceOnMesh(Vec3& p);
  // Where a straight move from the movable's position to the target would
  // end; changes neither the walk state nor the entity. The target itself
  // when the entity is not placed or has no simple movable.
  Vec3 ProbeWalk(const Vec3& target, bool grounded, bool stopAtWall, int* outTriangle, float stepBudget) const;
  // The normal of the current triangle; (0, 1, 0) before placing.
  Vec3 GetSurfaceNormal() const;

  const NavigatableData* GetNavigatableData() const { return mpData; }
  const NavWalkState& GetWalkState() const { return mWalkState; }
  const NavMeshData* GetMesh() const { return mpMesh; }

protected:
  // Stage 0: the instance, its entity and its movable; stage 1: the
  // entity's transform.
  void DoFetchAhead(int stage) const override;

private:
  // The "world" entity's mesh data, looked up while not yet found.
  const NavMeshData* FindMesh(vix::ent::SceneInst* scene);
  // A loaded mesh with the triangle in range.
  bool CanWalk() const;
  void Post(const vix::event::Event& event);
  void WriteTransform(const Vec3& position, float heading);
  // Whether the entity is a rocket (its name holds "rocket" and not
  // "explode"): the name stays with the entity, so it is read once.
  bool IsRocketEntity();

  const NavigatableData* mpData;
  bool mbClampFace;
  // -1 until IsRocketEntity has read the name, then 0 or 1.
  int8_t miRocket = -1;
  const NavMeshData* mpMesh = nullptr;
  NavWalkState mWalkState;
  // Kept from frame to frame: the entity's movable, the world's controller.
  vix::ent::EntityComponentRef<SimpleMovableInst> mMovable;
  vix::ent::SceneComponentRef<const WorldControllerInst> mController;
};

} // namespace tolv::ent
