/*
 * Builds the scenes that the input controllable tests run in. State-machine fixtures are copied
 * into the served data directory, loaded once per program and shared by the scenes that use them.
 * The constructor describes the entities first and then starts the scene, after which the
 * accessors look up live components by entity name. Tests then bind a pad, step one component at a
 * time and read back which triggers became active.
 */
#include "input_fixtures.h"

#include "particle_fixtures.h"

#include "vix/asset/Asset.h"

#include <fstream>
#include <sstream>

namespace inputtest {

namespace {

using comptest::P;

// The order here is the order of names in ActiveTriggers, whatever order they were activated in.
const char* const kPlayerTriggers[] = {"Jump", "Attack", "Attack_Released", "DirAttack", "Activate", "Swap"};

// The fixture under tests/data/components served as "data://chsms/<name>"
// and loaded as an asset.
vix::chsm::ComponentAsset* ServeMachine(const char* fixture, const char* name) {
  comptest::InitializeOnce();
  // Binary mode keeps the bytes unchanged on platforms that translate line ends.
  std::ifstream input(std::string(VIX_TEST_DATA_DIR) + "/components/" + fixture, std::ios::binary);
  std::stringstream bytes;
  bytes << input.rdbuf();
  comptest::WriteDataFile(std::string("chsms/") + name + ".qsx", bytes.str());
  vix::chsm::ComponentAsset* asset = nullptr;
  comptest::CaptureOutput(
      [&] { asset = vix::asset::LoadAsset<vix::chsm::ComponentAsset>((std::string("data://chsms/") + name).c_str()); });
  // Not an ASSERT, which returns without a value and so cannot be used in a function that returns
  // a pointer.
  EXPECT_NE(asset, nullptr) << fixture;
  return asset;
}

} // namespace

vix::chsm::ComponentAsset* PlayerMachine() {
  // The static local serves and loads the fixture on the first call only; later scenes get the
  // same asset pointer.
  static vix::chsm::ComponentAsset* sAsset = ServeMachine("input_player_machine.qsx", "inputplayer");
  return sAsset;
}

vix::chsm::ComponentAsset* PlainMachine() {
  static vix::chsm::ComponentAsset* sAsset = ServeMachine("input_plain_machine.qsx", "inputplain");
  return sAsset;
}

tolv::ent::ChsmControllableData* MachineData(vix::chsm::ComponentAsset* asset) {
  auto* data = new tolv::ent::ChsmControllableData();
  data->SetComponentAsset(asset);
  return data;
}

tolv::ent::InputControllableData* InputDataWithoutTextures() {
  return new tolv::ent::InputControllableData(nullptr, nullptr, nullptr, nullptr);
}

InputScene::InputScene(std::initializer_list<PlayerSpec> players, bool camera) {
  // The component's material finds the solid shader loaded for the device,
  // whichever test of the program runs first.
  particletest::ParticleDxWindow();
  using Kind = scripttest::ScriptScene::Kind;
  if (camera)
    mScene.Describe("world", Kind::Prop, {new tolv::WorldControllerData(), new tolv::ent::CameraComponentData()});
  else
    mScene.Describe("world", Kind::Prop, {new tolv::WorldControllerData()});
  for (const PlayerSpec& player : players) {
    // A player without a machine has no ChsmControllableInst, so ActiveTriggers and Activate must
    // not be used on it.
    if (player.machine)
      mScene.Describe(player.name, Kind::Player,
                      {MachineData(PlayerMachine()), new tolv::ent::SimpleMovableData(), InputDataWithoutTextures()});
    else
      mScene.Describe(player.name, Kind::Player, {new tolv::ent::SimpleMovableData(), InputDataWithoutTextures()});
  }
  mScene.Describe("sign", Kind::Prop, {MachineData(PlayerMachine())});
  mScene.Describe("plain", Kind::Prop, {MachineData(PlainMachine())});
  // Start comes after the last Describe, and what it prints is kept out of the test output.
  comptest::CaptureOutput([&] { mScene.Start(); });
}

InputScene::~InputScene() = default;

void InputScene::Update(const char* name, float dt) {
  // The step stays set on the scene after the call. Only this one component is updated, not the
  // whole scene.
  Scene().mfDeltaTime = dt;
  Input(name)->Update(&Scene());
}

tolv::ent::InputControllableInst* InputScene::Input(const char* name) const {
  return mScene.Component<tolv::ent::InputControllableInst>(name);
}

tolv::ent::SimpleMovableInst* InputScene::Movable(const char* name) const {
  return mScene.Component<tolv::ent::SimpleMovableInst>(name);
}

tolv::ent::ChsmControllableInst* InputScene::Chsm(const char* name) const {
  return mScene.Component<tolv::ent::ChsmControllableInst>(name);
}

tolv::ent::CameraComponentInst* InputScene::Camera() const {
  return mScene.Component<tolv::ent::CameraComponentInst>("world");
}

tolv::WorldControllerInst* InputScene::Controller() const {
  return mScene.Component<tolv::WorldControllerInst>("world");
}

std::string InputScene::ActiveTriggers(const char* name) const {
  tolv::ent::ChsmControllableInst* chsm = Chsm(name);
  std::string active;
  for (const char* trigger : kPlayerTriggers) {
    if (!chsm->IsTriggerActive(chsm->FindTriggerQuiet(P((std::string("/Machine/Trigger/") + trigger).c_str()))))
      continue;
    // The separator goes before each name but the first: Jump and Swap active give "Jump Swap",
    // and none active gives an empty string.
    active += active.empty() ? "" : " ";
    active += trigger;
  }
  return active;
}

void InputScene::Activate(const char* entity, const char* trigger) {
  tolv::ent::ChsmControllableInst* chsm = Chsm(entity);
  vix::chsm::Trigger* found = chsm->FindTriggerQuiet(P((std::string("/Machine/Trigger/") + trigger).c_str()));
  // A failure here leaves only this helper; the calling test records it and runs on.
  ASSERT_NE(found, nullptr) << trigger;
  chsm->TriggerActivate(found);
}

void InputScene::Bind(TestPad& pad, const char* name) {
  tolv::ent::InputControllableInst* input = Input(name);
  // The pad is borrowed, so it must stay alive for as long as the component may read it.
  input->mpInputDevice = &pad;
  input->mbEnabled = true;
}

} // namespace inputtest
