// Images the build drew from tests/data/tools/textures.tex, loaded through
// the engine's texture asset and drawn on the headless Direct3D target: the
// texels show, alpha included.
#include "gfx/dx_window.h"

#include "vix/asset/Asset.h"
#include "vix/file/file_env.h"
#include "vix/lev2/gfx/gfxmaterial_ui.h"
#include "vix/lev2/gfx/texture.h"
#include "vix/rtti/Class.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using namespace vix::lev2;

constexpr int kW = 64, kH = 48;

class TexgenReadBack : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    static vixtest::DxWindow sWindow = vixtest::MakeDxWindow(kW, kH, "texgen");
    window = &sWindow;
    vixtest::UseEngineShaders(sWindow.window, VIX_ENGINE_DATA);
    vix::SFileDevContext data;
    data.SetFilesystemBase(std::string(VIX_TEXGEN_FIXTURES) + "/");
    data.mbPrependFilesystemBase = true;
    vix::CFileEnv::RegisterUrlBase("data://", data);
  }

  // The texture the build drew, loaded; null (and a failure) when it has no
  // file, and a failure when its size is not the one given.
  static CTexture* LoadDrawn(const char* name, int width, int height) {
    CTexture* texture = vix::asset::LoadAsset<CTexture>(name);
    if (texture == nullptr || texture->GetTexturePackage() == nullptr) {
      ADD_FAILURE() << "the build drew no " << name;
      return nullptr;
    }
    EXPECT_EQ(texture->GetWidth(), width) << name;
    EXPECT_EQ(texture->GetHeight(), height) << name;
    return texture;
  }

  // The window's pixels, 0xAARRGGBB, rows from the top.
  struct Pixels {
    std::vector<uint32_t> words;
    uint32_t At(int x, int y) const { return words.at(size_t(y) * kW + size_t(x)); }
  };

  // The whole window covered with the texture, blended by its alpha over the
  // clear colour.
  static Pixels DrawOver(CTexture* texture, const vix::TVector4<float>& clear) {
    GfxTarget* target = window->target;
    GfxMaterialUITextured material(target, "uitextured");
    material.SetTexture(ETEXDEST_DIFFUSE, TextureContext(texture, 1.0f, 1.0f));
    material.RefRasterState().SetBlending(EBLENDING_ALPHA);
    material.RefRasterState().SetDepthTest(EDEPTHTEST_OFF);
    target->SetClearColor(clear);
    target->BeginFrame();
    target->BindMaterial(&material);
    DynamicVertexBuffer<SVtxV12C4T8>& vb = target->RefUIBatchBuffer();
    vb.Reset();
    target->VtxBuf_Lock(vb, 0, 6);
    const struct {
      float x, y, u, v;
    } corners[6] = {{0, 0, 0, 0}, {kW, 0, 1, 0}, {kW, kH, 1, 1}, {0, 0, 0, 0}, {kW, kH, 1, 1}, {0, kH, 0, 1}};
    for (const auto& c : corners)
      vb.AddVertex(SVtxV12C4T8(vix::TVector3<float>(c.x, c.y, 0), vix::TVector2<float>(c.u, c.v), 0xFFFFFFFFu));
    target->VtxBuf_UnLock(vb);
    target->DrawPrimitive(vb, EPRIM_TRIANGLES, 0, 6);
    vb.Reset();
    Pixels pixels{vixtest::BackBufferPixels(kW, kH)};
    target->EndFrame();
    target->BindMaterial(nullptr);
    return pixels;
  }

  static vixtest::DxWindow* window;
};
vixtest::DxWindow* TexgenReadBack::window = nullptr;

// Red, green and blue channels within a step of rounding of each other.
void ExpectColour(uint32_t pixel, uint32_t expected, const char* where) {
  for (int shift : {16, 8, 0})
    EXPECT_NEAR(int((pixel >> shift) & 0xFF), int((expected >> shift) & 0xFF), 2)
        << where << ": " << std::hex << pixel << " against " << expected;
}

TEST_F(TexgenReadBack, TheQuartersShowTheirColoursAndAlpha) {
  CTexture* texture = LoadDrawn("data://quarters", 4, 4);
  ASSERT_NE(texture, nullptr);
  // Over grey: opaque texels cover it, the half-transparent blue mixes with
  // it, the transparent quarter leaves it.
  const Pixels pixels = DrawOver(texture, vix::TVector4<float>(0.5f, 0.5f, 0.5f, 1));
  ASSERT_EQ(pixels.words.size(), size_t(kW * kH));
  ExpectColour(pixels.At(8, 6), 0xFF0000u, "top left");
  ExpectColour(pixels.At(56, 6), 0x00FF00u, "top right");
  ExpectColour(pixels.At(8, 42), 0x4040BFu, "bottom left");
  ExpectColour(pixels.At(56, 42), 0x808080u, "bottom right");
  // Over black the blue's alpha alone sets its strength.
  const Pixels overBlack = DrawOver(texture, vix::TVector4<float>(0, 0, 0, 1));
  ExpectColour(overBlack.At(8, 42), 0x000080u, "bottom left over black");
  ExpectColour(overBlack.At(56, 42), 0x000000u, "bottom right over black");
}

TEST_F(TexgenReadBack, StripsAndAtlasesLoadAtTheirSize) {
  CTexture* wedge = LoadDrawn("data://strips/wedge", 32, 8); // four frames of 8
  ASSERT_NE(wedge, nullptr);
  // The strip's second frame: the wedge in the bottom-right quarter.
  const Pixels strip = DrawOver(wedge, vix::TVector4<float>(0, 0, 0, 1));
  const auto frameOneAt = [&](int x, int y) { return strip.At((8 + x) * kW / 32, y * kH / 8); };
  ExpectColour(frameOneAt(6, 6), 0xFFFFFFu, "frame 1, bottom right");
  ExpectColour(frameOneAt(6, 1), 0x000000u, "frame 1, top right");

  CTexture* atlas = LoadDrawn("data://atlas", 16, 16);
  ASSERT_NE(atlas, nullptr);
  const Pixels bands = DrawOver(atlas, vix::TVector4<float>(0, 0, 0, 1));
  ExpectColour(bands.At(4, 2), 0xFFFF00u, "the first region");
  ExpectColour(bands.At(60, 2), 0x000000u, "beside the first region");
  ExpectColour(bands.At(34, 14), 0xFF00FFu, "the checker's first cell");
  ExpectColour(bands.At(42, 14), 0x00FFFFu, "the checker's second cell");
}

TEST_F(TexgenReadBack, TheLabelHoldsItsText) {
  CTexture* label = LoadDrawn("data://label", 64, 16);
  ASSERT_NE(label, nullptr);
  const Pixels pixels = DrawOver(label, vix::TVector4<float>(0, 0, 0, 1));
  int white = 0, background = 0;
  for (uint32_t pixel : pixels.words) {
    white += ((pixel >> 16) & 0xFF) >= 0xC0 && ((pixel >> 8) & 0xFF) >= 0xC0 && (pixel & 0xFF) >= 0xC0 ? 1 : 0;
    background += (pixel & 0xFFFFFF) == 0x203040 ? 1 : 0;
  }
  EXPECT_GT(white, 20);
  EXPECT_GT(background, kW * kH / 2);
}

} // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  vix::rtti::Class::InitializeClasses();
  return RUN_ALL_TESTS();
}
