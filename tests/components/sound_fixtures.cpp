/*
 * Supplies what the sound tests run on: a bank file built from a text description, the fixture
 * scene, ready-made play data, a controlled clock and a running scene. The bank file is written
 * before the scene is read, and SoundScene loads the scene's banks before it creates and starts
 * the instance. A test then moves entities, sets the camera and steps the audio components with
 * Frame. The audio device, the sound filter and the tick source are shared by the whole process,
 * so SoundTest and TestClock reset them on both sides of a test.
 */
#include "sound_fixtures.h"

#include "bank_description.h"
#include "common/components/audio/SoundInstance.h"
#include "vix/kernel/system_timer.h"
#include "vix/lev2/gfx/dummy/gfxtarget_dummy.h"
#include "vix/object/LoadObject.h"

#include <fstream>
#include <sstream>

namespace soundtest {

namespace {

// Writes the fixture bank's file once: "data://audio/banks/sound_fx.xab".
const std::string& FxBankStem() {
  // A local static is initialized once, so the first call builds and writes the bank and later
  // calls return the same path. The last four characters, ".xab", are cut off: "sound_fx.xab"
  // becomes "sound_fx".
  static const std::string sStem = [] {
    std::ifstream in(std::string(VIX_TEST_DATA_DIR) + "/components/sound_fx.bank");
    vixtools::XabBank bank;
    std::string error;
    EXPECT_TRUE(vixtools::ParseBankDescription(in, bank, error)) << error;
    const auto bytes = vixtools::BuildBank(bank);
    const std::string full =
        comptest::WriteDataFile("audio/banks/sound_fx.xab", std::string(bytes.begin(), bytes.end()));
    return full.substr(0, full.size() - 4);
  }();
  return sStem;
}

} // namespace

vix::Object* ReadSoundSceneFile() {
  comptest::InitializeOnce();
  // Called for its effect: the bank file has to exist before anything from the scene asks for it.
  FxBankStem();
  const std::string path = std::string(VIX_TEST_DATA_DIR) + "/components/sound_scene.qsx";
  vix::Object* object = nullptr;
  comptest::CaptureOutput([&] { object = vix::LoadObject(path.c_str()); });
  return object;
}

// The bank is named by the path without its extension. A failed load is reported but doesn't stop
// the test, and the bank is returned all the same.
std::unique_ptr<vix::lev2::AudioBank> LoadFxBank() {
  comptest::InitializeOnce();
  auto bank = std::make_unique<vix::lev2::AudioBank>();
  bank->SetName(vix::AddPooledString(FxBankStem().c_str()));
  EXPECT_TRUE(vix::lev2::AudioDevice::GetDevice()->LoadBank(bank.get()));
  return bank;
}

const vix::lev2::AudioProgram* Program(const vix::lev2::AudioBank& bank, const char* name) {
  const vix::lev2::AudioProgram* program = bank.FindProgram(vix::AddPooledString(name));
  EXPECT_NE(program, nullptr) << name;
  return program;
}

// The caller owns the result until it hands it on, for instance to AddSound. Fields not set here
// keep their defaults, such as a velocity of 127.
tolv::ent::AudioEffectPlayData* Single(const char* program, const char* submix, int note, const char* bank) {
  auto* data = new tolv::ent::AudioEffectPlayData();
  data->mBankName = vix::AddPooledString(bank);
  data->mProgramName = vix::AddPooledString(program);
  data->SetSubMixGroup(vix::AddPooledString(submix));
  data->miNote = note;
  return data;
}

tolv::ent::AudioMultiEffectPlayDataItem* Item(const char* program, int note, const char* bank) {
  auto* item = new tolv::ent::AudioMultiEffectPlayDataItem();
  item->mBankName = vix::AddPooledString(bank);
  item->mProgramName = vix::AddPooledString(program);
  item->miNote = note;
  return item;
}

// The tick count is static, so two clocks alive at once would share it, and the first one
// destroyed would take the source away from the other. The filter is reset after the switch so
// that nothing kept under the former clock carries over.
TestClock::TestClock() {
  sTicks = 100000;
  vix::SetTimerTickSource(&TestClock::Ticks);
  tolv::ent::ResetSoundFilter();
}

TestClock::~TestClock() {
  vix::SetTimerTickSource(nullptr);
  tolv::ent::ResetSoundFilter();
}

vix::lev2::CameraData MakeCamera(const Vec3& eye, const Vec3& target) {
  static vix::lev2::GfxTargetDummy* sTarget = [] {
    auto* t = new vix::lev2::GfxTargetDummy();
    t->SetSize(0, 0, 640, 480);
    return t;
  }();
  vix::lev2::CameraData camera;
  // The 640 by 480 target is attached just for the matrix calculation and taken off again, so the
  // returned camera holds no pointer to it.
  camera.SetGfxTarget(sTarget);
  camera.SetView(eye, target, Vec3(0, 1, 0), 1.0f, 1000.0f, 45.0f);
  camera.CalcMatrices();
  camera.SetGfxTarget(nullptr);
  return camera;
}

void SoundTest::SetUp() {
  comptest::InitializeOnce();
  Dev().ClearSounds();
  tolv::ent::ResetSoundFilter();
}

void SoundTest::TearDown() { Dev().ClearSounds(); }

SoundScene::SoundScene() {
  vix::Object* object = ReadSoundSceneFile();
  mData.reset(dynamic_cast<vix::ent::SceneData*>(object));
  // When the cast fails, mData is empty and owns nothing, so the object must be deleted here. The
  // early return leaves mScene null, which the destructor allows for.
  if (mData == nullptr) {
    delete object;
    ADD_FAILURE() << "no scene in sound_scene.qsx";
    return;
  }
  auto* kind = dynamic_cast<vix::ent::Archetype*>(mData->FindSceneObject(vix::AddPooledString("hut_kind")));
  auto* sounds = kind->GetComponentDataTable().GetTypedData<tolv::ent::AudioEffectComponentData>();
  for (const auto& bank : sounds->GetBankMap())
    comptest::CaptureOutput([&] { EXPECT_TRUE(bank.second->Load()); });
  mScene = std::make_unique<vix::ent::SceneInst>(mData.get());
  comptest::CaptureOutput([&] { mScene->SetMode(2); });
}

// The scene may hold a pointer to the member mCamera under "game", so that name is cleared first.
// The instance is then destroyed explicitly while mData, which it was built on, is still alive.
SoundScene::~SoundScene() {
  if (mScene)
    mScene->SetNamedObject(vix::AddPooledString("game"), nullptr);
  mScene.reset();
}

vix::ent::Entity* SoundScene::Find(const char* name) const { return mScene->FindEntity(vix::AddPooledString(name)); }

tolv::ent::AudioEffectComponentInst* SoundScene::Hut() const {
  return Find("hut")->GetTypedComponent<tolv::ent::AudioEffectComponentInst>();
}

tolv::ent::AudioManagerComponentInst* SoundScene::Manager() const {
  return Find("world")->GetTypedComponent<tolv::ent::AudioManagerComponentInst>();
}

void SoundScene::SetPosition(const char* entity, const Vec3& position) {
  Find(entity)->GetDagNode().GetTransformNode().GetTransform()->SetPosition(position);
}

// The scene is given the address of mCamera, so the camera has to be a member. A later call
// overwrites the same object.
void SoundScene::SetCamera(const Vec3& eye, const Vec3& target) {
  mCamera = MakeCamera(eye, target);
  mScene->SetNamedObject(vix::AddPooledString("game"), &mCamera);
}

// Updates the "audio" family alone; components of other families don't run. The time step is set
// first because the components receive only the scene.
void SoundScene::Frame(float dt) {
  mScene->mfDeltaTime = dt;
  for (vix::ent::ComponentInst* component : mScene->GetFamilyComponents(vix::AddPooledString("audio")))
    component->Update(mScene.get());
}

void SoundScene::Stop() {
  comptest::CaptureOutput([&] { mScene->StopEntities(); });
}

} // namespace soundtest
