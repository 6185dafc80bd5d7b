/*
 * Loads the test level, starts it and steps its "camera" family by hand, with standard output
 * captured around each step. Lookups and accessors go through the scene, so they need a
 * constructor that succeeded. Frame holds the capture itself and cannot run inside another one.
 */
#include "cinecam_fixtures.h"

#include "component_harness.h"
#include "pkg/ent/entity.h"
#include "testing/test_data_dir.h"
#include "vix/object/LoadObject.h"

namespace cinecamtest {

CineScene::CineScene() {
  comptest::InitializeOnce();
  const std::string path = std::string(vixtest::TestDataDir()) + "/components/cine_scene.qsx";
  vix::Object* object = vix::LoadObject(path.c_str());
  mData.reset(dynamic_cast<vix::ent::SceneData*>(object));
  if (mData == nullptr) {
    delete object;
    ADD_FAILURE() << "no scene in " << path;
    return;
  }
  mScene = std::make_unique<vix::ent::SceneInst>(mData.get());
  // The composition's progress lines are not of interest here.
  testing::internal::CaptureStdout();
  mScene->SetMode(2);
  testing::internal::GetCapturedStdout();
}

// The scene was built on a raw pointer to the data, so it goes first, whatever the order of the
// members.
CineScene::~CineScene() { mScene.reset(); }

std::string CineScene::Frame(float dt) {
  mScene->mfDeltaTime = dt;
  testing::internal::CaptureStdout();
  for (vix::ent::ComponentInst* component : mScene->GetFamilyComponents(vix::AddPooledString("camera")))
    component->Update(mScene.get());
  return testing::internal::GetCapturedStdout();
}

void CineScene::Run(float seconds, float dt) {
  while (seconds > 0.0f) {
    // Run(1.0, 0.4) steps 0.4, 0.4 and about 0.2. The step must be above zero, or the loop never
    // ends.
    const float step = seconds < dt ? seconds : dt;
    Frame(step);
    seconds -= step;
  }
}

vix::ent::Entity* CineScene::Find(const char* name) const { return mScene->FindEntity(vix::AddPooledString(name)); }

tolv::ent::CineCameraMovableInst& CineScene::Cine() const {
  return *Find("world")->GetTypedComponent<tolv::ent::CineCameraMovableInst>();
}
tolv::ent::CameraMovableInst& CineScene::Game() const {
  return *Find("world")->GetTypedComponent<tolv::ent::CameraMovableInst>();
}
tolv::ent::CameraComponentInst& CineScene::Camera() const {
  return *Find("world")->GetTypedComponent<tolv::ent::CameraComponentInst>();
}

} // namespace cinecamtest
