// The basic material drawing through the Direct3D target, headless: quads of
// the V12N12B12T8C4 format lit by directional, point and head lights, read
// back as pixels.
#include "dx_test_support.h"
#include "fx_test_support.h"
#include "wiibasic_support.h"

#include "testing/light_testing.h"
#include "vix/gfx/renderer/rendercontext.h"
#include "vix/gfx/renderer/renderer.h"
#include "vix/lev2/gfx/camera/cameradata.h"
#include "vix/lev2/gfx/gfxbuffer.h"
#include "vix/lev2/gfx/gfxenv.h"
#include "vix/lev2/gfx/gfxmaterial_wiibasic.h"
#include "vix/lev2/gfx/lighting/lightmanager.h"
#include "vix/lev2/gfx/texture.h"

#include "platform/d3d9/device.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <vector>

namespace {

using namespace vix::lev2;
using V3 = vix::TVector3<float>;
using V4 = vix::TVector4<float>;
using M4 = vix::TMatrix4<float>;

// The red byte of a 0xAARRGGBB pixel.
int Red(uint32_t pixel) { return int((pixel >> 16) & 0xFF); }

class WiiBasicPixelTest : public ::testing::Test {
protected:
  void SetUp() override {
    target = vixtest::FxDxTarget();
    vixtest::BindWindowSurfaces(); // these draws happen outside a frame
    ASSERT_NE(vixtest::BasicShader(), nullptr);
    target->SetViewport(0, 0, target->GetW(), target->GetH()); // other tests leave theirs
    GfxMaterialWiiBasic::InitTechniqueMap();
    material.Init(target);
    ASSERT_EQ(material.GetShader(), vixtest::BasicShader());
    material.RefRasterState().SetCullTest(ECULLTEST_OFF);
    texture.reset(CTexture::CreateBlank(4, 4, 0));
    texture->FillTexels(V4(1, 1, 1, 1));
    material.SetTexture(ETEXDEST_DIFFUSE, TextureContext(texture.get(), 1.0f, 1.0f));

    camera.SetGfxTarget(target);
    camera.SetView(V3(0, 0, -5), V3(0, 0, 0), V3(0, 1, 0), 1.0f, 50.0f, 60.0f);
    camera.CalcMatrices();
    renderer.SetCameraData(&camera);
    frame.mpCameraData = &camera;
    frame.mpLightManager = &manager;
    target->SetRenderFrameInfo(&frame);
    ctx.mpRenderer = &renderer;
    ctx.mpLightMask = &mask;
    mask.SetManager(&manager);
    target->PushVMatrix(camera.GetVMatrix());
    target->PushPMatrix(camera.GetPMatrix());
    target->PushMMatrix(M4());
    target->PushModColor(V4(1, 1, 1, 1));
  }

  void TearDown() override {
    target->PopModColor();
    target->PopMMatrix();
    target->PopPMatrix();
    target->PopVMatrix();
    target->SetRenderFrameInfo(nullptr);
  }

  // Clears to black and draws quads of the given normals: quad k spans
  // x from x0[k] to x0[k] + width, y from -1.5 to 1.5, in the plane z = 0.
  struct Quad {
    float x0, width;
    V3 normal;
  };
  void Draw(const std::vector<Quad>& quads) {
    GfxTargetDX::GetDevice()->Clear(0, nullptr, plat::gfx::kClearTarget | plat::gfx::kClearZBuffer, 0xFF000000u,
                                    1.0f, 0);
    DynamicVertexBuffer<SVtxV12N12B12T8C4> vb(6 * int(quads.size()), 0, EPRIM_TRIANGLES);
    vb.miNumVerts = 0;
    target->VtxBuf_Lock(vb, 0, 0);
    for (const Quad& q : quads) {
      const float x1 = q.x0 + q.width;
      const float corners[6][4] = {{q.x0, -1.5f, 0, 1}, {x1, -1.5f, 1, 1}, {x1, 1.5f, 1, 0},
                                   {q.x0, -1.5f, 0, 1}, {x1, 1.5f, 1, 0},  {q.x0, 1.5f, 0, 0}};
      for (const auto& c : corners)
        vb.AddVertex(SVtxV12N12B12T8C4{c[0], c[1], 0.0f, q.normal.x, q.normal.y, q.normal.z, 0.0f, 1.0f, 0.0f,
                                       c[2], c[3], 0xFFFFFFFFu});
    }
    target->VtxBuf_UnLock(vb);
    target->BindMaterial(&material);
    const int passes = material.BeginBlock(target, ctx);
    for (int pass = 0; pass < passes; ++pass) {
      if (material.BeginPass(target, pass))
        target->DrawPrimitiveEML(vb, EPRIM_TRIANGLES, 0, 0);
      material.EndPass(target);
    }
    material.EndBlock(target);
    target->VtxBuf_Release(vb);
  }
  void DrawFacingQuad() { Draw({{-2.0f, 4.0f, V3(0, 0, -1)}}); }

  // The red byte of the pixel where the world point shows.
  int RedAt(const V3& world) {
    V4 clip = V4(world.x, world.y, world.z, 1.0f).Transform(camera.GetVPMatrix());
    clip.PerspectiveDivide();
    const int x = int((clip.x * 0.5f + 0.5f) * float(target->GetW()));
    const int y = int((0.5f - clip.y * 0.5f) * float(target->GetH()));
    return Red(vixtest::FxBackBufferPixel(x, y));
  }

  template <typename Fixture> Fixture& Add(std::unique_ptr<Fixture> light) {
    Fixture& ref = *light;
    owned.push_back(std::shared_ptr<void>(light.release(), [](void* p) { delete static_cast<Fixture*>(p); }));
    manager.GetLightContainer().AddLight(ref.get());
    manager.GatherLights(camera.GetFrustum());
    return ref;
  }
  // A directional light shining along +z, into the quad's front.
  lighttest::DirectionalLightFixture& AddDirectional(float grey) {
    auto& light = Add(std::make_unique<lighttest::DirectionalLightFixture>());
    light.data.SetColor(V3(grey, grey, grey));
    return light;
  }
  void MaskAll() {
    LightMask all;
    for (int i = 0; i < manager.GetNumActiveLights(); ++i)
      all.AddLight(manager.GetActiveLight(i));
    mask.SetMask(all.GetMask());
  }

  GfxTargetDX* target = nullptr;
  GfxMaterialWiiBasic material{"/lambert/tex"};
  std::unique_ptr<CTexture> texture;
  CameraData camera;
  vixtest::SilentRenderer renderer{vixtest::FxDxTarget()};
  RenderFrameInfo frame;
  RenderDrawContext ctx;
  LightManagerData managerData;
  LightManager manager{&managerData};
  LightMask mask;
  std::vector<std::shared_ptr<void>> owned;
};

TEST_F(WiiBasicPixelTest, TwoDirectionalLightsLightMoreThanOne) {
  AddDirectional(0.3f);
  MaskAll();
  DrawFacingQuad();
  const int one = RedAt(V3(0, 0, 0));
  AddDirectional(0.3f);
  MaskAll();
  DrawFacingQuad();
  const int two = RedAt(V3(0, 0, 0));
  EXPECT_NEAR(one, 77, 3); // 0.3 of white
  EXPECT_NEAR(two, 153, 3);
}

TEST_F(WiiBasicPixelTest, APointLightFadesAcrossTheQuad) {
  // Radius 4 at 1 in front of the quad's left part: about 0.75 of full red
  // there, 0.3 in the middle, 0.03 at the right edge.
  auto& point = Add(lighttest::MakePointLight(V3(-1.5f, 0, -1.0f), 4.0f));
  point.data.SetColor(V3(1, 0, 0));
  MaskAll();
  DrawFacingQuad();
  const int near = RedAt(V3(-1.5f, 0, 0));
  const int middle = RedAt(V3(0, 0, 0));
  const int far = RedAt(V3(1.9f, 0, 0));
  EXPECT_NEAR(near, 191, 12);
  EXPECT_NEAR(middle, 78, 12);
  EXPECT_LT(far, 20);
}

// The lights without a position are summed at the vertices, those at a
// position at each pixel: together, in either order in the light arrays,
// they light each point as the sum of each alone.
TEST_F(WiiBasicPixelTest, LightsWithAndWithoutPositionAddUpAcrossTheQuad) {
  const V3 points[] = {V3(-1.5f, 0, 0), V3(0, 0, 0), V3(1.9f, 0, 0)};
  auto& point = Add(lighttest::MakePointLight(V3(-1.5f, 0, -1.0f), 4.0f));
  point.data.SetColor(V3(0.5f, 0.5f, 0.5f));
  MaskAll();
  DrawFacingQuad();
  int pointAlone[3];
  for (int i = 0; i < 3; ++i)
    pointAlone[i] = RedAt(points[i]);
  ASSERT_GT(pointAlone[0], pointAlone[1] + 20); // it fades across the quad
  AddDirectional(0.3f);                         // after the point light
  MaskAll();
  ASSERT_EQ(mask.CountLights(), 2);
  DrawFacingQuad();
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(RedAt(points[i]), pointAlone[i] + 77, 3) << i;
}

// Lights at a position and lights without one, bound in any slots and any
// number: each adds what it adds alone.
TEST_F(WiiBasicPixelTest, EachLightAddsWhatItAddsAloneWhateverItsSlot) {
  auto point = [&](float x) {
    auto& light = Add(lighttest::MakePointLight(V3(x, 0, -1.0f), 3.0f));
    light.data.SetColor(V3(0.3f, 0.3f, 0.3f));
    return light.get();
  };
  Light* left = point(-1.5f);
  Light* sun = AddDirectional(0.2f).get();
  Light* right = point(1.5f);
  Light* middle = point(0.0f);
  Light* dim = AddDirectional(0.1f).get();
  Light* near = point(0.75f);
  const V3 at[] = {V3(-1.5f, 0, 0), V3(0, 0, 0), V3(1.5f, 0, 0)};
  auto draw = [&](const std::vector<Light*>& lights, int* reds) {
    LightMask chosen;
    for (Light* light : lights)
      chosen.AddLight(light);
    mask.SetMask(chosen.GetMask());
    DrawFacingQuad();
    for (int i = 0; i < 3; ++i)
      reds[i] = RedAt(at[i]);
  };
  std::map<Light*, std::array<int, 3>> alone;
  for (Light* light : {left, sun, right, middle, dim, near})
    draw({light}, alone[light].data());
  ASSERT_GT(alone[left][0], alone[left][2] + 20); // the points fade across the quad
  ASSERT_GT(alone[right][2], alone[right][0] + 20);
  const std::vector<std::vector<Light*>> sets = {
      {sun, right}, {left, sun, right}, {left, right, middle}, {left, sun, right, middle},
      {left, sun, right, middle, dim, near}}; // all six slots, the last one at a position
  for (const std::vector<Light*>& set : sets) {
    int reds[3];
    draw(set, reds);
    for (int i = 0; i < 3; ++i) {
      int sum = 0;
      for (Light* light : set)
        sum += alone[light][i];
      EXPECT_NEAR(reds[i], sum, 3) << set.size() << " lights, point " << i;
    }
  }
}

// The draw's modulation colour scales every lit pixel, where a light at a
// position adds to it as well, channel by channel; a modulation alpha of 0
// leaves the pixel undrawn (the material's alpha test).
TEST_F(WiiBasicPixelTest, TheModulationColourScalesEachLitPixel) {
  AddDirectional(0.5f);
  auto& point = Add(lighttest::MakePointLight(V3(-1.5f, 0, -1.0f), 4.0f));
  point.data.SetColor(V3(0.3f, 0.3f, 0.3f));
  MaskAll();
  const V3 at[] = {V3(-1.5f, 0, 0), V3(1.9f, 0, 0)};
  DrawFacingQuad();
  int white[2];
  for (int i = 0; i < 2; ++i)
    white[i] = RedAt(at[i]);
  ASSERT_GT(white[0], white[1] + 20); // the point light fades across the quad
  ASSERT_LT(white[0], 250);
  const struct {
    V4 mod;
    float red; // of the white draw's red
  } cases[] = {{V4(0.5f, 1, 1, 1), 0.5f}, {V4(0.25f, 0, 1, 1), 0.25f}, {V4(1, 0, 0, 1), 1.0f},
               {V4(0, 1, 1, 1), 0.0f},    {V4(1, 1, 1, 0), 0.0f}};
  for (const auto& c : cases) {
    target->PushModColor(c.mod);
    DrawFacingQuad();
    target->PopModColor();
    for (int i = 0; i < 2; ++i)
      EXPECT_NEAR(RedAt(at[i]), white[i] * c.red, 1.0f) << c.mod.x << " " << c.mod.y << " " << c.mod.w << ", point " << i;
  }
}

TEST_F(WiiBasicPixelTest, TheFallbackHeadLightLightsWhatFacesTheCamera) {
  lighttest::FallbackLights fallback(camera);
  frame.mpLightManager = &fallback.manager;
  mask.SetManager(&fallback.manager);
  mask.SetMask(lighttest::SelectEntityLights(fallback.manager, V3(0, 0, 0)));
  ASSERT_EQ(mask.CountLights(), 1);
  Draw({{-2.0f, 2.0f, V3(0, 0, -1)}, {0.0f, 2.0f, V3(0, 0, 1)}});
  EXPECT_GT(RedAt(V3(-1, 0, 0)), 240); // faces the eye: white
  EXPECT_EQ(RedAt(V3(1, 0, 0)), 0);    // faces away
}

TEST_F(WiiBasicPixelTest, ARigidDrawWithoutLightMaskBindsNoLights) {
  AddDirectional(1.0f);
  MaskAll();
  DrawFacingQuad();
  ASSERT_GT(RedAt(V3(0, 0, 0)), 240);
  ctx.mpLightMask = nullptr;
  DrawFacingQuad();
  EXPECT_EQ(RedAt(V3(0, 0, 0)), 0);
}

TEST_F(WiiBasicPixelTest, BlackLightsAndZeroReachesAddNothing) {
  AddDirectional(0.5f);
  MaskAll();
  DrawFacingQuad();
  const int alone = RedAt(V3(0, 0, 0));
  ASSERT_NEAR(alone, 128, 3);
  AddDirectional(0.0f);                                               // black
  Add(lighttest::MakePointLight(V3(0, 0, -0.5f), 0.0f)).data.SetColor(V3(0, 0, 0)); // black, radius 0
  auto& spot = Add(std::make_unique<lighttest::SpotLightFixture>(V3(0, 0, -1)));
  spot.data.SetFovy(40.0f); // range 0, black
  MaskAll();
  ASSERT_GE(mask.CountLights(), 3);
  DrawFacingQuad();
  EXPECT_EQ(RedAt(V3(0, 0, 0)), alone);
}

// A point light of radius 0 and a spot light of range 0 (the light data's
// defaults) light nothing, even right in front of the quad; the lit scene
// beside them keeps its colour.
TEST_F(WiiBasicPixelTest, LightsOfZeroReachLightNothing) {
  AddDirectional(0.3f);
  MaskAll();
  DrawFacingQuad();
  const int lit = RedAt(V3(0, 0, 0));
  ASSERT_NEAR(lit, 77, 3);
  Add(lighttest::MakePointLight(V3(0, 0, -0.5f), 0.0f)).data.SetColor(V3(1, 1, 1));
  auto& spot = Add(std::make_unique<lighttest::SpotLightFixture>(V3(0, 0, -1)));
  spot.data.SetColor(V3(1, 1, 1));
  spot.data.SetFovy(40.0f);
  MaskAll();
  ASSERT_EQ(mask.CountLights(), 3);
  DrawFacingQuad();
  EXPECT_EQ(RedAt(V3(0, 0, 0)), lit);
  EXPECT_EQ(RedAt(V3(-1.5f, 1.0f, 0)), lit);
}

// A lit draw with no light at a position takes a pixel stage without the
// per-pixel light term; a black point light (which adds nothing) puts the same
// draw on the stage with it. Every pixel comes out the same on both, over
// faces of several normals (not of unit length) and a modulation colour.
TEST_F(WiiBasicPixelTest, ADrawWithoutLightsAtAPositionDrawsEveryPixelAsTheFullStageDoes) {
  AddDirectional(0.6f);
  auto& side = Add(std::make_unique<lighttest::DirectionalLightFixture>());
  side.data.SetColor(V3(0.2f, 0.5f, 0.9f));
  side.world.SetFromNormals(V3(0, 0, 1), V3(0, 1, 0), V3(-1, 0, 0));
  target->PushModColor(V4(0.9f, 0.7f, 0.5f, 1.0f));
  const std::vector<Quad> quads = {
      {-2.0f, 1.3f, V3(0, 0, -1)}, {-0.7f, 1.3f, V3(0.6f, 0, -2)}, {0.6f, 1.4f, V3(-0.5f, 0.2f, -0.8f)}};
  const int w = target->GetW(), h = target->GetH();
  MaskAll();
  Draw(quads);
  const std::vector<uint32_t> without = vixtest::BackBufferPixels(w, h);
  Add(lighttest::MakePointLight(V3(0, 0, -1.0f), 4.0f)).data.SetColor(V3(0, 0, 0));
  MaskAll();
  ASSERT_EQ(mask.CountLights(), 3);
  Draw(quads);
  const std::vector<uint32_t> with = vixtest::BackBufferPixels(w, h);
  target->PopModColor();
  ASSERT_EQ(without.size(), size_t(w) * size_t(h));
  ASSERT_EQ(with.size(), without.size());
  size_t lit = 0, differ = 0;
  for (size_t i = 0; i < with.size(); ++i) {
    lit += (without[i] & 0x00FFFFFFu) != 0 ? 1 : 0;
    differ += with[i] != without[i] ? 1 : 0;
  }
  EXPECT_GT(lit, with.size() / 4);
  EXPECT_EQ(differ, 0u);
}

} // namespace
