// The lighting components: the light a description makes, where it stays,
// the scene's light manager and its culling against the "game" camera.
#include "camera_fixtures.h"
#include "common/components/lighting/Lighting.h"
#include "component_harness.h"
#include "testing/test_data_dir.h"
#include "vix/lev2/gfx/lighting/light.h"
#include "vix/lev2/gfx/lighting/lightdata.h"
#include "vix/math/frustum.h"
#include "vix/math/transform.h"
#include "vix/object/LoadObject.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using cameratest::CameraWorld;
using cameratest::Mat4;
using cameratest::Place;
using cameratest::TemporaryState;
using cameratest::Vec3;
using comptest::P;
using tolv::ent::LightingComponentData;
using tolv::ent::LightingComponentInst;
using tolv::ent::LightingManagerComponentData;
using tolv::ent::LightingManagerComponentInst;

// Loads an object file from the test data and hands it to the caller as a T. A missing object and
// one of another class both fail the test and return null, so callers assert before using the
// result. What the loader prints is captured.
template <typename T> std::unique_ptr<T> Load(const char* name) {
  comptest::InitializeOnce();
  vix::Object* object = nullptr;
  comptest::CaptureOutput([&] {
    object = vix::LoadObject((std::string(VIX_TEST_DATA_DIR) + "/components/" + name).c_str());
  });
  auto* typed = dynamic_cast<T*>(object);
  EXPECT_NE(typed, nullptr) << name;
  // An object of the wrong class is owned by nobody at this point, since the returned pointer will
  // be null. Deleting is harmless too when nothing was loaded.
  if (typed == nullptr)
    delete object;
  return std::unique_ptr<T>(typed);
}

// Returns a new object that nothing here deletes; the callers pass it straight to SetLightData.
vix::lev2::PointLightData* PointData(float radius) {
  auto* data = new vix::lev2::PointLightData;
  data->SetRadius(radius);
  return data;
}

struct LightCase {
  const char* mName;
  // A function rather than a ready object, because the cases are set up when the tests are
  // registered, while the description should be made new inside the running test.
  std::function<vix::lev2::LightData*()> mMake;
  int mType; // an ELightType, or -1 for no light
};

class LightKinds : public ::testing::TestWithParam<LightCase> {};

// The light is made when the component is added to the entity, so the description must be set
// before AddComponent. The light refers to that same description, as the pointer comparison shows,
// and takes its position from the entity's placement.
TEST_P(LightKinds, TheDescriptionChoosesTheLight) {
  TemporaryState frame;
  CameraWorld world;
  LightingComponentData data;
  data.SetLightData(GetParam().mMake());
  vix::ent::Entity& lamp = world.Add("lamp", Place(Vec3(1, 2, 3)));
  auto* inst = world.AddComponent<LightingComponentInst>(lamp, data);
  vix::lev2::Light* light = inst->GetLight();
  // A component without a description is valid and has no light. The case ends here because the
  // checks below dereference the light.
  if (GetParam().mType < 0) {
    EXPECT_EQ(light, nullptr);
    return;
  }
  ASSERT_NE(light, nullptr);
  EXPECT_EQ(int(light->GetLightType()), GetParam().mType);
  EXPECT_EQ(light->GetData(), data.GetLightData());
  EXPECT_EQ(light->GetWorldPosition(), Vec3(1, 2, 3));
}

INSTANTIATE_TEST_SUITE_P(
    Lighting, LightKinds,
    ::testing::Values(
        LightCase{"Spot", [] { return new vix::lev2::SpotLightData; }, vix::lev2::ELIGHTTYPE_SPOT},
        LightCase{"Head", [] { return new vix::lev2::HeadLightData; }, vix::lev2::ELIGHTTYPE_HEAD},
        LightCase{"Directional", [] { return new vix::lev2::DirectionalLightData; }, vix::lev2::ELIGHTTYPE_DIRECTIONAL},
        LightCase{"Point", [] { return PointData(50.0f); }, vix::lev2::ELIGHTTYPE_POINT},
        LightCase{"None", []() -> vix::lev2::LightData* { return nullptr; }, -1}),
    [](const auto& info) { return std::string(info.param.mName); });

// The two families differ by name: a lamp's component belongs to "lighting", the manager to
// "light". The dynamic_cast shows that the file's own light class was created and not merely a
// common base.
TEST(Lighting, DataFromAFileAndTheFamilies) {
  auto data = Load<LightingComponentData>("lighting_spot.qsx");
  ASSERT_NE(data, nullptr);
  EXPECT_NE(dynamic_cast<vix::lev2::SpotLightData*>(data->GetLightData()), nullptr);
  EXPECT_EQ(data->GetFamily(), P("lighting"));
  auto manager = Load<LightingManagerComponentData>("lighting_manager.qsx");
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager->GetFamily(), P("light"));
}

TEST(Lighting, MovingTheEntityLeavesTheLightAtItsPlacement) {
  TemporaryState frame;
  CameraWorld world;
  LightingComponentData data;
  data.SetLightData(PointData(50.0f));
  vix::ent::Entity& lamp = world.Add("lamp", Place(Vec3(1, 2, 3)));
  auto* inst = world.AddComponent<LightingComponentInst>(lamp, data);
  // Changes the entity's current transform after the light was made. The light is read straight
  // afterwards and still reports (1, 2, 3), so it does not look its position up through the
  // entity's transform.
  lamp.GetDagNode().GetTransformNode().GetTransform()->SetMatrix(Place(Vec3(100, 0, 0)));
  EXPECT_EQ(inst->GetLight()->GetWorldPosition(), Vec3(1, 2, 3));
}

// A spot light placed 500 above the origin, shining down its placement's z
// axis (60 degrees wide, 1000 long), lights what lies in that cone only, and
// is in view of a camera that sees its cone.
TEST(Lighting, ASpotLightLightsWhatLiesInItsConeFromItsPlacement) {
  TemporaryState frame;
  CameraWorld world;
  LightingComponentData data;
  auto* spot = new vix::lev2::SpotLightData;
  spot->SetFovy(60.0f);
  spot->SetRange(1000.0f);
  data.SetLightData(spot);
  Mat4 downwards;
  // The three vectors are the placement's x, y and z axes. With z pointing down, y can no longer
  // point up, so it takes the world's z; x cross y is then (0, -1, 0), which keeps the frame
  // right-handed.
  downwards.SetFromNormals(Vec3(1, 0, 0), Vec3(0, 0, 1), Vec3(0, -1, 0));
  downwards.SetTranslation(Vec3(0, 500, 0));
  vix::ent::Entity& lamp = world.Add("lamp", downwards);
  vix::lev2::Light* light = world.AddComponent<LightingComponentInst>(lamp, data)->GetLight();
  ASSERT_NE(light, nullptr);
  struct Row {
    Vec3 mCentre;
    bool mLit;
  };
  // Half of 60 degrees is 30, so the cone is about 0.577 times as wide to each side as it is deep.
  // The origin lies 500 down the axis; the second sphere is 400 down, where the cone reaches 231
  // to each side, and lies 150 off on x and z. The others fail for different reasons: far to the
  // side, 400 behind the light, and 1300 down, beyond the range of 1000 even with the sphere's
  // radius of 50.
  for (const Row& row : {Row{Vec3(0, 0, 0), true}, Row{Vec3(150, 100, -150), true}, Row{Vec3(2000, 0, 0), false},
                         Row{Vec3(0, 900, 0), false}, Row{Vec3(0, -800, 0), false}})
    EXPECT_EQ(light->AffectsSphere(row.mCentre, 50.0f), row.mLit)
        << row.mCentre.x << " " << row.mCentre.y << " " << row.mCentre.z;

  // A camera 2000 off looking at the cone sees it; turned away, it does not.
  vix::Frustum towards;
  vix::Frustum away;
  Mat4 projection;
  // Both frustums share this projection, whose far plane at 5000 lies well behind the cone, so the
  // direction of view alone decides the two results.
  projection.Perspective(45.0f, 1.0f, 10.0f, 5000.0f);
  Mat4 view;
  view.LookAt(Vec3(0, 200, -2000), Vec3(0, 200, 0), Vec3(0, 1, 0));
  towards.SetFromMatrices(view, projection);
  view.LookAt(Vec3(0, 200, -2000), Vec3(0, 200, -4000), Vec3(0, 1, 0));
  away.SetFromMatrices(view, projection);
  EXPECT_TRUE(light->IsInFrustum(towards));
  EXPECT_FALSE(light->IsInFrustum(away));
}

// The world's manager and three lamps: a point light in view, one behind the
// camera and a directional light.
class LightManagerTest : public ::testing::Test {
protected:
  // The manager comes first because the lamps are added to it. "behind" goes in before "ahead" on
  // purpose: the first light is then one the culling has to drop, so a light's place among the
  // active ones differs from its place in the container.
  void SetUp() override {
    mManager = mWorld.AddComponent<LightingManagerComponentInst>(mWorld.World(), mManagerData);
    mAhead.SetLightData(PointData(50.0f));
    mBehind.SetLightData(PointData(50.0f));
    mSun.SetLightData(new vix::lev2::DirectionalLightData);
    for (auto [name, data, z] : {std::tuple{"behind", &mBehind, -1000.0f}, std::tuple{"ahead", &mAhead, 1000.0f},
                                 std::tuple{"sun", &mSun, 0.0f}}) {
      vix::ent::Entity& lamp = mWorld.Add(name, Place(Vec3(0, 0, z)));
      auto* inst = mWorld.AddComponent<LightingComponentInst>(lamp, *data);
      mLights.push_back(inst->GetLight());
      EXPECT_TRUE(mManager->AddLight(inst->GetLight(), &lamp));
    }
  }

  // Declared first, so it is built before the world and destroyed after it, the same order as the
  // local variables in the tests above.
  TemporaryState mFrame;
  CameraWorld mWorld;
  LightingManagerComponentData mManagerData;
  LightingComponentData mAhead, mBehind, mSun;
  LightingManagerComponentInst* mManager = nullptr;
  std::vector<vix::lev2::Light*> mLights; // behind, ahead, sun
};

// Adding the component is enough to make its manager the scene's; no update has run yet. Both
// comparisons are of addresses, so the scene and the manager refer to the component's own objects
// and not to copies.
TEST_F(LightManagerTest, TheManagerBecomesTheScenes) {
  EXPECT_EQ(mWorld.Scene().LightManager, &mManager->GetLightManager());
  EXPECT_EQ(mManager->GetLightManager().GetData(), &mManagerData.GetManagerData());
}

// The world's update must come before the manager's, which culls against the camera as that update
// left it. Active lights are packed in the order they were added and get the bit of their new
// place: "ahead" is the second light added but the first active one, so its bit is 1, and the
// sun's is 2.
TEST_F(LightManagerTest, CullingKeepsTheLightsInViewInOrder) {
  mWorld.Update();
  mManager->DoUpdate(&mWorld.Scene());
  vix::lev2::LightManager& manager = mManager->GetLightManager();
  ASSERT_EQ(manager.GetNumActiveLights(), 2);
  EXPECT_EQ(mLights[0]->GetLightBit(), vix::lev2::Light::kInactiveBit);
  EXPECT_EQ(manager.GetActiveLight(0), mLights[1]);
  EXPECT_EQ(mLights[1]->GetLightBit(), 1u);
  EXPECT_EQ(manager.GetActiveLight(1), mLights[2]);
  EXPECT_EQ(mLights[2]->GetLightBit(), 2u);

  // Turned round, the camera sees the other point light.
  mWorld.Camera().mTarget = Vec3(0, 0, -100);
  // The new target takes effect through another world update. The cull then starts over: "behind"
  // takes the first place and its bit, and "ahead" goes back to the inactive bit, so no bit is
  // left from the earlier cull.
  mWorld.Update();
  mManager->DoUpdate(&mWorld.Scene());
  ASSERT_EQ(manager.GetNumActiveLights(), 2);
  EXPECT_EQ(manager.GetActiveLight(0), mLights[0]);
  EXPECT_EQ(mLights[0]->GetLightBit(), 1u);
  EXPECT_EQ(mLights[1]->GetLightBit(), vix::lev2::Light::kInactiveBit);
}

TEST_F(LightManagerTest, WithoutGameCameraTheLastCullStays) {
  // Before the first world update there is nothing to cull against, so the three lights already
  // added stay inactive.
  mManager->DoUpdate(&mWorld.Scene());
  EXPECT_EQ(mManager->GetLightManager().GetNumActiveLights(), 0);
  mWorld.Update();
  mManager->DoUpdate(&mWorld.Scene());
  // With the name cleared the manager leaves its list alone. The camera is turned as well, so that
  // a cull with the new view would put mLights[0] first; finding mLights[1] there shows the
  // earlier result was kept.
  mWorld.Scene().SetNamedObject(P("game"), nullptr);
  mWorld.Camera().mTarget = Vec3(0, 0, -100);
  mManager->DoUpdate(&mWorld.Scene());
  EXPECT_EQ(mManager->GetLightManager().GetNumActiveLights(), 2);
  EXPECT_EQ(mManager->GetLightManager().GetActiveLight(0), mLights[1]);
}

TEST_F(LightManagerTest, ANinthLightIsRefusedWithAWarning) {
  LightingComponentData more;
  more.SetLightData(PointData(10.0f));
  std::vector<vix::lev2::Light*> added;
  // SetUp added three lights, so these five bring the manager to its limit of eight. They share
  // one description, but each entity has a light of its own.
  for (int i = 3; i < 8; ++i) {
    vix::ent::Entity& lamp = mWorld.Add(("lamp" + std::to_string(i)).c_str(), Place(Vec3(0, 0, 100)));
    auto* inst = mWorld.AddComponent<LightingComponentInst>(lamp, more);
    EXPECT_TRUE(mManager->AddLight(inst->GetLight(), &lamp));
  }
  vix::ent::Entity& ninth = mWorld.Add("ninth", Place(Vec3(0, 0, 100)));
  auto* inst = mWorld.AddComponent<LightingComponentInst>(ninth, more);
  // Starts as true so that the false expected below can come only from the call. The ninth
  // component is built outside the capture, which leaves the refusal as the single thing captured.
  bool added9 = true;
  const std::string printed =
      comptest::CaptureOutput([&] { added9 = mManager->AddLight(inst->GetLight(), &ninth); });
  EXPECT_FALSE(added9);
  EXPECT_EQ(printed, "WARNING: light of entity \"ninth\" not added: the scene's light manager holds 8 lights\n");
  const auto& container = mManager->GetLightManager().GetLightContainer();
  ASSERT_EQ(container.GetNumLights(), 8);
  // The refused light must not have taken the place of an earlier one either, which the count of
  // eight alone would not show.
  for (int i = 0; i < container.GetNumLights(); ++i)
    EXPECT_NE(container.GetLight(i), inst->GetLight());
}

} // namespace
