// Fighting in the play-through (see fighting.h).
#include "fighting.h"

#include "../e2e/e2e_frames.h"

#include "common/archetypes/ActorArchetype.h"
#include "common/components/particle/ParticleControllable.h"
#include "common/scene/tolvsceneinst.h"
#include "pkg/ent/archetypeasset.h"

#include <cstring>

namespace playthrough {

namespace {

// The name that fired rockets are found by, both to see one in flight and to wait until none is
// left.
const char kRocketName[] = "/player/rocket/<spawn>";

} // namespace

int Enemies(vix::ent::Entity** out, int capacity) {
  int count = 0;
  tolv::TolvSceneInst* scene = Scene();
  if (scene == nullptr)
    return 0;
  for (vix::ent::Entity* entity : scene->GetActiveEntities()) {
    const char* name = entity->GetName().c_str();
    const vix::ent::Archetype* archetype = entity->GetArchetype();
    // A reference archetype is replaced by the one it refers to, so the actor test below judges
    // the archetype behind it.
    if (const auto* reference = static_cast<const vix::ent::ReferenceArchetype*>(
            vix::ent::ReferenceArchetype::GetClassStatic()->Cast(archetype)))
      archetype = reference->GetReferenced();
    const bool actor = archetype != nullptr && tolv::ActorArchetype::GetClassStatic()->Cast(archetype) != nullptr;
    // The name test drops all under "/player/", rockets as well as characters. Enemies past the
    // capacity are left out, so the count returned never exceeds the buffer.
    if (entity->GetTypedComponent<tolv::ent::HealthControllableInst>() != nullptr && name != nullptr &&
        std::strncmp(name, "/player/", 8) != 0 && actor && count < capacity)
      out[count++] = entity;
  }
  return count;
}

void ExpectTheFightsHeard(double levelStart, Weapon weapon) {
  E2E_CHECK(HeardSince(levelStart, "attack"), "no attack sound in the fights of %s", LevelName());
  if (weapon == Weapon::kRockets)
    E2E_CHECK(HeardSince(levelStart, "hurt", 36), "no rocket's blast in %s", LevelName());
  else
    E2E_CHECK(HeardSince(levelStart, "attack", 72), "no hit sound when an attack landed in %s", LevelName());
  E2E_CHECK(HeardSince(levelStart, "hurt", 60), "no enemy of %s made a hurt sound", LevelName());
  E2E_CHECK(HeardSince(levelStart, "hurt", 48), "no enemy of %s made a death sound", LevelName());
  E2E_CHECK(AnyCharacterHurt(), "no enemy of %s hurt a character back", LevelName());
}

bool BeatEveryEnemy(double levelStart) {
  vix::ent::Entity* enemies[16];
  const int count = Enemies(enemies, 16);
  // The list is taken once. An enemy beaten before its turn is no longer active, so Fight skips
  // its loop and returns true for it.
  for (int i = 0; i < count; ++i)
    if (!Fight(enemies[i], Weapon::kBlows, false, 90.0, [] {}))
      return false;
  // Without enemies there was no fight, and the sound checks would fail for nothing.
  if (count > 0)
    ExpectTheFightsHeard(levelStart, Weapon::kBlows);
  return true;
}

bool FireARocketAt(vix::ent::Entity* enemy) {
  Checkpoint("rocket");
  char what[64];
  std::snprintf(what, sizeof what, "%s, to fire at", enemy->GetName().c_str());
  // The walk stops at 320, the same reach Fight uses for rockets.
  if (!WalkTo(PositionOf(enemy), [&] { return Flat(PositionOf(enemy), PositionOf(ActiveCharacter())) < 320.0f; }, 30.0,
              what))
    return false;
  vix::ent::Entity* enemies[16];
  const int count = Enemies(enemies, 16);
  float before[16];
  // Every enemy's health is noted, not just the target's, because the rocket steers and may strike
  // another.
  for (int i = 0; i < count; ++i)
    before[i] = enemies[i]->GetTypedComponent<tolv::ent::HealthControllableInst>()->GetHealth();
  const double since = gGameTime;
  Attack(Weapon::kRockets, enemy, [] { Step(); });
  bool flew = false, burst = false;
  int struck = -1;
  // The result is not used: the flags gathered in the frames let the checks below tell which part
  // failed.
  StepUntil(
      [&] {
        vix::ent::Entity* rockets[4];
        const int flying = ActiveNamed(kRocketName, rockets, 4);
        flew = flew || flying > 0;
        for (int r = 0; r < flying && r < 4; ++r)
          if (const auto* particles = rockets[r]->GetTypedComponent<tolv::ent::ParticleControllableInst>())
            burst = burst || particles->IsEnabled();
        // The fall is measured from before the shot: 60 to 40 passes 19.5, one blow from 60 to 50
        // does not.
        for (int i = 0; i < count && struck < 0; ++i)
          if (before[i] - enemies[i]->GetTypedComponent<tolv::ent::HealthControllableInst>()->GetHealth() >= 19.5f)
            struck = i;
        // Strike and burst may show in different frames, so the wait goes on until both were seen.
        return struck >= 0 && burst;
      },
      3.0);
  e2e::TakeShot("rocket");
  E2E_CHECK(flew, "Ctrl on the move fired no rocket");
  E2E_CHECK(HeardSince(since, "attack", 84), "the rocket left without its sound");
  // This must return before the groan check, which uses struck as an index.
  if (!E2E_CHECK(struck >= 0, "the rocket struck no enemy"))
    return false;
  E2E_CHECK(burst, "the rocket did not burst where it struck");
  E2E_CHECK(HeardSince(since, "hurt", 36), "%s made no blast groan: its \".rocket\" group did not run",
            enemies[struck]->GetName().c_str());
  return E2E_CHECK(StepUntil([] { return ActiveNamed(kRocketName) == 0; }, 3.0), "the spent rocket stays in the level");
}

} // namespace playthrough
