// Lights for the lighting tests: each owns its data and its world matrix, as
// a light component and its entity would.
#pragma once

#include "vix/lev2/gfx/lighting/light.h"

#include <memory>

namespace lighttest {

template <typename LightType, typename DataType> struct OwnedLight {
  DataType data;
  vix::TMatrix4<float> world;
  std::unique_ptr<LightType> light;

  explicit OwnedLight(const vix::TVector3<float>& position = vix::TVector3<float>(0, 0, 0)) {
    world.SetTranslation(position);
    light = std::make_unique<LightType>(&world, &data);
  }
  LightType* operator->() const { return light.get(); }
  LightType* get() const { return light.get(); }
};

using PointLightFixture = OwnedLight<vix::lev2::PointLight, vix::lev2::PointLightData>;
using DirectionalLightFixture = OwnedLight<vix::lev2::DirectionalLight, vix::lev2::DirectionalLightData>;
using HeadLightFixture = OwnedLight<vix::lev2::HeadLight, vix::lev2::HeadLightData>;
using SpotLightFixture = OwnedLight<vix::lev2::SpotLight, vix::lev2::SpotLightData>;

inline std::unique_ptr<PointLightFixture> MakePointLight(const vix::TVector3<float>& position, float radius) {
  auto light = std::make_unique<PointLightFixture>(position);
  light->data.SetRadius(radius);
  return light;
}

} // namespace lighttest

#include "vix/lev2/gfx/camera/cameradata.h"
#include "vix/lev2/gfx/lighting/lightmanager.h"

namespace lighttest {

// How a model drawable picks the lights of one entity: every active light of
// the frame's manager, in active order, that reaches the sphere of radius 100
// around the entity's position.
inline uint32_t SelectEntityLights(const vix::lev2::LightManager& manager, const vix::TVector3<float>& position) {
  vix::lev2::LightMask mask;
  for (int i = 0; i < manager.GetNumActiveLights(); ++i) {
    const vix::lev2::Light* light = manager.GetActiveLight(i);
    if (light->AffectsSphere(position, 100.0f))
      mask.AddLight(light);
  }
  return mask.GetMask();
}

// The game viewport's stand-by lights for a world draw: one white head light
// at the camera's eye, registered and made active light 0 by hand.
struct FallbackLights {
  vix::lev2::HeadLightData data;
  vix::TMatrix4<float> world;
  vix::lev2::HeadLight light{&world, &data};
  vix::lev2::LightManagerData managerData;
  vix::lev2::LightManager manager{&managerData};

  explicit FallbackLights(const vix::lev2::CameraData& camera) : world(camera.GetIVMatrix()) {
    data.SetColor(vix::TVector3<float>(1, 1, 1));
    light.SetLightBit(1);
    manager.GetLightContainer().AddLight(&light);
    manager.RefActiveLights().push_back(&light);
  }
};

// The scene's manager when it has an active light, else the fallback.
inline vix::lev2::LightManager* ChooseFrameLights(vix::lev2::LightManager* scene,
                                                  vix::lev2::LightManager* fallback) {
  return scene != nullptr && scene->GetNumActiveLights() > 0 ? scene : fallback;
}

} // namespace lighttest
