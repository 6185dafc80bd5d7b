// Render-target groups on the Direct3D target: adding buffers, the first
// bind's device record, binding and unbinding, and reading pixels back.
#include "dx_test_support.h"

#include "../testing/death.h"
#include "vix/lev2/gfx/dx/dxtexturepackage.h"
#include "vix/lev2/gfx/gfxmaterial_ui.h"
#include "vix/lev2/gfx/rtgroup.h"
#include "vix/lev2/gfx/texture.h"

#include "platform/d3dx9/half.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using namespace vix::lev2;
using namespace vixtest;
namespace pg = plat::gfx;
using vix::TVector2;
using vix::TVector4;

// Group buffers of the given formats, target types MRT0 upward.
struct DxGroupBuffers {
  // The target type follows the position in the list, because SetMrt requires a buffer's type to
  // equal ETGTTYPE_MRT0 plus its index. The third format gives type 2 and the name "mrt2", so
  // buffers[i] fits slot i and no other.
  explicit DxGroupBuffers(std::initializer_list<EBufferFormat> formats) {
    int i = 0;
    for (EBufferFormat f : formats) {
      buffers.push_back(std::make_unique<GfxBuffer>(nullptr, 0, 0, 16, 16, f, ETargetType(i),
                                                    "mrt" + std::to_string(i)));
      ++i;
    }
  }
  // Owns the buffers while a group receives raw pointers to them. The tests declare this before
  // the RtGroup, so the group is destroyed first and never outlives its buffers.
  std::vector<std::unique_ptr<GfxBuffer>> buffers;
};

TEST(RtGroupTest, AddsBuffersInOrderAndLinksThem) {
  DxGroupBuffers b({EBUFFMT_RGBA32, EBUFFMT_RGBA64});
  RtGroup group(16, 8);
  EXPECT_EQ(group.GetNumTargets(), 0);
  group.SetMrt(0, b.buffers[0].get());
  group.SetMrt(1, b.buffers[1].get());
  EXPECT_EQ(group.GetNumTargets(), 2);
  EXPECT_EQ(group.GetMrt(1), b.buffers[1].get());
  EXPECT_EQ(b.buffers[0]->GetRtGroup(), &group);
  // The buffers are 16 x 16, so a height of 8 shows that the group reports its own size and not
  // that of its buffers.
  EXPECT_EQ(group.GetW(), 16);
  EXPECT_EQ(group.GetH(), 8);
  // Adding buffers makes no device record; that waits for the first SetRtGroup.
  EXPECT_EQ(group.GetRecord(), nullptr);
}

TEST(RtGroupDeathTest, AddChecksStop) {
  struct Case {
    int idx;
    ETargetType type;
    int before; // buffers added first
    const char* text;
  };
  // The index must be in range, match the buffer's type and equal the number of buffers already
  // added. The -1 and 4 cases break the count rule as well, so the range check has to come first.
  // The last two cases show both ways to miss the count: index 1 with none added leaves a gap, and
  // index 1 with two added would replace a buffer.
  const Case cases[] = {{-1, ETGTTYPE_MRT0, 0, "(idx>=0) && (idx<kmaxmrts)"},
                        {4, ETargetType(4), 0, "(idx>=0) && (idx<kmaxmrts)"},
                        {0, ETGTTYPE_MRT1, 0, "(ETGTTYPE_MRT0+idx) == Buffer->GetTargetType()"},
                        {1, ETGTTYPE_MRT1, 0, "idx==mNumMrts"},
                        {1, ETGTTYPE_MRT1, 2, "idx==mNumMrts"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_DEATH(
        {
          DxGroupBuffers b({EBUFFMT_RGBA32, EBUFFMT_RGBA32});
          RtGroup group(16, 16);
          for (int i = 0; i < c.before; ++i)
            group.SetMrt(i, b.buffers[size_t(i)].get());
          GfxBuffer extra(nullptr, 0, 0, 16, 16, EBUFFMT_RGBA32, c.type, "extra");
          group.SetMrt(c.idx, &extra);
        },
        AssertCondition(c.text));
  }
}

class DxRtGroupTest : public DxTargetTest {
protected:
  void SetUp() override {
    DxTargetTest::SetUp();
    offscreen = MakeOffscreen(16, 16, EBUFFMT_RGBA32);
    // Draws and binds go through the offscreen buffer's own context, which is separate from the
    // window's target in the base fixture.
    dx = vix::rtti::downcast<GfxTargetDX*>(offscreen->GetContextIfAny());
  }
  void TearDown() override {
    // Released through the context that filled it, while offscreen still exists. This also runs
    // after tests that never drew, so the release has to accept an unfilled buffer.
    dx->VtxBuf_Release(vb);
    DxTargetTest::TearDown();
  }

  // Draws the upper left quarter in one colour through the material.
  void DrawQuarter(uint32_t color) {
    // Two triangles cover clip x -1..0 and y 0..1. On a 16 x 16 target that is pixels 0..7 both
    // ways, so 3,3 lies inside and 12,12 outside.
    FillVertices(dx, vb, {{-1, 1}, {0, 1}, {0, 0}, {-1, 1}, {0, 0}, {-1, 0}}, color);
    dx->BindMaterial(&material);
    // EPRIM_NONE names no type for this draw; the only type given is the EPRIM_TRIANGLES that vb
    // was made with.
    dx->DrawPrimitive(vb, EPRIM_NONE, 0, 0);
  }
  pg::Surface* Bound(uint32_t index) {
    pg::Surface* s = nullptr;
    device->GetRenderTarget(index, &s);
    // GetRenderTarget adds a reference, which is dropped here so that callers get a borrowed
    // pointer they must not release. An empty slot gives null.
    if (s != nullptr)
      s->Release(); // the record keeps it alive
    return s;
  }

  std::unique_ptr<GfxBuffer> offscreen;
  GfxTargetDX* dx = nullptr;
  DynamicVertexBuffer<SVtxV12C4T8> vb{6, 0, EPRIM_TRIANGLES};
};

TEST_F(DxRtGroupTest, FirstBindMakesTheRecordAndBindsEveryTarget) {
  DxGroupBuffers b({EBUFFMT_RGBA32, EBUFFMT_RGBA64, EBUFFMT_RGBA128});
  RtGroup group(16, 16);
  for (int i = 0; i < 3; ++i)
    group.SetMrt(i, b.buffers[size_t(i)].get());

  offscreen->BeginFrame();
  const int depth = dx->GetViewportStackDepth();
  dx->SetRtGroup(&group);
  EXPECT_EQ(dx->GetCurrentRtGroup(), &group);
  EXPECT_EQ(dx->GetViewportStackDepth(), depth + 1);
  ASSERT_NE(group.GetRecord(), nullptr);
  const pg::Format formats[3] = {pg::Format::A8R8G8B8, pg::Format::A16B16G16R16F,
                                 pg::Format::A32B32G32R32F};
  for (uint32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    pg::Surface* s = Bound(i);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetFormat(), formats[i]);
    EXPECT_EQ(s->Width(), 16u);
    CTexture* texture = b.buffers[i]->GetTexture();
    ASSERT_NE(texture, nullptr);
    // The bound surface belongs to the buffer's own texture, so what is drawn into the group can
    // be shown through that texture without a copy.
    EXPECT_EQ(texture->GetTexturePackage()->GetDeviceTexture(), s->Container());
    // Each target's material shows its texture with "uitextured".
    auto* material = dynamic_cast<GfxMaterialUITextured*>(b.buffers[i]->GetMaterial());
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetTechniqueName(), "uitextured");
    EXPECT_EQ(material->GetTexture(ETEXDEST_DIFFUSE).mpTexture, texture);
  }
  EXPECT_EQ(Bound(3), nullptr);
  pg::Surface* depthsurface = nullptr;
  device->GetDepthStencilSurface(&depthsurface);
  EXPECT_EQ(depthsurface->Width(), 16u);
  // The offscreen target is 16 wide too, so the width alone would not tell the group's depth
  // surface from the target's own.
  EXPECT_NE(depthsurface, dx->GetDepthSurface());
  depthsurface->Release();
  EXPECT_EQ(SurfacePixel(Bound(0), 3, 3), 0u); // cleared to colour 0

  DrawQuarter(0xFF00FF00u);
  EXPECT_EQ(SurfacePixel(Bound(0), 3, 3), 0xFF00FF00u);
  EXPECT_EQ(SurfacePixel(Bound(0), 12, 12), 0u);
  pg::Surface* first = Bound(0);

  // Unbinding binds the target's own surfaces and pops the viewport.
  dx->SetRtGroup(nullptr);
  EXPECT_EQ(dx->GetCurrentRtGroup(), nullptr);
  EXPECT_EQ(dx->GetViewportStackDepth(), depth);
  EXPECT_EQ(Bound(0)->Container(), dx->GetRenderTexture());
  // The extra slots must be emptied as well, or later draws would still have the group's other
  // targets bound.
  EXPECT_EQ(Bound(1), nullptr);

  // A second bind keeps the record and clears again.
  RtGroupRecord* record = group.GetRecord();
  dx->SetRtGroup(&group);
  EXPECT_EQ(group.GetRecord(), record);
  EXPECT_EQ(Bound(0), first);
  // This pixel was green before the unbind, so 0 proves that the second bind cleared it.
  EXPECT_EQ(SurfacePixel(first, 3, 3), 0u);
  dx->SetRtGroup(nullptr);
  offscreen->EndFrame();
}

TEST_F(DxRtGroupTest, GetPixelReadsTheMaskedTargetsAtTheirReadModes) {
  DxGroupBuffers b({EBUFFMT_RGBA32, EBUFFMT_RGBA64, EBUFFMT_RGBA128});
  RtGroup group(16, 16);
  for (int i = 0; i < 3; ++i)
    group.SetMrt(i, b.buffers[size_t(i)].get());
  offscreen->BeginFrame();
  dx->SetRtGroup(&group);
  // Every target 0.3 grey (a clear reaches them all), then target 0's upper
  // left quarter green.
  device->Clear(0, nullptr, pg::kClearTarget, 0x4D4D4D4Du, 1.0f, 0);
  DrawQuarter(0xFF00FF00u);
  // All drawing is finished before the first read, so every case below sees the same contents.
  dx->SetRtGroup(nullptr);

  const float grey = 77.0f / 255.0f;
  const float halfgrey = plat::dxx::HalfToFloat(plat::dxx::FloatToHalf(grey));
  // Read mode 1 rounds up to the next 1/256. Grey 77/255 is about 0.302, times 256 is about 77.3,
  // so the result is 78/256 = 0.3047. That is some 0.0027 above the half value, enough for the
  // 1e-3 tolerance below to tell the two modes apart.
  const float rounded = std::ceil(halfgrey * 256.0f) / 256.0f;
  struct Case {
    TVector2<float> at;
    uint32_t mask;
    int mode1;
    bool inside;
    TVector4<float> expect0, expect1;
  };
  // No colour drawn here has negative channels, so a slot still at -1 was not written.
  const TVector4<float> unset(-1, -1, -1, -1);
  const TVector4<float> green(0, 1, 0, 1);
  const TVector4<float> greys(grey, grey, grey, grey);
  // Positions are fractions of the 16 pixel size: 0.25 is pixel 4, in the green quarter, and 0.75
  // is pixel 12, in the grey. 0.999 gives 15.98 and still reads pixel 15, while exactly 0 or 1 is
  // rejected.
  const Case cases[] = {
      {{0.25f, 0.25f}, 0x1, 0, true, green, unset},
      {{0.75f, 0.75f}, 0x1, 0, true, greys, unset},
      // Bit 1 alone visits targets 0 and 1.
      {{0.75f, 0.75f}, 0x2, 0, true, greys, TVector4<float>(halfgrey, halfgrey, halfgrey, halfgrey)},
      {{0.75f, 0.75f}, 0x2, 1, true, greys, TVector4<float>(rounded, rounded, rounded, rounded)},
      // Strictly inside: the first and last row and column do not count.
      {{0.0f, 0.5f}, 0x1, 0, false, unset, unset},
      {{0.5f, 0.0f}, 0x1, 0, false, unset, unset},
      {{0.999f, 0.5f}, 0x1, 0, true, greys, unset}, // pixel 15
      {{1.0f, 0.5f}, 0x1, 0, false, unset, unset},
      {{-0.5f, 0.5f}, 0x1, 0, false, unset, unset},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.at.GetX() << "," << c.at.GetY() << " mask " << c.mask);
    GetPixelContext ctx;
    ctx.mMrtGroup = &group;
    ctx.miMrtMask = c.mask;
    ctx.miReadMode[1] = c.mode1;
    for (TVector4<float>& color : ctx.mPickColors)
      color = unset;
    testing::internal::CaptureStdout();
    dx->GetPixel(c.at, ctx);
    const std::string printed = testing::internal::GetCapturedStdout();
    // GetPixel prints target 0's pixel as hex ARGB, even when the mask bit is that of target 1. A
    // position outside prints nothing.
    EXPECT_EQ(printed, c.inside ? (c.expect0 == green ? "ff00ff00\n" : "4d4d4d4d\n") : "");
    for (unsigned k = 0; k < 4; ++k) {
      EXPECT_NEAR(ctx.mPickColors[0][k], c.expect0[k], 1e-3) << k;
      EXPECT_NEAR(ctx.mPickColors[1][k], c.expect1[k], 1e-3) << k;
    }
    EXPECT_EQ(ctx.mPickColors[3], unset);
  }
  // Bit 2 visits the four-float target too, which reads as zeros.
  GetPixelContext ctx;
  ctx.mMrtGroup = &group;
  ctx.miMrtMask = 0x4;
  // Starts at ones so that the zeros expected below must have been written by GetPixel.
  ctx.mPickColors[2] = TVector4<float>(1, 1, 1, 1);
  testing::internal::CaptureStdout();
  dx->GetPixel(TVector2<float>(0.5f, 0.5f), ctx);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(ctx.mPickColors[2], TVector4<float>(0, 0, 0, 0));
  offscreen->EndFrame();
}

// Read-back surfaces are copied when made and again only when the group is
// unbound.
TEST_F(DxRtGroupTest, ReadBackCopiesAreRefreshedOnUnbind) {
  DxGroupBuffers b({EBUFFMT_RGBA32});
  RtGroup group(16, 16);
  group.SetMrt(0, b.buffers[0].get());
  GetPixelContext ctx;
  ctx.mMrtGroup = &group;
  ctx.miMrtMask = 1;
  const TVector2<float> at(0.25f, 0.25f);

  // Before the first bind there is nothing to read.
  ctx.mPickColors[0] = TVector4<float>(-1, -1, -1, -1);
  // The group has no record yet, so the call returns with the colour untouched.
  dx->GetPixel(at, ctx);
  EXPECT_EQ(ctx.mPickColors[0], TVector4<float>(-1, -1, -1, -1));
  testing::internal::CaptureStdout();

  offscreen->BeginFrame();
  dx->SetRtGroup(&group);
  DrawQuarter(0xFFFF0000u);
  dx->GetPixel(at, ctx); // makes the read-back surface: red
  EXPECT_EQ(ctx.mPickColors[0], TVector4<float>(1, 0, 0, 1));
  DrawQuarter(0xFF0000FFu);
  dx->GetPixel(at, ctx); // still the copy made before
  EXPECT_EQ(ctx.mPickColors[0], TVector4<float>(1, 0, 0, 1));
  dx->SetRtGroup(nullptr); // copies again
  dx->GetPixel(at, ctx);
  EXPECT_EQ(ctx.mPickColors[0], TVector4<float>(0, 0, 1, 1));
  offscreen->EndFrame();
  // Ends the capture begun above; googletest allows only one stdout capture at a time, so one left
  // open would break the next test that captures.
  testing::internal::GetCapturedStdout();
}

TEST_F(DxRtGroupTest, AWindowTargetReadsZeroInside) {
  RtGroup group(16, 16);
  GetPixelContext ctx;
  ctx.mMrtGroup = &group;
  ctx.mPickColors[0] = TVector4<float>(1, 1, 1, 1);
  target->GetPixel(TVector2<float>(0.0f, 0.5f), ctx); // outside
  EXPECT_EQ(ctx.mPickColors[0], TVector4<float>(1, 1, 1, 1));
  target->GetPixel(TVector2<float>(0.5f, 0.5f), ctx);
  // The group has no buffers and was never bound, yet a position inside is overwritten with zeros
  // and not left alone.
  EXPECT_EQ(ctx.mPickColors[0], TVector4<float>(0, 0, 0, 0));
}

using DxRtGroupDeathTest = DxRtGroupTest;

TEST_F(DxRtGroupDeathTest, MaskBitsBeyondTheGroupAndUnknownReadModesStop) {
  // Mask bit 2 visits targets 0, 1 and 2, but the group holds two, so index 2 fails the check. It
  // fires although the group was never bound.
  EXPECT_DEATH(
      {
        DxGroupBuffers b({EBUFFMT_RGBA32, EBUFFMT_RGBA32});
        RtGroup group(16, 16);
        group.SetMrt(0, b.buffers[0].get());
        group.SetMrt(1, b.buffers[1].get());
        GetPixelContext ctx;
        ctx.mMrtGroup = &group;
        ctx.miMrtMask = 0x4;
        dx->GetPixel(TVector2<float>(0.5f, 0.5f), ctx);
      },
      AssertCondition("MrtIndex<ctx.mMrtGroup->GetNumTargets()"));
  // The bind and unbind give the group a record, without which GetPixel would return before it
  // looks at the read mode. Modes 0 and 1 are accepted for this format; 2 reaches the assertion.
  // The statement runs in a child process, so the frame left open there does not affect the
  // fixture.
  EXPECT_DEATH(
      {
        DxGroupBuffers b({EBUFFMT_RGBA64});
        RtGroup group(16, 16);
        group.SetMrt(0, b.buffers[0].get());
        offscreen->BeginFrame();
        dx->SetRtGroup(&group);
        dx->SetRtGroup(nullptr);
        GetPixelContext ctx;
        ctx.mMrtGroup = &group;
        ctx.miMrtMask = 0x1;
        ctx.miReadMode[0] = 2;
        dx->GetPixel(TVector2<float>(0.5f, 0.5f), ctx);
      },
      AssertCondition("false"));
}

} // namespace
