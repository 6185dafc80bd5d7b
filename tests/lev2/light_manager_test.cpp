// The light manager's registration, its gathering into active lights and
// light bits, and light masks.
#include "testing/light_testing.h"
#include "testing/death.h"

#include "vix/lev2/gfx/lighting/lightmanager.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace vix::lev2;
using lighttest::MakePointLight;
using lighttest::PointLightFixture;
using V3 = vix::TVector3<float>;

// Looking from the origin along +z, from 1 to 100.
vix::Frustum AlongZ() {
  vix::TMatrix4<float> view, projection;
  view.LookAt(V3(0, 0, 0), V3(0, 0, 1), V3(0, 1, 0));
  projection.Perspective(90.0f, 1.0f, 1.0f, 100.0f);
  vix::Frustum frustum;
  frustum.SetFromMatrices(view, projection);
  return frustum;
}

// Lights are registered with the manager by plain pointer, while the fixture owns them through
// lights. A test can therefore move a registered light by writing to its fixture's world matrix,
// and the next GatherLights sees the new place.
class LightManagerTest : public ::testing::Test {
protected:
  // A point light of radius 1 at z; inside the frustum for z from 0 to 101.
  Light* AddPointLight(float z) {
    lights.push_back(MakePointLight(V3(0, 0, z), 1.0f));
    manager.GetLightContainer().AddLight(lights.back()->get());
    return lights.back()->get();
  }

  // Declared before the manager, which takes its address on construction.
  LightManagerData data;
  LightManager manager{&data};
  // Held by unique_ptr so that growth of the vector moves pointers and not fixtures: the manager
  // keeps each light's address, and each light keeps the address of its fixture's matrix.
  std::vector<std::unique_ptr<PointLightFixture>> lights;
};

TEST_F(LightManagerTest, NewManagerHasNoLights) {
  EXPECT_EQ(manager.GetData(), &data);
  EXPECT_EQ(manager.GetLightContainer().GetNumLights(), 0);
  manager.GatherLights(AlongZ());
  EXPECT_EQ(manager.GetNumActiveLights(), 0);
  LightMask mask(0, &manager);
  EXPECT_EQ(mask.CountLights(), 0);
}

TEST_F(LightManagerTest, GatheringNumbersTheLightsInTheFrustumInRegistrationOrder) {
  Light* a = AddPointLight(10.0f);
  Light* b = AddPointLight(-50.0f); // behind the eye
  Light* c = AddPointLight(60.0f);
  manager.GatherLights(AlongZ());
  ASSERT_EQ(manager.GetNumActiveLights(), 2);
  EXPECT_EQ(manager.GetActiveLight(0), a);
  EXPECT_EQ(manager.GetActiveLight(1), c);
  EXPECT_EQ(a->GetLightBit(), 1u);
  // The bit is 1 shifted by the place in the active list, not by the place in the container: c was
  // registered third but is active second, so it gets 1 << 1 = 2.
  EXPECT_EQ(c->GetLightBit(), 2u);
  EXPECT_EQ(b->GetLightBit(), Light::kInactiveBit);

  // The next gathering starts over.
  lights[0]->world.SetTranslation(0, 0, -50);
  lights[1]->world.SetTranslation(0, 0, 20);
  // The lights read their matrices through pointers, so moving them needs no new registration,
  // just another gathering.
  manager.GatherLights(AlongZ());
  ASSERT_EQ(manager.GetNumActiveLights(), 2);
  EXPECT_EQ(manager.GetActiveLight(0), b);
  EXPECT_EQ(manager.GetActiveLight(1), c);
  // Were the 1 from the first gathering left on a, it would share a bit with b, and a mask could
  // not tell them apart.
  EXPECT_EQ(a->GetLightBit(), Light::kInactiveBit);
  EXPECT_EQ(b->GetLightBit(), 1u);
  EXPECT_EQ(c->GetLightBit(), 2u);
}

TEST_F(LightManagerTest, EightLightsOfEqualKeyKeepTheirOrderAndANinthStops) {
  std::vector<Light*> added;
  for (int i = 0; i < LightContainer::kMaxLights; ++i)
    added.push_back(AddPointLight(float(10 + i)));
  for (int i = 0; i < LightContainer::kMaxLights; ++i)
    EXPECT_EQ(manager.GetLightContainer().GetLight(i), added[size_t(i)]) << i;
  // The lights stand at z = 10 to 17, all inside the frustum, so the full container becomes active
  // with bits 1 to 128.
  manager.GatherLights(AlongZ());
  ASSERT_EQ(manager.GetNumActiveLights(), 8);
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(added[size_t(i)]->GetLightBit(), 1u << i);
  // The death test's statement runs in a child process, so the fixture here still holds eight
  // lights afterwards.
  EXPECT_DEATH(AddPointLight(5.0f), vixtest::AssertCondition("(misize+1)<=kmax"));
}

TEST_F(LightManagerTest, ActiveIndexOutsideTheListStops) {
  AddPointLight(10.0f);
  manager.GatherLights(AlongZ());
  EXPECT_DEATH(manager.GetActiveLight(-1), vixtest::AssertCondition("index>=0"));
  EXPECT_DEATH(manager.GetActiveLight(1), vixtest::AssertCondition("index<misize"));
}

TEST(LightMask, NewMaskIsEmptyWithoutManager) {
  LightMask mask;
  EXPECT_EQ(mask.GetMask(), 0u);
  EXPECT_EQ(mask.GetManager(), nullptr);
  EXPECT_EQ(mask.CountLights(), 0);
}

TEST(LightMask, AddLightSetsTheLightsBit) {
  auto first = MakePointLight(V3(0, 0, 0), 1.0f);
  auto second = MakePointLight(V3(0, 0, 0), 1.0f);
  (*first)->SetLightBit(1u << 3);
  (*second)->SetLightBit(1u << 30);
  LightMask mask;
  mask.AddLight(first->get());
  mask.AddLight(second->get());
  // Bits are combined by OR, so a repeated light changes nothing; a sum would turn 8 + 8 into bit
  // 4.
  mask.AddLight(first->get());
  EXPECT_EQ(mask.GetMask(), (1u << 3) | (1u << 30));
  EXPECT_EQ(mask.CountLights(), 2);
}

TEST(LightMask, CountLights) {
  const struct {
    uint32_t mask;
    int count;
  } cases[] = {{0u, 0}, {1u, 1}, {0x80000000u, 1}, {0b10110u, 3}, {0xFFFFFFFFu, 32}};
  for (const auto& c : cases)
    EXPECT_EQ(LightMask(c.mask, nullptr).CountLights(), c.count) << c.mask;
}

// The n-th set bit is counted from 1, starting at the lowest. In 0b10110 the set bits are 1, 2 and
// 4, so n = 3 gives 4. An n that is too large, zero or negative gives the highest set bit, and an
// empty mask gives -1.
TEST(LightMask, GetLightIndex) {
  const struct {
    uint32_t mask;
    int n;
    int index;
  } cases[] = {
      {0b10110u, 1, 1}, {0b10110u, 2, 2}, {0b10110u, 3, 4}, {0b10110u, 4, 4},  {0b10110u, 0, 4},
      {0b10110u, -3, 4}, {0u, 1, -1},     {0u, 0, -1},      {0x80000000u, 1, 31}, {0xFFFFFFFFu, 32, 31},
      {0xFFFFFFFFu, 7, 6}, {1u, 2, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LightMask(c.mask, nullptr).GetLightIndex(c.n), c.index) << c.mask << " n=" << c.n;
}

} // namespace
