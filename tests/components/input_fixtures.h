// Helpers of the input controllable tests: a pad whose triggers the test
// sets frame by frame, and a scene of player characters (state machine,
// simple movable, input controllable) beside a world entity with a world
// controller and, when asked, a camera component.
#pragma once

#include "common/archetypes/WorldController.h"
#include "common/components/camera/CameraComponent.h"
#include "common/components/control/ChsmControllable.h"
#include "common/components/control/InputControllable.h"
#include "common/components/control/SimpleMovable.h"
#include "nav_fixtures.h"
#include "script_fixtures.h"
#include "testing/test_pad.h"

#include <initializer_list>
#include <set>
#include <string>
#include <vector>

namespace inputtest {

using Vec3 = vix::TVector3<float>;

using TestPad = vixtest::TestPad;

// The state-machine asset of the players ("Jump", "Attack",
// "Attack_Released", "DirAttack", "Activate" and "Swap" under
// "/Machine/Trigger"), or of a prop with only "Open".
vix::chsm::ComponentAsset* PlayerMachine();
vix::chsm::ComponentAsset* PlainMachine();
tolv::ent::ChsmControllableData* MachineData(vix::chsm::ComponentAsset* asset);

// Input data that loads no texture files.
tolv::ent::InputControllableData* InputDataWithoutTextures();

struct PlayerSpec {
  const char* name;
  bool machine = true;
};

// Player characters named as given, "world" with a world controller (and a
// camera component when asked), and "sign" (a prop with the player machine)
// and "plain" (a prop with the plain machine) as prompt sources.
class InputScene {
public:
  explicit InputScene(std::initializer_list<PlayerSpec> players = {{"/player/kesh"}}, bool camera = false);
  ~InputScene();

  // One update of the character's input controllable with the frame step dt.
  void Update(const char* name = "/player/kesh", float dt = 0.1f);

  vix::ent::Entity* Find(const char* name) const { return mScene.Find(name); }
  tolv::ent::InputControllableInst* Input(const char* name = "/player/kesh") const;
  tolv::ent::SimpleMovableInst* Movable(const char* name = "/player/kesh") const;
  tolv::ent::ChsmControllableInst* Chsm(const char* name = "/player/kesh") const;
  tolv::ent::CameraComponentInst* Camera() const;
  tolv::WorldControllerInst* Controller() const;
  vix::ent::SceneInst& Scene() { return mScene.Scene(); }

  // The triggers of the player machine active on the entity, in the
  // machine's order, separated by ' '.
  std::string ActiveTriggers(const char* name = "/player/kesh") const;
  // Activates the machine's trigger of that name (under "/Machine/Trigger").
  void Activate(const char* entity, const char* trigger);

  // A bound and enabled player: the pad bound without the fresh mark.
  void Bind(TestPad& pad, const char* name = "/player/kesh");

private:
  scripttest::ScriptScene mScene;
};

} // namespace inputtest
