/*
 * Supplies components that record their updates, a selector that fills the camera's lists, a
 * settable clock and a quiet level loader. Recorders and the selector append to one static log, so
 * a test can read the order in which a scene updated them. That log lasts for the whole program
 * and is not cleared here; a test that compares it must empty it first. The clock's time is static
 * too, shared by all TestClock objects.
 */
#include "scene_testing.h"

#include "testing/test_data_dir.h"

#include "vix/object/LoadObject.h"
#include "vix/reflect/ObjectPropertyType.h"

#include <gtest/gtest.h>

#include <cstring>

namespace shelltest {

std::string& UpdateLog() {
  static std::string sLog;
  return sLog;
}

vix::ent::ComponentInst* RecorderData::CreateComponent(vix::ent::Entity* entity) const {
  return new RecorderInst(this, entity);
}

// Keeps the step for the test to read and appends one log entry, such as "audio:door;" for an
// audio recorder on an entity named door. A family whose c_str() is null is logged as "(null)",
// since a std::string must not be built from a null pointer.
void RecorderInst::DoUpdate(vix::ent::SceneInst* scene) {
  mfSeenStep = scene->mfDeltaTime;
  UpdateLog() += std::string(GetFamily().c_str() != nullptr ? GetFamily().c_str() : "(null)") + ":" +
                 GetEntityName().c_str() + ";";
}

// Each use defines the Describe of one recorder class, which differs from the others only in the
// family it sets. CreateComponent is inherited from RecorderData, so they all make a RecorderInst.
#define SHELL_RECORDER_FAMILY(Name, Family)                                                       \
  void Name::Describe() { vix::ent::ComponentDataClass::SetFamily(GetClassStatic(), Family); }
SHELL_RECORDER_FAMILY(AudioRecorderData, "audio")
SHELL_RECORDER_FAMILY(ControlRecorderData, "control")
SHELL_RECORDER_FAMILY(ChsmRecorderData, "chsm")
SHELL_RECORDER_FAMILY(MotionRecorderData, "motion")
SHELL_RECORDER_FAMILY(PhysicsRecorderData, "physics")
SHELL_RECORDER_FAMILY(NavigateRecorderData, "navigate")
SHELL_RECORDER_FAMILY(VishackRecorderData, "vishack")
SHELL_RECORDER_FAMILY(CameraRecorderData, "camera")
SHELL_RECORDER_FAMILY(FrustumRecorderData, "frustum")
SHELL_RECORDER_FAMILY(AnimateRecorderData, "animate")
SHELL_RECORDER_FAMILY(AttachRecorderData, "attach")
SHELL_RECORDER_FAMILY(CollideRecorderData, "collide")
SHELL_RECORDER_FAMILY(LightRecorderData, "light")
SHELL_RECORDER_FAMILY(LightingRecorderData, "lighting")
SHELL_RECORDER_FAMILY(UnnamedRecorderData, "")
#undef SHELL_RECORDER_FAMILY

void SelectorData::Describe() {
  vix::ent::ComponentDataClass::SetFamily(GetClassStatic(), "frustum");
  GetClassStatic()->Description().AddProperty(
      "Broken", new vix::reflect::DirectObjectPropertyType<bool>(&SelectorData::mbBroken));
}

vix::ent::ComponentInst* SelectorData::CreateComponent(vix::ent::Entity* entity) const {
  return new SelectorInst(this, entity);
}

// The log entry comes before the camera check, so an update is recorded even when the entity has
// no camera component. In that case the lists stay as they were.
void SelectorInst::DoUpdate(vix::ent::SceneInst* scene) {
  UpdateLog() += "select;";
  auto* camera = GetEntity()->GetTypedComponent<tolv::ent::CameraComponentInst>();
  if (camera == nullptr)
    return;
  // The lists are members reused at every update; without clearing, components from earlier frames
  // would pile up in them.
  mLists.clear();
  mFar.clear();
  const vix::PoolString audio = vix::AddPooledString("audio");
  for (vix::ent::Entity* entity : scene->GetActiveEntities()) {
    const char* name = entity->GetName().c_str();
    for (auto& item : entity->GetComponents().GetComponents()) {
      // Only the start of the name counts: "seen_box" adds each of its components under that
      // component's family, while "far_bird" adds just its audio ones.
      if (std::strncmp(name, "seen", 4) == 0)
        mLists[item.second->GetFamily()].push_back(item.second);
      if (std::strncmp(name, "far", 3) == 0 && item.second->GetFamily() == audio)
        mFar.push_back(item.second);
    }
  }
  // operator[] creates the "animate" list if no seen entity has such a component, so the null
  // element is there in either case.
  if (mpSelector->mbBroken)
    mLists[vix::AddPooledString("animate")].push_back(nullptr);
  // The camera gets pointers to this object's members, not copies, so they hold only as long as
  // this component lives and change with its next update.
  camera->mpFamilyLists = &mLists;
  camera->mpFarAudioComponents = &mFar;
}

float TestClock::sNow = 0;

// The start time is stored before the clock is installed, so the first reading through Now already
// sees it. As the destructor uninstalls whichever clock is set, two TestClocks should not overlap.
TestClock::TestClock(float start) {
  sNow = start;
  tolv::TolvSceneInst::SetClock(&TestClock::Now);
}

TestClock::~TestClock() { tolv::TolvSceneInst::SetClock(nullptr); }

void TestClock::Set(float seconds) { sNow = seconds; }

std::string ShellDataPath(const std::string& name) { return std::string(VIX_TEST_DATA_DIR) + "/shell/" + name; }

LoadedScene LoadScene(const std::string& file) {
  LoadedScene loaded;
  // Google Test allows one stdout capture at a time, so a caller must not be capturing already.
  testing::internal::CaptureStdout();
  vix::Object* object = vix::LoadObject(ShellDataPath(file).c_str());
  loaded.mPrinted = testing::internal::GetCapturedStdout();
  auto* data = dynamic_cast<vix::ent::SceneData*>(object);
  EXPECT_NE(data, nullptr) << file << "\n" << loaded.mPrinted;
  // Reached when nothing was loaded or the object is not a SceneData. The failure is recorded
  // without stopping the test, and the result has null mData and mScene but keeps the printed
  // text, so callers must check before use.
  if (data == nullptr) {
    delete object;
    return loaded;
  }
  data->SetSceneArchetypesPrepared();
  loaded.mData.reset(data);
  // The scene is given the plain pointer, while mData keeps ownership of the scene data.
  loaded.mScene = std::make_unique<tolv::TolvSceneInst>(data);
  return loaded;
}

std::string SetModeQuietly(vix::ent::SceneInst& scene, int mode) {
  testing::internal::CaptureStdout();
  scene.SetMode(mode);
  return testing::internal::GetCapturedStdout();
}

} // namespace shelltest

// The registered names do not follow the class names exactly: AudioRecorderData is
// "ShellAudioRecorder", without "Data", but SelectorData is "ShellSelectorData".
VIX_RTTI_IMPLEMENT(shelltest::RecorderData, "ShellRecorderData");
VIX_RTTI_IMPLEMENT(shelltest::RecorderInst, "ShellRecorderInst");
VIX_RTTI_IMPLEMENT(shelltest::AudioRecorderData, "ShellAudioRecorder");
VIX_RTTI_IMPLEMENT(shelltest::ControlRecorderData, "ShellControlRecorder");
VIX_RTTI_IMPLEMENT(shelltest::ChsmRecorderData, "ShellChsmRecorder");
VIX_RTTI_IMPLEMENT(shelltest::MotionRecorderData, "ShellMotionRecorder");
VIX_RTTI_IMPLEMENT(shelltest::PhysicsRecorderData, "ShellPhysicsRecorder");
VIX_RTTI_IMPLEMENT(shelltest::NavigateRecorderData, "ShellNavigateRecorder");
VIX_RTTI_IMPLEMENT(shelltest::VishackRecorderData, "ShellVishackRecorder");
VIX_RTTI_IMPLEMENT(shelltest::CameraRecorderData, "ShellCameraRecorder");
VIX_RTTI_IMPLEMENT(shelltest::FrustumRecorderData, "ShellFrustumRecorder");
VIX_RTTI_IMPLEMENT(shelltest::AnimateRecorderData, "ShellAnimateRecorder");
VIX_RTTI_IMPLEMENT(shelltest::AttachRecorderData, "ShellAttachRecorder");
VIX_RTTI_IMPLEMENT(shelltest::CollideRecorderData, "ShellCollideRecorder");
VIX_RTTI_IMPLEMENT(shelltest::LightRecorderData, "ShellLightRecorder");
VIX_RTTI_IMPLEMENT(shelltest::LightingRecorderData, "ShellLightingRecorder");
VIX_RTTI_IMPLEMENT(shelltest::UnnamedRecorderData, "ShellUnnamedRecorder");
VIX_RTTI_IMPLEMENT(shelltest::SelectorData, "ShellSelectorData");
VIX_RTTI_IMPLEMENT(shelltest::SelectorInst, "ShellSelectorInst");
VIX_RTTI_IMPLEMENT(shelltest::ShellArchetype, "ShellArchetype");
