// How drawables and the game viewport use the light manager: the per-entity
// light selection of a model drawable and the viewport's fallback head light.
#include "testing/light_testing.h"

#include "vix/lev2/gfx/dummy/gfxtarget_dummy.h"

#include <gtest/gtest.h>

namespace {

using namespace vix::lev2;
using namespace lighttest;
using V3 = vix::TVector3<float>;

// A camera at (500, 0, -1000) looking along +z, from 1 to 5000.
vix::Frustum WideFrustum() {
  // At z = 0 the depth is 1000, so the 90 degree view spans x from -500 to 1500 there, which
  // leaves room for every light placed along x = 500.
  vix::TMatrix4<float> view, projection;
  view.LookAt(V3(500, 0, -1000), V3(500, 0, 0), V3(0, 1, 0));
  projection.Perspective(90.0f, 1.0f, 1.0f, 5000.0f);
  vix::Frustum frustum;
  frustum.SetFromMatrices(view, projection);
  return frustum;
}

TEST(LightSeam, AnEntityIsReachedByTheActiveLightsWithin100) {
  LightManagerData data;
  LightManager manager(&data);
  // An entity counts as a sphere of radius 100, so a point light reaches it when the distance is
  // less than the light's radius plus 100. Radius 0 thus still gives a reach of 100.
  auto atEntity = MakePointLight(V3(500, 0, 0), 0.0f);  // radius 0 at the entity itself
  auto near = MakePointLight(V3(500, 0, 140), 50.0f);
  auto far = MakePointLight(V3(500, 0, 150), 50.0f);
  DirectionalLightFixture directional;
  SpotLightFixture spot;
  // Angle and range go into the data before SetFrustum, which builds the projection from them.
  spot.data.SetFovy(20.0f);
  spot.data.SetRange(1000.0f);
  spot->SetFrustum(V3(500, 0, -400), V3(500, 0, 0), V3(0, 1, 0)); // reaches z = 600 along x = 500
  // The order of this list fixes the masks below: with all five active, the bits are 1, 2, 4, 8
  // and 16. The casts give the list one element type.
  for (Light* light : {static_cast<Light*>(atEntity->get()), static_cast<Light*>(near->get()),
                       static_cast<Light*>(far->get()), static_cast<Light*>(directional.get()),
                       static_cast<Light*>(spot.get())})
    manager.GetLightContainer().AddLight(light);

  // Needed before any selection, since SelectEntityLights goes by the active lights and their
  // bits.
  manager.GatherLights(WideFrustum());
  ASSERT_EQ(manager.GetNumActiveLights(), 5);
  EXPECT_EQ(spot->GetLightBit(), 16u);

  struct Case {
    V3 position;
    uint32_t mask;
  };
  // The directional light's 8 is in every mask. At z = 900 the spot's far plane is 300 away, more
  // than the entity's 100, so its 16 drops out.
  const Case cases[] = {
      // distances 0, 140 and 150 against the reaches 100, 150 and 150
      {V3(500, 0, 0), 1u | 2u | 8u | 16u},
      // distances 100, 40 and 50: the light at distance 100 with reach 100 is out
      {V3(500, 0, 100), 2u | 4u | 8u | 16u},
      // beyond the spot's far plane (z = 600) by less than 100
      {V3(500, 0, 690), 8u | 16u},
      {V3(500, 0, 900), 8u},
      {V3(2000, 0, 0), 8u},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SelectEntityLights(manager, c.position), c.mask) << c.position.x << " " << c.position.z;
}

TEST(LightSeam, ALightOutsideTheFrustumNeverJoinsAMask) {
  LightManagerData data;
  LightManager manager(&data);
  auto outside = MakePointLight(V3(0, 0, -500), 10.0f);
  manager.GetLightContainer().AddLight(outside->get());
  vix::Frustum front;
  front.mPlanes[0] = vix::TPlane<float>(V3(0, 0, 1), 0.0f); // z >= 0
  manager.GatherLights(front);
  EXPECT_EQ(manager.GetNumActiveLights(), 0);
  // The entity stands exactly at the light, yet gets no bit: lights that the gathering rejected
  // are not considered, however near they are.
  EXPECT_EQ(SelectEntityLights(manager, V3(0, 0, -500)), 0u);
}

TEST(LightSeam, FallbackHeadLightSitsAtTheEyeAsActiveLightZero) {
  GfxTargetDummy target;
  target.SetSize(0, 0, 64, 64);
  CameraData camera;
  camera.SetGfxTarget(&target);
  // The view is set before the fallback is built, because the head light takes its position from
  // this camera.
  camera.SetView(V3(3, 4, -20), V3(3, 4, 0), V3(0, 1, 0), 1.0f, 100.0f, 45.0f);
  camera.CalcMatrices();

  FallbackLights fallback(camera);
  EXPECT_EQ(fallback.light.GetLightType(), ELIGHTTYPE_HEAD);
  EXPECT_EQ(fallback.data.GetColor(), V3(1, 1, 1));
  const V3 eye = fallback.light.GetWorldPosition();
  EXPECT_NEAR(eye.x, 3.0f, 1e-4f);
  EXPECT_NEAR(eye.y, 4.0f, 1e-4f);
  EXPECT_NEAR(eye.z, -20.0f, 1e-4f);
  EXPECT_EQ(fallback.manager.GetLightContainer().GetNumLights(), 1);
  // The test makes no GatherLights call of its own: the fallback's light is already active once it
  // is constructed.
  ASSERT_EQ(fallback.manager.GetNumActiveLights(), 1);
  EXPECT_EQ(fallback.manager.GetActiveLight(0), &fallback.light);
  EXPECT_EQ(SelectEntityLights(fallback.manager, V3(1e6f, 0, 0)), 1u);

  LightMask mask(SelectEntityLights(fallback.manager, V3(0, 0, 0)), &fallback.manager);
  EXPECT_EQ(mask.CountLights(), 1);
  // This is the way from a mask back to a light: the first set bit of mask 1 is bit 0, and that
  // index picks the light from the active list of the mask's manager.
  EXPECT_EQ(mask.GetManager()->GetActiveLight(mask.GetLightIndex(1)), &fallback.light);
}

TEST(LightSeam, TheSceneManagerIsUsedOnlyWithAnActiveLight) {
  CameraData camera;
  // The camera has no view set, which is enough here, as the test compares the managers' addresses
  // and not the light's place.
  FallbackLights fallback(camera);
  LightManagerData data;
  LightManager scene(&data);
  EXPECT_EQ(ChooseFrameLights(nullptr, &fallback.manager), &fallback.manager);
  EXPECT_EQ(ChooseFrameLights(&scene, &fallback.manager), &fallback.manager);
  auto light = MakePointLight(V3(0, 0, 10), 5.0f);
  scene.GetLightContainer().AddLight(light->get());
  // Adding a light just registers it; gathering makes it active, and that is what the choice
  // depends on.
  scene.GatherLights(vix::Frustum());
  EXPECT_EQ(ChooseFrameLights(&scene, &fallback.manager), &scene);
}

} // namespace
