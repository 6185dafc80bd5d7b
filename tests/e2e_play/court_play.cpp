// The court (2_1) played through (see court_play.h).
#include "court_play.h"

#include "fighting.h"
#include "frame_watches.h"

#include "common/components/animate/SimpleAnimatable.h"
#include "common/components/collide/DynamicCollision.h"
#include "common/components/control/ChsmControllable.h"
#include "common/components/control/HealthControllable.h"
#include "pkg/ent/entity.h"
#include "vix/lev2/gfx/anim/animation.h"

#include <algorithm>
#include <string>

namespace playthrough {

namespace {

// The crate shows one mesh at a time, whole, cracked, split, then nothing as
// the blows fall, each stage with its own sound; the card in it can be
// taken only once it is broken.
bool BreakTheCrate() {
  vix::ent::Entity* crate = Find("crate");
  if (!E2E_CHECK(crate != nullptr && IsActive(crate), "2_1 has no crate"))
    return false;
  const auto* collision =
      gCard.card != nullptr ? gCard.card->GetTypedComponent<tolv::ent::DynamicCollisionInst>() : nullptr;
  auto touchable = [&] {
    const auto* body = collision != nullptr ? collision->FindPrimitive(vix::AddPooledString("body")) : nullptr;
    return body != nullptr && body->enabled;
  };
  E2E_CHECK(collision != nullptr && !touchable(), "the key card can be touched inside its unbroken crate");
  std::string stages = ShownMeshes(crate);
  const double since = gGameTime;
  if (!Fight(crate, Weapon::kBlows, false, 60.0, [&] {
        const std::string now = IsActive(crate) ? ShownMeshes(crate) : "";
        const size_t last = stages.rfind(' ');
        if (now != stages.substr(last == std::string::npos ? 0 : last + 1))
          stages += " " + now;
      }))
    return false;
  E2E_CHECK(stages == "crate_whole crate_cracked crate_split ",
             "the crate showed \"%s\" as it broke, not its three meshes one at a time", stages.c_str());
  E2E_CHECK(HeardSince(since, "land", 52) && HeardSince(since, "land", 47),
             "the crate's cracked and split stages made no sound (%d %d)", HeardSince(since, "land", 52),
             HeardSince(since, "land", 47));
  E2E_CHECK(HeardSince(since, "hurt", 43), "the crate broke without a crash");
  E2E_CHECK(touchable(), "the broken crate did not give up the key card");
  return true;
}

// Every blow above the brute's knock-back threshold sends it reeling: its
// machine in "Reeling", sliding away from the blow while it flinches.
bool FightTheBrute(double levelStart) {
  vix::ent::Entity* brute = Find("brute");
  if (!E2E_CHECK(brute != nullptr && IsActive(brute), "2_1 has no brute"))
    return false;
  gReel = ReelWatch{};
  gReel.brute = brute;
  gReel.last = PositionOf(brute);
  gReel.chsm = brute->GetTypedComponent<tolv::ent::ChsmControllableInst>();
  const bool beaten = Fight(brute, Weapon::kBlows, false, 90.0, [] {});
  gReel.chsm = nullptr;
  if (!beaten)
    return false;
  E2E_CHECK(gReel.reels > 0, "no blow sent the brute reeling");
  // A blow knocks it off at 250 units a second (its base distance and the
  // blow's excess damage) for as long as it flinches: a few steps.
  E2E_CHECK(gReel.farthest > 60.0f, "the brute was knocked back %.0f units at most in %d reels, not a few steps",
            gReel.farthest, gReel.reels);
  ExpectTheFightsHeard(levelStart, Weapon::kBlows);
  return true;
}

// A drink at the spring makes every one of the team whole, with a chime.
bool DrinkAtTheSpring() {
  vix::ent::Entity* spring = Find("spring");
  if (!E2E_CHECK(spring != nullptr, "2_1 has no spring"))
    return false;
  bool hurt = false;
  for (const char* name : kPlayerNames) {
    const auto* health = Find(name)->GetTypedComponent<tolv::ent::HealthControllableInst>();
    hurt = hurt || health->GetHealth() < health->GetMaximum();
  }
  E2E_CHECK(hurt, "nobody was hurt when the team came to the spring");
  const double since = gGameTime;
  WalkTo(PositionOf(spring), [&] { return HeardSince(since, "item_pickup", 84); }, 40.0, "the spring");
  ReleaseArrows();
  Wait(0.2);
  E2E_CHECK(HeardSince(since, "item_pickup", 84), "the spring made no chime");
  for (const char* name : kPlayerNames) {
    const auto* health = Find(name)->GetTypedComponent<tolv::ent::HealthControllableInst>();
    E2E_CHECK(health->GetHealth() == health->GetMaximum(), "%s has %.0f of %.0f after a drink at the spring", name,
               health->GetHealth(), health->GetMaximum());
  }
  return true;
}

// In the air the jump's pose follows the flight, not the clock: the clip
// starts at the take-off, shows its middle at the top of the jump and the
// rest on the way down, however short the clip itself is; the walk and run
// of the ground take the feet back only on landing.
bool JumpWithTheFlight() {
  vix::ent::Entity* active = ActiveCharacter();
  const auto* anim = active != nullptr ? active->GetTypedComponent<tolv::ent::SimpleAnimatableInst>() : nullptr;
  if (!E2E_CHECK(anim != nullptr, "the active character has no animations"))
    return false;
  // The clip "jump" now: its frame and its last frame (-1 while none plays).
  auto jumpFrame = [&](float& last) {
    for (const auto& item : anim->GetSlots()) {
      const auto& current = item.second->mCurrent;
      if (Playing(item.second, "jump") && current.GetAnim() != nullptr) {
        last = float(current.GetAnim()->GetNumFrames() - 1);
        return current.mFrame;
      }
    }
    return -1.0f;
  };
  const float ground = PositionOf(active).y;
  PushKey(SDL_SCANCODE_SPACE, true);
  const bool up = StepUntil([&] { return PositionOf(active).y > ground + 30.0f; }, 0.5);
  PushKey(SDL_SCANCODE_SPACE, false);
  const char* who = active->GetName().c_str();
  float top = ground, atTop = -1.0f, last = 0.0f, afterTop = -1.0f;
  bool groundInTheAir = false;
  const bool down = StepUntil(
      [&] {
        const float y = PositionOf(active).y;
        groundInTheAir = groundInTheAir || (y > ground + 10.0f && FeetOwn(who));
        const float frame = jumpFrame(last);
        if (y > top) {
          top = y;
          atTop = frame;
          afterTop = -1.0f;
        } else if (y > ground + 10.0f) {
          afterTop = std::max(afterTop, frame);
        }
        return y < ground + 1.0f;
      },
      3.0);
  Wait(0.2);
  if (!E2E_CHECK(up && down, "Space did not make the character jump and land (up %d, down %d)", up, down))
    return false;
  E2E_CHECK(last > 0.0f && atTop > 0.25f * last && atTop < 0.75f * last,
             "at the top of the jump the clip \"jump\" showed frame %.1f of %.0f, not its middle", atTop, last);
  E2E_CHECK(afterTop > atTop + 0.15f * last,
             "on the way down the clip \"jump\" went no further than frame %.1f of %.0f (%.1f at the top)", afterTop,
             last, atTop);
  E2E_CHECK(!groundInTheAir, "the ground's walk and run held the feet in the air");
  E2E_CHECK(FeetOwn(who), "the ground's walk and run did not take the feet back on landing");
  return true;
}

} // namespace

bool PlayTheCourt(double levelStart) {
  return JumpWithTheFlight() && BreakTheCrate() && FightTheBrute(levelStart) && DrinkAtTheSpring();
}

} // namespace playthrough
