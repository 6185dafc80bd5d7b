// The handles drawn into the pick buffer through the Direct3D target of a
// hidden window and the manip effect: each handle's pick colour reads back
// where the handle lies on screen; a ring seen edge-on is absent.
#include "manip_testing.h"

#include "gfx/dx_window.h"

#include "vix/lev2/gfx/fxshader.h"
#include "vix/lev2/gfx/gfxprimitives.h"
#include "vix/lev2/gfx/manip/manipmaterial.h"

#include "platform/d3d9/surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

namespace {

using namespace maniptest;
using namespace vix::lev2;
namespace pg = plat::gfx;

constexpr int kPickW = kDxW;
constexpr int kPickH = kDxH;

std::vector<uint32_t> ReadBackBuffer() { return vixtest::BackBufferPixels(kPickW, kPickH); }

// The back buffer's form of a handle's RGBA pick colour.
uint32_t PickPixel(const CManip* manip) {
  const uint32_t rgba = manip->GetPickId();
  return ((rgba & 0xffu) << 24) | (rgba >> 8);
}

class ManipPickGl : public ::testing::Test {
protected:
  void SetUp() override {
    target = ManipDxTarget();
    ent = new vix::ent::EntData;
    ent->SetName("crate");
    scene.AddSceneObject(ent);
    manager.SetCamera(&camera);
    manager.SetScreenSize(500.0f);
    manager.AttachObject(ent);
  }

  void Look(const V3& eye, const V3& up) {
    camera.LookAt(eye, V3(0, 0, 0), up, 1.0f, 1000.0f, 45.0f);
    renderer.GetFrameInfo().mpCameraData = &camera.GetCameraData();
    manager.Setup(renderer.GetFrameInfo());
  }

  // One frame of the current mode drawn for picking (or not), read back.
  std::vector<uint32_t> DrawFrame(bool pick) {
    target->SetClearColor(V4(0, 0, 0, 0));
    target->BeginFrame();
    target->PushPMatrix(camera.ProjectionMatrix());
    target->PushVMatrix(camera.ViewMatrix());
    target->PushMMatrix(M4());
    target->SetPickState(pick ? 1 : 0);
    target->BindMaterial(manager.GetMaterial());
    manager.DrawManips(target);
    target->SetPickState(0);
    std::vector<uint32_t> pixels = ReadBackBuffer();
    target->PopMMatrix();
    target->PopVMatrix();
    target->PopPMatrix();
    target->EndFrame();
    return pixels;
  }

  uint32_t At(const std::vector<uint32_t>& pixels, const V3& world) const {
    const V2 w = WindowOf(camera, world);
    const int x = int(std::floor(w.x)), y = int(std::floor(w.y));
    EXPECT_TRUE(x >= 0 && x < kPickW && y >= 0 && y < kPickH) << x << " " << y;
    return pixels[size_t(y) * kPickW + size_t(x)];
  }

  CManip* Manip(int index) const { return manager.GetManip(index); }

  static std::set<uint32_t> Colours(const std::vector<uint32_t>& pixels) {
    return std::set<uint32_t>(pixels.begin(), pixels.end());
  }

  GfxTargetDX* target = nullptr;
  CUIWidget viewport{"view", 0, 0, kPickW, kPickH};
  vixtest::TestPerspectiveCamera camera{ManipDxTarget(), &viewport};
  vixtest::SilentRenderer renderer{ManipDxTarget()};
  vix::ent::SceneData scene;
  vix::ent::EntData* ent = nullptr;
  CManipManager manager;
};

TEST_F(ManipPickGl, TheManipEffectLoadsWithItsTechniquesAndParameters) {
  Look(V3(100, 120, -150), V3(0, 1, 0));
  const GfxMaterialManip* material = manager.GetMaterial();
  ASSERT_NE(material, nullptr);
  ASSERT_NE(material->GetShader(), nullptr);
  EXPECT_NE(material->GetStdTechnique(), nullptr);
  EXPECT_NE(material->GetPickTechnique(), nullptr);
  EXPECT_NE(material->GetMVPParam(), nullptr);
  EXPECT_NE(material->GetModColorParam(), nullptr);
}

TEST_F(ManipPickGl, AxisHandlesReadBackTheirPickColoursOnBothSides) {
  Look(V3(100, 120, -150), V3(0, 1, 0));
  const std::vector<uint32_t> pixels = DrawFrame(true);
  const float ds = manager.GetDrawScale();
  // Along each axis, away from the others, on both sides of the object.
  EXPECT_EQ(At(pixels, V3(12 * ds, 0, 0)), PickPixel(Manip(kTX)));
  EXPECT_EQ(At(pixels, V3(-12 * ds, 0, 0)), PickPixel(Manip(kTX)));
  EXPECT_EQ(At(pixels, V3(0, 12 * ds, 0)), PickPixel(Manip(kTY)));
  EXPECT_EQ(At(pixels, V3(0, -12 * ds, 0)), PickPixel(Manip(kTY)));
  EXPECT_EQ(At(pixels, V3(0, 0, 12 * ds)), PickPixel(Manip(kTZ)));
  EXPECT_EQ(At(pixels, V3(0, 0, -12 * ds)), PickPixel(Manip(kTZ)));
  // Off the handles the buffer keeps its clear colour.
  EXPECT_EQ(At(pixels, V3(12 * ds, 12 * ds, 0)), 0u);
}

TEST_F(ManipPickGl, PlaneHandlesEachShowTheirPickColour) {
  Look(V3(100, 120, -150), V3(0, 1, 0));
  manager.SetDualMode(true);
  const std::vector<uint32_t> pixels = DrawFrame(true);
  const std::set<uint32_t> colours = Colours(pixels);
  for (int h : {kTXY, kTXZ, kTYZ})
    EXPECT_TRUE(colours.count(PickPixel(Manip(h)))) << h;
  EXPECT_FALSE(colours.count(PickPixel(Manip(kTX))));
  // The last one drawn lies on top of the others.
  const float ds = manager.GetDrawScale();
  EXPECT_EQ(At(pixels, V3(0, 5 * ds, 5 * ds)), PickPixel(Manip(kTYZ)));
}

TEST_F(ManipPickGl, RingsSeenNearlyEdgeOnAreAbsentFromThePickBuffer) {
  manager.SetMode(CManipManager::EMODE_ROTATE);
  // Looking down Y, tilted towards X: the Y ring faces the camera, the X ring
  // is seen at a slant (its axis 0.2 along the view, an ellipse on screen),
  // the Z ring edge-on.
  Look(V3(30, 147, 0), V3(0, 0, 1));
  std::vector<uint32_t> pixels = DrawFrame(true);
  const float ds = manager.GetDrawScale();
  EXPECT_EQ(At(pixels, V3(0, 0, 18.5f * ds)), PickPixel(Manip(kRY)));
  std::set<uint32_t> colours = Colours(pixels);
  EXPECT_TRUE(colours.count(PickPixel(Manip(kRY))));
  EXPECT_FALSE(colours.count(PickPixel(Manip(kRX))));
  EXPECT_FALSE(colours.count(PickPixel(Manip(kRZ))));

  // Drawn normally, the slanted X ring shows: pixels of red alone.
  pixels = DrawFrame(false);
  size_t red = 0;
  for (uint32_t p : pixels)
    red += ((p >> 16) & 0xffu) > 0x40u && (p & 0xffffu) == 0u;
  EXPECT_GT(red, 50u);

  // Seen from a diagonal every ring faces the camera enough to be picked.
  Look(V3(100, 100, 100), V3(0, 1, 0));
  colours = Colours(DrawFrame(true));
  for (int h : {kRX, kRY, kRZ})
    EXPECT_TRUE(colours.count(PickPixel(Manip(h)))) << h;
}

TEST_F(ManipPickGl, NormalDrawingUsesTheHandleColoursNotThePickColours) {
  Look(V3(100, 120, -150), V3(0, 1, 0));
  const std::vector<uint32_t> pixels = DrawFrame(false);
  const std::set<uint32_t> colours = Colours(pixels);
  for (int h : {kTX, kTY, kTZ})
    EXPECT_FALSE(colours.count(PickPixel(Manip(h)))) << h;
  // Red at 0.6 over black.
  const uint32_t x = At(pixels, V3(12 * manager.GetDrawScale(), 0, 0));
  EXPECT_GT((x >> 16) & 0xffu, 0x80u);
  EXPECT_EQ((x >> 8) & 0xffu, 0u);
  EXPECT_EQ(x & 0xffu, 0u);
}

} // namespace
