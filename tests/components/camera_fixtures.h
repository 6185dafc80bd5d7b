// The camera tests' scene: entities built in code, placed by a matrix, with
// the components a test gives them, activated in the order they are added;
// the world entity carries the camera component. Each frame runs inside a
// pushed temporary state of the current memory manager, as the frame loop
// runs the scene update.
#pragma once

#include "common/archetypes/PropArchetype.h"
#include "common/components/camera/CameraComponent.h"
#include "common/components/collide/DynamicCollision.h"
#include "common/components/hud/HudComponent.h"
#include "pkg/ent/archetype.h"
#include "pkg/ent/entity.h"
#include "pkg/ent/modelcomponent.h"
#include "pkg/ent/scene.h"
#include "testing/test_camera.h"
#include "vix/lev2/gfx/model/xgmodel.h"

#include <memory>
#include <string>
#include <vector>

namespace cameratest {

using Vec3 = vix::TVector3<float>;
using Mat4 = vix::TMatrix4<float>;

// A HUD component data. The served folder holds no life-bar texture: this
// program also draws on the Direct3D target, whose materials must not meet
// assets of a null loader target, so the declared texture stays unloaded.
std::unique_ptr<tolv::ent::HudComponentData> MakeHudData();

// Translation, then a turn about y in degrees and a uniform scale.
Mat4 Place(const Vec3& position, float turnDegrees = 0.0f, float scale = 1.0f);

// Pushes a temporary state of the current memory manager; pops it when it
// goes.
class TemporaryState {
public:
  TemporaryState();
  ~TemporaryState();
  TemporaryState(const TemporaryState&) = delete;
  TemporaryState& operator=(const TemporaryState&) = delete;
};

class CameraWorld {
public:
  // A world entity with a camera at eye (0, 0, 0) looking along +z, and a
  // 640 by 480 drawing target attached to its camera data unless told not to.
  explicit CameraWorld(bool attachTarget = true);
  ~CameraWorld();

  vix::ent::Entity& Add(const char* name, const Mat4& placement, vix::ent::Archetype* archetype = nullptr);
  template <typename Inst> Inst* AddComponent(vix::ent::Entity& entity, const vix::ent::ComponentData& data) {
    auto* inst = static_cast<Inst*>(data.CreateComponent(&entity));
    entity.GetComponents().AddComponent(inst);
    return inst;
  }
  // A model component whose model has that bounding sphere (null radius: no
  // model at all).
  vix::ent::ModelComponentInst* AddModel(vix::ent::Entity& entity, const Vec3& centre, float radius,
                                         bool alwaysVisible = false);
  // Activates every entity added since the last call, in order.
  void Activate();
  // One camera update of the world's camera.
  void Update();

  vix::ent::SceneInst& Scene() { return mScene; }
  tolv::ent::CameraComponentInst& Camera() { return *mpCamera; }
  vix::ent::Entity& World() { return *mpWorld; }

  // The containers as texts: entity names, one per element, separated by ' '.
  std::string Families() const;  // "family:name name;..." in map order
  std::string Drawables() const;
  std::string FarAudio() const;
  std::string Records(bool props) const; // "entity/primitive ..."

private:
  vix::ent::SceneInst mScene;
  vixtest::TestCameraTarget mTarget;
  tolv::ent::CameraComponentData mCameraData;
  std::vector<std::unique_ptr<vix::ent::EntData>> mDescriptions;
  std::vector<std::unique_ptr<vix::lev2::XgmModel>> mModels;
  std::vector<std::unique_ptr<vix::ent::ModelComponentData>> mModelData;
  std::vector<std::unique_ptr<vix::ent::Entity>> mEntities;
  size_t miActivated = 0;
  vix::ent::Entity* mpWorld = nullptr;
  tolv::ent::CameraComponentInst* mpCamera = nullptr;
};

} // namespace cameratest
