// The follow tests' level: tests/data/components/follow_scene.qsx read as it
// is ("world" with a navigation mesh and a world controller; the four player
// characters "/player/grix", "/player/tobble", "/player/quorr" and
// "/player/kesh" with movement, navigation, ground speeds, a state machine
// that has the attack trigger, a "body" capsule switched off, health, the
// follow controllable and the vishack; their machine is served as the
// lead character's so that the world controller counts them as players),
// three actors "enemy1" to "enemy3" with the same character components and
// no follow, its mesh written by navwrite's
// library from a description. Frames run the game's family order without
// the state machines' tick: "control", "physics", "navigate", "vishack"; the
// attack trigger is read and cleared after "control".
#pragma once

#include "common/components/collide/Navigatable.h"
#include "common/components/control/FollowControllable.h"
#include "common/components/control/PlayerFollowVishack.h"
#include "common/components/control/SimpleMovable.h"
#include "nav_fixtures.h"
#include "pkg/ent/archetype.h"
#include "pkg/ent/scene.h"

#include "common/archetypes/ActorArchetype.h"
#include "common/archetypes/PlayerArchetype.h"

#include <map>
#include <memory>
#include <string>

namespace followtest {

using Vec3 = vix::TVector3<float>;

// Flat ground 10000 wide at height 0 (x and z from 0 to 10000).
inline const char* const kField = "grid 1 1 10000\nrow 0\n";

// A player character as the game's player archetype makes it, from the
// components its description lists: the machine bound at link, the follow
// controllable reset at start.
class PlayerArchetype : public vix::rtti::RTTI<PlayerArchetype, tolv::PlayerArchetype> {
public:
  static void Describe() {}
  void DoCompose() override {}
  void DoLinkEntity(vix::ent::SceneInst* scene, vix::ent::Entity* entity) const override;
  void DoStartEntity(vix::ent::SceneInst* scene, const vix::TMatrix4<float>& start,
                     vix::ent::Entity* entity) const override;
};

// A character that is no player: an enemy to the followers. Its
// description lists its components; it links and starts nothing.
class ActorArchetype : public vix::rtti::RTTI<ActorArchetype, tolv::ActorArchetype> {
public:
  static void Describe() {}
  void DoCompose() override {}
  void DoLinkEntity(vix::ent::SceneInst*, vix::ent::Entity*) const override {}
  void DoStartEntity(vix::ent::SceneInst*, const vix::TMatrix4<float>&, vix::ent::Entity*) const override {}
};

class FollowScene {
public:
  // Reads the fixture, loads the mesh and serves the machine; nothing is
  // composed yet.
  explicit FollowScene(const std::string& mesh = kField);
  ~FollowScene();

  // Before Start.
  void SetStart(const char* entity, const Vec3& position, float headingDegrees = 0.0f);
  tolv::ent::FollowControllableData& FollowData();
  // Leaves the players' vishack out of their archetype.
  void DropVishack();
  vix::ent::SceneData& Data() { return *mData; }

  // Composes, links, starts and activates, then starts the world
  // controller (its player list); what the start printed. The players and
  // actors not placed by SetStart stand far apart along an edge.
  std::string Start();
  // One frame of the given step.
  void Frame(float dt);
  // Whether the entity's attack trigger was set during the last frame.
  bool Attacked(const char* name) const;

  vix::ent::SceneInst& Scene() { return *mScene; }
  vix::ent::Entity* Find(const char* name) const;
  tolv::ent::SimpleMovableInst* Movable(const char* name) const;
  tolv::ent::NavigatableInst* Nav(const char* name) const;
  tolv::ent::FollowControllableInst* Follow(const char* name) const;
  tolv::ent::PlayerFollowVishackComponentInst* Vishack(const char* name) const;
  // Kills or heals the entity.
  void SetHealth(const char* name, float health) const;
  // Switches the entity's "body" capsule on.
  void EnableBody(const char* name) const;
  Vec3 Drawn(const char* name) const;

private:
  navtest::MeshFiles mFiles;
  std::unique_ptr<vix::ent::SceneData> mData;
  std::unique_ptr<vix::ent::SceneInst> mScene;
  std::map<std::string, bool> mAttacked;
};

} // namespace followtest
