// The collision debug drawing, headless on the Direct3D target: capsules in
// translucent yellow under the collision drawing option, disabled ones only
// outside play, the owner's colour while picking.
#include "common/components/collide/DynamicCollision.h"
#include "particle_fixtures.h"

#include "vix/application/app_context.h"
#include "vix/application/application.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

using namespace particletest;
using tolv::ent::Capsule;
using tolv::ent::DynamicCollisionData;
using tolv::ent::DynamicCollisionInst;

constexpr int kW = 64;
constexpr int kH = 48;

class OptionApplication : public vix::Application {
public:
  bool Init(int, char**) override { return true; }
  static bool sDrawCollision;
};
bool OptionApplication::sDrawCollision = false;

bool QueryOption(const vix::Application&) { return OptionApplication::sDrawCollision; }

// Makes the application current with the option as given, or none at all;
// restores both afterwards.
class CurrentApplication {
public:
  explicit CurrentApplication(int option) { // -1: no application
    OptionApplication::sDrawCollision = option == 1;
    DynamicCollisionInst::SetDrawOptionQuery(&QueryOption);
    vix::AppContextStack::GetRef().SetCurrentApplication(option < 0 ? nullptr : &mApplication);
  }
  ~CurrentApplication() {
    vix::AppContextStack::GetRef().SetCurrentApplication(nullptr);
    DynamicCollisionInst::SetDrawOptionQuery(nullptr);
  }

private:
  OptionApplication mApplication;
};

// "left" (enabled) at clip x -0.5 and "right" (disabled by default) at +0.5,
// both 0.2 wide and 0.3 high, on an entity at the origin; the frame's view
// and projection are identity, so positions are clip positions.
struct CapsuleEntity {
  explicit CapsuleEntity(bool running) {
    InitParticleClasses();
    auto* left = new Capsule;
    left->mOffset = Vec3(-0.5f, 0.0f, 0.5f);
    left->mfRadius = 0.2f;
    left->mfHeight = 0.3f;
    auto* right = new Capsule;
    right->mOffset = Vec3(0.5f, 0.0f, 0.5f);
    right->mfRadius = 0.2f;
    right->mfHeight = 0.3f;
    right->mbDefaultEnabled = false;
    data.AddPrimitive(vix::AddPooledString("left"), left);
    data.AddPrimitive(vix::AddPooledString("right"), right);
    if (running)
      scene.SetMode(2);
    entity = std::make_unique<vix::ent::Entity>(&description, &scene);
    inst = static_cast<DynamicCollisionInst*>(data.CreateComponent(entity.get()));
    entity->GetComponents().AddComponent(inst);
  }

  DynamicCollisionData data;
  vix::ent::EntData description;
  vix::ent::SceneInst scene;
  std::unique_ptr<vix::ent::Entity> entity;
  DynamicCollisionInst* inst = nullptr;
};

struct Frame {
  std::vector<uint32_t> pixels;
  // Pixels other than the clear colour in the left and the right half.
  int Lit(bool left) const {
    int count = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = left ? 0 : kW / 2; x < (left ? kW / 2 : kW); ++x)
        count += (pixels[size_t(y) * kW + size_t(x)] & 0xFFFFFFu) != 0 ? 1 : 0;
    return count;
  }
  // The first lit pixel of the left half.
  uint32_t FirstLeft() const {
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW / 2; ++x)
        if ((pixels[size_t(y) * kW + size_t(x)] & 0xFFFFFFu) != 0)
          return pixels[size_t(y) * kW + size_t(x)];
    return 0;
  }
};

Frame Draw(CapsuleEntity& capsules, int pickState = 0) {
  vixtest::DxWindow& window = ParticleDxWindow();
  vix::lev2::GfxTargetDX* target = window.target;
  CallingRenderer renderer(target);
  target->SetClearColor(vix::TVector4<float>(0, 0, 0, 1));
  target->BeginFrame();
  target->SetPickState(pickState);
  DrawEntity(renderer, *capsules.entity);
  target->SetPickState(0);
  Frame frame{vixtest::BackBufferPixels(kW, kH)};
  target->EndFrame();
  EXPECT_EQ(frame.pixels.size(), size_t(kW * kH));
  if (frame.pixels.size() != size_t(kW * kH))
    frame.pixels.assign(size_t(kW * kH), 0u);
  return frame;
}

bool Yellowish(uint32_t c) {
  const uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
  return r > 0x30 && g > 0x30 && (r > g ? r - g : g - r) < 8 && b < 8;
}

TEST(CollisionPixels, NothingIsDrawnWithoutTheOption) {
  CurrentApplication application(0);
  CapsuleEntity capsules(/*running=*/false);
  const Frame frame = Draw(capsules);
  EXPECT_EQ(frame.Lit(true), 0);
  EXPECT_EQ(frame.Lit(false), 0);
}

// Each row: option (-1 for no application), scene running, component
// switched off; then whether the left and the right capsule show.
struct DrawCase {
  int mOption;
  bool mRunning;
  bool mComponentOff;
  bool mLeft;
  bool mRight;
};

class CollisionDrawing : public ::testing::TestWithParam<DrawCase> {};

TEST_P(CollisionDrawing, CapsulesShowAsTheSwitchesSay) {
  const DrawCase& row = GetParam();
  CurrentApplication application(row.mOption);
  CapsuleEntity capsules(row.mRunning);
  if (row.mComponentOff)
    capsules.inst->Disable(vix::AddPooledString(""));
  const Frame frame = Draw(capsules);
  EXPECT_EQ(frame.Lit(true) > 0, row.mLeft) << frame.Lit(true);
  EXPECT_EQ(frame.Lit(false) > 0, row.mRight) << frame.Lit(false);
  if (row.mLeft) {
    EXPECT_TRUE(Yellowish(frame.FirstLeft())) << std::hex << frame.FirstLeft();
  }
}

INSTANTIATE_TEST_SUITE_P(Collision, CollisionDrawing,
                         ::testing::Values(DrawCase{1, true, false, true, false},  // disabled: not in play
                                           DrawCase{1, false, false, true, true},  // outside play: all
                                           DrawCase{-1, true, false, true, false}, // no application draws
                                           DrawCase{1, false, true, false, false}));

TEST(CollisionPixels, PickingDrawsTheOwnersColour) {
  CurrentApplication application(1);
  CapsuleEntity capsules(/*running=*/true);
  const Frame normal = Draw(capsules);
  const Frame picked = Draw(capsules, 1);
  ASSERT_GT(picked.Lit(true), 0);
  vix::TVector4<float> colour;
  colour.SetRGBAU32(uint32_t(reinterpret_cast<uintptr_t>(capsules.entity.get())));
  EXPECT_NE(picked.FirstLeft(), normal.FirstLeft());
  auto byte = [](float channel) { return uint32_t(channel * 255.0f + 0.5f); };
  const uint32_t rgb = byte(colour.x) << 16 | byte(colour.y) << 8 | byte(colour.z);
  EXPECT_EQ(picked.FirstLeft() & 0xFFFFFFu, rgb) << std::hex << picked.FirstLeft();
}

} // namespace
