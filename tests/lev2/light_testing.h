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
