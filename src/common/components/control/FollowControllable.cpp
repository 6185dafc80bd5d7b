// The follow controllable pair: the distance band around the leader,
// avoidance of the other players, warps, target choice and attacks.
#include "common/components/control/FollowControllable.h"

#include "common/archetypes/ActorArchetype.h"
#include "common/archetypes/WorldController.h"
#include "common/components/collide/DynamicCollision.h"
#include "common/components/collide/Navigatable.h"
#include "common/components/control/ChsmControllable.h"
#include "common/components/control/DataFault.h"
#include "common/components/control/GroundControllable.h"
#include "common/components/control/HealthControllable.h"
#include "common/components/control/PlayerFollowVishack.h"
#include "common/components/control/SimpleMovable.h"
#include "pkg/ent/archetypeasset.h"
#include "pkg/ent/entity.h"
#include "pkg/ent/scene.h"
#include "vix/application/app_context.h"
#include "vix/application/application.h"
#include "vix/kernel/debug.h"
#include "vix/math/quaternion.h"
#include "vix/reflect/ObjectPropertyType.h"

#include <algorithm>
#include <cmath>

namespace tolv::ent {

namespace {

// The pooled names this component looks up, made once so that the frame code does not pool strings
// again.
struct FollowNameTable {
  vix::PoolString world = vix::AddPooledString("world");
  vix::PoolString attack = vix::AddPooledString("/Machine/Trigger/FollowAttack");
  vix::PoolString body = vix::AddPooledString("body");
};

// The table is built on the first call. Both Describe methods call this, so it is ready when the
// types are described and not first needed in the middle of a frame.
const FollowNameTable& FollowNames() {
  static const FollowNameTable names;
  return names;
}

// One query shared by all followers. While it is null, following is allowed.
FollowControllableInst::NeverFollowQuery gNeverFollowQuery = nullptr;

bool FollowNeverIsOn() {
  const vix::Application* application = vix::AppContextStack::GetRef().GetCurrentApplication();
  return application != nullptr && gNeverFollowQuery != nullptr && gNeverFollowQuery(*application);
}

// The direction of (x, z), or zero when its length is 0.005 or less.
void FollowNormalise(float& x, float& z) {
  const float length = std::sqrt(x * x + z * z);
  if (length > FollowControllableInst::kEpsilon) {
    x /= length;
    z /= length;
  } else {
    x = 0.0f;
    z = 0.0f;
  }
}

vix::TVector3<float> FollowNormal(const vix::TVector3<float>& v) {
  const float length = v.Mag();
  if (length > FollowControllableInst::kEpsilon)
    return v * (1.0f / length);
  return vix::TVector3<float>();
}

// Moves speed toward target by at most step.
float FollowApproach(float speed, float target, float step) {
  // From speed 10 toward 20 with a step of 3 the result is 13. From 18 the target is within one
  // step and is returned exactly, so the speed does not swing around it.
  if (target - speed < -step)
    return speed - step;
  if (target - speed > step)
    return speed + step;
  return target;
}

float FollowSquared(float x) { return x * x; }

// An actor: its archetype, or the one its reference archetype stands for, is
// an actor archetype.
bool FollowIsActor(const vix::ent::Entity* entity) {
  const vix::ent::Archetype* archetype = entity != nullptr ? entity->GetArchetype() : nullptr;
  // A reference archetype is replaced by the one it refers to before the class test, because the
  // reference itself is not what tells an actor.
  if (const auto* reference = static_cast<const vix::ent::ReferenceArchetype*>(
          vix::ent::ReferenceArchetype::GetClassStatic()->Cast(archetype)))
    archetype = reference->GetReferenced();
  return archetype != nullptr && tolv::ActorArchetype::GetClassStatic()->Cast(archetype) != nullptr;
}

} // namespace

void FollowControllableData::Describe() {
  vix::ent::ComponentDataClass::SetFamily(GetClassStatic(), "control");
  auto& description = GetClassStatic()->Description();
  using Self = FollowControllableData;
  // One row for each float property, so that a new one needs only a row here and its member. The
  // log flag marks the radii, whose ranges span several orders of magnitude.
  struct Entry {
    const char* name;
    float Self::*member;
    const char* min;
    const char* max;
    bool log;
  };
  for (const Entry& e : {Entry{"WarpRadius", &Self::mfWarpRadius, "1", "5000", true},
                         Entry{"WarpToRadius", &Self::mfWarpToRadius, "1", "5000", true},
                         Entry{"RunTowardRadius", &Self::mfRunTowardRadius, "1", "2000", true},
                         Entry{"WalkTowardRadius", &Self::mfWalkTowardRadius, "1", "2000", true},
                         Entry{"WalkAwayRadius", &Self::mfWalkAwayRadius, "1", "2000", true},
                         Entry{"RunAwayRadius", &Self::mfRunAwayRadius, "1", "2000", true},
                         Entry{"AttackRadius", &Self::mfAttackRadius, "1", "2000", true},
                         Entry{"AggressiveRadius", &Self::mfAggressiveRadius, "1", "2000", true},
                         Entry{"AttackDelayMinSeconds", &Self::mfAttackDelayMinSeconds, "0", "10", false},
                         Entry{"AttackDelayMaxSeconds", &Self::mfAttackDelayMaxSeconds, "0", "10", false},
                         Entry{"AvoidPlayerMotive", &Self::mfAvoidPlayerMotive, "0", "10000", false},
                         Entry{"Acceleration", &Self::mfAcceleration, "0", "10000", false},
                         Entry{"CatchupSpeedMultiplier", &Self::mfCatchupSpeedMultiplier, "0", "3", false}}) {
    description.AddProperty(e.name, new vix::reflect::DirectObjectPropertyType<float>(e.member));
    description.AnnotateProperty(e.name, "editor.range.min", e.min);
    description.AnnotateProperty(e.name, "editor.range.max", e.max);
    if (e.log)
      description.AnnotateProperty(e.name, "editor.range.log", "true");
  }
  FollowNames();
}

vix::ent::ComponentInst* FollowControllableData::CreateComponent(vix::ent::Entity* entity) const {
  return new FollowControllableInst(this, entity);
}

void FollowControllableInst::Describe() { FollowNames(); }

FollowControllableInst::FollowControllableInst(const FollowControllableData* data, vix::ent::Entity* entity)
    : RTTIType(data, entity), mpData(data) {}

void FollowControllableInst::SetNeverFollowQuery(NeverFollowQuery query) { gNeverFollowQuery = query; }

// The centre is that of the capsule registered as "body". Without such a capsule, or with it
// disabled, the entity's own position is given with a radius of 0, and a null entity gives the
// origin.
FollowControllableInst::Vec3 FollowControllableInst::GetBodyCenter(const vix::ent::Entity* entity, float& radius) {
  radius = 0.0f;
  if (entity == nullptr)
    return Vec3();
  auto& node = const_cast<vix::ent::Entity*>(entity)->GetDagNode().GetTransformNode();
  vix::TMatrix4<float> world;
  node.GetMatrix(world);
  const Vec3 position = world.GetTranslation();
  const auto* collision = entity->GetTypedComponent<DynamicCollisionInst>();
  const CollisionPrimitiveEntry* entry = collision != nullptr ? collision->FindPrimitive(FollowNames().body) : nullptr;
  const auto* capsule = entry != nullptr && entry->enabled
                            ? static_cast<const Capsule*>(Capsule::GetClassStatic()->Cast(entry->primitive))
                            : nullptr;
  if (capsule == nullptr)
    return position;
  Vec3 translation;
  vix::TQuaternion<float> rotation;
  float scale = 1.0f;
  // The matrix is split up to get the rotation by itself. The capsule's offset is stored relative
  // to the entity and has to be turned with it.
  world.DecomposeMatrix(translation, rotation, scale);
  radius = capsule->mfRadius;
  return position + capsule->mOffset.Transform3x3(rotation.ToMatrix());
}

// Each required sibling component is checked, and the first missing one is reported and ends the
// reset with the state unchanged. After a full reset there is no leader, so Update stays idle
// until one is set.
void FollowControllableInst::Reset() {
  vix::ent::Entity* entity = GetEntity();
  if (entity == nullptr)
    return;
  if (entity->GetTypedComponent<SimpleMovableInst>() == nullptr) {
    ReportDataFault("Entity with FollowControllable must have a SimpleMovable!", entity);
    return;
  }
  if (entity->GetTypedComponent<NavigatableInst>() == nullptr) {
    ReportDataFault("Entity with FollowControllable must have a Navigatable!", entity);
    return;
  }
  if (entity->GetTypedComponent<GroundControllableInst>() == nullptr) {
    ReportDataFault("Entity with FollowControllable must have a GroundControllable!", entity);
    return;
  }
  if (entity->GetTypedComponent<ChsmControllableInst>() == nullptr) {
    ReportDataFault("Entity with FollowControllable must have a CHSM!", entity);
    return;
  }
  mpFollowed = nullptr;
  mbEngaged = false;
  mfAttackTimer = 0.0f;
  mfSpeed = 0.0f;
}

// Places the follower near the target, or near its leader when the target is null. The distance is
// reduced by the target's body radius.
void FollowControllableInst::Warp(float distance, vix::ent::Entity* target) {
  if (target == nullptr)
    target = mpFollowed;
  vix::ent::Entity* entity = GetEntity();
  SimpleMovableInst* movable = entity != nullptr ? entity->GetTypedComponent<SimpleMovableInst>() : nullptr;
  if (target == nullptr || movable == nullptr)
    return;
  // The old position is taken and handed to the vishack component before the character moves,
  // since it can no longer be read afterwards.
  const Vec3 p = movable->GetPosition();
  if (auto* vishack = entity->GetTypedComponent<PlayerFollowVishackComponentInst>())
    vishack->StartWarp(p);
  else
    vixprintf("WARNING: Cannot tell vishack that I'm warping!\n");

  float r = 0.0f;
  const Vec3 c = GetBodyCenter(target, r);
  // The aim lies on the line from the target to the follower, on the follower's side. With the
  // follower at x = 0, the target at x = 100, a radius of 10 and a distance of 40, k is 30 and the
  // aim is x = 70.
  const float k = std::max(distance - r, 0.0f);
  const Vec3 aim = c - FollowNormal(c - p) * k;

  const NavigatableInst* targetNav = target->GetTypedComponent<NavigatableInst>();
  if (targetNav == nullptr) {
    vixprintf("WARNING: Cannot warp to followed entity because followed entity doesn't have a navigatable!\n");
    return;
  }
  // The probe starts from the target's own triangle, so the end point is one that can be reached
  // from the target on the mesh. It writes the triangle it ends on back into the variable.
  int triangle = targetNav->GetNavTri();
  const Vec3 end = targetNav->ProbeWalk(aim, true, false, &triangle, 1e7f);
  movable->Warp(end + Vec3(0.0f, kWarpLift, 0.0f));
  // The follower's navigation receives the triangle that belongs to the end point. Otherwise it
  // would go on from the one it stood on before the warp.
  if (auto* navigatable = entity->GetTypedComponent<NavigatableInst>())
    navigatable->SetNavTri(triangle);
}

void FollowControllableInst::DoUpdate(vix::ent::SceneInst* scene) { Update(scene, scene->mfDeltaTime); }

// Keeps the follower within a distance band around the leader: too far moves it closer, too near
// backs it off, and in between it may fight. A follower without a leader or without health does
// nothing.
void FollowControllableInst::Update(vix::ent::SceneInst* scene, float dt) {
  if (FollowNeverIsOn() || mpFollowed == nullptr)
    return;
  vix::ent::Entity* entity = GetEntity();
  const SimpleMovableInst* movable = entity != nullptr ? entity->GetTypedComponent<SimpleMovableInst>() : nullptr;
  if (movable == nullptr)
    return;
  const auto* health = entity->GetTypedComponent<HealthControllableInst>();
  if (health != nullptr && health->GetHealth() <= 0.0f)
    return;
  // The timer runs on in every active frame, also while moving, and may fall below 0. An attack is
  // allowed once it is no longer positive.
  mfAttackTimer -= dt;

  float rL = 0.0f;
  const Vec3 leader = GetBodyCenter(mpFollowed, rL);
  const Vec3 c = leader - movable->GetPosition();
  const float dx = c.x;
  const float dz = c.z;
  // The warp test counts the height difference, so a leader far above or below triggers it. The
  // band tests use only the ground plane.
  const float d3 = c.MagSquared();
  const float d2 = dx * dx + dz * dz;

  if (d3 > FollowSquared(mpData->mfWarpRadius + rL))
    Warp(mpData->mfWarpToRadius, nullptr);

  // An engaged follower is held by the run radii, an idle one by the walk radii. With
  // WalkTowardRadius 200, RunTowardRadius 400 and a leader's radius of 20, an idle follower sets
  // off beyond 220, but one in a fight stays until 420.
  const float outer = (mbEngaged ? mpData->mfRunTowardRadius : mpData->mfWalkTowardRadius) + rL;
  const float inner = (mbEngaged ? mpData->mfRunAwayRadius : mpData->mfWalkAwayRadius) + rL;
  if (d2 > FollowSquared(outer)) {
    Move(dx, dz, d2 > FollowSquared(mpData->mfRunTowardRadius), 1.0f, dt);
    mbEngaged = false;
  } else if (d2 < FollowSquared(inner)) {
    // The direction still points at the leader. The sign of -1 makes the speed negative, and that
    // is what moves the follower away.
    Move(dx, dz, d2 < FollowSquared(mpData->mfRunAwayRadius), -1.0f, dt);
    mbEngaged = false;
  } else {
    Engage(scene, dt);
  }
}

// Combines three things into the motive: the way to the aim, a push away from other players, and a
// speed that changes by limited steps. The aim may have any length, and the sign selects toward
// (1) or away (-1).
void FollowControllableInst::Move(float aimX, float aimZ, bool run, float sign, float dt) {
  vix::ent::Entity* entity = GetEntity();
  auto* movable = entity->GetTypedComponent<SimpleMovableInst>();
  const Vec3 own = movable->GetPosition();

  float avoidX = 0.0f;
  float avoidZ = 0.0f;
  vix::ent::SceneInst* scene = entity->GetSceneInst();
  const auto* world =
      scene != nullptr ? scene->FindTypedEntityComponent<tolv::WorldControllerInst>(FollowNames().world) : nullptr;
  if (world != nullptr) {
    for (vix::ent::Entity* player : world->GetPlayers()) {
      // The leader is left out of the avoidance, because the distance band already governs how
      // near the follower may come.
      if (player == nullptr || player == entity || player == mpFollowed)
        continue;
      float rP = 0.0f;
      const Vec3 p = GetBodyCenter(player, rP);
      float gx = own.x - p.x;
      float gz = own.z - p.z;
      if (gx * gx + gz * gz < FollowSquared(mpData->mfWalkAwayRadius)) {
        // Each nearby player pushes with the same strength, however near. Two on opposite sides
        // cancel out, and one on the very same spot gives no direction and so no push.
        FollowNormalise(gx, gz);
        avoidX += gx * mpData->mfAvoidPlayerMotive;
        avoidZ += gz * mpData->mfAvoidPlayerMotive;
      }
    }
  }

  const auto* leaderMovable = mpFollowed->GetTypedComponent<SimpleMovableInst>();
  const float m = leaderMovable != nullptr ? leaderMovable->GetMotive().Mag() : 0.0f;
  const auto* ground = entity->GetTypedComponent<GroundControllableInst>();
  float wanted = 0.0f;
  // The follower keeps up with a leader faster than itself but does not fall below its own pace.
  // With a leader at 300, a multiplier of 1.5 and a run speed of 400 it wants 450; if the leader
  // stands, 400.
  if (run)
    wanted = std::max(m * mpData->mfCatchupSpeedMultiplier, ground != nullptr ? ground->GetRunSpeed() : 0.0f);
  else
    wanted = std::max(m, ground != nullptr ? ground->GetWalkSpeed() : 0.0f);
  // The speed is signed, so a change from backing off to approaching passes through 0. From -100
  // toward 200 with an acceleration of 500 and dt 0.02, this frame gives -90.
  mfSpeed = FollowApproach(mfSpeed, sign * wanted, mpData->mfAcceleration * dt);

  float vx = aimX + avoidX;
  float vz = aimZ + avoidZ;
  FollowNormalise(vx, vz);
  // The push is added in full besides bending the direction, so that it also works while the speed
  // is still near 0.
  const Vec3 motive(vx * mfSpeed + avoidX, 0.0f, vz * mfSpeed + avoidZ);
  if (IsStepBlocked(motive, dt)) {
    // Backed into a corner or walking straight at a wall: the follower
    // stands (and the ground control shows it standing) instead of pushing
    // on the spot; it sets off again, from a standstill, once the way opens.
    mfSpeed = 0.0f;
    movable->SetMotive(Vec3());
    return;
  }
  movable->SetMotive(motive);
}

// Tries the step on the navigation mesh without taking it. It counts as blocked only when the end
// point has hardly moved, so a step that slides along a wall is still allowed.
bool FollowControllableInst::IsStepBlocked(const Vec3& motive, float dt) const {
  const Vec3 step(motive.x * dt, 0.0f, motive.z * dt);
  // A step this small would look blocked on open ground too, so it is not judged.
  if (step.MagSquared() <= FollowSquared(kEpsilon))
    return false;
  const vix::ent::Entity* entity = GetEntity();
  const auto* navigatable = entity->GetTypedComponent<NavigatableInst>();
  const auto* movable = entity->GetTypedComponent<SimpleMovableInst>();
  // Without a triangle to start from the mesh cannot answer, and the step is let through.
  if (navigatable == nullptr || navigatable->GetNavTri() < 0)
    return false;
  const Vec3 own = movable->GetPosition();
  // No triangle is asked for, because the probe's result is only compared and the follower has not
  // moved yet.
  const Vec3 end = navigatable->ProbeWalk(own + step, navigatable->IsClampFace(), false, nullptr,
                                          NavigatableInst::kFrameStepBudget);
  return FollowSquared(end.x - own.x) + FollowSquared(end.z - own.z) <= FollowSquared(kEpsilon);
}

void FollowControllableInst::Decelerate(float dt) {
  auto* movable = GetEntity()->GetTypedComponent<SimpleMovableInst>();
  mfSpeed = FollowApproach(mfSpeed, 0.0f, mpData->mfAcceleration * dt);
  // The motive keeps its way and shrinks with the speed. The speed of a
  // follower that was backing off is negative: scaled by it, the motive
  // would turn round toward the leader, and back again the next frame.
  movable->SetMotive(FollowNormal(movable->GetMotive()) * std::fabs(mfSpeed));
}

// Each frame takes the first stage that applies: no target, out of reach, not facing, still
// waiting, attack. Only the last one fires the trigger and sets a new delay.
void FollowControllableInst::Engage(vix::ent::SceneInst* scene, float dt) {
  vix::ent::Entity* target = FindAttackTarget(scene);
  if (target == nullptr) {
    mbEngaged = false;
    // With the timer at 0, the first attack on the next target does not wait out a delay left over
    // from the last one.
    mfAttackTimer = 0.0f;
    Decelerate(dt);
    return;
  }
  // Set before the range check, so that a follower running at its target is already held by the
  // wider choice of radii in Update.
  mbEngaged = true;
  vix::ent::Entity* entity = GetEntity();
  auto* movable = entity->GetTypedComponent<SimpleMovableInst>();
  float rT = 0.0f;
  const Vec3 e = GetBodyCenter(target, rT) - movable->GetPosition();
  if (e.MagSquared() >= FollowSquared(mpData->mfAttackRadius + rT)) {
    Move(e.x, e.z, true, 1.0f, dt);
    return;
  }
  Decelerate(dt);
  const float h = tolv::HeadingDeltaToEntity(entity, target);
  // The follower turns on the spot until it faces the target within the tolerance. The difference
  // is added to its own heading to get the absolute heading that the turn expects.
  if (std::fabs(h) > kFacingTolerance) {
    const auto* ground = entity->GetTypedComponent<GroundControllableInst>();
    movable->TurnTowardHeading(movable->GetHeading() + h, ground != nullptr ? ground->GetHeadingSpeed() : 0.0f, dt);
    return;
  }
  if (mfAttackTimer > 0.0f)
    return;
  // FindTrigger gives null when the machine has no such trigger, and TriggerActivate accepts that
  // and does nothing.
  if (auto* chsm = entity->GetTypedComponent<ChsmControllableInst>())
    chsm->TriggerActivate(chsm->FindTrigger(FollowNames().attack));
  mfAttackTimer = tolv::RandomRange(mpData->mfAttackDelayMinSeconds, mpData->mfAttackDelayMaxSeconds);
}

// Picks the living actor whose body surface is nearest to the follower, among those that stand
// within a band around the leader. Null means that none qualifies.
vix::ent::Entity* FollowControllableInst::FindAttackTarget(vix::ent::SceneInst* scene) const {
  if (scene == nullptr || mpFollowed == nullptr)
    return nullptr;
  float rS = 0.0f;
  float rL = 0.0f;
  const Vec3 s = GetBodyCenter(GetEntity(), rS);
  const Vec3 l = GetBodyCenter(mpFollowed, rL);
  // With RunAwayRadius 100, RunTowardRadius 400, AggressiveRadius 50 and a leader's radius of 20,
  // the band runs from 70 to 470 around the leader. The inner edge is kept from going below 0.
  const float inner0 = std::max(mpData->mfRunAwayRadius + rL - mpData->mfAggressiveRadius, 0.0f);
  const float outer0 = rL + mpData->mfRunTowardRadius + mpData->mfAggressiveRadius;
  // The search starts from the farthest distance worth going to, so a candidate at or beyond it is
  // never chosen.
  float best = mpData->mfAggressiveRadius + mpData->mfAttackRadius;
  vix::ent::Entity* result = nullptr;
  for (vix::ent::Entity* candidate : scene->GetActiveEntities()) {
    if (!FollowIsActor(candidate))
      continue;
    const auto* health = candidate->GetTypedComponent<HealthControllableInst>();
    if (health == nullptr || !(health->GetHealth() > 0.0f))
      continue;
    float rE = 0.0f;
    const Vec3 e = GetBodyCenter(candidate, rE);
    // Keeps the follower from picking targets on a floor well above or below its own.
    if (!(std::fabs(s.y - e.y) < kTargetHeightBand))
      continue;
    const float q = (e - l).MagSquared();
    // The candidate's own radius widens the band on both sides. With a radius of 30, the band of
    // 70 to 470 becomes 40 to 500, so touching the band is enough.
    const float ri = rE > inner0 ? 0.0f : inner0 - rE;
    const float ro = rE + outer0;
    if (!(FollowSquared(ri) < q && q < FollowSquared(ro)))
      continue;
    const float dist = (e - s).Mag() - rE;
    // The comparison is strict, so of two equally near candidates the one listed first is kept.
    if (dist < best) {
      best = dist;
      result = candidate;
    }
  }
  return result;
}

} // namespace tolv::ent

VIX_RTTI_IMPLEMENT(tolv::ent::FollowControllableData, "FollowControllableData");
VIX_RTTI_IMPLEMENT(tolv::ent::FollowControllableInst, "FollowControllableInst");
