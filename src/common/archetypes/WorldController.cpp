// The world controller: data, switches, the per-frame referee step and the
// capsule contacts.
#include "common/archetypes/WorldController.h"

#include "common/archetypes/WorldShell.h"
#include "common/components/camera/CameraComponent.h"
#include "common/components/collide/DynamicCollision.h"
#include "common/components/control/CineControllable.h"
#include "common/components/control/SimpleMovable.h"
#include "common/components/control/TimerControllable.h"
#include "common/events/collision_events.h"
#include "player_components.h"

#include "pkg/ent/entity.h"
#include "pkg/ent/scene.h"
#include "vix/kernel/random.h"
#include "vix/math/frustum.h"
#include "vix/math/matrix4.h"
#include "vix/reflect/ObjectFunctor.h"
#include "vix/reflect/ObjectPropertyType.h"

namespace tolv {

// Runs the shared rules for the players once per frame. DoUpdate sets the camera lock, pushes
// players back inside the view planes and towards their common centre, then tests the capsules
// reported by the camera component against each other. Contacts stay in mContacts from frame to
// frame, so a begin event goes out when a pair first meets and an end event when a pass no longer
// finds it. ContactPass relies on its order: clear the marks, test, then end whatever stayed
// unmarked.
float RandomRange(float lo, float hi) {
  // The mask leaves 15 bits, 0 to 32767, so the fraction stays below 1: between 0 and 1, a draw of
  // 16384 gives 0.5.
  const int r = vix::Rand() & 0x7fff;
  return lo + (static_cast<float>(r) / 32768.0f) * (hi - lo);
}

WorldShell& WorldShell::Get() {
  static WorldShell shell;
  return shell;
}

///////////////////////////////////////////////////////////////////////////////
// Data

void WorldControllerData::Describe() {
  using vix::reflect::DirectObjectPropertyType;
  vix::ent::ComponentDataClass::SetFamily(GetClassStatic(), "collide");
  auto& d = GetClassStatic()->Description();
  d.AddProperty("ConveyorVelocity",
                new DirectObjectPropertyType<vix::TVector2<float>>(&WorldControllerData::mConveyorVelocity));
  d.AddProperty("LockCamera", new DirectObjectPropertyType<bool>(&WorldControllerData::mbLockCamera));
  d.AddProperty("PlanePushout", new DirectObjectPropertyType<bool>(&WorldControllerData::mbPlanePushout));
  d.AddProperty("PushoutForce", new DirectObjectPropertyType<float>(&WorldControllerData::mfPushoutForce));
  d.AnnotateProperty("PushoutForce", "editor.range.min", "0");
  d.AnnotateProperty("PushoutForce", "editor.range.max", "1000");
  d.AddProperty("PushoutDist", new DirectObjectPropertyType<float>(&WorldControllerData::mfPushoutDist));
  d.AnnotateProperty("PushoutDist", "editor.range.min", "0");
  d.AnnotateProperty("PushoutDist", "editor.range.max", "1000");
}

// The instance keeps this pointer and reads it every frame in LockGameCamera, so the data must
// outlive it.
vix::ent::ComponentInst* WorldControllerData::CreateComponent(vix::ent::Entity* entity) const {
  return new WorldControllerInst(this, entity);
}

///////////////////////////////////////////////////////////////////////////////
// Instance

// The script functions are registered with the script functions
// themselves (world_scriptfunctions.cpp).

WorldControllerInst::WorldControllerInst(const WorldControllerData* data, vix::ent::Entity* entity)
    : RTTIType(data, entity), mData(data),
      mpApplication(WorldShell::Get().mCurrentApplication != nullptr ? WorldShell::Get().mCurrentApplication()
                                                                     : nullptr) {}

void WorldControllerInst::PauseAllEnemies(bool pause) {
  // Until Startup or DoUpdate has set mpScene, the entity's own scene is used; without either,
  // nothing is written.
  vix::ent::SceneInst* scene = mpScene != nullptr ? mpScene : GetEntity()->GetSceneInst();
  if (scene != nullptr)
    scene->SetVariable(vix::AddPooledString("PauseAllEnemies"), vix::AddPooledString(pause ? "1" : "0"));
}

void WorldControllerInst::LockGameCamera() { world::SetCameraLocked(GetEntity(), mData->GetLockCamera()); }

void WorldControllerInst::DoUpdate(vix::ent::SceneInst* scene) {
  mpScene = scene;
  LockGameCamera();
  std::span<const ent::CameraCollisionRecord> records;
  std::span<const ent::CameraCollisionRecord> props;
  // With collision off, or without a camera component, both spans stay empty and ContactPass then
  // ends every contact still open.
  if (mbCollisionEnabled) {
    if (auto* camera = GetEntity()->GetTypedComponent<ent::CameraComponentInst>()) {
      ConfineAndLeash(camera->GetCameraData().GetFrustum());
      // An empty list has no element 0 to take the address of, so it becomes a null span of length
      // 0.
      if (const auto* list = camera->GetCollisionRecords())
        records = std::span<const ent::CameraCollisionRecord>(list->empty() ? nullptr : &(*list)[0], list->size());
      if (const auto* list = camera->GetPropCollisionRecords())
        props = std::span<const ent::CameraCollisionRecord>(list->empty() ? nullptr : &(*list)[0], list->size());
    }
  }
  ContactPass(records, props);
  PollControllerAttach();
  // The flag is cleared after one start, or the cinematic would start again every frame.
  if (mbDebugCinePending) {
    StartGamePlay();
    PauseAllEnemies(true);
    StartCinematic(vix::AddPooledString("debugcine"));
    mbDebugCinePending = false;
  }
  if (mbCinematicRunning)
    WatchSkip();
}

void WorldControllerInst::ContactPass(std::span<const ent::CameraCollisionRecord> records,
                                      std::span<const ent::CameraCollisionRecord> props) {
  for (WorldContact& contact : mContacts)
    contact.mbTouched = false;
  if (mbCollisionEnabled)
    TestContacts(records, props);
  EndContacts();
}

///////////////////////////////////////////////////////////////////////////////
// Confinement and leash

bool WorldControllerInst::ApplyPlaneRule(vix::ent::Entity* player, ent::SimpleMovableInst& movable,
                                         const vix::TPlane<float>& plane) {
  const float s = plane.GetPointDistance(movable.GetPosition());
  // Past this limit there is no push, only a warp for a player that has a follower. The target is
  // the last other active player in mPlayers and stays null if there is none.
  if (s < kPlaneWarpDistance) {
    if (world::HasFollower(player)) {
      vix::ent::Entity* target = nullptr;
      for (vix::ent::Entity* other : mPlayers)
        if (other != player && IsActivePlayer(other))
          target = other;
      world::WarpFollower(player, target, kWarpFollowDistance);
    }
    return false;
  }
  if (s < kPlaneMargin) {
    // The push is the length of the motive plus the depth below the margin: a motive of length 2
    // and a depth of 3 give 5 along a unit normal.
    movable.AddPushOut(plane.GetNormal() * (movable.GetMotive().Mag() - (s - kPlaneMargin)));
    return true;
  }
  return false;
}

void WorldControllerInst::ConfinePlayer(vix::ent::Entity* player, ent::SimpleMovableInst& movable,
                                        const vix::Frustum& frustum) {
  bool pushed = false;
  // Planes 0 and 1 are left out. The rule is called before pushed is read, so all four planes act
  // even after an earlier one has pushed.
  for (int i = 2; i < 6; ++i)
    pushed = ApplyPlaneRule(player, movable, frustum.mPlanes[i]) || pushed;
  // From here on only a pushed kesh matters: a dash that runs into a plane is cut short by
  // expiring its timer and stopping the movement.
  if (!pushed || player->GetName() != vix::AddPooledString("/player/kesh"))
    return;
  auto* cine = player->GetTypedComponent<ent::CineControllableInst>();
  if (cine == nullptr || !cine->IsDashing())
    return;
  if (auto* timers = player->GetTypedComponent<ent::TimerControllableInst>())
    timers->ExpireTimer(vix::AddPooledString("dash"));
  movable.Stop();
}

void WorldControllerInst::ConfineAndLeash(const vix::Frustum& frustum) {
  vix::TVector3<float> sum(0.0f, 0.0f, 0.0f);
  int count = 0;
  for (vix::ent::Entity* player : mPlayers) {
    auto* movable = player->GetTypedComponent<ent::SimpleMovableInst>();
    if (movable == nullptr || !IsActivePlayer(player))
      continue;
    sum += movable->GetPosition();
    ++count;
    ConfinePlayer(player, *movable, frustum);
  }
  // Without an active player the mean below would divide by zero.
  if (count == 0)
    return;
  const vix::TVector3<float> centroid = sum / static_cast<float>(count);
  for (vix::ent::Entity* player : mPlayers) {
    auto* movable = player->GetTypedComponent<ent::SimpleMovableInst>();
    // Wider than the test above: a dead or warped player that follows nobody does not count for
    // the centroid but is still held on the leash.
    if (movable == nullptr || world::FollowedEntity(player) != nullptr)
      continue;
    const vix::TVector3<float> d = movable->GetPosition() - centroid;
    const float squared = d.MagSquared();
    // The pull is just the excess: a player 3 units beyond kLeashDistance gets a push of length 3
    // towards the centroid. Passing this test also keeps length above zero for the division.
    if (squared > kLeashDistance * kLeashDistance) {
      const float length = vix::Sqrt(squared);
      movable->AddPushOut(-d / length * (length - kLeashDistance));
    }
  }
}

///////////////////////////////////////////////////////////////////////////////
// Contacts

namespace {

// Horizontal push of the summed radius in a random direction of the
// positive x, z quarter, for coincident centres.
vix::TVector3<float> RandomContactPush(float radius) {
  const float r1 = RandomRange(0.0f, 1.0f);
  const float r2 = RandomRange(0.0f, 1.0f);
  vix::TVector3<float> v(r2, 0.0f, r1);
  v.Normalize();
  return v * radius;
}

vix::TVector3<float> CapsuleBasePoint(const vix::ent::Entity& entity, const ent::Capsule& capsule) {
  vix::TMatrix4<float> world;
  entity.GetDagNode().GetTransformNode().GetMatrix(world);
  return entity.GetPosition() + capsule.mOffset.Transform3x3(world);
}

} // namespace

vix::TVector3<float> WorldControllerInst::SphereContact(const vix::TVector3<float>& p, const vix::TVector3<float>& q,
                                                        float radius) {
  const vix::TVector3<float> v = q - p;
  const float squared = v.MagSquared();
  // A zero vector means no contact, and spheres that just touch count as apart.
  if (squared >= radius * radius)
    return vix::TVector3<float>(0.0f, 0.0f, 0.0f);
  const float length = vix::Sqrt(squared);
  // Centres this close give no usable direction and would divide by nearly zero.
  if (length <= kCoincident)
    return RandomContactPush(radius);
  // The result points from p to q and is as long as the overlap: p at the origin, q at (3, 0, 4)
  // and radius 10 give distance 5 and the vector (3, 0, 4), of length 5.
  return v * (radius - length) / length;
}

namespace {

// The contact vector of two capsules standing on their base points.
vix::TVector3<float> CapsuleContactAt(const ent::Capsule& ca, const vix::TVector3<float>& baseA,
                                      const ent::Capsule& cb, const vix::TVector3<float>& baseB) {
  const vix::TVector3<float> d = baseB - baseA;
  const float radius = ca.mfRadius + cb.mfRadius;
  const float horizontal = d.x * d.x + d.z * d.z;
  if (horizontal >= radius * radius)
    return vix::TVector3<float>(0.0f, 0.0f, 0.0f);
  // When b's base lies above a's top point, those two points act as sphere centres; the next test
  // is the mirror case. Otherwise the heights overlap and the push stays horizontal.
  if (d.y > ca.mfHeight)
    return WorldControllerInst::SphereContact(baseA + vix::TVector3<float>(0.0f, ca.mfHeight, 0.0f), baseB, radius);
  if (-d.y > cb.mfHeight)
    return WorldControllerInst::SphereContact(baseA, baseB + vix::TVector3<float>(0.0f, cb.mfHeight, 0.0f), radius);
  const float m = vix::Sqrt(horizontal);
  if (m <= WorldControllerInst::kCoincident)
    return RandomContactPush(radius);
  // With radii 1 and 1.5 and d of (1.2, 0, 1.6), m is 2 and the overlap 0.5, so the push is (0.3,
  // 0, 0.4).
  return vix::TVector3<float>(d.x, 0.0f, d.z) * (radius - m) / m;
}

const ent::Capsule* AsCapsule(const ent::CameraCollisionRecord& record) {
  // A capsule returned from here therefore has an entity, which lets the callers use mpEntity
  // without a test of their own.
  if (record.mpEntity == nullptr)
    return nullptr;
  return static_cast<const ent::Capsule*>(ent::Capsule::GetClassStatic()->Cast(record.mpPrimitive));
}

} // namespace

vix::TVector3<float> WorldControllerInst::CapsuleContact(const ent::CameraCollisionRecord& a,
                                                         const ent::CameraCollisionRecord& b) {
  const ent::Capsule* ca = AsCapsule(a);
  const ent::Capsule* cb = AsCapsule(b);
  if (ca == nullptr || cb == nullptr)
    return vix::TVector3<float>(0.0f, 0.0f, 0.0f);
  return CapsuleContactAt(*ca, CapsuleBasePoint(*a.mpEntity, *ca), *cb, CapsuleBasePoint(*b.mpEntity, *cb));
}

void WorldControllerInst::GatherCapsules(std::span<const ent::CameraCollisionRecord> records,
                                         vix::vector<PlacedCapsule>& out) {
  out.clear();
  for (const ent::CameraCollisionRecord& record : records) {
    const ent::Capsule* capsule = AsCapsule(record);
    // Records that are not capsules get an entry too, with a null capsule, so that index i here
    // matches record i in TestContacts.
    out.push_back(PlacedCapsule{capsule, capsule != nullptr ? CapsuleBasePoint(*record.mpEntity, *capsule)
                                                            : vix::TVector3<float>(0.0f, 0.0f, 0.0f)});
  }
}

void WorldControllerInst::TestContacts(std::span<const ent::CameraCollisionRecord> records,
                                       std::span<const ent::CameraCollisionRecord> props) {
  // The base points are taken once per pass, at its start.
  GatherCapsules(records, mRecordCapsules);
  GatherCapsules(props, mPropCapsules);
  const vix::TVector3<float> zero(0.0f, 0.0f, 0.0f);
  auto test = [&](const ent::CameraCollisionRecord& a, const PlacedCapsule& pa, const ent::CameraCollisionRecord& b,
                  const PlacedCapsule& pb) {
    if (pa.mpCapsule == nullptr || pb.mpCapsule == nullptr)
      return;
    const vix::TVector3<float> v = CapsuleContactAt(*pa.mpCapsule, pa.mBase, *pb.mpCapsule, pb.mBase);
    // The contact functions return exact zeros for no contact, so an exact compare is enough.
    if (!(v == zero))
      HandleContact(a, b, v);
  };
  // j starts at i + 1, so a pair of records is tested once and no record meets itself: 4 records
  // make 6 tests.
  const size_t count = records.size();
  for (size_t i = 0; i < count; ++i)
    for (size_t j = i + 1; j < count; ++j)
      test(records[i], mRecordCapsules[i], records[j], mRecordCapsules[j]);
  // Props are tested against the records but not against each other, and the record is the first
  // side of the contact.
  for (size_t i = 0; i < count; ++i)
    for (size_t j = 0; j < props.size(); ++j)
      test(records[i], mRecordCapsules[i], props[j], mPropCapsules[j]);
}

void WorldControllerInst::HandleContact(const ent::CameraCollisionRecord& a, const ent::CameraCollisionRecord& b,
                                        const vix::TVector3<float>& v) {
  const vix::PoolString body = vix::AddPooledLiteral("body");
  // v points from a to b, so a is pushed against it and b along it. For v of (0.3, 0, 0.4), two
  // pushable bodies get (-1.5, 0, -2) and (1.5, 0, 2); a single pushable one takes the whole, 10
  // times v.
  if (a.mName == body && b.mName == body) {
    auto* m1 = a.mpEntity->GetTypedComponent<ent::SimpleMovableInst>();
    auto* m2 = b.mpEntity->GetTypedComponent<ent::SimpleMovableInst>();
    const bool c1 = m1 != nullptr && m1->IsPushOut();
    const bool c2 = m2 != nullptr && m2->IsPushOut();
    if (c1 && c2) {
      m1->AddPushOut(v * -10.0f * 0.5f);
      m2->AddPushOut(v * 10.0f * 0.5f);
    } else if (c1) {
      m1->AddPushOut(v * -10.0f);
    } else if (c2) {
      m2->AddPushOut(v * 10.0f);
    }
  }
  // A listed pair is only marked, which keeps the begin event from being sent every frame; the
  // push above is repeated as long as the bodies overlap.
  for (WorldContact& contact : mContacts)
    if (contact.Matches(a.mpEntity, a.mName, b.mpEntity, b.mName)) {
      contact.mbTouched = true;
      return;
    }
  mContacts.push_back(WorldContact{a.mpEntity, a.mName, b.mpEntity, b.mName, true});
  // Each side is told with the other as source, so the one event is turned round for the second
  // call.
  ent::event::CollisionEvent event(a.mpEntity, a.mName, b.mName);
  b.mpEntity->Notify(&event);
  event.SetSourceEntity(b.mpEntity);
  event.SetSourceCollisionPrimitiveKey(b.mName);
  event.SetDestCollisionPrimitiveKey(a.mName);
  a.mpEntity->Notify(&event);
}

void WorldControllerInst::EndContacts() {
  bool any = false;
  ent::event::CollisionEndEvent event;
  // Entities recorded in an earlier pass are called here and must still exist. The handlers must
  // not change mContacts, as the loop holds references into it.
  for (const WorldContact& contact : mContacts) {
    if (contact.mbTouched)
      continue;
    any = true;
    event.SetSourceEntity(contact.mpEntity1);
    event.SetSourceCollisionPrimitiveKey(contact.mKey1);
    event.SetDestCollisionPrimitiveKey(contact.mKey2);
    contact.mpEntity2->Notify(&event);
    event.SetSourceEntity(contact.mpEntity2);
    event.SetSourceCollisionPrimitiveKey(contact.mKey2);
    event.SetDestCollisionPrimitiveKey(contact.mKey1);
    contact.mpEntity1->Notify(&event);
  }
  if (!any)
    return;
  // Marked entries move down in place and keep their order: marked, unmarked, marked leaves two
  // entries.
  size_t kept = 0;
  for (size_t i = 0; i < mContacts.size(); ++i)
    if (mContacts[i].mbTouched)
      mContacts[kept++] = mContacts[i];
  mContacts.resize(kept);
}

} // namespace tolv

VIX_RTTI_IMPLEMENT(tolv::WorldControllerData, "WorldControllerData");
VIX_RTTI_IMPLEMENT(tolv::WorldControllerInst, "WorldControllerInst");
