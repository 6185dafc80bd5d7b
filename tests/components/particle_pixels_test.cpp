// Particles drawn headless on the Direct3D target with the solid shader's
// "particle" technique: textured quads as triangles where scale and world
// matrix put them, point sprites of 32 pixels, and nothing while picking.
#include "particle_fixtures.h"

#include "vix/lev2/gfx/capturebuffer.h"
#include "vix/lev2/gfx/gfxmaterial_solid.h"
#include "vix/lev2/gfx/texture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace particletest;
using tolv::ent::ParticleItem;
using tolv::ent::TestSystem;

constexpr int kW = 64;
constexpr int kH = 48;
constexpr uint32_t kClear = 0xFF000000u;

// Eight texels in a row: the first four red, the last four green, opaque.
struct SplitTexture {
  explicit SplitTexture(vix::lev2::GfxTarget* target) {
    vix::lev2::CaptureBuffer buffer;
    buffer.SetWidth(8);
    buffer.SetHeight(1);
    buffer.SetFormat(2);
    auto* texels = static_cast<float*>(buffer.GetData());
    for (int i = 0; i < 8; ++i) {
      const bool red = i < 4;
      const float texel[4] = {red ? 1.0f : 0.0f, red ? 0.0f : 1.0f, 0.0f, 1.0f};
      std::copy(texel, texel + 4, texels + 4 * i);
    }
    EXPECT_TRUE(target->TexInitFromBuffer(buffer, &texture));
  }
  vix::lev2::CTexture texture;
};

bool Reddish(uint32_t c) { return ((c >> 16) & 0xFF) > 0xC0 && ((c >> 8) & 0xFF) < 0x40; }
bool Greenish(uint32_t c) { return ((c >> 8) & 0xFF) > 0xC0 && ((c >> 16) & 0xFF) < 0x40; }

struct PixelFrame {
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[size_t(y) * kW + size_t(x)]; }
};

// One particle at the local origin, opaque grey 1, size 1, drawn in one
// frame of the window with the view and projection left as the frame sets
// them (identity: local positions times S x W are clip positions).
PixelFrame DrawOneParticle(ParticleItem& item, const vix::TMatrix4<float>& world, int pick_state = 0) {
  vixtest::DxWindow& window = ParticleDxWindow();
  vix::lev2::GfxTargetDX* target = window.target;
  SplitTexture texture(target);
  item.SetTexture(&texture.texture);
  item.RefEmitter().mfLifespan = 10.0f;
  item.RefController().mfPointSizeStart = item.RefController().mfPointSizeEnd = 1.0f;
  item.RefController().mfColorScaleStart = item.RefController().mfColorScaleEnd = 1.0f;
  EntityFixture fixture;
  fixture.SetWorld(world);
  std::unique_ptr<TestSystem> system(static_cast<TestSystem*>(item.CreateSystem(fixture.entity.get())));
  auto& pool = system->RefPool();
  auto* p = pool.mFree.back();
  pool.mFree.pop_back();
  p->mPosition = Vec3(0, 0, 0);
  pool.mActive.push_back(p);

  CallingRenderer renderer(target);
  target->SetClearColor(vix::TVector4<float>(0, 0, 0, 1));
  target->BeginFrame();
  target->SetPickState(pick_state);
  DrawEntity(renderer, *fixture.entity);
  target->SetPickState(0);
  PixelFrame frame{vixtest::BackBufferPixels(kW, kH)};
  target->EndFrame();
  EXPECT_EQ(frame.pixels.size(), size_t(kW * kH));
  if (frame.pixels.size() != size_t(kW * kH))
    frame.pixels.assign(size_t(kW * kH), 0u);
  return frame;
}

// Scale 0.25 then the world's move by 0.5 in x: the quad spans clip x 0.25 to
// 0.75 and y -0.25 to 0.25, pixels x 40..55 and y 18..29. With SpinBase pi/4
// the texture's u runs from the quad's bottom (0) to its top (1).
TEST(ParticlePixels, TrianglesShowTexturedQuadsWhereScaleAndWorldPutThem) {
  auto item = MakeItem();
  item->meAlignment = tolv::ent::EPIA_XY;
  item->RefController().mePrimType = vix::lev2::EPRIM_TRIANGLES;
  item->RefController().mfSpinBase = 3.1415927f / 4.0f;
  item->mfScale = 0.25f;
  vix::TMatrix4<float> world;
  world.SetTranslation(0.5f, 0.0f, 0.0f);
  const PixelFrame f = DrawOneParticle(*item, world);
  for (auto [x, y] : {std::pair{42, 27}, {48, 28}, {53, 26}})
    EXPECT_TRUE(Reddish(f.At(x, y))) << x << "," << y << ": " << std::hex << f.At(x, y);
  for (auto [x, y] : {std::pair{42, 20}, {48, 19}, {53, 21}})
    EXPECT_TRUE(Greenish(f.At(x, y))) << x << "," << y << ": " << std::hex << f.At(x, y);
  // Outside the quad: left of it (where the world matrix applied before the
  // scale would have put it), above and below it.
  for (auto [x, y] : {std::pair{36, 24}, {30, 24}, {48, 14}, {48, 33}, {58, 24}})
    EXPECT_EQ(f.At(x, y), kClear) << x << "," << y;
}

// Every vertex of the particle at its position (an alignment without
// corners): one 32-pixel sprite around the window's middle, its texture over
// the sprite's own coordinates (red on the left, green on the right).
TEST(ParticlePixels, PointSpritesAre32PixelsWide) {
  auto item = MakeItem();
  item->meAlignment = tolv::ent::ParticleItemAlignment(9);
  const PixelFrame f = DrawOneParticle(*item, vix::TMatrix4<float>());
  for (auto [x, y] : {std::pair{18, 24}, {24, 12}, {24, 36}})
    EXPECT_TRUE(Reddish(f.At(x, y))) << x << "," << y << ": " << std::hex << f.At(x, y);
  for (auto [x, y] : {std::pair{45, 24}, {40, 12}, {40, 36}})
    EXPECT_TRUE(Greenish(f.At(x, y))) << x << "," << y << ": " << std::hex << f.At(x, y);
  for (auto [x, y] : {std::pair{13, 24}, {50, 24}, {32, 5}, {32, 42}})
    EXPECT_EQ(f.At(x, y), kClear) << x << "," << y;
}

TEST(ParticlePixels, NothingIsDrawnWhilePicking) {
  auto item = MakeItem();
  item->meAlignment = tolv::ent::ParticleItemAlignment(9);
  const PixelFrame f = DrawOneParticle(*item, vix::TMatrix4<float>(), 1);
  for (auto [x, y] : {std::pair{18, 24}, {32, 24}, {45, 24}})
    EXPECT_EQ(f.At(x, y), kClear) << x << "," << y;
}

} // namespace
