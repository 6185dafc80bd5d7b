// Fighting in the play-through: an attack as a player makes it (a blow, or
// a rocket fired on the move), a fight with one enemy walked up to and
// attacked until it is beaten, every enemy of a level beaten in turn, and
// what the fights must have made heard.
#pragma once

#include "steering.h"

#include "common/components/control/HealthControllable.h"
#include "pkg/ent/entity.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>

namespace playthrough {

// The enemies: actors with health that are no player character.
int Enemies(vix::ent::Entity** out, int capacity);

// Health falls by whole blows: 10 for a character's attack, 20 for a
// rocket, and their sums when both land in one frame.
struct HealthWatch {
  explicit HealthWatch(tolv::ent::HealthControllableInst* health)
      : mpHealth(health), mfPrevious(health->GetHealth()) {}
  // Notes a fall since the last look; true when there was one.
  bool Look() {
    const float now = mpHealth->GetHealth();
    if (now >= mfPrevious)
      return false;
    mbOdd = mbOdd || std::fabs(std::fmod(mfPrevious - now, 10.0f)) > 0.01f;
    mfLastFall = mfPrevious - now;
    mfPrevious = now;
    return true;
  }
  tolv::ent::HealthControllableInst* mpHealth;
  float mfPrevious;
  float mfLastFall = 0.0f;
  bool mbOdd = false;
};

// How a fight is fought: blows from close by, or rockets from out of the
// enemy's reach.
enum class Weapon { kBlows, kRockets };

// One attack as a player makes it: for a blow, standing still, the attack
// key held for a moment, then a pause; for a rocket, an arrow held toward
// the enemy and the attack key tapped on the move, then the rocket's flight.
template <typename Frame> void Attack(Weapon weapon, vix::ent::Entity* enemy, Frame frame) {
  if (weapon == Weapon::kRockets) {
    const Vec3 d = PositionOf(enemy) - PositionOf(ActiveCharacter());
    HoldArrows(ArrowsToward(d.x, d.z));
    for (double stop = gGameTime + 0.1; gGameTime < stop && StillInLevel();)
      frame();
  }
  PushKey(SDL_SCANCODE_LCTRL, true);
  for (double stop = gGameTime + (weapon == Weapon::kRockets ? 0.15 : 0.2); gGameTime < stop && StillInLevel();)
    frame();
  PushKey(SDL_SCANCODE_LCTRL, false);
  ReleaseArrows();
}

// Fights one enemy: walks up to it and attacks until it is gone, or with
// `untilDown` until its health is spent; the companions may join in.
// `each` runs after every frame of the fight.
template <typename Each>
bool Fight(vix::ent::Entity* enemy, Weapon weapon, bool untilDown, double seconds, Each each) {
  const float reach = weapon == Weapon::kRockets ? 320.0f : 80.0f;
  auto* health = enemy->GetTypedComponent<tolv::ent::HealthControllableInst>();
  char what[64];
  std::snprintf(what, sizeof what, "the enemy %s", enemy->GetName().c_str());
  HealthWatch watch(health);
  auto standing = [&] { return IsActive(enemy) && !(untilDown && health->GetHealth() <= 0.0f); };
  auto frame = [&] {
    Step();
    watch.Look();
    each();
  };
  const double end = gGameTime + seconds;
  int attacks = 0;
  while (standing() && gGameTime < end) {
    // A lead with no life left cannot fight: the player swaps (+) to the
    // next character, as often as it takes to find one still standing.
    for (int swaps = 0; swaps < 4 && standing() && ActiveCharacter() != nullptr && LifeOf(ActiveCharacter()) <= 0.0f;
         ++swaps) {
      ReleaseArrows();
      Press(SDL_SCANCODE_KP_PLUS);
      Wait(0.3);
    }
    // Up to it, facing it as the walk ends, then standing still; walked on
    // toward where it went when it is moved on the way (a companion's blow
    // knocks a heavy enemy back).
    bool near = false;
    for (int legs = 0; legs < 4 && !near; ++legs) {
      const Vec3 goal = PositionOf(enemy);
      if (!WalkTo(goal,
                  [&] {
                    return !standing() || Flat(PositionOf(enemy), PositionOf(ActiveCharacter())) < reach ||
                           Flat(PositionOf(enemy), goal) > reach;
                  },
                  30.0, what))
        return false;
      near = !standing() || Flat(PositionOf(enemy), PositionOf(ActiveCharacter())) < reach;
    }
    if (!E2E_CHECK(near, "%s moved away four times while the character walked up to it", what))
      return false;
    ReleaseArrows();
    if (!standing())
      break;
    Attack(weapon, enemy, frame);
    ++attacks;
    for (double stop = gGameTime + (weapon == Weapon::kRockets ? 0.6 : 0.4);
         gGameTime < stop && standing() && StillInLevel();)
      frame();
    if (!E2E_CHECK(StillInLevel() || !standing(), "the level ended while fighting %s", what))
      return false;
  }
  ReleaseArrows();
  if (!E2E_CHECK(!standing(), "%s is still standing after %d attacks (health %.0f; the characters' %.0f %.0f %.0f %.0f)",
                  what, attacks, health->GetHealth(), HealthOf(kPlayerNames[0]), HealthOf(kPlayerNames[1]),
                  HealthOf(kPlayerNames[2]), HealthOf(kPlayerNames[3])))
    return false;
  E2E_CHECK(!watch.mbOdd, "%s lost health other than by blows of 10 and rockets of 20", what);
  return true;
}

// The level's enemies made their hurt and death sounds, the blows that
// landed their hit sound (rockets: the struck enemy's blast groan), and they
// hurt the characters back.
void ExpectTheFightsHeard(double levelStart, Weapon weapon);

// Beats every enemy of the level, one after the other (the companions may
// have beaten one already on the way).
bool BeatEveryEnemy(double levelStart);

// A rocket fired as a player fires one: from out of a blow's reach, an
// arrow held toward the enemy and the attack key tapped on the move. The
// rocket leaves the character with its sound, steers and strikes an enemy:
// that enemy loses the rocket's damage of 20 and groans the blast of its
// ".rocket" group; the rocket bursts into particles and is gone.
bool FireARocketAt(vix::ent::Entity* enemy);

} // namespace playthrough
