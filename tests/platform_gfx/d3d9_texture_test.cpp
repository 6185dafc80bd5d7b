// Textures, surfaces, render targets, render-target groups and read-back.
#include <cmath>
#include <cstring>

#include "d3d9_fixture.h"

namespace vixtest {
namespace {

using namespace plat::gfx;

// Draws a full-screen quad whose texture coordinates run from (0, 0) at the
// top-left corner to (1, 1) at the bottom-right, sampling stage 0 through
// `lookup` (a GLSL expression of `uv` and `tex`).
class TextureTest : public GfxDeviceTest {
protected:
  // Builds a one-line fragment shader around `lookup`, so each caller chooses the coordinates and
  // lod while the geometry stays the same. The texture must already be set on stage 0, and
  // `samplerType` must match its kind: 2D, cube or volume. The ASSERT macros return from this
  // helper only; the calling test carries on after a failure here.
  void DrawTextured(const char* samplerType, const char* lookup) {
    std::string fs = std::string("uniform ") + samplerType + " tex;\nin vec2 uv;\nvoid main() { vix_FragColor = " +
                     lookup + "; }";
    Program* p = TexturedProgram(fs.c_str());
    ASSERT_NE(nullptr, p);
    VertexDecl* d = PositionTexCoordDecl();
    // Four vertices of x, y, u, v, 16 bytes each, in strip order: top-left, top-right,
    // bottom-left, bottom-right. Clip-space y runs upwards while v runs downwards, so y 1 is
    // paired with v 0.
    float quad[16] = {-1, 1, 0, 0, 1, 1, 1, 0, -1, -1, 0, 1, 1, -1, 1, 1};
    mDevice->SetProgram(p);
    mDevice->SetVertexDeclaration(d);
    // With culling and depth testing off, neither the winding nor earlier depth contents can
    // reject the quad. Both states stay set on the device after the draw.
    mDevice->SetRenderState(RenderState::CullMode, Cull::None);
    mDevice->SetRenderState(RenderState::ZEnable, 0u);
    ASSERT_EQ(Result::Ok, mDevice->DrawPrimitiveUP(Primitive::TriangleStrip, 2, quad, 16));
    p->Release();
    d->Release();
  }
  // Fills a level of a 2D texture with one packed colour.
  static void Fill(Texture* t, uint32_t level, uint32_t color) {
    LockedRect lr{};
    ASSERT_EQ(Result::Ok, t->LockRect(level, &lr, nullptr, 0));
    for (uint32_t y = 0; y < t->Height(level); ++y) {
      // The pitch counts bytes, so the row offset is added to a byte pointer before the cast.
      // Writing whole uint32_t values makes this helper fit for 32-bit formats only.
      uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.bits) + y * lr.pitch);
      for (uint32_t x = 0; x < t->Width(level); ++x) {
        row[x] = color;
      }
    }
    ASSERT_EQ(Result::Ok, t->UnlockRect(level));
  }
};

// Four different texel colours let the corner pixels reveal a flip in either direction or swapped
// colour channels.
TEST_F(TextureTest, LockedTexelsAreSampledWithRowZeroAtTheTop) {
  Texture* t = nullptr;
  ASSERT_EQ(Result::Ok, mDevice->CreateTexture(2, 2, 1, 0, Format::A8R8G8B8, Pool::Managed, &t));
  LockedRect lr{};
  ASSERT_EQ(Result::Ok, t->LockRect(0, &lr, nullptr, 0));
  // Two texels of four bytes, with no padding at the end of the row.
  EXPECT_EQ(8, lr.pitch);
  uint32_t* row0 = static_cast<uint32_t*>(lr.bits);
  uint32_t* row1 = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.bits) + lr.pitch);
  row0[0] = 0xFFFF0000;
  row0[1] = 0xFF00FF00;
  row1[0] = 0xFF0000FF;
  // The one texel with partial alpha shows that alpha travels through sampling and read-back
  // unchanged.
  row1[1] = 0x80FFFFFF;
  ASSERT_EQ(Result::Ok, t->UnlockRect(0));
  mDevice->SetTexture(0, t);
  DrawTextured("sampler2D", "texture(tex, uv)");
  std::vector<uint32_t> px = ReadBack();
  EXPECT_EQ("ffff0000", Hex(px[0]));
  EXPECT_EQ("ff00ff00", Hex(px[kWidth - 1]));
  // The read-back array starts with the top row, so this index is the first pixel of the bottom
  // row and must show `row1[0]`.
  EXPECT_EQ("ff0000ff", Hex(px[(kHeight - 1) * kWidth]));
  EXPECT_EQ("80ffffff", Hex(px[kHeight * kWidth - 1]));
  t->Release();
}

TEST_F(TextureTest, LockingARectangleUpdatesOnlyThatRectangle) {
  Texture* t = nullptr;
  ASSERT_EQ(Result::Ok, mDevice->CreateTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, &t));
  Fill(t, 0, 0xFF000000);
  LockedRect lr{};
  // Left, top, right, bottom, with right and bottom exclusive: this covers columns 2 and 3 of rows
  // 1 and 2.
  Rect r{2, 1, 4, 3};
  ASSERT_EQ(Result::Ok, t->LockRect(0, &lr, &r, 0));
  // The pitch is that of the whole level, 4 texels of 4 bytes, and not the 8 bytes of the locked
  // part. `bits` points at the rectangle's own top-left texel, which is why the loops below count
  // from zero.
  EXPECT_EQ(16, lr.pitch);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 2; ++x) {
      reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.bits) + y * lr.pitch)[x] = 0xFFFFFFFF;
    }
  }
  // The refused lock must leave the first one in force, as the successful unlock that follows
  // confirms. A further unlock then has nothing to release and is refused.
  EXPECT_EQ(Result::InvalidCall, t->LockRect(0, &lr, nullptr, 0)) << "a second lock";
  ASSERT_EQ(Result::Ok, t->UnlockRect(0));
  EXPECT_EQ(Result::InvalidCall, t->UnlockRect(0));
  // Right edge 5 lies beyond the width of 4. The level is unlocked at this point, so the rectangle
  // itself is the cause of the refusal, as it is for the empty one below.
  Rect outside{2, 2, 5, 3};
  EXPECT_EQ(Result::InvalidCall, t->LockRect(0, &lr, &outside, 0));
  Rect empty{2, 2, 2, 3};
  EXPECT_EQ(Result::InvalidCall, t->LockRect(0, &lr, &empty, 0));

  // Read back through a read-only lock of the whole level.
  ASSERT_EQ(Result::Ok, t->LockRect(0, &lr, nullptr, kLockReadOnly));
  // Reads through `lr` by reference, so it may be called only while the level is locked.
  auto texel = [&](int x, int y) { return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.bits) + y * lr.pitch)[x]; };
  // The four texels sit on both sides of the rectangle's border: (1, 1) just left of it, (2, 1)
  // its first texel, (3, 2) its last, and (3, 3) just below it.
  EXPECT_EQ(0xFF000000u, texel(1, 1));
  EXPECT_EQ(0xFFFFFFFFu, texel(2, 1));
  EXPECT_EQ(0xFFFFFFFFu, texel(3, 2));
  EXPECT_EQ(0xFF000000u, texel(3, 3));
  t->UnlockRect(0);

  mDevice->SetTexture(0, t);
  DrawTextured("sampler2D", "texture(tex, uv)");
  // The pixels fall on texels (2, 1), (1, 1) and (2, 3) in turn. This depends on the fixture's
  // target size: for pixel row 40 to land in texel row 3, the height must be between 41 and 54.
  EXPECT_EQ("ffffffff", Hex(PixelAt(40, 20)));
  EXPECT_EQ("ff000000", Hex(PixelAt(20, 20)));
  EXPECT_EQ("ff000000", Hex(PixelAt(40, 40)));
  t->Release();
}

TEST_F(TextureTest, MipLevelsHaveTheirOwnSizesAndTexels) {
  Texture* t = nullptr;
  // A level count of zero asks for the full chain. Each dimension halves down to a minimum of 1,
  // so 8 x 4 gives 4 x 2, 2 x 1 and 1 x 1: four levels.
  ASSERT_EQ(Result::Ok, mDevice->CreateTexture(8, 4, 0, 0, Format::A8R8G8B8, Pool::Managed, &t));
  ASSERT_EQ(4u, t->LevelCount());
  SurfaceDesc desc{};
  const uint32_t sizes[4][2] = {{8, 4}, {4, 2}, {2, 1}, {1, 1}};
  for (uint32_t l = 0; l < 4; ++l) {
    ASSERT_EQ(Result::Ok, t->GetLevelDesc(l, &desc));
    EXPECT_EQ(sizes[l][0], desc.width);
    EXPECT_EQ(sizes[l][1], desc.height);
    // Only level 2 is green, so the colour drawn later tells whether that level was read.
    Fill(t, l, l == 2 ? 0xFF00FF00 : 0xFFFF0000);
  }
  // Valid levels are 0 to 3; index 4 is the first one past the end.
  EXPECT_EQ(Result::InvalidCall, t->GetLevelDesc(4, &desc));
  mDevice->SetTexture(0, t);
  // Without a mip filter only level 0 is read.
  DrawTextured("sampler2D", "textureLod(tex, uv, 2.0)");
  EXPECT_EQ("ffff0000", Hex(PixelAt(10, 10)));
  // Sampler states persist between draws, so this filter is still in effect for the MaxMipLevel
  // check below.
  mDevice->SetSamplerState(0, SamplerState::MipFilter, TextureFilter::Point);
  DrawTextured("sampler2D", "textureLod(tex, uv, 2.0)");
  EXPECT_EQ("ff00ff00", Hex(PixelAt(10, 10)));
  // The most detailed level a sampler may use.
  mDevice->SetSamplerState(0, SamplerState::MaxMipLevel, 2u);
  // Lod 0.0 would normally read the red level 0. Green shows that the limit raised the lookup to
  // level 2.
  DrawTextured("sampler2D", "textureLod(tex, uv, 0.0)");
  EXPECT_EQ("ff00ff00", Hex(PixelAt(10, 10)));
  t->Release();
}

// The lower levels are never written here; their content can only come from level 0.
TEST_F(TextureTest, AutomaticMipGenerationFollowsLevelZero) {
  Texture* t = nullptr;
  ASSERT_EQ(Result::Ok, mDevice->CreateTexture(8, 8, 0, kUsageDynamic | kUsageAutoGenMipmap, Format::A8R8G8B8,
                                               Pool::Default, &t));
  // Although the full chain was requested, just the top level is reported to the caller. The
  // generated ones can still be sampled.
  EXPECT_EQ(1u, t->LevelCount());
  Fill(t, 0, 0xFF0000FF);
  mDevice->SetTexture(0, t);
  mDevice->SetSamplerState(0, SamplerState::MipFilter, TextureFilter::Point);
  // Lod 3 of an 8 x 8 texture is its 1 x 1 level, the last to be derived from level 0.
  DrawTextured("sampler2D", "textureLod(tex, uv, 3.0)");
  EXPECT_EQ("ff0000ff", Hex(PixelAt(10, 10)));
  // The second fill shows that the chain is rebuilt after a later change, and not just after the
  // first upload.
  Fill(t, 0, 0xFFFFFF00);
  DrawTextured("sampler2D", "textureLod(tex, uv, 3.0)");
  EXPECT_EQ("ffffff00", Hex(PixelAt(10, 10)));
  t->Release();
}

TEST_F(TextureTest, SamplerStatesChooseFilterAndAddressing) {
  Texture* t = nullptr;
  // Texel 0 is black and covers u 0 to 0.5; texel 1 is white and covers 0.5 to 1.
  ASSERT_EQ(Result::Ok, mDevice->CreateTexture(2, 1, 1, 0, Format::A8R8G8B8, Pool::Managed, &t));
  LockedRect lr{};
  t->LockRect(0, &lr, nullptr, 0);
  static_cast<uint32_t*>(lr.bits)[0] = 0xFF000000;
  static_cast<uint32_t*>(lr.bits)[1] = 0xFFFFFFFF;
  t->UnlockRect(0);
  mDevice->SetTexture(0, t);
  // Point sampling, wrapping: u 1.1 reads texel 0.
  DrawTextured("sampler2D", "texture(tex, vec2(1.1, 0.5))");
  EXPECT_EQ("ff000000", Hex(PixelAt(10, 10)));
  // Wrapping turned u 1.1 into 0.1, inside the black texel. Clamping holds it at the right edge,
  // inside the white one.
  mDevice->SetSamplerState(0, SamplerState::AddressU, TextureAddress::Clamp);
  DrawTextured("sampler2D", "texture(tex, vec2(1.1, 0.5))");
  EXPECT_EQ("ffffffff", Hex(PixelAt(10, 10)));
  // Linear filtering halfway between the texel centres.
  mDevice->SetSamplerState(0, SamplerState::MagFilter, TextureFilter::Linear);
  mDevice->SetSamplerState(0, SamplerState::MinFilter, TextureFilter::Linear);
  // The texel centres lie at u 0.25 and 0.75, so 0.5 weighs both equally. Half of 255 is not a
  // whole number, hence the comparison with a tolerance.
  DrawTextured("sampler2D", "texture(tex, vec2(0.5, 0.5))");
  EXPECT_TRUE(ColorNear(0xFF808080, PixelAt(10, 10))) << Hex(PixelAt(10, 10));
  t->Release();
}

TEST_F(TextureTest, CubeFacesAndVolumeSlicesAreSampledByDirectionAndDepth) {
  CubeTexture* cube = nullptr;
  ASSERT_EQ(Result::Ok, mDevice->CreateCubeTexture(4, 1, 0, Format::A8R8G8B8, Pool::Managed, &cube));
  // One colour per face in the order +X, -X, +Y, -Y, +Z, -Z.
  const uint32_t faceColor[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
  for (uint32_t f = 0; f < 6; ++f) {
    LockedRect lr{};
    ASSERT_EQ(Result::Ok, cube->LockRect(static_cast<CubeFace>(f), 0, &lr, nullptr, 0));
    for (int i = 0; i < 16; ++i) {
      // Index 0 to 15 walks the 4 x 4 face: `i / 4` is the row and `i % 4` the column.
      reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.bits) + (i / 4) * lr.pitch)[i % 4] = faceColor[f];
    }
    ASSERT_EQ(Result::Ok, cube->UnlockRect(static_cast<CubeFace>(f), 0));
  }
  mDevice->SetTexture(0, cube);
  // The component with the largest magnitude picks the face: -1.0 in x selects -X, index 1. In the
  // next draw 1.0 in z selects +Z, index 4.
  DrawTextured("samplerCube", "texture(tex, vec3(-1.0, 0.1, 0.1))");
  EXPECT_EQ(Hex(faceColor[1]), Hex(PixelAt(10, 10)));
  DrawTextured("samplerCube", "texture(tex, vec3(0.1, 0.1, 1.0))");
  EXPECT_EQ(Hex(faceColor[4]), Hex(PixelAt(10, 10)));
  cube->Release();

  VolumeTexture* vol = nullptr;
  ASSERT_EQ(Result::Ok, mDevice->CreateVolumeTexture(2, 2, 2, 1, 0, Format::A8R8G8B8, Pool::Managed, &vol));
  LockedBox lb{};
  ASSERT_EQ(Result::Ok, vol->LockBox(0, &lb, nullptr, 0));
  // A row is 2 texels of 4 bytes and a slice is 2 such rows, so slice z starts at byte z * 16.
  EXPECT_EQ(8, lb.rowPitch);
  EXPECT_EQ(16, lb.slicePitch);
  for (int z = 0; z < 2; ++z) {
    for (int i = 0; i < 4; ++i) {
      reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lb.bits) + z * lb.slicePitch + (i / 2) * lb.rowPitch)[i % 2] =
          z ? 0xFF00FF00 : 0xFFFF0000;
    }
  }
  ASSERT_EQ(Result::Ok, vol->UnlockBox(0));
  mDevice->SetTexture(0, vol);
  // Depth 0.75 is the centre of slice 1 and 0.25 the centre of slice 0, so each draw reads a
  // single slice.
  DrawTextured("sampler3D", "texture(tex, vec3(uv, 0.75))");
  EXPECT_EQ("ff00ff00", Hex(PixelAt(10, 10)));
  DrawTextured("sampler3D", "texture(tex, vec3(uv, 0.25))");
  EXPECT_EQ("ffff0000", Hex(PixelAt(10, 10)));
  vol->Release();
}

// Clears the two halves in different colours, then samples the target like any other texture. A
// vertical flip between rendering and sampling would swap the two colours.
TEST_F(TextureTest, RenderTargetTextureIsSampledTheRightWayUp) {
  Texture* rt = nullptr;
  ASSERT_EQ(Result::Ok, mDevice->CreateTexture(32, 32, 1, kUsageRenderTarget, Format::A8R8G8B8, Pool::Default, &rt));
  Surface* level = nullptr;
  ASSERT_EQ(Result::Ok, rt->GetSurfaceLevel(0, &level));
  LockedRect lr{};
  EXPECT_EQ(Result::InvalidCall, rt->LockRect(0, &lr, nullptr, 0)) << "render targets are not locked";
  // Kept so that the back buffer can be bound again after drawing to the texture. The reference
  // obtained here is released at the end.
  Surface* backBuffer = nullptr;
  mDevice->GetRenderTarget(0, &backBuffer);

  ASSERT_EQ(Result::Ok, mDevice->SetRenderTarget(0, level));
  Viewport vp{};
  mDevice->GetViewport(&vp);
  // Binding a target resets the viewport to that target's size.
  EXPECT_EQ(32u, vp.width);
  // Rows 0 to 15 and 16 to 31, counted from the top. A clear limited to a rectangle must leave the
  // other half alone.
  Rect top{0, 0, 32, 16}, bottom{0, 16, 32, 32};
  mDevice->Clear(1, &top, kClearTarget, 0xFFFF0000, 1.0f, 0);
  mDevice->Clear(1, &bottom, kClearTarget, 0xFF00FF00, 1.0f, 0);
  EXPECT_EQ("ffff0000", Hex(PixelAt(0, 0, level)));

  // The texture has to stop being the render target before it is sampled. This also puts the
  // viewport back to the back buffer's size, so the quad fills it.
  mDevice->SetRenderTarget(0, backBuffer);
  mDevice->SetTexture(0, rt);
  DrawTextured("sampler2D", "texture(tex, uv)");
  EXPECT_EQ("ffff0000", Hex(PixelAt(10, 5)));
  EXPECT_EQ("ff00ff00", Hex(PixelAt(10, 40)));
  mDevice->SetTexture(0, nullptr);
  level->Release();
  backBuffer->Release();
  rt->Release();
}

// Binds four targets of equal size but different texel formats, writes a different colour to each
// in one draw, then checks that unbinding some of them shields their contents.
TEST_F(TextureTest, RenderTargetGroupWritesEachTarget) {
  Texture* rts[4] = {};
  Surface* levels[4] = {};
  const Format formats[4] = {Format::A8R8G8B8, Format::A16B16G16R16F, Format::A32B32G32R32F, Format::A8R8G8B8};
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(Result::Ok, mDevice->CreateTexture(16, 16, 1, kUsageRenderTarget, formats[i], Pool::Default, &rts[i]));
    rts[i]->GetSurfaceLevel(0, &levels[i]);
    ASSERT_EQ(Result::Ok, mDevice->SetRenderTarget(static_cast<uint32_t>(i), levels[i]));
  }
  Surface* depth = nullptr;
  // The depth surface has the same 16 x 16 size as the colour targets it is used with.
  ASSERT_EQ(Result::Ok, mDevice->CreateDepthStencilSurface(16, 16, Format::D24S8, &depth));
  mDevice->SetDepthStencilSurface(depth);
  mDevice->Clear(0, nullptr, kClearTarget | kClearZBuffer | kClearStencil, 0, 1.0f, 0);
  // Each numbered output goes to the render target with the same index.
  Program* p = MakeProgram("void main() { gl_Position = vec4(vix_Position.xyz, 1.0); }", R"(
void main() {
  vix_FragColor0 = vec4(1.0, 0.0, 0.0, 1.0);
  vix_FragColor1 = vec4(0.0, 1.0, 0.0, 1.0);
  vix_FragColor2 = vec4(0.0, 0.0, 1.0, 1.0);
  vix_FragColor3 = vec4(1.0, 1.0, 1.0, 1.0);
}
)");
  const VertexElement el[] = {{0, 0, DeclType::Float3, DeclUsage::Position, 0}};
  VertexDecl* d = nullptr;
  mDevice->CreateVertexDeclaration(el, 1, &d);
  mDevice->SetVertexDeclaration(d);
  mDevice->SetProgram(p);
  // One oversized triangle: its corners reach 3 and -3, so it covers the whole -1 to 1 square
  // without a diagonal seam. Its depth of 0.5 lies in front of the cleared 1.0.
  float tri[9] = {-1, 1, 0.5f, 3, 1, 0.5f, -1, -3, 0.5f};
  ASSERT_EQ(Result::Ok, mDevice->DrawPrimitiveUP(Primitive::TriangleList, 1, tri, 12));

  EXPECT_EQ("ffff0000", Hex(PixelAt(3, 3, levels[0])));
  EXPECT_EQ("ffffffff", Hex(PixelAt(3, 3, levels[3])));
  Surface* mem = nullptr;
  // GetRenderTargetData needs a system-memory surface of the same size and format as its source.
  ASSERT_EQ(Result::Ok, mDevice->CreateOffscreenPlainSurface(16, 16, Format::A32B32G32R32F, Pool::SystemMem, &mem));
  ASSERT_EQ(Result::Ok, mDevice->GetRenderTargetData(levels[2], mem));
  LockedRect lr{};
  mem->LockRect(&lr, nullptr, kLockReadOnly);
  const float* f = static_cast<const float*>(lr.bits);
  // The first texel is stored as r, g, b, a, and target 2 was given opaque blue: 0, 0, 1, 1.
  EXPECT_EQ(0.0f, f[0]);
  EXPECT_EQ(0.0f, f[1]);
  EXPECT_EQ(1.0f, f[2]);
  EXPECT_EQ(1.0f, f[3]);
  mem->UnlockRect();
  mem->Release();

  // Unbinding targets 1..3 leaves target 0 alone.
  for (uint32_t i = 1; i < 4; ++i) {
    ASSERT_EQ(Result::Ok, mDevice->SetRenderTarget(i, nullptr));
  }
  // Target 0 is the exception: it cannot be unbound.
  EXPECT_EQ(Result::InvalidCall, mDevice->SetRenderTarget(0, nullptr));
  mDevice->Clear(0, nullptr, kClearTarget, 0xFF0000FF, 1.0f, 0);
  EXPECT_EQ("ff0000ff", Hex(PixelAt(3, 3, levels[0])));
  // Target 3 still holds the white from the draw, so the clear reached only the target that was
  // still bound.
  EXPECT_EQ("ffffffff", Hex(PixelAt(3, 3, levels[3])));
  for (int i = 0; i < 4; ++i) {
    levels[i]->Release();
    rts[i]->Release();
  }
  depth->Release();
  p->Release();
  d->Release();
}

// Half to float for the read-back checks.
float HalfToFloat(uint16_t h) {
  // Bit 15 is the sign, followed by 5 exponent bits and 10 mantissa bits.
  int e = (h >> 10) & 0x1F, m = h & 0x3FF;
  // Exponent 0 means zero or a subnormal, worth m * 2^-24. Otherwise the implicit leading bit
  // 0x400 is added and the power is e - 25, which is the bias of 15 plus the 10 mantissa bits. For
  // 0x3E00, e is 15 and m is 0x200, giving 1536 * 2^-10 = 1.5. Inputs must be finite, because
  // exponent 31 has no case of its own.
  float v = e == 0 ? std::ldexp(static_cast<float>(m), -24) : std::ldexp(static_cast<float>(m | 0x400), e - 25);
  return h & 0x8000 ? -v : v;
}

// `components` is the number of channels the format stores, and `half` tells whether each takes
// two bytes or four. Both must agree with `format`, because the read-back computes its offsets
// from them.
struct FloatCase {
  const char* name;
  Format format;
  int components;
  bool half;
};

// Googletest finds this overload by argument type, so it must stay in the namespace of the struct.
// Failures then show the case name in place of raw bytes.
void PrintTo(const FloatCase& c, std::ostream* os) { *os << c.name; }

class FloatReadBackTest : public TextureTest, public ::testing::WithParamInterface<FloatCase> {};

// The drawn values 1.5, -2.0, 0.25 and 1000.0 lie partly outside 0 to 1, so a clamp on the way
// would show. Each is exactly representable as a half, which is why the comparisons need no
// tolerance.
TEST_P(FloatReadBackTest, KeepsValuesBeyondZeroToOne) {
  const FloatCase& c = GetParam();
  Texture* rt = nullptr;
  ASSERT_EQ(Result::Ok, mDevice->CreateTexture(8, 4, 1, kUsageRenderTarget, c.format, Pool::Default, &rt));
  Surface* level = nullptr;
  rt->GetSurfaceLevel(0, &level);
  mDevice->SetRenderTarget(0, level);
  mDevice->SetDepthStencilSurface(nullptr);
  mDevice->SetRenderState(RenderState::ZEnable, 0u);
  Program* p = MakeProgram("void main() { gl_Position = vec4(vix_Position.xyz, 1.0); }",
                           "void main() { vix_FragColor = vec4(1.5, -2.0, 0.25, 1000.0); }");
  const VertexElement el[] = {{0, 0, DeclType::Float3, DeclUsage::Position, 0}};
  VertexDecl* d = nullptr;
  mDevice->CreateVertexDeclaration(el, 1, &d);
  mDevice->SetVertexDeclaration(d);
  mDevice->SetProgram(p);
  // Only the lower-right 4 x 2 pixels are drawn: the read-back rectangle
  // (3, 1)..(5, 3) straddles the edge.
  mDevice->Clear(0, nullptr, kClearTarget, 0, 1.0f, 0);
  // In clip space the triangle covers x 0 to 1 and y 0 to -1, as its long edge just touches the
  // corner (1, -1). On the 8 x 4 target that is columns 4 to 7 of rows 2 and 3.
  float tri[9] = {0, 0, 0.5f, 2, 0, 0.5f, 0, -2, 0.5f};
  mDevice->SetRenderState(RenderState::CullMode, Cull::None);
  ASSERT_EQ(Result::Ok, mDevice->DrawPrimitiveUP(Primitive::TriangleList, 1, tri, 12));

  Surface* mem = nullptr;
  ASSERT_EQ(Result::Ok, mDevice->CreateOffscreenPlainSurface(8, 4, c.format, Pool::SystemMem, &mem));
  ASSERT_EQ(Result::Ok, mDevice->GetRenderTargetData(level, mem));
  LockedRect lr{};
  Rect r{3, 1, 5, 3};
  ASSERT_EQ(Result::Ok, mem->LockRect(&lr, &r, kLockReadOnly));
  uint32_t bpp = BytesPerPixel(c.format);
  // Even with a two-pixel-wide rectangle locked, the pitch spans all 8 pixels: 16 bytes for R16F
  // and 128 for A32B32G32R32F.
  EXPECT_EQ(static_cast<int32_t>(8 * bpp), lr.pitch);
  const float want[4] = {1.5f, -2.0f, 0.25f, 1000.0f};
  // x and y count from the rectangle's corner, so (0, 0) is pixel (3, 1) and (1, 1) is pixel (4,
  // 2). The memcpy calls read the values without relying on pointer alignment or type punning.
  auto read = [&](int x, int y, int i) {
    const uint8_t* px = static_cast<const uint8_t*>(lr.bits) + y * lr.pitch + x * bpp;
    if (c.half) {
      uint16_t h;
      std::memcpy(&h, px + i * 2, 2);
      return HalfToFloat(h);
    }
    float f;
    std::memcpy(&f, px + i * 4, 4);
    return f;
  };
  // Channels the format does not store have no bytes to read, so the single-channel formats check
  // only the first value.
  for (int i = 0; i < c.components; ++i) {
    EXPECT_EQ(0.0f, read(0, 0, i)) << "pixel (3, 1) was not drawn";
    EXPECT_EQ(want[i], read(1, 1, i)) << "component " << i << " of pixel (4, 2)";
  }
  mem->UnlockRect();
  mem->Release();
  level->Release();
  rt->Release();
  p->Release();
  d->Release();
}

// The lambda makes the case name part of the test name, so names must be unique and free of spaces
// and punctuation.
INSTANTIATE_TEST_SUITE_P(Formats, FloatReadBackTest,
                         ::testing::Values(FloatCase{"A16B16G16R16F", Format::A16B16G16R16F, 4, true},
                                           FloatCase{"A32B32G32R32F", Format::A32B32G32R32F, 4, false},
                                           FloatCase{"R16F", Format::R16F, 1, true},
                                           FloatCase{"R32F", Format::R32F, 1, false}),
                         [](const ::testing::TestParamInfo<FloatCase>& i) { return std::string(i.param.name); });

// A read-back needs a render target as source and a destination that matches it in size and
// format.
TEST_F(TextureTest, ReadBackChecksItsSurfaces) {
  Surface* backBuffer = nullptr;
  mDevice->GetBackBuffer(0, 0, &backBuffer);
  Surface* small = nullptr;
  ASSERT_EQ(Result::Ok, mDevice->CreateOffscreenPlainSurface(8, 8, Format::A8R8G8B8, Pool::SystemMem, &small));
  EXPECT_EQ(Result::InvalidCall, mDevice->GetRenderTargetData(backBuffer, small)) << "size differs";
  Surface* other = nullptr;
  // The size equals that of the back buffer this time, leaving the format as the reason for the
  // refusal.
  ASSERT_EQ(Result::Ok, mDevice->CreateOffscreenPlainSurface(kWidth, kHeight, Format::R32F, Pool::SystemMem, &other));
  EXPECT_EQ(Result::InvalidCall, mDevice->GetRenderTargetData(backBuffer, other)) << "format differs";
  EXPECT_EQ(Result::InvalidCall, mDevice->GetRenderTargetData(small, backBuffer)) << "not a render target";
  Surface* s = nullptr;
  // Plain offscreen surfaces are refused in the default pool, so no surface is created and `s`
  // needs no release.
  EXPECT_EQ(Result::InvalidCall, mDevice->CreateOffscreenPlainSurface(8, 8, Format::A8R8G8B8, Pool::Default, &s));
  small->Release();
  other->Release();
  backBuffer->Release();
}

TEST_F(TextureTest, ASurfaceLevelKeepsItsTextureAlive) {
  Texture* t = nullptr;
  ASSERT_EQ(Result::Ok, mDevice->CreateTexture(4, 4, 2, 0, Format::A8R8G8B8, Pool::Managed, &t));
  Surface* level = nullptr;
  ASSERT_EQ(Result::Ok, t->GetSurfaceLevel(1, &level));
  // One reference is the creator's, the other is held through the level surface.
  EXPECT_EQ(2u, t->RefCount());
  // Container returns the pointer without adding a reference: the Release below still brings the
  // count from 2 to 1.
  EXPECT_EQ(t, level->Container());
  EXPECT_EQ(2u, level->Width());
  EXPECT_EQ(1u, t->Release());
  // The level still locks and writes its texture's level.
  LockedRect lr{};
  ASSERT_EQ(Result::Ok, level->LockRect(&lr, nullptr, 0));
  // Level 1 is 2 texels wide, so its pitch is 8; level 0 would give 16.
  EXPECT_EQ(8, lr.pitch);
  EXPECT_EQ(Result::Ok, level->UnlockRect());
  // This drops the last reference, so `t` and `level` must not be used afterwards.
  EXPECT_EQ(0u, level->Release());
}

} // namespace
} // namespace vixtest

namespace vixtest {
namespace {

using namespace plat::gfx;

// One texel of each format reaches the program as the colour it encodes.
struct TexelCase {
  const char* name;
  Format format;
  std::vector<uint8_t> bytes; // the texel (or 4 x 4 block) as stored
  uint32_t sampled;           // packed 0xAARRGGBB
};

void PrintTo(const TexelCase& c, std::ostream* os) { *os << c.name; }

// Inherits DrawTextured from TextureTest and receives one TexelCase per run.
class TexelFormatTest : public TextureTest, public ::testing::WithParamInterface<TexelCase> {};

// A 1 x 1 texture holds a single texel, so one copy fills it. A block format still stores a full 4
// x 4 block for it, 8 bytes in Dxt1.
TEST_P(TexelFormatTest, SamplesAsEncoded) {
  const TexelCase& c = GetParam();
  Texture* t = nullptr;
  ASSERT_EQ(Result::Ok, mDevice->CreateTexture(1, 1, 1, 0, c.format, Pool::Managed, &t));
  LockedRect lr{};
  ASSERT_EQ(Result::Ok, t->LockRect(0, &lr, nullptr, 0));
  // Also guards the copy below: with a matching pitch, the case's bytes fit into the one row.
  ASSERT_EQ(static_cast<int32_t>(c.bytes.size()), lr.pitch);
  std::memcpy(lr.bits, c.bytes.data(), c.bytes.size());
  ASSERT_EQ(Result::Ok, t->UnlockRect(0));
  mDevice->SetTexture(0, t);
  DrawTextured("sampler2D", "texture(tex, vec2(0.5))");
  // The tolerance of 3 absorbs rounding: a stored 0.5 becomes 127.5 of 255, which may read back as
  // 0x7F or 0x80.
  EXPECT_TRUE(ColorNear(c.sampled, PixelAt(3, 3), 3)) << "want " << Hex(c.sampled) << " got " << Hex(PixelAt(3, 3));
  t->Release();
}

// Multi-byte values are stored low byte first: {0x00, 0x38} is the half 0x3800, exponent 14 and
// mantissa 0, so 0.5. A8R8G8B8 bytes therefore lie in memory as b, g, r, a. Channels a format
// lacks take fixed values: X8R8G8B8 reads alpha 1 whatever its fourth byte holds, L8 repeats its
// value in r, g and b with alpha 1, and A8 reads black.
INSTANTIATE_TEST_SUITE_P(
    Formats, TexelFormatTest,
    ::testing::Values(
        TexelCase{"A8R8G8B8", Format::A8R8G8B8, {0x10, 0x20, 0x30, 0x40}, 0x40302010},
        TexelCase{"X8R8G8B8", Format::X8R8G8B8, {0x10, 0x20, 0x30, 0x00}, 0xFF302010},
        // 1 11111 00000 00000: opaque red.
        TexelCase{"A1R5G5B5", Format::A1R5G5B5, {0x00, 0xFC}, 0xFFFF0000},
        // 00000 111111 00000: green.
        TexelCase{"R5G6B5", Format::R5G6B5, {0xE0, 0x07}, 0xFF00FF00},
        TexelCase{"A8", Format::A8, {0x80}, 0x80000000},
        TexelCase{"L8", Format::L8, {0x80}, 0xFF808080},
        // 0.5 as a half; green, blue and alpha read 1.
        TexelCase{"R16F", Format::R16F, {0x00, 0x38}, 0xFF80FFFF},
        TexelCase{"R32F", Format::R32F, {0x00, 0x00, 0x00, 0x3F}, 0xFF80FFFF},
        // Halves 0.25, 0.5, 0.75, 1.0 in memory order r, g, b, a.
        TexelCase{"A16B16G16R16F", Format::A16B16G16R16F, {0x00, 0x34, 0x00, 0x38, 0x00, 0x3A, 0x00, 0x3C}, 0xFF4080BF},
        TexelCase{"A32B32G32R32F", Format::A32B32G32R32F,
                  {0, 0, 0x80, 0x3E, 0, 0, 0, 0x3F, 0, 0, 0x40, 0x3F, 0, 0, 0x80, 0x3F}, 0xFF4080BF},
        // A block whose two colours are both pure blue.
        TexelCase{"Dxt1", Format::Dxt1, {0x1F, 0x00, 0x1F, 0x00, 0, 0, 0, 0}, 0xFF0000FF}),
    [](const ::testing::TestParamInfo<TexelCase>& i) { return std::string(i.param.name); });

// NotAvailable answers a format that does not support the requested use, while InvalidCall answers
// arguments that are wrong for a usable format, such as the pool or a zero width.
TEST_F(TextureTest, FormatsThatCannotBeUsedSoAreRefused) {
  Texture* t = nullptr;
  EXPECT_EQ(Result::NotAvailable, mDevice->CreateTexture(4, 4, 1, kUsageRenderTarget, Format::L8, Pool::Default, &t));
  EXPECT_EQ(Result::NotAvailable, mDevice->CreateTexture(4, 4, 1, 0, Format::D24S8, Pool::Managed, &t));
  EXPECT_EQ(Result::InvalidCall, mDevice->CreateTexture(4, 4, 1, kUsageRenderTarget, Format::A8R8G8B8, Pool::Managed, &t))
      << "render targets live in the default pool";
  EXPECT_EQ(Result::InvalidCall, mDevice->CreateTexture(0, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, &t));
  Surface* s = nullptr;
  // A colour format cannot serve as a depth-stencil surface.
  EXPECT_EQ(Result::NotAvailable, mDevice->CreateDepthStencilSurface(4, 4, Format::A8R8G8B8, &s));
}

} // namespace
} // namespace vixtest
