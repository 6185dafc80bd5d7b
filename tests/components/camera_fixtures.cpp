/*
 * Builds a small scene in code, runs its camera and turns the resulting containers into texts that
 * tests can compare. Add creates an entity with its description but leaves it inactive; components
 * are attached next, and Update activates what is new before it calls DoUpdate. The text methods
 * read what the last DoUpdate left in the camera, so they must run before that frame's temporary
 * state is popped.
 */
#include "camera_fixtures.h"

#include "component_harness.h"
#include "vix/math/quaternion.h"
#include "vix/math/transform.h"
#include "vix/mem/memmanager.h"

namespace cameratest {

Mat4 Place(const Vec3& position, float turnDegrees, float scale) {
  vix::TQuaternion<float> turn;
  // Degrees to radians: 180 becomes about 3.14159.
  turn.FromAxisAngle(vix::TVector4<float>(0.0f, 1.0f, 0.0f, turnDegrees * 3.14159265f / 180.0f));
  Mat4 matrix;
  matrix.ComposeMatrix(position, turn, scale);
  return matrix;
}

std::unique_ptr<tolv::ent::HudComponentData> MakeHudData() {
  comptest::InitializeOnce();
  std::unique_ptr<tolv::ent::HudComponentData> data;
  // The data is constructed inside CaptureOutput, so that what its constructor prints does not mix
  // with the test's own output.
  comptest::CaptureOutput([&] { data = std::make_unique<tolv::ent::HudComponentData>(); });
  return data;
}

TemporaryState::TemporaryState() { vix::GetCurrentMemoryManager()->PushTemp(__FILE__, __LINE__); }

TemporaryState::~TemporaryState() { vix::GetCurrentMemoryManager()->PopTemp(); }

CameraWorld::CameraWorld(bool attachTarget) {
  comptest::InitializeOnce();
  mTarget.SetSize(0, 0, 640, 480);
  mpWorld = &Add("world", Mat4());
  mpCamera = AddComponent<tolv::ent::CameraComponentInst>(*mpWorld, mCameraData);
  mpCamera->mEye = Vec3(0.0f, 0.0f, 0.0f);
  mpCamera->mTarget = Vec3(0.0f, 0.0f, 100.0f);
  if (attachTarget)
    mpCamera->GetCameraData().SetGfxTarget(&mTarget);
}

// Members go in reverse order of declaration: the entities first, then the model data, models and
// descriptions they were built from, and the scene last.
CameraWorld::~CameraWorld() = default;

vix::ent::Entity& CameraWorld::Add(const char* name, const Mat4& placement, vix::ent::Archetype* archetype) {
  auto description = std::make_unique<vix::ent::EntData>();
  description->SetName(name);
  description->SetArchetype(archetype);
  description->GetDagNode().GetTransformNode().GetTransform()->SetMatrix(placement);
  mEntities.push_back(std::make_unique<vix::ent::Entity>(description.get(), &mScene));
  mDescriptions.push_back(std::move(description));
  return *mEntities.back();
}

vix::ent::ModelComponentInst* CameraWorld::AddModel(vix::ent::Entity& entity, const Vec3& centre, float radius,
                                                    bool alwaysVisible) {
  auto data = std::make_unique<vix::ent::ModelComponentData>();
  data->SetAlwaysVisible(alwaysVisible);
  if (radius > 0.0f) {
    auto model = std::make_unique<vix::lev2::XgmModel>();
    // The extent is a line along x of length 2r, so half its diagonal is the radius: 10 gives (20,
    // 0, 0) and a sphere of radius 10.
    model->SetBounds(centre, Vec3(2.0f * radius, 0.0f, 0.0f));
    data->SetModel(model.get());
    mModels.push_back(std::move(model));
  }
  auto* inst = AddComponent<vix::ent::ModelComponentInst>(entity, *data);
  mModelData.push_back(std::move(data));
  return inst;
}

void CameraWorld::Activate() {
  // miActivated only grows, so an entity that a test has deactivated is not activated again by the
  // next Update.
  for (; miActivated < mEntities.size(); ++miActivated)
    mScene.ActivateEntity(mEntities[miActivated].get());
}

void CameraWorld::Update() {
  Activate();
  mpCamera->DoUpdate(&mScene);
}

namespace {

template <typename List> std::string Names(const List* list) {
  // Tells a container that does not exist from one that is empty.
  if (list == nullptr)
    return "<null>";
  std::string text;
  for (const auto* item : *list) {
    if (!text.empty())
      text += ' ';
    text += item->GetEntity()->GetName().c_str();
  }
  return text;
}

} // namespace

std::string CameraWorld::Families() const {
  const auto* lists = mpCamera->GetFamilyLists();
  if (lists == nullptr)
    return "<null>";
  std::string text;
  for (const auto& item : *lists)
    text += std::string(item.first.c_str() != nullptr ? item.first.c_str() : "") + ":" + Names(&item.second) + ";";
  return text;
}

std::string CameraWorld::Drawables() const { return Names(mpCamera->GetVisibleDrawables()); }

std::string CameraWorld::FarAudio() const { return Names(mpCamera->GetFarAudioComponents()); }

std::string CameraWorld::Records(bool props) const {
  const auto* records = props ? mpCamera->GetPropCollisionRecords() : mpCamera->GetCollisionRecords();
  if (records == nullptr)
    return "<null>";
  std::string text;
  for (const auto& record : *records) {
    if (!text.empty())
      text += ' ';
    text += std::string(record.mpEntity->GetName().c_str()) + "/" + record.mName.c_str();
  }
  return text;
}

} // namespace cameratest
