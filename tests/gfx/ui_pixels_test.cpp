// Pixels of the user-interface and solid materials, drawn headless through a
// window target's frame (GfxTarget::Draw) and read back from its device.
#include "dx_window.h"
#include "fx_test_support.h"
#include "gfx_test_support.h"

#include "vix/lev2/gfx/dx/gfxtarget_dx.h"
#include "vix/lev2/gfx/font/fontman.h"
#include "vix/lev2/gfx/fxshader.h"
#include "vix/lev2/gfx/gfxbuffer.h"
#include "vix/lev2/gfx/gfxmaterial_solid.h"
#include "vix/lev2/gfx/gfxmaterial_ui.h"
#include "vix/lev2/gfx/gfxprimitives.h"
#include "vix/lev2/gfx/texture.h"

#include "platform/d3d9/surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using namespace vix::lev2;
using vix::TMatrix4;
using vix::TVector3;
using vix::TVector4;
namespace pg = plat::gfx;

constexpr int kUiW = 64;
constexpr int kUiH = 48;
constexpr uint32_t kUiClear = 0xFF000000u;

std::string UiEngineDataFolder() { return std::string(VIX_TEST_DATA_DIR) + "/../../data"; }

// The program's window target with the engine's shaders; the loader target is
// its target, so the default materials are made for it.
GfxTargetDX* UiTarget() {
  static GfxTargetDX* sTarget = [] {
    GfxTargetDX* target = vixtest::FxDxTarget();
    vixtest::UseShaderRoot(UiEngineDataFolder(), "shaders\\dx9\\fx\\");
    return target;
  }();
  return sTarget;
}

// The default materials made for the window target. Shaders an earlier test
// of the program loaded under the null target are compiled for the device.
// Whether the primitive shapes were filled on the window target: they are
// filled once per program, by the first loader target.
bool gUiPrimitivesOnWindow = false;

void UiUseWindowTarget() {
  GfxTargetDX* target = UiTarget();
  if (CGfxPrimitives::GetGroundVB().GetNumVertices() == 0)
    gUiPrimitivesOnWindow = true;
  for (const char* name : {kUIShaderName, kSolidShaderName}) {
    FxShader* shader = vix::asset::DeclareAsset<FxShader>(name);
    if (shader->IsLoaded() && shader->GetInternalHandle() == nullptr)
      target->FxLoadShaderAsset(shader);
  }
  GfxEnv::GetRef()->SetLoaderTarget(vixtest::FxDxWindow());
}

std::vector<uint32_t> UiReadBackBuffer() { return vixtest::BackBufferPixels(kUiW, kUiH); }

// Channels within 3 of each other.
bool UiNear(uint32_t a, uint32_t b) {
  for (int shift = 0; shift < 32; shift += 8)
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 3)
      return false;
  return true;
}

struct UiFrame {
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[size_t(y) * kUiW + size_t(x)]; }
};

// One frame of the window target: the caller draws inside its user-interface
// pass, the immediate queues are flushed and the pixels read back.
UiFrame UiDrawFrame(const std::function<void(GfxTarget*)>& draw) {
  GfxTargetDX* target = UiTarget();
  target->SetClearColor(TVector4<float>(0, 0, 0, 1));
  vixtest::RecordingWidget widget;
  UiFrame frame;
  widget.on_draw = [&](GfxTarget* t) {
    draw(t);
    t->ImmQueFlush();
    frame.pixels = UiReadBackBuffer();
  };
  target->GetOwner()->SetRootWidget(&widget);
  target->Draw();
  target->GetOwner()->SetRootWidget(nullptr);
  EXPECT_EQ(widget.draws, 1);
  return frame;
}

class UiPixels : public ::testing::Test {
protected:
  void SetUp() override {
    UiUseWindowTarget();
    mSavedMode = GfxEnv::GetUIColorMode();
  }
  void TearDown() override { GfxEnv::SetUIColorMode(mSavedMode); }

private:
  EUIColorMode mSavedMode = EUICOLOR_MOD;
};

TEST_F(UiPixels, TheLoaderTargetMadeTheDefaultMaterials) {
  EXPECT_NE(vix::rtti::downcast<GfxMaterialUI*>(GfxEnv::GetDefaultUIMaterial()), nullptr);
  auto* solid = vix::rtti::downcast<GfxMaterial3DSolid*>(GfxEnv::GetDefault3DMaterial());
  ASSERT_NE(solid, nullptr);
  EXPECT_NE(solid->GetShader(), nullptr);
  EXPECT_NE(vix::rtti::downcast<GfxMaterialUI*>(GfxEnv::GetDefaultUIMaterial())->GetShader(), nullptr);
}

TEST_F(UiPixels, BoxesLandAtTheirWindowPixelsInTheirColours) {
  GfxEnv::SetUIColorMode(EUICOLOR_VTX);
  const uint32_t red = 0xFFFF0000u, green = 0xFF00FF00u;
  const UiFrame f = UiDrawFrame([&](GfxTarget* t) {
    t->ImmDrawSolidBox(4, 6, 20, 16, TVector4<float>(1, 0, 0, 1));
    t->ImmDrawBox(30, 4, 50, 20, TVector4<float>(0, 1, 0, 1));
    t->ImmDrawGradBox(4, 26, 28, 44, 0xFFFF0000u, 0xFF0000FFu, 0xFF00FF00u, 0xFFFFFF00u);
  });
  // The solid box covers x 4..19, y 6..15 counted from the top.
  for (auto [x, y] : {std::pair{4, 6}, {19, 6}, {4, 15}, {19, 15}, {12, 10}})
    EXPECT_TRUE(UiNear(f.At(x, y), red)) << x << "," << y << ": " << std::hex << f.At(x, y);
  for (auto [x, y] : {std::pair{3, 6}, {20, 6}, {4, 5}, {4, 16}, {12, 2}, {12, 20}})
    EXPECT_EQ(f.At(x, y), kUiClear) << x << "," << y;
  // The outline: its edges are green, its inside is not.
  auto edge = [&](int x0, int y0, int dx, int dy) {
    return UiNear(f.At(x0, y0), green) || UiNear(f.At(x0 + dx, y0 + dy), green);
  };
  EXPECT_TRUE(edge(40, 3, 0, 1)) << "top edge";
  EXPECT_TRUE(edge(40, 19, 0, 1)) << "bottom edge";
  EXPECT_TRUE(edge(29, 12, 1, 0)) << "left edge";
  EXPECT_TRUE(edge(49, 12, 1, 0)) << "right edge";
  EXPECT_EQ(f.At(40, 12), kUiClear);
  EXPECT_EQ(f.At(40, 24), kUiClear);
  // The gradient: each corner's colour dominates near it.
  const uint32_t topleft = f.At(5, 27), bottomright = f.At(26, 42), bottomleft = f.At(5, 42), topright = f.At(26, 27);
  EXPECT_GT((topleft >> 16) & 0xFF, 0xC0u) << std::hex << topleft;
  EXPECT_GT(bottomright & 0xFF, 0xC0u) << std::hex << bottomright;
  EXPECT_GT((bottomleft >> 8) & 0xFF, 0xC0u) << std::hex << bottomleft;
  EXPECT_GT((topright >> 16) & 0xFF, 0xC0u) << std::hex << topright;
  EXPECT_GT((topright >> 8) & 0xFF, 0xC0u) << std::hex << topright;
  EXPECT_EQ(f.At(2, 35), kUiClear);
  EXPECT_EQ(f.At(30, 35), kUiClear);
}

struct UiPixelColorCase {
  EUIColorMode mode;
  uint32_t expected;
};

class UiPixelColorModes : public UiPixels, public ::testing::WithParamInterface<UiPixelColorCase> {};

// Vertex colour (1, 0.5, 0), modulation colour (0.5, 1, 1).
TEST_P(UiPixelColorModes, ChangeTheTechnique) {
  GfxEnv::SetUIColorMode(GetParam().mode);
  const UiFrame f = UiDrawFrame([&](GfxTarget* t) {
    t->PushModColor(TVector4<float>(0.5f, 1, 1, 1));
    t->ImmDrawSolidBox(10, 10, 30, 30, TVector4<float>(1, 0.5f, 0, 1));
    t->ImmQueFlush();
    t->PopModColor();
  });
  EXPECT_TRUE(UiNear(f.At(20, 20), GetParam().expected)) << std::hex << f.At(20, 20);
  EXPECT_EQ(f.At(5, 5), kUiClear);
}

INSTANTIATE_TEST_SUITE_P(UiColorMode, UiPixelColorModes,
                         ::testing::Values(UiPixelColorCase{EUICOLOR_MOD, 0xFF80FFFFu},
                                           UiPixelColorCase{EUICOLOR_VTX, 0xFFFF8000u},
                                           UiPixelColorCase{EUICOLOR_MODVTX, 0xFF808000u}));

// A grid texture of 13 x 8 cells of 6 x 12 texels, transparent but for the
// glyphs of "A" (a 4 x 8 block inside its cell) and "_" (its whole cell).
CTexture* UiGridTexture() {
  static CTexture* sTexture = [] {
    CTexture* texture = CTexture::CreateBlank(78, 96, 0);
    std::vector<uint8_t>& texels = texture->RefUploadBuffer();
    auto opaque = [&](int x0, int y0, int x1, int y1) {
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
          texels[(size_t(y) * 78 + size_t(x)) * 4 + 3] = 0xFF;
    };
    for (size_t i = 0; i < texels.size(); i += 4)
      texels[i] = texels[i + 1] = texels[i + 2] = 0xFF;
    opaque(1, 26, 5, 34);   // "A": column 0 of row 2
    opaque(24, 84, 30, 96); // "_": column 4 of row 7
    texture->SetDirty(true);
    return texture;
  }();
  return sTexture;
}

TEST_F(UiPixels, DebugTextShowsGlyphTexelsInsideItsCellsAndNothingOutside) {
  GfxTarget* target = UiTarget();
  CFontMan::AddDefaultFont(target); // made now, so that the frame does not make it current
  CFontMan::AddFont(target, "uitest-grid", "lev2://textures/uitest_missing");
  CFont* font = CFontMan::GetRef().FindFont("uitest-grid");
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->GetFlags() & CFont::kFlagTextureLoaded, 0u);
  font->GetMaterial()->SetTexture(ETEXDEST_DIFFUSE, TextureContext(UiGridTexture(), 1, 1));
  const UiFrame f = UiDrawFrame([&](GfxTarget* t) {
    t->PushModColor(TVector4<float>(1, 0.5f, 0, 1));
    CFontMan::DrawTextA(t, 8, 10, "A_ [");
    t->PopModColor();
  });
  const uint32_t orange = 0xFFFF8000u;
  for (int y = 0; y < kUiH; ++y)
    for (int x = 0; x < kUiW; ++x) {
      // "A" cell: x 8..13, y 10..21, glyph texels at x 9..12, y 12..19;
      // "_" cell: x 14..19, y 10..21, all glyph texels.
      const bool glyph = (x >= 9 && x <= 12 && y >= 12 && y <= 19) || (x >= 14 && x <= 19 && y >= 10 && y <= 21);
      if (glyph)
        EXPECT_TRUE(UiNear(f.At(x, y), orange)) << x << "," << y << ": " << std::hex << f.At(x, y);
      else
        EXPECT_EQ(f.At(x, y), kUiClear) << x << "," << y;
    }
  // After the text the target's UI raster state keeps the alpha test.
  EXPECT_EQ(target->RefUIRasterState().GetAlphaTest(), EALPHATEST_GREATER);
  EXPECT_EQ(target->RefUIRasterState().GetAlphaRef(), 8u);
}

// A clip-space triangle through the solid material in one colour mode.
UiFrame UiDrawSolidTriangle(GfxMaterial3DSolid& material, uint32_t vertexcolor) {
  DynamicVertexBuffer<SVtxV12C4T8> vb(3, 0, EPRIM_TRIANGLES);
  UiFrame f = UiDrawFrame([&](GfxTarget* t) {
    t->VtxBuf_Lock(vb, 0, 0);
    for (auto [x, y] : {std::pair{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.0f, 0.5f}})
      vb.AddVertex(SVtxV12C4T8(TVector3<float>(x, y, 0), vix::TVector2<float>(0, 0), vertexcolor));
    t->VtxBuf_UnLock(vb);
    t->PushPMatrix(TMatrix4<float>());
    t->PushVMatrix(TMatrix4<float>());
    t->PushMMatrix(TMatrix4<float>());
    t->PushModColor(TVector4<float>(0, 1, 0, 1));
    t->BindMaterial(&material);
    t->DrawPrimitive(vb, EPRIM_NONE, 0, 0);
    t->PopModColor();
    t->PopMMatrix();
    t->PopVMatrix();
    t->PopPMatrix();
    t->BindMaterial(GfxEnv::GetDefaultUIMaterial());
  });
  UiTarget()->VtxBuf_Release(vb);
  return f;
}

struct UiPixelSolidCase {
  int32_t mode;
  uint32_t expected;
};

class UiPixelSolidModes : public UiPixels, public ::testing::WithParamInterface<UiPixelSolidCase> {};

TEST_P(UiPixelSolidModes, DrawATriangleInItsColours) {
  GfxMaterial3DSolid material(UiTarget());
  material.SetColorMode(GetParam().mode);
  const UiFrame f = UiDrawSolidTriangle(material, 0xFFFF0000u);
  // Apex up: (0, 0.5) is window row 12, the base (y -0.5) row 36.
  for (auto [x, y] : {std::pair{32, 24}, {32, 14}, {20, 34}, {44, 34}})
    EXPECT_TRUE(UiNear(f.At(x, y), GetParam().expected)) << x << "," << y << ": " << std::hex << f.At(x, y);
  for (auto [x, y] : {std::pair{20, 14}, {44, 14}, {32, 40}, {2, 2}})
    EXPECT_EQ(f.At(x, y), kUiClear) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(SolidMaterial, UiPixelSolidModes,
                         ::testing::Values(UiPixelSolidCase{GfxMaterial3DSolid::EMODE_MOD_COLOR, 0xFF00FF00u},
                                           UiPixelSolidCase{GfxMaterial3DSolid::EMODE_VERTEX_COLOR, 0xFFFF0000u}));

// Where the camera puts a set of points: their bounding box in window pixels.
struct UiPixelBox {
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
};

UiPixelBox UiProject(const TMatrix4<float>& viewproj, const std::vector<TVector3<float>>& points) {
  UiPixelBox box;
  for (const TVector3<float>& p : points) {
    const TVector4<float> clip = TVector4<float>(p.x, p.y, p.z, 1.0f).Transform(viewproj);
    const float x = (clip.x / clip.w + 1.0f) * 0.5f * kUiW, y = (1.0f - clip.y / clip.w) * 0.5f * kUiH;
    box.x0 = std::min(box.x0, x), box.x1 = std::max(box.x1, x);
    box.y0 = std::min(box.y0, y), box.y1 = std::max(box.y1, y);
  }
  return box;
}

struct UiPixelShapeCase {
  const char* name;
  std::function<void(GfxTarget*)> render;
  std::vector<TVector3<float>> corners;
  TVector3<float> eye, at, up;
};

class UiPixelShapes : public UiPixels, public ::testing::WithParamInterface<UiPixelShapeCase> {};

// One shape drawn through the window target and read back: drawn inside
// the box the camera puts its corners in, nowhere else, in the material's
// colour at its middle.
void UiCheckShape(const UiPixelShapeCase& c) {
  ASSERT_TRUE(gUiPrimitivesOnWindow) << "the primitive shapes were filled on another target";
  GfxTarget* target = UiTarget();
  GfxMaterial3DSolid material(target);
  TMatrix4<float> view, proj;
  target->LookAt(view, c.eye, c.at, c.up);
  target->Persp(proj, 60.0f, float(kUiW) / float(kUiH), 0.1f, 100.0f);
  const UiPixelBox box = UiProject(view * proj, c.corners);
  ASSERT_LT(box.x1 - box.x0, kUiW - 8.0f) << c.name << ": the shape must fit the window";
  const UiFrame f = UiDrawFrame([&](GfxTarget* t) {
    t->PushPMatrix(proj);
    t->PushVMatrix(view);
    t->PushMMatrix(TMatrix4<float>());
    t->PushModColor(TVector4<float>(1, 1, 0, 1));
    t->BindMaterial(&material);
    c.render(t);
    t->PopModColor();
    t->PopMMatrix();
    t->PopVMatrix();
    t->PopPMatrix();
    t->BindMaterial(GfxEnv::GetDefaultUIMaterial());
  });
  int inside = 0, outside = 0;
  for (int y = 0; y < kUiH; ++y)
    for (int x = 0; x < kUiW; ++x) {
      const float px = float(x) + 0.5f, py = float(y) + 0.5f;
      const bool drawn = f.At(x, y) != kUiClear;
      if (px < box.x0 - 1.5f || px > box.x1 + 1.5f || py < box.y0 - 1.5f || py > box.y1 + 1.5f)
        outside += drawn;
      else if (drawn)
        ++inside;
    }
  EXPECT_EQ(outside, 0) << c.name;
  EXPECT_GT(inside, int((box.x1 - box.x0) * (box.y1 - box.y0) * 0.4f)) << c.name;
  const int cx = int((box.x0 + box.x1) * 0.5f), cy = int((box.y0 + box.y1) * 0.5f);
  EXPECT_TRUE(UiNear(f.At(cx, cy), 0xFFFFFF00u)) << c.name << " " << std::hex << f.At(cx, cy);
}

// The primitive shapes are filled once per program, for the loader target of
// that moment, which an earlier test of the program may have made another
// one. Each case therefore runs in a fresh run of the program (a child that
// runs this case alone), where the window target fills them; the child's
// failures are printed by the child and end it with status 1.
TEST_P(UiPixelShapes, AppearWhereTheCameraPutsThem) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT((UiCheckShape(GetParam()), std::_Exit(::testing::Test::HasFailure() ? 1 : 0)),
              ::testing::ExitedWithCode(0), "");
}

std::vector<TVector3<float>> UiGroundCorners() {
  return {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
}

std::vector<TVector3<float>> UiAxisBoxCorners() {
  std::vector<TVector3<float>> out;
  for (float x : {-0.75f, 0.75f})
    for (float y : {0.0f, 20.0f})
      for (float z : {-0.75f, 0.75f})
        out.push_back({x, y, z});
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Primitives, UiPixelShapes,
    ::testing::Values(
        UiPixelShapeCase{"ground from above", CGfxPrimitives::RenderGroundPlane, UiGroundCorners(), {0, 5, 0}, {0, 0, 0}, {0, 0, 1}},
        UiPixelShapeCase{"ground off centre", CGfxPrimitives::RenderGroundPlane, UiGroundCorners(), {2, 6, 1}, {2.5f, 0, 1}, {0, 0, 1}},
        UiPixelShapeCase{"axis box from the side", CGfxPrimitives::RenderAxisBox, UiAxisBoxCorners(), {6, 10, 45}, {0, 10, 0}, {0, 1, 0}}),
    [](const ::testing::TestParamInfo<UiPixelShapeCase>& info) {
      std::string name = info.param.name;
      std::replace(name.begin(), name.end(), ' ', '_');
      return name;
    });

} // namespace
