// The player markers drawn headless on the Direct3D target, seen from
// straight above a character standing on the flat navwrite ground: the
// ring in the pad's colour, its shadow darkening the grey ground, the
// prompt icon's texels where the camera projects them, no ring without a
// pad, and nothing at all while picking.
#include "marker_fixtures.h"

#include "common/events/control_events.h"
#include "vix/lev2/gfx/camera/cameradata.h"
#include "vix/lev2/gfx/capturebuffer.h"
#include "vix/lev2/gfx/texture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace markerpixels {
namespace {

using markertest::MarkerScene;
using markertest::PortDevice;
using markertest::Vec3;
using markertest::Vec4;

constexpr int kW = 64;
constexpr int kH = 48;
// The ground: the clear colour, light grey.
constexpr float kGround = 0.8f;

// A texture of w x h float texels from a function of the texel.
struct CodeTexture {
  CodeTexture(vix::lev2::GfxTarget* target, int w, int h, const std::function<Vec4(int, int)>& texel) {
    vix::lev2::CaptureBuffer buffer;
    buffer.SetWidth(w);
    buffer.SetHeight(h);
    buffer.SetFormat(2);
    auto* out = static_cast<float*>(buffer.GetData());
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const Vec4 c = texel(x, y);
        const float rgba[4] = {c.x, c.y, c.z, c.w};
        std::copy(rgba, rgba + 4, out + 4 * (y * w + x));
      }
    EXPECT_TRUE(target->TexInitFromBuffer(buffer, &texture));
  }
  vix::lev2::CTexture texture;
};

// The ring: an opaque white border one texel wide around a clear middle
// (16 texels across, so the band is the outer 7.5 units of the ring's
// half size of 60). The shadow: opaque white. The icons: the upper half of
// the icon red, the lower half green (texture u runs down the icon).
struct Textures {
  explicit Textures(vix::lev2::GfxTarget* target)
      : ring(target, 16, 16,
             [](int x, int y) {
               const bool border = x == 0 || y == 0 || x == 15 || y == 15;
               return border ? Vec4(1, 1, 1, 1) : Vec4(0, 0, 0, 0);
             }),
        shadow(target, 4, 4, [](int, int) { return Vec4(1, 1, 1, 1); }),
        icon(target, 8, 8, [](int x, int) { return x < 4 ? Vec4(1, 0, 0, 1) : Vec4(0, 1, 0, 1); }) {}
  markertest::MarkerTextures Get() { return {&ring.texture, &shadow.texture, &icon.texture, &icon.texture}; }
  CodeTexture ring, shadow, icon;
};

struct Pixels {
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[size_t(y) * kW + size_t(x)]; }
  int R(int x, int y) const { return int((At(x, y) >> 16) & 0xFF); }
  int G(int x, int y) const { return int((At(x, y) >> 8) & 0xFF); }
  int B(int x, int y) const { return int(At(x, y) & 0xFF); }
};

// Straight down on (500, 0, 500) from 300 above, screen up along -z, so
// screen x follows world x.
vix::lev2::CameraData TopDown(vix::lev2::GfxTarget* target) {
  vix::lev2::CameraData camera;
  camera.SetGfxTarget(target);
  camera.SetView(Vec3(500, 300, 500), Vec3(500, 0, 500), Vec3(0, 0, -1), 1.0f, 2000.0f, 45.0f);
  camera.CalcMatrices();
  return camera;
}

// Where the camera's view and projection put a world point, in pixels.
std::pair<int, int> Project(const vix::lev2::CameraData& camera, const Vec3& p) {
  vix::TVector4<float> clip = vix::TVector4<float>(p.x, p.y, p.z, 1.0f).Transform(camera.GetVMatrix() * camera.GetPMatrix());
  const float x = clip.x / clip.w, y = clip.y / clip.w;
  return {int(std::floor((x + 1.0f) * 0.5f * kW)), int(std::floor((1.0f - y) * 0.5f * kH))};
}

// One frame of the window: cleared to the ground's grey, the camera's view
// and projection pushed, the character's markers drawn.
Pixels DrawFrame(MarkerScene& scene, vix::lev2::CameraData& camera, int pickState = 0) {
  vixtest::DxWindow& window = particletest::ParticleDxWindow();
  vix::lev2::GfxTargetDX* target = window.target;
  target->SetClearColor(Vec4(kGround, kGround, kGround, 1));
  target->BeginFrame();
  target->SetViewport(0, 0, kW, kH);
  target->PushVMatrix(camera.GetVMatrix());
  target->PushPMatrix(camera.GetPMatrix());
  target->SetPickState(pickState);
  markertest::DrawMarkers(target, *scene.Find("/player/kesh"), &camera);
  target->SetPickState(0);
  target->PopPMatrix();
  target->PopVMatrix();
  Pixels frame{vixtest::BackBufferPixels(kW, kH)};
  target->EndFrame();
  EXPECT_EQ(frame.pixels.size(), size_t(kW * kH));
  if (frame.pixels.size() != size_t(kW * kH))
    frame.pixels.assign(size_t(kW * kH), 0u);
  return frame;
}

const int kGroundByte = int(kGround * 255.0f + 0.5f);

bool IsGround(const Pixels& f, int x, int y) {
  return std::abs(f.R(x, y) - kGroundByte) <= 2 && std::abs(f.G(x, y) - kGroundByte) <= 2 &&
         std::abs(f.B(x, y) - kGroundByte) <= 2;
}

class MarkerPixels : public ::testing::Test {
protected:
  MarkerPixels()
      : mTextures(particletest::ParticleDxWindow().target), mScene(mTextures.Get()),
        mCamera(TopDown(particletest::ParticleDxWindow().target)) {}

  Textures mTextures;
  MarkerScene mScene;
  vix::lev2::CameraData mCamera;
};

// The ring's band (57 units out along x, in the outer border texel, beyond
// the shadow's 45) adds the pad's colour to the ground; the middle shows
// only the shadow, a darker grey; far outside the ground is untouched.
TEST_F(MarkerPixels, TheRingShowsThePadsColourOverItsShadow) {
  const struct {
    int port;
    int channel; // the colour's channels: bit 0 red, 1 green, 2 blue
  } rows[] = {{0, 1}, {1, 4}, {2, 3}, {3, 2}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.port);
    PortDevice pad(row.port);
    mScene.Bind(pad);
    const Pixels f = DrawFrame(mScene, mCamera);
    const auto [bx, by] = Project(mCamera, Vec3(500 + 57, 10, 500));
    const int band[3] = {f.R(bx, by), f.G(bx, by), f.B(bx, by)};
    for (int c = 0; c < 3; ++c) {
      if (row.channel & (1 << c)) {
        EXPECT_GT(band[c], kGroundByte + 40) << "channel " << c << " at " << bx << "," << by;
      } else {
        EXPECT_NEAR(band[c], kGroundByte, 2) << "channel " << c << " at " << bx << "," << by;
      }
    }
    const auto [mx, my] = Project(mCamera, Vec3(500, 5, 500));
    EXPECT_NEAR(f.R(mx, my), int(kGroundByte * 0.3f), 3) << "the shadow takes 0.7 of the ground's light away";
    EXPECT_EQ(f.R(mx, my), f.G(mx, my));
    EXPECT_EQ(f.G(mx, my), f.B(mx, my));
    const auto [ox, oy] = Project(mCamera, Vec3(500 - 110, 0, 500));
    EXPECT_TRUE(IsGround(f, ox, oy)) << std::hex << f.At(ox, oy);
    mScene.Input()->mpInputDevice = nullptr;
  }
}

TEST_F(MarkerPixels, AHigherCharacterCastsASmallerFainterShadow) {
  PortDevice pad(0);
  mScene.Bind(pad);
  const Pixels low = DrawFrame(mScene, mCamera);
  mScene.Place("/player/kesh", Vec3(500, 125, 500));
  const Pixels high = DrawFrame(mScene, mCamera);
  const auto [mx, my] = Project(mCamera, Vec3(500, 5, 500));
  // Subtractive blending keeps (1 - shade) of the ground: the shade is 0.7
  // on the ground and 0.175 at 125 above it.
  EXPECT_NEAR(low.R(mx, my), int(kGroundByte * 0.3f), 3);
  EXPECT_NEAR(high.R(mx, my), int(kGroundByte * 0.825f), 3);
  // The smaller shadow: 48 units out it no longer reaches on the ground
  // (half size 45) but still does at 125 up (half size 56.25).
  const auto [ex, ey] = Project(mCamera, Vec3(500, 5, 500 + 48));
  EXPECT_TRUE(IsGround(low, ex, ey)) << std::hex << low.At(ex, ey);
  EXPECT_LT(high.R(ex, ey), kGroundByte - 20) << std::hex << high.At(ex, ey);
}

// Without a pad: no ring and no shadow, but the icon while one is set. The
// icon's left edge is at the character's point raised to the prompt's
// height, its upper half red and its lower half green.
TEST_F(MarkerPixels, WithoutAPadOnlyThePromptShows) {
  mScene.Input()->mbEnabled = true;
  const Pixels none = DrawFrame(mScene, mCamera);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      ASSERT_TRUE(IsGround(none, x, y)) << x << "," << y << ": " << std::hex << none.At(x, y);

  tolv::ent::event::EnableExclamationPointEvent exclamation;
  mScene.Input()->Notify(&exclamation);
  const Pixels f = DrawFrame(mScene, mCamera);
  // Drawn with the bob at 0: the body capsule's top plus 5.
  const Vec3 p(500, 155, 500);
  Vec3 u, r;
  mCamera.GetPixelLengthVectors(p, vix::TVector2<float>(kW, kH), u, r);
  const Vec3 middle = p + r * 20.0f;
  const auto [ux, uy] = Project(mCamera, middle + u * 10.0f);
  const auto [lx, ly] = Project(mCamera, middle - u * 10.0f);
  EXPECT_GT(f.R(ux, uy), 0xC0) << std::hex << f.At(ux, uy);
  EXPECT_LT(f.G(ux, uy), 0x40) << std::hex << f.At(ux, uy);
  EXPECT_GT(f.G(lx, ly), 0xC0) << std::hex << f.At(lx, ly);
  EXPECT_LT(f.R(lx, ly), 0x40) << std::hex << f.At(lx, ly);
  // Left of the icon's edge and beyond its right edge: ground.
  const auto [ax, ay] = Project(mCamera, p - r * 6.0f);
  const auto [bx, by] = Project(mCamera, p + r * 46.0f);
  EXPECT_TRUE(IsGround(f, ax, ay)) << std::hex << f.At(ax, ay);
  EXPECT_TRUE(IsGround(f, bx, by)) << std::hex << f.At(bx, by);
}

TEST_F(MarkerPixels, NothingAtAllIsDrawnWhilePicking) {
  PortDevice pad(0);
  mScene.Bind(pad);
  tolv::ent::event::EnableQuestionMarkEvent question;
  mScene.Input()->Notify(&question);
  const Pixels f = DrawFrame(mScene, mCamera, 1);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      ASSERT_TRUE(IsGround(f, x, y)) << x << "," << y << ": " << std::hex << f.At(x, y);
}

} // namespace
} // namespace markerpixels
