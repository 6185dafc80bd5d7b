// Blows and pick-ups land where they look as if they should, measured on the
// capsules of every level's entities as the world controller tests them
// (upright capsules standing on their offset, touching when their axes come
// nearer than the two radii and their heights overlap):
// - every character standing next to every enemy of a level (their bodies
//   up to kNextTo apart) and facing within 45 degrees of it hits it with its
//   blow;
// - every pick-up of a level is taken by a character walking over any part
//   of it as drawn: the smallest character standing with its feet on any
//   corner of the model's footprint touches the pick-up's body.
// A capsule too small prints the level, the entity and the measure.
#include "played_level.h"

#include "common/archetypes/WorldController.h"
#include "common/components/collide/DynamicCollision.h"
#include "common/components/control/ScriptControllable.h"
#include "pkg/ent/entity.h"
#include "pkg/ent/drawable.h"
#include "vix/lev2/gfx/model/xgmodel.h"
#include "vix/lev2/gfx/model/xgmodelinst.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace reachcheck {
namespace {

using datacheck::PlayedLevel;
using Vec3 = vix::TVector3<float>;

constexpr float kPi = 3.14159265f;
// Standing next to: the two bodies at most this far apart.
constexpr float kNextTo = 25.0f;
// Facing within this many degrees of the other.
constexpr float kFacing = 45.0f;

const char* const kPlayers[] = {"/player/grix", "/player/kesh", "/player/quorr", "/player/tobble"};
const char* const kLevels[] = {"levels/1/0/1_0", "levels/1/1/1_1", "levels/1/7/1_7", "levels/2/1/2_1"};

const tolv::ent::Capsule* CapsuleOf(const vix::ent::Entity* entity, const char* name) {
  const auto* collision = entity != nullptr ? entity->GetTypedComponent<tolv::ent::DynamicCollisionInst>() : nullptr;
  if (collision == nullptr)
    return nullptr;
  const tolv::ent::CollisionPrimitiveEntry* entry = collision->FindPrimitive(vix::AddPooledString(name));
  return entry != nullptr ? static_cast<const tolv::ent::Capsule*>(
                                tolv::ent::Capsule::GetClassStatic()->Cast(entry->primitive))
                          : nullptr;
}

// How far the capsules' axes stand apart beyond touching (negative: they
// touch), for `a` on an entity at the origin facing +z and `b` on an entity
// at `at` facing `heading` degrees; infinity when their heights miss.
float Apart(const tolv::ent::Capsule& a, const tolv::ent::Capsule& b, const Vec3& at, float heading) {
  const float t = heading * kPi / 180.0f;
  const Vec3 baseB = at + Vec3(b.mOffset.x * std::cos(t) + b.mOffset.z * std::sin(t), b.mOffset.y,
                               -b.mOffset.x * std::sin(t) + b.mOffset.z * std::cos(t));
  const float dy = baseB.y - a.mOffset.y;
  if (dy > a.mfHeight || -dy > b.mfHeight)
    return INFINITY;
  return std::hypot(baseB.x - a.mOffset.x, baseB.z - a.mOffset.z) - (a.mfRadius + b.mfRadius);
}

TEST(SampleReach, EveryCharactersBlowHitsAnEnemyItStandsNextToAndFaces) {
  int pairs = 0;
  for (const char* level : kLevels) {
    SCOPED_TRACE(level);
    PlayedLevel played(level);
    ASSERT_NE(played.Scene(), nullptr) << played.PrintedSoFar();
    const auto* world = played.Find("world")->GetTypedComponent<tolv::WorldControllerInst>();
    ASSERT_NE(world, nullptr);
    // The enemies about, and the arena's boss, which its intro brings in.
    std::vector<vix::ent::Entity*> enemies;
    for (vix::ent::Entity* entity : played.Scene()->GetActiveEntities())
      if (world->EntityIsEnemy(entity))
        enemies.push_back(entity);
    if (vix::ent::Entity* boss = played.Find("boss"); boss != nullptr && !world->EntityIsEnemy(boss))
      enemies.push_back(boss);
    for (vix::ent::Entity* enemy : enemies) {
      const tolv::ent::Capsule* enemyBody = CapsuleOf(enemy, "body");
      ASSERT_NE(enemyBody, nullptr) << enemy->GetName().c_str() << " has no body";
      for (const char* name : kPlayers) {
        const vix::ent::Entity* player = played.Find(name);
        const tolv::ent::Capsule* body = CapsuleOf(player, "body");
        const tolv::ent::Capsule* blow = CapsuleOf(player, "attack");
        ASSERT_TRUE(body != nullptr && blow != nullptr) << name << " has no body or no blow";
        // The worst place: the farthest and most aside that still counts as
        // next to and facing it, whichever way the enemy faces.
        float worst = -INFINITY;
        for (float gap = 0.0f; gap <= kNextTo; gap += kNextTo / 5.0f)
          for (float angle = -kFacing; angle <= kFacing; angle += kFacing / 3.0f)
            for (float heading = 0.0f; heading < 360.0f; heading += 45.0f) {
              const float d = body->mfRadius + enemyBody->mfRadius + gap;
              const float t = angle * kPi / 180.0f;
              worst = std::max(worst, Apart(*blow, *enemyBody, Vec3(d * std::sin(t), 0.0f, d * std::cos(t)), heading));
            }
        EXPECT_LT(worst, 0.0f) << level << ": " << name << "'s blow (radius " << blow->mfRadius << ", "
                               << blow->mOffset.z << " ahead) misses " << enemy->GetName().c_str()
                               << " standing " << kNextTo << " from its body " << kFacing
                               << " degrees aside: it stops " << worst << " units short";
        ++pairs;
      }
    }
  }
  // 1_1's grunt, 1_7's boss, 2_1's brute against the four.
  EXPECT_GE(pairs, 3 * 4);
}

TEST(SampleReach, EveryPickUpIsTakenByWalkingOverAnyPartOfIt) {
  int pickups = 0;
  for (const char* level : kLevels) {
    SCOPED_TRACE(level);
    PlayedLevel played(level);
    ASSERT_NE(played.Scene(), nullptr) << played.PrintedSoFar();
    // The smallest body of the characters touches last.
    const tolv::ent::Capsule* smallest = nullptr;
    for (const char* name : kPlayers) {
      const tolv::ent::Capsule* body = CapsuleOf(played.Find(name), "body");
      ASSERT_NE(body, nullptr) << name;
      if (smallest == nullptr || body->mfRadius < smallest->mfRadius)
        smallest = body;
    }
    for (vix::ent::Entity* entity : played.Scene()->GetActiveEntities()) {
      const auto* scripts = entity->GetTypedComponent<tolv::ent::ScriptControllableInst>();
      const vix::lev2::XgmModel* drawn = nullptr;
      for (vix::ent::Drawable* drawable : entity->GetDrawables())
        if (const auto* model = dynamic_cast<const vix::ent::ModelDrawable*>(drawable);
            model != nullptr && model->GetModelInst() != nullptr && drawn == nullptr)
          drawn = model->GetModelInst()->GetXgmModel();
      if (scripts == nullptr || drawn == nullptr ||
          entity->GetName() == vix::AddPooledString("exit"))
        continue;
      bool pickup = false;
      for (const auto& group : scripts->GetGroups())
        pickup = pickup || (group.first == vix::AddPooledString("player_collide") && group.second.c_str() != nullptr &&
                            std::string(group.second.c_str()).find("pickup") != std::string::npos);
      if (!pickup)
        continue;
      const tolv::ent::Capsule* body = CapsuleOf(entity, "body");
      ASSERT_NE(body, nullptr) << entity->GetName().c_str() << " has no body";
      const Vec3 centre = drawn->GetBoundingCenter(), size = drawn->GetBoundingAA_XYZ();
      // The character's feet on each corner of the footprint; the pick-up
      // faces +z (its model is drawn in the entity's frame, as its capsule).
      float worst = -INFINITY;
      for (float sx : {-0.5f, 0.5f})
        for (float sz : {-0.5f, 0.5f}) {
          const Vec3 corner(centre.x + sx * size.x, 0.0f, centre.z + sz * size.z);
          worst = std::max(worst, Apart(*smallest, *body, Vec3(0.0f, 0.0f, 0.0f) - corner, 0.0f));
        }
      EXPECT_LT(worst, 0.0f) << level << ": " << entity->GetName().c_str() << "'s body (radius " << body->mfRadius
                             << ") is not touched by a character standing on the corner of its model ("
                             << size.x << " by " << size.z << " units): " << worst << " units short";
      ++pickups;
    }
  }
  EXPECT_GE(pickups, 10);
}

} // namespace
} // namespace reachcheck
