// The world controller's and archetypes' test scene: a scene description
// built in code, a game application made current for its life, the four
// player characters with their default components composed the way a level
// file composes them, and a "world" entity with a world controller.
#pragma once

#include "common/application/tolvapplication.h"
#include "common/archetypes/WorldController.h"

#include "pkg/chsm/asset.h"
#include "pkg/ent/archetype.h"
#include "pkg/ent/scene.h"
#include "vix/lev2/input/input_device.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace worldtest {

using Vec3 = vix::TVector3<float>;

inline vix::PoolString P(const char* text) { return vix::AddPooledString(text); }

// Text 0 of the tests' language.
inline constexpr const char* kLostPadText = "Pad lost";

// The world's classes, the archetypes and the world controller set up; the
// input manager holds at least four devices.
void InitializeArchetypesOnce();

// Input device k of the input manager with the trigger down this cycle
// (pressed when it was up), or everything released.
void Press(int device, std::initializer_list<int> triggers);
void ReleaseAll();

// Appends "<receiver>:<event class>(<source>,<source key>,<dest key>);" to
// ContactLog() for every collision start or end event its entity receives.
class ContactLogData : public vix::rtti::RTTI<ContactLogData, vix::ent::ComponentData> {
public:
  static void Describe();
  vix::ent::ComponentInst* CreateComponent(vix::ent::Entity* entity) const override;
};
std::string& ContactLog();

class WorldScene {
public:
  WorldScene();
  ~WorldScene();
  WorldScene(const WorldScene&) = delete;
  WorldScene& operator=(const WorldScene&) = delete;

  // Adds the archetype (owned by the scene description) with the datas,
  // then composes it when asked, as reading it from a file does.
  vix::ent::Archetype* AddArchetype(vix::ent::Archetype* archetype, const char* name,
                                    std::initializer_list<vix::ent::ComponentData*> data = {},
                                    bool compose = true);
  // Places an entity of the archetype at the position.
  void Place(const char* name, vix::ent::Archetype* archetype, const Vec3& position = Vec3());
  // A player archetype whose state machine is the character fixture named
  // "data://chsms/<machine>", placed as "/player/<name>".
  void AddPlayer(const char* name, const char* machine, const Vec3& position = Vec3());
  // The four characters in the order grix, tobble, quorr, kesh, at x 0,
  // 100, 200, 300.
  void AddFourPlayers();
  // "world": a world controller, a script component, the game camera and
  // the cinematic camera.
  void AddWorld();
  // A state-machine asset named as given, around the character fixture.
  vix::chsm::ComponentAsset* Machine(const char* name);

  // Composes, links, starts and activates; what it printed.
  std::string Start();
  // The same, its lines left on standard output: for a death test's
  // statement, whose child would leave a capture's file behind as it stops.
  void StartPrinting();
  // Start, then the world controller's start-up; what both printed. Set the
  // application's order, flags and count before.
  std::string StartLevel();
  vix::ent::SceneInst& Scene() { return *mScene; }
  vix::ent::Entity* Find(const char* name) const;
  vix::ent::Entity* Player(const char* name) const { return Find((std::string("/player/") + name).c_str()); }
  tolv::WorldControllerInst& Controller() const;
  tolv::TolvApplication& App() { return *mApplication; }

private:
  std::unique_ptr<tolv::TolvApplication> mApplication;
  vix::Application* mpPrevious;
  std::vector<std::unique_ptr<vix::chsm::ComponentAsset>> mMachines;
  vix::ent::SceneData mData;
  std::unique_ptr<vix::ent::SceneInst> mScene;
};

} // namespace worldtest
