// The display and the level-end panel drawn headless on the Direct3D target
// through the test renderer, and read back: letterbox bars in the colour of
// their texture's first texel over a half-done fade, and the panel's parts.
#include "hud_testing.h"

#include "common/application/gamerenderer.h"
#include "common/menu/levelend.h"
#include "common/menu/menusprite.h"
#include "gfx/dx_window.h"
#include "render_testing.h"
#include "testing/null_loader.h"
#include "testing/test_renderer.h"

#include "vix/asset/Asset.h"
#include "vix/lev2/gfx/capturebuffer.h"
#include "vix/lev2/gfx/gfxmaterial_ui.h"
#include "vix/lev2/gfx/texture.h"

#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <vector>

namespace {

using namespace hudtest;

constexpr int kW = 640;
constexpr int kH = 480;

// Texels made on the device from RGBA floats, rows of the given width.
struct DeviceTexture {
  DeviceTexture(vix::lev2::GfxTarget* target, const std::vector<vix::TVector4<float>>& texels, int width = 0) {
    vix::lev2::CaptureBuffer buffer;
    if (width == 0)
      width = int(texels.size());
    buffer.SetWidth(width);
    buffer.SetHeight(int(texels.size()) / width);
    buffer.SetFormat(2);
    auto* out = static_cast<float*>(buffer.GetData());
    for (size_t i = 0; i < texels.size(); ++i) {
      out[4 * i + 0] = texels[i].x;
      out[4 * i + 1] = texels[i].y;
      out[4 * i + 2] = texels[i].z;
      out[4 * i + 3] = texels[i].w;
    }
    EXPECT_TRUE(target->TexInitFromBuffer(buffer, &texture));
  }
  vix::lev2::CTexture texture;
};

// The colour channels of a 0xAARRGGBB word each within 2 of the expected
// 0xRRGGBB.
bool NearRGB(uint32_t c, uint32_t rgb) {
  for (int shift : {0, 8, 16})
    if (std::abs(int((c >> shift) & 0xFF) - int((rgb >> shift) & 0xFF)) > 2)
      return false;
  return true;
}

// A pixel expected at a place of the 640 x 480 frame.
struct Probe {
  int x, y;
  uint32_t rgb;
};

void ExpectProbes(const std::vector<uint32_t>& pixels, std::initializer_list<Probe> probes) {
  for (const Probe& p : probes) {
    const uint32_t c = pixels[size_t(p.y) * kW + size_t(p.x)];
    EXPECT_TRUE(NearRGB(c, p.rgb)) << p.x << "," << p.y << ": " << std::hex << c;
  }
}

class HudPixelsTest : public HudTest {
protected:
  void SetUp() override {
    HudTest::SetUp();
    // The program's one window (640 x 480), shared with the viewport tests.
    vixtest::DxWindow& sWindow = rendertest::ShellDxWindow();
    mWindow = &sWindow;
    vixtest::UseEngineShaders(sWindow.window, std::string(VIX_TEST_DATA_DIR) + "/../../data/");
    // The user-interface shader an earlier test loaded under the null target
    // is compiled for the device, then the window makes the materials again.
    auto* shader = vix::asset::DeclareAsset<vix::lev2::FxShader>(vix::lev2::kUIShaderName);
    if (shader->IsLoaded() && shader->GetInternalHandle() == nullptr) {
      sWindow.target->FxLoadShaderAsset(shader);
      vix::lev2::GfxEnv::GetRef()->SetLoaderTarget(sWindow.window);
    }
  }
  void TearDown() override {
    // The other tests of the program load through the null target.
    vixtest::UseNullLoaderTarget();
    HudTest::TearDown();
  }

  // One frame of the window: cleared grey, the drawing queued through the
  // test renderer and drawn, the pixels read back.
  std::vector<uint32_t> Frame(const std::function<void(vix::lev2::Renderer*)>& draw) {
    vixtest::TestRenderer renderer(mWindow->target);
    return Frame(renderer, draw);
  }
  // The same through the given renderer.
  std::vector<uint32_t> Frame(vix::lev2::Renderer& renderer, const std::function<void(vix::lev2::Renderer*)>& draw) {
    vix::lev2::GfxTargetDX* target = mWindow->target;
    target->SetClearColor(vix::TVector4<float>(0.8f, 0.8f, 0.8f, 1.0f));
    target->BeginFrame();
    draw(&renderer);
    renderer.DrawQueue();
    std::vector<uint32_t> pixels = vixtest::BackBufferPixels(kW, kH);
    target->EndFrame();
    target->SetClearColor(vix::TVector4<float>(0, 0, 0, 1));
    return pixels;
  }

  vixtest::DxWindow* mWindow = nullptr;
};

TEST_F(HudPixelsTest, LetterboxBarsOverAHalfDoneFade) {
  vix::lev2::GfxTargetDX* target = mWindow->target;
  // The bars take the first texel's colour: green, not the red beside it.
  DeviceTexture bars(target, {{0, 1, 0, 1}, {1, 0, 0, 1}});
  DeviceTexture white(target, {{1, 1, 1, 1}});
  HUDManager& hud = Hud();
  hud.mpLetterboxTexture = &bars.texture;
  hud.mpFadeTexture = &white.texture;
  hud.mbLetterbox = true;
  hud.FadeOut(2.0f);
  Step(1.0f);
  const std::vector<uint32_t> pixels = Frame([&](vix::lev2::Renderer* r) { hud.Draw(r); });
  ASSERT_EQ(pixels.size(), size_t(kW * kH));
  // The overlay, on top of everything, takes half of every colour away:
  // bars of 48 rows at the top and the bottom, green at half, and the grey
  // screen at half between them.
  ExpectProbes(pixels, {{0, 0, 0x007f00}, {320, 47, 0x007f00}, {639, 20, 0x007f00}, {320, 48, 0x666666},
                        {5, 240, 0x666666}, {320, 431, 0x666666}, {320, 432, 0x007f00}, {639, 479, 0x007f00}});
}

TEST_F(HudPixelsTest, TheLevelEndPanelsSeparatorsAndBackground) {
  vix::lev2::GfxTargetDX* target = mWindow->target;
  // A 10 x 10 atlas: rows 0 to 3 blue (the separator strip), 4 to 6 red
  // (the footer), 7 to 9 green (the title, header and row panels).
  std::vector<vix::TVector4<float>> texels;
  for (int row = 0; row < 10; ++row)
    for (int col = 0; col < 10; ++col)
      texels.push_back(row < 4 ? vix::TVector4<float>(0, 0, 1, 1)
                       : row < 7 ? vix::TVector4<float>(1, 0, 0, 1)
                                 : vix::TVector4<float>(0, 1, 0, 1));
  DeviceTexture atlas(target, texels, 10);
  DeviceTexture backdrop(target, {{0.2f, 0.2f, 0.2f, 1}});
  AnimSprite background(nullptr, -1, -1, true, false);
  background.mpTexture = &backdrop.texture;

  LevelEndScreen& screen = LevelEndScreen::GetRef();
  // Texts and icons are the null target's: they stay out of this frame.
  auto* font = screen.mpFont;
  screen.mpFont = nullptr;
  AnimSprite* skull = screen.mpSkullIcon;
  AnimSprite* salvage = screen.mpSalvageIcon;
  screen.mpSkullIcon = screen.mpSalvageIcon = nullptr;
  screen.mpElementsTexture = &atlas.texture;
  screen.mpBackground = &background;
  screen.Show(0, nullptr);
  const std::vector<uint32_t> pixels = Frame([&](vix::lev2::Renderer* r) { screen.Draw(r); });
  screen.mbActive = false;
  screen.mpBackground = nullptr;
  screen.mpSkullIcon = skull;
  screen.mpSalvageIcon = salvage;
  screen.mpFont = font;
  screen.mpElementsTexture = nullptr;
  ASSERT_EQ(pixels.size(), size_t(kW * kH));
  ExpectProbes(pixels, {{10, 10, 0x333333},   // background
                        {285, 50, 0x00ff00},  // title panel (280, 45)-(360, 105)
                        {232, 120, 0x0000ff}, // left separator between panels
                        {407, 120, 0x0000ff}, // right separator
                        {250, 120, 0x333333}, // beside them
                        {215, 140, 0x00ff00}, // header panel (210, 135)-(430, 195)
                        {425, 265, 0x00ff00}, // skull row (210, 210)-(430, 270)
                        {320, 300, 0x00ff00}, // salvage row (210, 285)-(430, 345)
                        {150, 365, 0xff0000}, // footer (145, 360)-(495, 420)
                        {140, 365, 0x333333}, {320, 425, 0x333333}});
}

// The boss bar half full: the frame in front, drawn where its texels are not
// transparent; the slot's rim behind it, open inside; the fill behind both,
// over the slot's left half. The frame's texture is open over the slot (its
// texels 75 to 203 across and rows 12 to 20 of 256 x 32, where the slot is
// drawn), so the fill shows there and the scene behind the empty half.
TEST_F(HudPixelsTest, TheBossBarsFillShowsThroughItsFrameAndRim) {
  vix::lev2::GfxTargetDX* target = mWindow->target;
  std::vector<vix::TVector4<float>> frameTexels, rimTexels;
  for (int row = 0; row < 32; ++row)
    for (int col = 0; col < 256; ++col) {
      const bool slot = col >= 75 && col < 204 && row >= 12 && row < 21;
      frameTexels.push_back(slot ? vix::TVector4<float>(0, 0, 0, 0) : vix::TVector4<float>(1, 0, 0, 1));
      const bool rim = row < 3 || row >= 29 || col < 3 || col >= 253;
      rimTexels.push_back(rim ? vix::TVector4<float>(0, 0, 1, 1) : vix::TVector4<float>(0, 0, 0, 0));
    }
  DeviceTexture frame(target, frameTexels, 256);
  DeviceTexture rim(target, rimTexels, 256);
  DeviceTexture fill(target, {{0, 1, 0, 1}});
  HudBossHealth bar;
  bar.mpBarTexture = &frame.texture;
  bar.mpBackTexture = &rim.texture;
  bar.mpFillTexture = &fill.texture;
  bar.mbVisible = true;
  bar.mfFraction = 0.5f;
  tolv::TolvRenderer renderer;
  renderer.Init(target);
  const std::vector<uint32_t> pixels = Frame(renderer, [&](vix::lev2::Renderer* r) { bar.Draw(r); });
  ASSERT_EQ(pixels.size(), size_t(kW * kH));
  // The frame spans x 140.8 to 499.2 and y 16 to 105.6; the slot x 245.8 to
  // 426.4 and y 50.6 to 74; the fill the slot's left half, to x 336.1.
  ExpectProbes(pixels, {{150, 30, 0xff0000}, {490, 100, 0xff0000}, {320, 40, 0xff0000}, {260, 62, 0x00ff00},
                        {330, 62, 0x00ff00}, {345, 62, 0xcccccc}, {420, 62, 0xcccccc}, {320, 10, 0xcccccc}});
}

} // namespace
