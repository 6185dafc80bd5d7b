// The world controller's script functions: their registration, and the
// projectile helpers, the enemy operations, the skull comments and the
// flowers. Level scripts and state-machine actions call them on the
// component of the entity "world".
#include "common/archetypes/WorldController.h"
#include "common/archetypes/WorldShell.h"
#include "common/archetypes/world_skullvo.h"

#include "common/components/control/HealthControllable.h"
#include "common/components/control/ScriptControllable.h"
#include "common/components/control/SimpleMovable.h"
#include "common/components/control/Variables.h"
#include "common/menu/hud.h"

#include "pkg/ent/archetype.h"
#include "pkg/ent/entity.h"
#include "pkg/ent/scene.h"
#include "vix/kernel/assert.h"
#include "vix/kernel/debug.h"
#include "vix/lev2/aud/audiodevice.h"
#include "vix/reflect/ObjectFunctor.h"
#include "vix/rtti/Class.h"

#include <cmath>
#include <limits>

namespace tolv {

namespace {

using vix::PoolString;
using Vec3 = vix::TVector3<float>;

// Degrees per radian and radians per degree. Both are rounded, so a round trip is not exact: 90
// degrees times kRadians is 1.57077, a little under a quarter turn.
constexpr float kDegrees = 57.29578f;
constexpr float kRadians = 0.017453f;

struct WorldNames {
  PoolString mRocketTarget;
  PoolString mTrue;
  PoolString mBeingKilled;
};

// Interned at each use, never kept in a static: a level's scripts intern these
// names first, in the level's pool, which goes with the level.
WorldNames Names() {
  return {vix::AddPooledLiteral("rocket_target"), vix::AddPooledLiteral("true"), vix::AddPooledLiteral("being_killed")};
}

// The scene's active entities, through the world entity.
const std::list<vix::ent::Entity*>* ActiveEntities(const vix::ent::ComponentInst& component) {
  // Null when the component has no entity or the entity no scene. Otherwise callers get the
  // address of the scene's own list, not a copy.
  vix::ent::SceneInst* scene = component.GetEntity() != nullptr ? component.GetEntity()->GetSceneInst() : nullptr;
  return scene != nullptr ? &scene->GetActiveEntities() : nullptr;
}

// F is deduced from the member function pointer, so one helper serves every signature.
template <typename F> void RegisterFunctor(vix::reflect::Description& description, const char* name, F function) {
  description.AddFunctor(name, vix::reflect::MakeObjectFunctor(function));
}

} // namespace

void WorldControllerInst::Describe() {
  // The names the world controller compares with.
  vix::AddPooledLiteral("body");
  vix::AddPooledLiteral("/Machine/Trigger/Swap");
  vix::AddPooledLiteral("/player/kesh");
  vix::AddPooledLiteral("dash");

  using W = WorldControllerInst;
  auto& d = GetClassStatic()->Description();
  // The strings are the names that scripts call, so they must stay as they are even when a method
  // is renamed.
  RegisterFunctor(d, "EntityIsEnemy", &W::EntityIsEnemy);
  RegisterFunctor(d, "EntityIsPlayer", &W::EntityIsPlayer);
  RegisterFunctor(d, "PauseAllEnemies", &W::PauseAllEnemies);
  RegisterFunctor(d, "KillAllEnemies", &W::KillAllEnemies);
  RegisterFunctor(d, "GetNearestPlayer", &W::GetNearestPlayer);
  RegisterFunctor(d, "HeadtoEntityRandomly", &W::HeadtoEntityRandomly);
  RegisterFunctor(d, "RocketHeadtoEnemy", &W::RocketHeadtoEnemy);
  RegisterFunctor(d, "GetDeltaToEntity", &W::GetDeltaToEntity);
  RegisterFunctor(d, "GetDistanceToEntity", &W::GetDistanceToEntity);
  RegisterFunctor(d, "StartCinematic", &W::StartCinematic);
  RegisterFunctor(d, "AllowSkipCinematic", &W::AllowSkipCinematic);
  RegisterFunctor(d, "StartGamePlay", &W::StartGamePlay);
  RegisterFunctor(d, "IsConveyorEnabled", &W::IsConveyorEnabled);
  RegisterFunctor(d, "SetConveyorEnabled", &W::SetConveyorEnabled);
  RegisterFunctor(d, "SetCollisionEnabled", &W::SetCollisionEnabled);
  RegisterFunctor(d, "RumbleControllers", &W::RumbleControllers);
  RegisterFunctor(d, "DamageAllEntitiesWithArchetype", &W::DamageAllEntitiesWithArchetype);
  RegisterFunctor(d, "PlayQuorrSkullVO", &W::PlayQuorrSkullVO);
  RegisterFunctor(d, "PlayKeshSkullVO", &W::PlayKeshSkullVO);
  RegisterFunctor(d, "PlayGrixSkullVO", &W::PlayGrixSkullVO);
  RegisterFunctor(d, "PlayTobbleSkullVO", &W::PlayTobbleSkullVO);
  RegisterFunctor(d, "ShowFlowers", &W::ShowFlowers);
}

///////////////////////////////////////////////////////////////////////////////
// Enemies

void WorldControllerInst::KillAllEnemies() {
  const std::list<vix::ent::Entity*>* active = ActiveEntities(*this);
  if (active == nullptr)
    return;
  for (vix::ent::Entity* entity : *active) {
    if (!EntityIsEnemy(entity))
      continue;
    // The change asked for is the negated current health, so 30 becomes a change of -30. Health
    // and scripts are looked up separately: an enemy without health still starts its scripts.
    if (auto* health = entity->GetTypedComponent<ent::HealthControllableInst>())
      health->ChangeHealth(0.0f - health->GetHealth());
    if (auto* scripts = entity->GetTypedComponent<ent::ScriptControllableInst>())
      scripts->StartScripts(Names().mBeingKilled);
  }
}

void WorldControllerInst::DamageAllEntitiesWithArchetype(float damage, PoolString archetype) {
  const std::list<vix::ent::Entity*>* active = ActiveEntities(*this);
  if (active == nullptr)
    return;
  for (vix::ent::Entity* entity : *active) {
    // Entities placed without an archetype are passed over, and the name must match exactly.
    const vix::ent::Archetype* placed = entity != nullptr ? entity->GetArchetype() : nullptr;
    if (placed == nullptr || placed->GetName() != archetype)
      continue;
    // The damage comes in as a positive amount and is negated here: 25 becomes a health change of
    // -25.
    if (auto* health = entity->GetTypedComponent<ent::HealthControllableInst>())
      health->ChangeHealth(-damage);
  }
}

///////////////////////////////////////////////////////////////////////////////
// Projectiles

Vec3 WorldControllerInst::GetDeltaToEntity(vix::ent::Entity* from, vix::ent::Entity* to) {
  // A missing entity gives the zero vector, the same answer as two entities at one place.
  // GetDistanceToEntity tells them apart.
  if (from == nullptr || to == nullptr)
    return Vec3(0.0f, 0.0f, 0.0f);
  return to->GetPosition() - from->GetPosition();
}

float WorldControllerInst::GetDistanceToEntity(vix::ent::Entity* from, vix::ent::Entity* to) {
  // The largest float, not zero, so that a missing entity counts as farthest away in a search for
  // the nearest.
  if (from == nullptr || to == nullptr)
    return std::numeric_limits<float>::max();
  return GetDeltaToEntity(from, to).Mag();
}

Vec3 WorldControllerInst::HeadtoEntityRandomly(vix::ent::Entity* from, vix::ent::Entity* to, float speed,
                                               float spread) {
  if (from == nullptr || to == nullptr)
    return Vec3(0.0f, 0.0f, 0.0f);
  const Vec3 d = to->GetPosition() - from->GetPosition();
  // The bearing is measured from +Z towards +X: a target straight along +X gives a quarter turn.
  // The height difference is ignored, so the velocity comes out level.
  const float bearing = std::atan2(d.x, d.z);
  // The spread is the full width in degrees: 10 gives a jitter between -5 and 5. A spread of zero
  // or less is used as a fixed offset without a random draw.
  const float jitter = spread > 0.0f ? RandomRange(-spread / 2.0f, spread / 2.0f) : spread;
  Vec3 velocity(0.0f, 0.0f, speed);
  // Only the jitter is converted, because atan2 has already given the bearing in radians.
  velocity.RotateY(-(bearing + jitter * kRadians));
  return velocity;
}

void WorldControllerInst::RocketHeadtoEnemy(vix::ent::Entity* rocket, float range, float cone, float maxTurn) {
  if (rocket == nullptr) {
    vixprintf("WARNING: NULL rocket passed to RocketHeadToEnemy!\n");
    return;
  }
  auto* movable = rocket->GetTypedComponent<ent::SimpleMovableInst>();
  if (movable == nullptr)
    return;
  const Vec3 position = rocket->GetPosition();
  const Vec3 velocity = movable->GetVelocity();
  // The speed covers the vertical part too, and a turn below spends all of it on level flight: a
  // velocity of (3, 4, 0) goes on level at speed 5.
  const float speed = velocity.Mag();
  // Headings here are degrees from +X towards +Z, unlike the bearing in HeadtoEntityRandomly,
  // which starts at +Z.
  float heading = std::atan2(velocity.z, velocity.x) * kDegrees;

  // Just above the cone, so that a target exactly at the cone's edge is
  // still taken.
  float best = cone + cone * std::ldexp(1.0f, -23);
  if (const std::list<vix::ent::Entity*>* active = ActiveEntities(*this)) {
    for (vix::ent::Entity* entity : *active) {
      VIX_ASSERT_MSG(entity != nullptr, "NULL entity on ActiveEntities list!");
      const auto* variables = entity->GetTypedComponent<ent::VariablesComponentInst>();
      // A target is an entity whose variable "rocket_target" holds "true"; nothing else about it
      // is asked, not even whether it is an enemy.
      if (variables == nullptr || !variables->IsVariable(Names().mRocketTarget, Names().mTrue))
        continue;
      const Vec3 d = entity->GetPosition() - position;
      const float angle = std::atan2(d.z, d.x) * kDegrees - heading;
      // Range only admits or refuses a target; among those admitted the angle decides, not the
      // distance. Comparing squares saves a square root for each entity.
      if (std::fabs(angle) < std::fabs(best) && d.MagSquared() <= range * range)
        best = angle;
    }
  }
  // With a cone above zero, a best that no target has replaced is still just over the cone, so
  // this test fails and the velocity stays as it was.
  if (std::fabs(best) <= cone) {
    // One call turns at most maxTurn degrees: with a best of 25 and a maxTurn of 10, a heading of
    // 30 becomes 40.
    const float turn = std::fmin(std::fmax(best, -maxTurn), maxTurn);
    heading += turn;
    movable->SetVelocity(Vec3(std::cos(heading * kRadians), 0.0f, std::sin(heading * kRadians)) * speed);
  }
  // Converts to the movable's heading, which counts the other way from +Z: a flight along +X (0)
  // faces 90, and one along -X (180) gives -90, stored as 270. This is set even when no target was
  // found.
  float facing = 90.0f - heading;
  if (facing < 0.0f)
    facing += 360.0f;
  movable->SetHeading(facing);
}

///////////////////////////////////////////////////////////////////////////////
// Skull comments and flowers

void WorldControllerInst::BuildSkullVoiceOvers(vix::ent::SceneInst* scene) {
  WorldShell& shell = WorldShell::Get();
  // Without the hook the world is 0, which has no list of its own, so the comments come from the
  // general lists alone.
  const int world = shell.mSceneWorldIndex != nullptr ? shell.mSceneWorldIndex(scene) : 0;
  // The pointer is only borrowed: SkullVoiceOvers keeps and frees the tables.
  mpSkullVoiceOvers = SkullVoiceOvers::Build(world);
}

void WorldControllerInst::PlaySkullVO(int character) const {
  // Before BuildSkullVoiceOvers has run there are no tables, and the call stays silent.
  if (mpSkullVoiceOvers == nullptr)
    return;
  if (vix::lev2::AudioStream* stream = mpSkullVoiceOvers->mTables[character].Next())
    vix::lev2::AudioDevice::GetDevice()->PlayStream(stream);
}

void WorldControllerInst::PlayQuorrSkullVO() const { PlaySkullVO(SkullVoiceOvers::EQUORR); }
void WorldControllerInst::PlayKeshSkullVO() const { PlaySkullVO(SkullVoiceOvers::EKESH); }
void WorldControllerInst::PlayGrixSkullVO() const { PlaySkullVO(SkullVoiceOvers::EGRIX); }
void WorldControllerInst::PlayTobbleSkullVO() const { PlaySkullVO(SkullVoiceOvers::ETOBBLE); }

void WorldControllerInst::ShowFlowers() {
  WorldShell& shell = WorldShell::Get();
  if (shell.mHud != nullptr)
    shell.mHud()->mbShowFlowers = true;
}

} // namespace tolv
