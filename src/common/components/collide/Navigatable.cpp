// The navigatable's data and instance: the per-frame walk over the world's
// navigation mesh, placing on the mesh, probing and the surface normal.
#include "common/components/collide/Navigatable.h"

#include "common/archetypes/WorldController.h"
#include "common/components/control/SimpleMovable.h"
#include "common/events/surface_events.h"
#include "pkg/ent/entity.h"
#include "pkg/ent/scene.h"
#include "vix/kernel/debug.h"
#include "vix/kernel/prefetch.h"
#include "vix/reflect/ObjectFunctor.h"
#include "vix/reflect/ObjectPropertyType.h"

#include <cstring>

namespace tolv::ent {

namespace {

// Interned at each use: a name first interned during a level goes with the
// level's pool, so no static keeps one.
constexpr const char* kWorldName = "world";
vix::PoolString WorldName() { return vix::AddPooledLiteral(kWorldName); }

// Rockets report a wall instead of walking when they cannot be placed.
bool IsRocket(const vix::PoolString& name) {
  if (!name.IsSet())
    return false;
  const char* text = name.c_str();
  // "rocket_a" counts as a rocket, "rocket_explode" does not; the match is case-sensitive.
  return std::strstr(text, "rocket") != nullptr && std::strstr(text, "explode") == nullptr;
}

} // namespace

void NavigatableData::Describe() {
  vix::ent::ComponentDataClass::SetFamily(GetClassStatic(), "navigate");
  GetClassStatic()->Description().AddProperty(
      "DefaultClampFace", new vix::reflect::DirectObjectPropertyType<bool>(&NavigatableData::mbDefaultClampFace));
}

vix::ent::ComponentInst* NavigatableData::CreateComponent(vix::ent::Entity* entity) const {
  return new NavigatableInst(this, entity);
}

void NavigatableInst::Describe() {
  using vix::reflect::MakeObjectFunctor;
  auto& d = GetClassStatic()->Description();
  d.AddFunctor("SetNavTri", MakeObjectFunctor(&NavigatableInst::SetNavTri));
  d.AddFunctor("GetNavTri", MakeObjectFunctor(&NavigatableInst::GetNavTri));
  d.AddFunctor("SetClampFace", MakeObjectFunctor(&NavigatableInst::SetClampFace));
  d.AddFunctor("IsClampFace", MakeObjectFunctor(&NavigatableInst::IsClampFace));
}

// The data's flag is only the starting value: the instance keeps its own copy, which a
// ClampFaceEvent changes without touching the shared data. data must not be null.
NavigatableInst::NavigatableInst(const NavigatableData* data, vix::ent::Entity* entity)
    : RTTIType(data, entity), mpData(data), mbClampFace(data->mbDefaultClampFace), mController(kWorldName) {
  mWalkState.mbGrounded = false;
  SetFetchStages(0b11u);
}

// Stage 1 reads the transform's address out of the node, so it belongs after stage 0, which has
// asked for the node itself.
void NavigatableInst::DoFetchAhead(int stage) const {
  const vix::ent::Entity* entity = GetEntity();
  if (entity == nullptr)
    return;
  const vix::TransformNode& node = entity->GetDagNode().GetTransformNode();
  if (stage == 0) {
    vix::PrefetchObject(this);
    vix::PrefetchObject(&node);
    vix::PrefetchObject(mMovable.GetKept());
  } else if (stage == 1) {
    vix::PrefetchBytes(node.GetTransform(), 128);
  }
}

// Once found, the mesh pointer is kept and the scene is not searched again; a failed search is
// repeated at the next call. The mesh may still be unloaded, so callers check IsLoaded themselves.
const NavMeshData* NavigatableInst::FindMesh(vix::ent::SceneInst* scene) {
  if (mpMesh != nullptr || scene == nullptr)
    return mpMesh;
  vix::ent::Entity* world = scene->FindEntity(WorldName());
  const NavMeshInst* inst = world != nullptr ? world->GetTypedComponent<NavMeshInst>() : nullptr;
  if (inst != nullptr)
    mpMesh = inst->GetNavMeshData();
  return mpMesh;
}

// Does not look for the mesh, so it answers false until FindMesh has succeeded. The range check
// also covers -1, the value for being off the mesh.
bool NavigatableInst::CanWalk() const {
  return mpMesh != nullptr && mpMesh->IsLoaded() && mWalkState.miTriangle >= 0 &&
         mWalkState.miTriangle < mpMesh->GetNumTris();
}

void NavigatableInst::Post(const vix::event::Event& event) {
  if (GetEntity() != nullptr)
    GetEntity()->Notify(&event);
}

// -1 takes the entity off the mesh and is accepted even without one. Any other index needs a
// loaded mesh and a ground triangle, because Walk asserts both; otherwise the old triangle stays.
void NavigatableInst::SetNavTri(int triangle) {
  vix::ent::Entity* entity = GetEntity();
  const NavMeshData* mesh = FindMesh(entity != nullptr ? entity->GetSceneInst() : nullptr);
  const bool ground = mesh != nullptr && mesh->IsLoaded() && triangle >= 0 && triangle < mesh->GetNumTris() &&
                      !mesh->IsVerticalTri(triangle);
  if (triangle != -1 && !ground) {
    vixprintf("WARNING: Navigatable %s: SetNavTri(%d) names no ground triangle of the navigation mesh; "
              "keeping %d\n",
              GetEntityName().IsSet() ? GetEntityName().c_str() : "", triangle, mWalkState.miTriangle);
    return;
  }
  mWalkState.miTriangle = triangle;
}

// Returns true only for a ClampFaceEvent. The new flag takes effect at the next update or
// placement, where it sets the walk's starting mbGrounded.
bool NavigatableInst::Notify(const vix::event::Event* event) {
  const auto* clamp = static_cast<const event::ClampFaceEvent*>(event::ClampFaceEvent::GetClassStatic()->Cast(event));
  if (clamp == nullptr)
    return false;
  mbClampFace = clamp->GetEnable();
  return true;
}

// The movable has already proposed a new position. The walk runs from its previous position toward
// that one, and the place the mesh allows is written back to the movable and then to the
// transform. Without a movable nothing is written.
void NavigatableInst::DoUpdate(vix::ent::SceneInst* scene) {
  vix::ent::Entity* entity = GetEntity();
  const WorldControllerInst* controller = mController.Find(scene);
  FindMesh(scene);
  SimpleMovableInst* movable = mMovable.Get(entity);
  if (movable == nullptr)
    return;
  // The transform written at the end lies apart from the entity: fetched
  // while the walk runs.
  __builtin_prefetch(entity->GetDagNode().GetTransformNode().GetTransform());

  if (mWalkState.miTriangle >= 0) {
    // Without a loaded mesh there is nothing to walk on: the movable's own
    // position stands.
    if (CanWalk()) {
      const int tri = mWalkState.miTriangle;
      Vec3 position = movable->GetPreviousPosition();
      // The sign tells the side: negative is behind the triangle's plane, which for ground means
      // below it.
      const float d = mpMesh->DistanceToTriPlane(tri, position);
      bool walk = true;
      if (!mbClampFace && d < -0.1f) {
        if (IsRocketEntity()) {
          // Not walked: the rocket stays where its step started.
          mWalkState.mPosition = position;
          Post(event::WallCollisionEvent());
          walk = false;
        } else {
          // Puts the start 10 in front of the plane: with d = -2 it moves 12 along the normal. The
          // displacement below is taken from this raised start, so a target under the ground makes
          // the walk cross the plane from above and land.
          position += mpMesh->GetTriNormal(tri) * (10.0f - d);
        }
      }
      if (walk) {
        mWalkState.mPosition = position;
        mWalkState.mDisplacement = movable->GetPosition() - position;
        // Walk spends the budget on each wall it passes, so it is refilled for every update.
        mWalkState.mfStepBudget = kFrameStepBudget;
        // A clamped walker starts on the surface and follows its height; a free one starts in the
        // air and must cross the plane to be grounded.
        mWalkState.mbGrounded = mbClampFace;
        mpMesh->Walk(mWalkState);
        // A difference means the walk changed the state: a clamped walker stepped off something
        // too deep, or a free one landed. A free walker pressed down onto the ground lands anew,
        // so its floor event repeats with each such update.
        if (mWalkState.mbGrounded != mbClampFace) {
          if (mbClampFace)
            Post(event::FallCollisionEvent());
          else
            Post(event::FloorCollisionEvent());
        }
        if (mWalkState.mbHitWall)
          Post(event::WallCollisionEvent());
      }
      // Read after the walk, so a free walker gets the push in the update in which it lands. The
      // conveyor's second component acts along world z.
      if (mWalkState.mbGrounded && controller != nullptr && controller->IsConveyorEnabled() &&
          controller->GetWorldControllerData() != nullptr) {
        const vix::TVector2<float>& conveyor = controller->GetWorldControllerData()->GetConveyorVelocity();
        movable->AddImpulse(Vec3(conveyor.x, 0.0f, conveyor.y));
      }
      VIX_ASSERT_MSG(mWalkState.miTriangle >= 0, "Bad end triangle after NavMesh::Walk!");
      // For a rocket that was not walked this puts back its previous position, undoing the
      // movable's step.
      movable->SetPosition(mWalkState.mPosition);
    }
  } else if (IsRocketEntity()) {
    // Without a triangle a rocket reports a wall at every update, while its position stays as the
    // movable set it.
    Post(event::WallCollisionEvent());
  }
  WriteTransform(movable->GetPosition(), movable->GetHeading());
}

// A negative miRocket means the name has not been examined yet. The answer is then kept, which
// saves the string search per update; a later change of name goes unnoticed.
bool NavigatableInst::IsRocketEntity() {
  if (miRocket < 0)
    miRocket = IsRocket(GetEntityName()) ? 1 : 0;
  return miRocket == 1;
}

// Needs an entity with a transform. The rotation is rebuilt from the heading alone, so any tilt
// set on the transform before is lost.
void NavigatableInst::WriteTransform(const Vec3& position, float heading) {
  vix::ITransform3D* transform = GetEntity()->GetDagNode().GetTransformNode().GetTransform();
  transform->SetPosition(position);
  vix::TMatrix4<float> rotation;
  rotation.SetToIdentity();
  // Degrees to radians: a heading of 90 gives about 1.5708.
  rotation.RotateY(heading * 0.017453f);
  vix::TQuaternion<float> q;
  q.FromMatrix(rotation);
  transform->SetRotation(q);
}

// Finds the ground triangle by x and z only, so p's height does not matter, and where triangles
// overlap the lowest index wins. Without a loaded mesh the current triangle is returned and p
// stays as it is.
int NavigatableInst::PlaceOnMesh(Vec3& p) {
  vix::ent::Entity* entity = GetEntity();
  FindMesh(entity != nullptr ? entity->GetSceneInst() : nullptr);
  if (mpMesh == nullptr || !mpMesh->IsLoaded())
    return mWalkState.miTriangle;
  const int tri = mpMesh->FindTri(p);
  // Stored even when it is -1: a point off the mesh also ends walking until a triangle is set
  // again.
  mWalkState.miTriangle = tri;
  if (tri == -1)
    return -1;
  const SimpleMovableInst* movable = entity->GetTypedComponent<SimpleMovableInst>();
  // With gravity p is not written, so the caller's height stands; the fall event goes out whatever
  // Walk leaves in mbGrounded.
  if (movable != nullptr && movable->IsApplyGravity()) {
    mWalkState.mPosition = p;
    mWalkState.mDisplacement = Vec3();
    mWalkState.mfStepBudget = kFrameStepBudget;
    mWalkState.mbGrounded = mbClampFace;
    mpMesh->Walk(mWalkState);
    Post(event::FallCollisionEvent());
  } else if (mbClampFace) {
    // Moves along the normal, not straight down, so on a slope x and z shift too: with normal
    // (0.6, 0.8, 0) and distance 5, p moves by (-3, -4, 0).
    p -= mpMesh->GetTriNormal(tri) * mpMesh->DistanceToTriPlane(tri, p);
  }
  return tri;
}

// Walks a local state, so the entity's own walk state stays unchanged and no events are posted.
// When no walk is possible it returns target and leaves outTriangle unwritten, so callers should
// set that beforehand.
NavigatableInst::Vec3 NavigatableInst::ProbeWalk(const Vec3& target, bool grounded, bool stopAtWall, int* outTriangle,
                                                 float stepBudget) const {
  const vix::ent::Entity* entity = GetEntity();
  const SimpleMovableInst* movable = entity != nullptr ? entity->GetTypedComponent<SimpleMovableInst>() : nullptr;
  if (!CanWalk() || movable == nullptr)
    return target;
  NavWalkState probe;
  probe.mPosition = movable->GetPosition();
  probe.mDisplacement = target - probe.mPosition;
  probe.miTriangle = mWalkState.miTriangle;
  probe.mfStepBudget = stepBudget;
  probe.mbGrounded = grounded;
  probe.mbStopAtWall = stopAtWall;
  probe.mbHitWall = false;
  mpMesh->Walk(probe);
  if (outTriangle != nullptr)
    *outTriangle = probe.miTriangle;
  return probe.mPosition;
}

// Straight up stands in while there is no mesh or no valid triangle, so callers get a usable
// direction in the air as well.
NavigatableInst::Vec3 NavigatableInst::GetSurfaceNormal() const {
  if (mpMesh != nullptr && mWalkState.miTriangle >= 0 && mWalkState.miTriangle < mpMesh->GetNumTris())
    return mpMesh->GetTriNormal(mWalkState.miTriangle);
  return Vec3(0.0f, 1.0f, 0.0f);
}

} // namespace tolv::ent

VIX_RTTI_IMPLEMENT(tolv::ent::NavigatableData, "NavigatableData");
VIX_RTTI_IMPLEMENT(tolv::ent::NavigatableInst, "NavigatableInst");
