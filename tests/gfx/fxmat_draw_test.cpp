// The FX material drawing through the Direct3D target, headless: quads
// placed by the engine's matrices and coloured by artist values, read back
// as pixels.
#include "fx_test_support.h"
#include "fxmat_support.h"

#include "vix/lev2/gfx/gfxmaterial_fx.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

namespace {

using namespace vix::lev2;
using vix::TMatrix4;
using vix::TVector4;
using vixtest::FxArtistParams;
using vixtest::FxBackBufferPixel;

constexpr uint32_t kFxMatBlack = 0xFF000000u;
constexpr uint32_t kFxMatBlue = 0xFF0000FFu;
constexpr uint32_t kFxMatRed = 0xFFFF0000u;
constexpr uint32_t kFxMatGreen = 0xFF00FF00u;

class FxMaterialDrawTest : public vixtest::GfxTest {
protected:
  void SetUp() override {
    GfxTest::SetUp();
    target = vixtest::FxDxTarget();
    vixtest::UseFxMaterialShaders();
    target->SetClearColor(TVector4<float>(0, 0, 0, 1));
  }

  GfxMaterialFx& Material(const char* shader, const char* technique, const TVector4<float>& tint) {
    auto* material = new GfxMaterialFx;
    materials.emplace_back(material);
    material->RefRasterState().SetCullTest(ECULLTEST_OFF);
    material->RefRasterState().SetDepthTest(EDEPTHTEST_OFF);
    artists.AddMaterialTexts(*material, shader, technique);
    artists.Add(*material, "tint", tint);
    material->Init(target);
    return *material;
  }

  // The quad from (x0, y0) to (x1, y1) in model space, drawn with the material.
  void DrawQuad(GfxMaterial& material, float x0, float y0, float x1, float y1) {
    vixtest::FxDrawQuad(target, material, x0, y0, x1, y1);
  }

  // The quad (-1, -1)..(0, 0) drawn under the three matrices.
  void DrawUnder(GfxMaterial& material, const TMatrix4<float>& world, const TMatrix4<float>& view,
                 const TMatrix4<float>& projection) {
    target->PushMMatrix(world);
    target->PushVMatrix(view);
    target->PushPMatrix(projection);
    DrawQuad(material, -1, -1, 0, 0);
    target->PopPMatrix();
    target->PopVMatrix();
    target->PopMMatrix();
  }

  struct Pixel {
    int x, y;
    uint32_t colour;
  };
  static void ExpectPixels(std::initializer_list<Pixel> pixels) {
    for (const Pixel& p : pixels)
      EXPECT_EQ(FxBackBufferPixel(p.x, p.y), p.colour) << "at " << p.x << ", " << p.y;
  }

  GfxTargetDX* target = nullptr;
  FxArtistParams artists;
  std::vector<std::unique_ptr<GfxMaterialFx>> materials;
};

TEST_F(FxMaterialDrawTest, QuadPlacedByTheMatrixAndColouredByTheArtistValue) {
  GfxMaterialFx& material = Material("fxmat_quad", "flat", TVector4<float>(0, 0, 1, 1));
  target->BeginFrame();
  TMatrix4<float> world, view, projection;
  world.SetTranslation(0.5f, 0.5f, 0);
  projection.SetScale(0.5f, 0.5f, 1);
  // Model (-1, -1)..(0, 0) → clip (-0.25, -0.25)..(0.25, 0.25): pixels 24..40 × 18..30.
  DrawUnder(material, world, view, projection);
  ExpectPixels({{32, 24, kFxMatBlue}, {25, 19, kFxMatBlue}, {39, 29, kFxMatBlue}, {22, 24, kFxMatBlack},
                {42, 24, kFxMatBlack}, {32, 16, kFxMatBlack}, {32, 32, kFxMatBlack}});
  target->EndFrame();
}

TEST_F(FxMaterialDrawTest, PickStateDrawsThePickTechnique) {
  GfxMaterialFx& material = Material("fxmat_quad", "flat", TVector4<float>(0, 0, 1, 1));
  target->BeginFrame();
  target->SetPickState(1);
  DrawQuad(material, -1, -1, 1, 1);
  target->SetPickState(0);
  EXPECT_EQ(FxBackBufferPixel(32, 24), kFxMatRed);
  target->EndFrame();
}

// Two materials over one effect: each draw of the first after the second
// sets its colour again, in every frame.
TEST_F(FxMaterialDrawTest, MaterialValuesComeBackAfterAnotherMaterial) {
  GfxMaterialFx& blue = Material("fxmat_quad", "flat", TVector4<float>(0, 0, 1, 1));
  GfxMaterialFx& red = Material("fxmat_quad", "flat", TVector4<float>(1, 0, 0, 1));
  for (int frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE(frame);
    target->BeginFrame();
    DrawQuad(blue, -1, -1, -0.5f, 1);
    DrawQuad(red, -0.5f, -1, 0, 1);
    DrawQuad(blue, 0, -1, 0.5f, 1);
    DrawQuad(blue, 0.5f, -1, 1, 1);
    ExpectPixels({{8, 24, kFxMatBlue}, {24, 24, kFxMatRed}, {40, 24, kFxMatBlue}, {56, 24, kFxMatBlue}});
    target->EndFrame();
  }
}

// "world", "worldview" and "projection" have values, and the two shadow
// parameters are never bound: the quad is placed by the model-view and
// projection matrices, green from the world's translation, no red.
TEST_F(FxMaterialDrawTest, ShaderWithTheMendedSemanticsDraws) {
  GfxMaterialFx& material = Material("fxmat_mended", "mended", TVector4<float>(0, 0, 1, 1));
  EXPECT_FALSE(material.FindParameter("shadowMap")->IsEnabled());
  EXPECT_FALSE(material.FindParameter("toShadow")->IsEnabled());
  target->BeginFrame();
  TMatrix4<float> world, view, projection;
  world.SetTranslation(0.5f, 0, 0);
  view.SetTranslation(0, 0.5f, 0);
  projection.SetScale(0.5f, 0.5f, 1);
  // Model (-1, -1)..(0, 0) → view (-0.5, -0.5)..(0.5, 0.5) → clip ±0.25.
  DrawUnder(material, world, view, projection);
  ExpectPixels({{32, 24, kFxMatGreen}, {42, 24, kFxMatBlack}, {32, 16, kFxMatBlack}});
  target->EndFrame();
}

} // namespace
