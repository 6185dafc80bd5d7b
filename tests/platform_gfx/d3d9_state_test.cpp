// Render states: blending, alpha test, depth, stencil, culling, shading,
// points, viewport and scissor placement, transforms, redundant changes.
#include <cmath>
#include <cstring>

#include "d3d9_fixture.h"

#include "vix/application/app_context.h"

#include <vector>

namespace vixtest {
namespace {

using namespace plat::gfx;

// --- Blending -----------------------------------------------------------------------

struct BlendCase {
  // Also the last part of the test's name, so it has to be unique in the list and made of letters,
  // digits and underscores.
  const char* name;
  Blend src, dst;
  BlendOp op;
};

// Gives the weight blend factor b puts on channel ch, with s the source and d the target colour.
// Both hold red, green, blue, alpha in that order from 0 to 1, so index 3 is the alpha the alpha
// factors read. Colour factors differ by channel; alpha factors are the same for the four
// channels, apart from SrcAlphaSat.
float Factor(Blend b, const float* s, const float* d, int ch) {
  switch (b) {
  case Blend::Zero: return 0;
  case Blend::One: return 1;
  case Blend::SrcColor: return s[ch];
  case Blend::InvSrcColor: return 1 - s[ch];
  case Blend::SrcAlpha: return s[3];
  case Blend::InvSrcAlpha: return 1 - s[3];
  case Blend::DestAlpha: return d[3];
  case Blend::InvDestAlpha: return 1 - d[3];
  case Blend::DestColor: return d[ch];
  case Blend::InvDestColor: return 1 - d[ch];
  // Colour takes the smaller of the source alpha and the room left in the target alpha: with 0.4
  // over 0.7 that is 0.3. The alpha channel has a weight of 1.
  case Blend::SrcAlphaSat: return ch == 3 ? 1 : std::fmin(s[3], 1 - d[3]);
  }
  // Reached only by a value outside the listed factors.
  return 0;
}

// Splits 0xAARRGGBB into red, green, blue, alpha from 0 to 1, the order Factor and Pack expect.
void Unpack(uint32_t c, float* out) {
  out[0] = ((c >> 16) & 0xFF) / 255.0f;
  out[1] = ((c >> 8) & 0xFF) / 255.0f;
  out[2] = (c & 0xFF) / 255.0f;
  out[3] = (c >> 24) / 255.0f;
}

// The reverse of Unpack, with clamping and rounding to the nearest byte.
uint32_t Pack(const float* c) {
  uint32_t out = 0;
  // Bit positions for red, green, blue and alpha, in the order Unpack writes them.
  const int shift[4] = {16, 8, 0, 24};
  for (int i = 0; i < 4; ++i) {
    // Blend results can leave the range, and an 8-bit target saturates. In the additive case red
    // is 0xC0 + 0x40 = 256 and has to end as 255; in the reverse subtraction it is 0x40 - 0xC0 and
    // has to end as 0.
    float v = c[i] < 0 ? 0 : c[i] > 1 ? 1 : c[i];
    out |= static_cast<uint32_t>(std::lround(v * 255.0f)) << shift[i];
  }
  return out;
}

// GoogleTest finds this by the argument's type, so it must stay in the namespace of BlendCase;
// failures then show the name, not raw bytes.
void PrintTo(const BlendCase& c, std::ostream* os) { *os << c.name; }

class BlendTest : public GfxDeviceTest, public ::testing::WithParamInterface<BlendCase> {};

// Works the blend equation out on the CPU and compares it with the pixel drawn. In the alpha case
// the source alpha is 96 / 255, so red is 192 * 96 / 255 + 64 * 159 / 255, about 112 or 0x70.
TEST_P(BlendTest, CombinesSourceAndTarget) {
  const BlendCase& c = GetParam();
  // Both alphas lie between 0 and 255 and differ, so a factor that reads the wrong alpha changes
  // the result.
  const uint32_t dst = 0x80406080, src = 0x60C02010;
  mDevice->Clear(0, nullptr, kClearTarget | kClearZBuffer, dst, 1.0f, 0);
  mDevice->SetRenderState(RenderState::AlphaBlendEnable, 1u);
  mDevice->SetRenderState(RenderState::SrcBlend, c.src);
  mDevice->SetRenderState(RenderState::DestBlend, c.dst);
  mDevice->SetRenderState(RenderState::BlendOp, c.op);
  FillScreen(src);
  float s[4], d[4], want[4];
  Unpack(src, s);
  Unpack(dst, d);
  for (int ch = 0; ch < 4; ++ch) {
    float a = s[ch] * Factor(c.src, s, d, ch), b = d[ch] * Factor(c.dst, s, d, ch);
    // Subtract is source minus target; the last branch stands for RevSubtract, target minus
    // source. An operation added to the list needs its own branch here.
    want[ch] = c.op == BlendOp::Add ? a + b : c.op == BlendOp::Subtract ? a - b : b - a;
  }
  uint32_t got = PixelAt(5, 5);
  // The tolerance leaves room for the driver to round otherwise than Pack does.
  EXPECT_TRUE(ColorNear(Pack(want), got)) << "want " << Hex(Pack(want)) << " got " << Hex(got);
}

// The pairs the engine's blending modes use, and a reverse subtraction.
INSTANTIATE_TEST_SUITE_P(
    Modes, BlendTest,
    ::testing::Values(BlendCase{"alpha", Blend::SrcAlpha, Blend::InvSrcAlpha, BlendOp::Add},
                      BlendCase{"dstalpha", Blend::DestAlpha, Blend::InvDestAlpha, BlendOp::Add},
                      BlendCase{"additive", Blend::One, Blend::One, BlendOp::Add},
                      BlendCase{"alpha_additive", Blend::SrcAlpha, Blend::One, BlendOp::Add},
                      BlendCase{"subtractive", Blend::Zero, Blend::InvSrcColor, BlendOp::Add},
                      BlendCase{"alpha_subtractive", Blend::Zero, Blend::InvSrcAlpha, BlendOp::Add},
                      BlendCase{"modulate", Blend::Zero, Blend::SrcColor, BlendOp::Add},
                      BlendCase{"reverse_subtract", Blend::One, Blend::One, BlendOp::RevSubtract}),
    [](const ::testing::TestParamInfo<BlendCase>& i) { return std::string(i.param.name); });

TEST_F(GfxDeviceTest, BlendingOffWritesTheSource) {
  mDevice->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF102030, 1.0f, 0);
  // The factors are set while blending stays off. If they were applied, the quarter-transparent
  // white would come out as a mix with the cleared colour; the exact source, its alpha of 0x40
  // included, has to arrive.
  mDevice->SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
  mDevice->SetRenderState(RenderState::DestBlend, Blend::One);
  FillScreen(0x40FFFFFF);
  EXPECT_EQ("40ffffff", Hex(PixelAt(5, 5)));
}

// --- Alpha test -------------------------------------------------------------------

struct AlphaCase {
  Cmp func;
  // Reference and alpha are bytes from 0 to 255, on the same scale as the alpha in a packed
  // colour.
  uint32_t ref;
  uint32_t alpha;
  bool drawn;
};

// Names a comparison for test names and messages. Values past the table are used by cases below,
// so they need an answer and must not index it.
const char* CmpName(Cmp func) {
  // The order has to follow the numeric values of Cmp, from 0 to 7, because the value is the
  // index.
  static const char* const kNames[] = {"Never",   "Less",     "Equal",        "LessEqual",
                                       "Greater", "NotEqual", "GreaterEqual", "Always"};
  return static_cast<uint32_t>(func) <= 7 ? kNames[static_cast<int>(func)] : "Unknown";
}

// Builds the test's name from the three inputs, which must be unique together, as GoogleTest
// refuses duplicate names. The function values 8 and 9 both become "Unknown" and are told apart by
// their alphas, 99 and 100.
std::string AlphaCaseName(const AlphaCase& c) {
  return std::string(CmpName(c.func)) + "_ref" + std::to_string(c.ref) + "_alpha" + std::to_string(c.alpha);
}

// Adds the expected outcome, which the test's name leaves out.
void PrintTo(const AlphaCase& c, std::ostream* os) { *os << AlphaCaseName(c) << (c.drawn ? " drawn" : " discarded"); }

class AlphaTestTest : public GfxDeviceTest, public ::testing::WithParamInterface<AlphaCase> {};

// The fragment's alpha stands on the left of the comparison and the reference on the right:
// Greater with reference 128 rejects 128 and draws 129.
TEST_P(AlphaTestTest, DiscardsFragmentsThatFail) {
  const AlphaCase& c = GetParam();
  mDevice->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
  mDevice->SetRenderState(RenderState::AlphaTestEnable, 1u);
  mDevice->SetRenderState(RenderState::AlphaFunc, c.func);
  mDevice->SetRenderState(RenderState::AlphaRef, c.ref);
  // Green with the alpha under test. Blending is off, so a fragment that passes stores this exact
  // word, and even alpha 0 differs from the cleared 0xFF000000.
  uint32_t color = (c.alpha << 24) | 0x00FF00;
  FillScreen(color);
  EXPECT_EQ(Hex(c.drawn ? color : 0xFF000000), Hex(PixelAt(5, 5)))
      << "func " << static_cast<int>(c.func) << " ref " << c.ref << " alpha " << c.alpha;
}

// Alphas one step from the reference, such as 63 and 64 against 64, would show a comparison that
// is off by 1/255 or rounds the reference.
INSTANTIATE_TEST_SUITE_P(Functions, AlphaTestTest,
                         ::testing::Values(AlphaCase{Cmp::Greater, 128, 128, false}, AlphaCase{Cmp::Greater, 128, 129, true},
                                           AlphaCase{Cmp::Greater, 0, 0, false}, AlphaCase{Cmp::Greater, 0, 1, true},
                                           AlphaCase{Cmp::GreaterEqual, 128, 128, true},
                                           AlphaCase{Cmp::Less, 64, 63, true}, AlphaCase{Cmp::Less, 64, 64, false},
                                           AlphaCase{Cmp::Equal, 200, 200, true}, AlphaCase{Cmp::NotEqual, 200, 200, false},
                                           AlphaCase{Cmp::Never, 0, 255, false}, AlphaCase{Cmp::Always, 255, 0, true},
                                           // Every function against an alpha below, at and above the reference.
                                           AlphaCase{Cmp::Never, 100, 99, false}, AlphaCase{Cmp::Never, 100, 100, false},
                                           AlphaCase{Cmp::Less, 100, 101, false}, AlphaCase{Cmp::Equal, 100, 99, false},
                                           AlphaCase{Cmp::Equal, 100, 101, false}, AlphaCase{Cmp::LessEqual, 100, 99, true},
                                           AlphaCase{Cmp::LessEqual, 100, 100, true}, AlphaCase{Cmp::LessEqual, 100, 101, false},
                                           AlphaCase{Cmp::Greater, 100, 99, false}, AlphaCase{Cmp::NotEqual, 100, 99, true},
                                           AlphaCase{Cmp::NotEqual, 100, 101, true}, AlphaCase{Cmp::GreaterEqual, 100, 99, false},
                                           AlphaCase{Cmp::GreaterEqual, 100, 101, true}, AlphaCase{Cmp::Always, 100, 100, true},
                                           AlphaCase{Cmp::Always, 100, 101, true},
                                           // A value past the functions passes every fragment.
                                           AlphaCase{static_cast<Cmp>(8), 100, 99, true}, AlphaCase{static_cast<Cmp>(9), 100, 100, true}),
                         [](const ::testing::TestParamInfo<AlphaCase>& i) { return AlphaCaseName(i.param); });

TEST_F(GfxDeviceTest, AlphaTestOffDrawsEverything) {
  mDevice->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
  // Never would reject the fill if the disabled test still ran; the pixel keeps the source's alpha
  // of 0 as well.
  mDevice->SetRenderState(RenderState::AlphaFunc, Cmp::Never);
  FillScreen(0x0000FF00);
  EXPECT_EQ("0000ff00", Hex(PixelAt(5, 5)));
}

// --- Depth --------------------------------------------------------------------------

struct DepthCase {
  const char* name;
  // zwrite applies to the first fill only; the second is drawn with depth writes on.
  uint32_t zenable, zwrite;
  Cmp func;
  // True when the farther, second fill is the one seen.
  bool secondWins;
};

void PrintTo(const DepthCase& c, std::ostream* os) { *os << c.name; }

class DepthTest : public GfxDeviceTest, public ::testing::WithParamInterface<DepthCase> {};

// Fills at 0.3, then at 0.6 under the function being tested, and looks at which colour stays. In
// "nowrite" the buffer still holds the cleared 1.0, so 0.6 passes Less; in "disabled" no test is
// made, and the later fill wins.
TEST_P(DepthTest, ComparesAgainstTheDepthBuffer) {
  const DepthCase& c = GetParam();
  mDevice->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
  mDevice->SetRenderState(RenderState::ZEnable, c.zenable);
  mDevice->SetRenderState(RenderState::ZWriteEnable, c.zwrite);
  // Lets the first fill through whatever the case, so the outcome hangs on the second one.
  mDevice->SetRenderState(RenderState::ZFunc, Cmp::Always);
  FillScreen(0xFFFF0000, 0.3f); // near
  mDevice->SetRenderState(RenderState::ZWriteEnable, 1u);
  mDevice->SetRenderState(RenderState::ZFunc, c.func);
  FillScreen(0xFF00FF00, 0.6f); // far
  EXPECT_EQ(c.secondWins ? "ff00ff00" : "ffff0000", Hex(PixelAt(5, 5)));
}

INSTANTIATE_TEST_SUITE_P(Functions, DepthTest,
                         ::testing::Values(DepthCase{"less", 1, 1, Cmp::Less, false},
                                           DepthCase{"lessequal", 1, 1, Cmp::LessEqual, false},
                                           DepthCase{"greater", 1, 1, Cmp::Greater, true},
                                           DepthCase{"greaterequal", 1, 1, Cmp::GreaterEqual, true},
                                           DepthCase{"equal", 1, 1, Cmp::Equal, false},
                                           DepthCase{"always", 1, 1, Cmp::Always, true},
                                           DepthCase{"nowrite", 1, 0, Cmp::Less, true},
                                           DepthCase{"disabled", 0, 1, Cmp::Less, true}),
                         [](const ::testing::TestParamInfo<DepthCase>& i) { return std::string(i.param.name); });

TEST_F(GfxDeviceTest, DepthRunsFromZeroToOneAndFollowsTheViewportRange) {
  // Cleared to the middle of the range, so the fills at 0.49 and 0.51 tell the two depth
  // conventions apart. OpenGL's usual mapping from -1..1 would store z 0.49 as 0.745, and the
  // first fill would fail against 0.5.
  mDevice->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 0.5f, 0);
  mDevice->SetRenderState(RenderState::ZFunc, Cmp::Less);
  FillScreen(0xFFFF0000, 0.49f); // in front of the cleared 0.5
  EXPECT_EQ("ffff0000", Hex(PixelAt(5, 5)));
  FillScreen(0xFF00FF00, 0.51f); // behind it
  EXPECT_EQ("ffff0000", Hex(PixelAt(5, 5)));
  // At -0.1 the fill would pass Less against what is stored; near-plane clipping is what keeps it
  // out.
  FillScreen(0xFF0000FF, -0.1f); // before the near plane: clipped
  EXPECT_EQ("ffff0000", Hex(PixelAt(5, 5)));

  // A viewport depth range of 0.25..0.5 puts z 0.9 at 0.475.
  Viewport vp{0, 0, kWidth, kHeight, 0.25f, 0.5f};
  mDevice->SetViewport(vp);
  mDevice->SetRenderState(RenderState::ZFunc, Cmp::Always);
  FillScreen(0xFF00FF00, 0.9f);
  vp.minZ = 0;
  vp.maxZ = 1;
  // The full range is back before the probes, so their z values are compared as given. 0.48 and
  // 0.47 lie on either side of the stored 0.475.
  mDevice->SetViewport(vp);
  mDevice->SetRenderState(RenderState::ZFunc, Cmp::Less);
  FillScreen(0xFF0000FF, 0.48f);
  EXPECT_EQ("ff00ff00", Hex(PixelAt(5, 5)));
  FillScreen(0xFF0000FF, 0.47f);
  EXPECT_EQ("ff0000ff", Hex(PixelAt(5, 5)));
}

// --- Stencil ------------------------------------------------------------------------

TEST_F(GfxDeviceTest, StencilMarksAndMasksARegion) {
  // Stencil starts at 0, on which the values 5, 6 and 1 below are built.
  mDevice->Clear(0, nullptr, kClearTarget | kClearZBuffer | kClearStencil, 0xFF000000, 1.0f, 0);
  UseColorProgram();
  // Mark the top-left 16 x 16 pixels with 5 (colour writes off).
  mDevice->SetRenderState(RenderState::StencilEnable, 1u);
  // Always with Replace writes the reference into the stencil wherever the depth test passes too.
  mDevice->SetRenderState(RenderState::StencilFunc, Cmp::Always);
  mDevice->SetRenderState(RenderState::StencilRef, 5u);
  mDevice->SetRenderState(RenderState::StencilPass, StencilOp::Replace);
  mDevice->SetRenderState(RenderState::ColorWriteEnable, 0u);
  mDevice->SetRenderState(RenderState::CullMode, Cull::None);
  ColorVertex quad[4] = {{-1, 1, 0.5f, 0xFFFFFFFF}, {-0.5f, 1, 0.5f, 0xFFFFFFFF}, {-1, 1 - 32.0f / kHeight, 0.5f, 0xFFFFFFFF},
                         {-0.5f, 1 - 32.0f / kHeight, 0.5f, 0xFFFFFFFF}};
  // The quad spans a quarter of the width, 0.5 of 2 clip units or 16 of 64 pixels, and 32 / 48
  // clip units of height, or 16 of 48 rows.
  DrawUP(Primitive::TriangleStrip, quad, 2);
  // Increment everything once more: the region holds 6, the rest 1.
  mDevice->SetRenderState(RenderState::StencilPass, StencilOp::Incr);
  // StencilPass runs where the depth test passes as well. The fill has the marking quad's own
  // depth, 0.5, so an equal depth must pass for the region to go from 5 to 6.
  FillScreen(0xFFFFFFFF);
  // Draw where the stencil equals 6, keeping it.
  mDevice->SetRenderState(RenderState::ColorWriteEnable, 0xFu);
  mDevice->SetRenderState(RenderState::StencilFunc, Cmp::Equal);
  mDevice->SetRenderState(RenderState::StencilRef, 6u);
  mDevice->SetRenderState(RenderState::StencilPass, StencilOp::Keep);
  // Nearer than the 0.5 stored by the earlier draws, so the stencil alone decides where green
  // appears.
  FillScreen(0xFF00FF00, 0.4f);
  std::vector<uint32_t> px = ReadBack();
  // Column and row 15 are the last inside the region, 16 the first outside; the three pixels fix
  // its right and bottom edges.
  EXPECT_EQ("ff00ff00", Hex(px[15 * kWidth + 15]));
  EXPECT_EQ("ff000000", Hex(px[15 * kWidth + 16]));
  EXPECT_EQ("ff000000", Hex(px[16 * kWidth + 15]));

  // A read mask of 1 compares 6 & 1 = 0 and 1 & 1 = 1 against the reference 1.
  mDevice->SetRenderState(RenderState::StencilRef, 1u);
  mDevice->SetRenderState(RenderState::StencilMask, 1u);
  // Nearer again, so depth does not hide the blue. The marked region gives 0 under the mask and
  // stays green; the rest matches and turns blue.
  FillScreen(0xFF0000FF, 0.3f);
  px = ReadBack();
  EXPECT_EQ("ff00ff00", Hex(px[0]));
  EXPECT_EQ("ff0000ff", Hex(px[40 * kWidth + 40]));
}

TEST_F(GfxDeviceTest, StencilFailOperationRunsOnRejectedFragments) {
  // The stencil starts at 3, so the second fill, which asks for 0, can pass only if the rejected
  // first fill changed it.
  mDevice->Clear(0, nullptr, kClearTarget | kClearZBuffer | kClearStencil, 0xFF000000, 1.0f, 3);
  mDevice->SetRenderState(RenderState::StencilEnable, 1u);
  mDevice->SetRenderState(RenderState::StencilFunc, Cmp::Never);
  // The operation for fragments the stencil test rejects. Never rejects the whole fill, so the
  // colour stays black while the stencil goes to 0.
  mDevice->SetRenderState(RenderState::StencilFail, StencilOp::Zero);
  FillScreen(0xFFFF0000);
  EXPECT_EQ("ff000000", Hex(PixelAt(5, 5)));
  mDevice->SetRenderState(RenderState::StencilFunc, Cmp::Equal);
  mDevice->SetRenderState(RenderState::StencilRef, 0u);
  FillScreen(0xFF00FF00);
  EXPECT_EQ("ff00ff00", Hex(PixelAt(5, 5)));
}

// --- Culling and shading -------------------------------------------------------------

TEST_F(GfxDeviceTest, CullModesRemoveTrianglesByTheirWindingOnScreen) {
  // Clockwise on screen: top-left, top-right, bottom-left.
  ColorVertex cw[3] = {{-1, 1, 0.5f, 0xFFFF0000}, {1, 1, 0.5f, 0xFFFF0000}, {-1, -1, 0.5f, 0xFFFF0000}};
  // Swapping two vertices turns the winding round and leaves the covered area the same.
  ColorVertex ccw[3] = {cw[0], cw[2], cw[1]};
  struct {
    Cull mode;
    // A mode names the winding it removes: Cull::CCW keeps clockwise triangles.
    bool cwDrawn, ccwDrawn;
  } cases[] = {{Cull::CCW, true, false}, {Cull::CW, false, true}, {Cull::None, true, true}};
  UseColorProgram();
  for (const auto& c : cases) {
    mDevice->SetRenderState(RenderState::CullMode, c.mode);
    for (int pass = 0; pass < 2; ++pass) {
      // Cleared before each draw, so a triangle left from the pass before cannot be taken for this
      // one.
      mDevice->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
      DrawUP(Primitive::TriangleList, pass == 0 ? cw : ccw, 1);
      // Pixel (5, 5) lies inside the upper-left half that both triangles cover.
      bool drawn = PixelAt(5, 5) == 0xFFFF0000;
      EXPECT_EQ(pass == 0 ? c.cwDrawn : c.ccwDrawn, drawn)
          << "cull " << static_cast<int>(c.mode) << (pass == 0 ? " clockwise" : " counter-clockwise");
    }
  }
}

TEST_F(GfxDeviceTest, FlatShadingTakesTheFirstVertexColour) {
  // Twice the size of the screen each way, so one triangle covers the whole target and both pixels
  // read below lie inside it.
  ColorVertex tri[3] = {{-1, 1, 0.5f, 0xFFFF0000}, {3, 1, 0.5f, 0xFF00FF00}, {-1, -3, 0.5f, 0xFF0000FF}};
  UseColorProgram();
  mDevice->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0, 1.0f, 0);
  // Direct3D takes the flat colour from a triangle's first vertex, OpenGL by default from its
  // last; with OpenGL's rule the target would be blue.
  mDevice->SetRenderState(RenderState::ShadeMode, Shade::Flat);
  DrawUP(Primitive::TriangleList, tri, 1);
  std::vector<uint32_t> px = ReadBack();
  // Two pixels far apart, so a gradient could not give the same red at both.
  EXPECT_EQ("ffff0000", Hex(px[20 * kWidth + 30]));
  EXPECT_EQ("ffff0000", Hex(px[40 * kWidth + 60]));
  mDevice->SetRenderState(RenderState::ShadeMode, Shade::Gouraud);
  // Drawn over the flat triangle at the same depth without a clear, so an equal depth has to pass.
  DrawUP(Primitive::TriangleList, tri, 1);
  px = ReadBack();
  uint32_t mid = px[20 * kWidth + 30];
  // At pixel (30, 20) the second and third vertices weigh about 0.24 and 0.21, so green and blue
  // are both well above zero.
  EXPECT_NE(0u, mid & 0x0000FF00) << Hex(mid);
  EXPECT_NE(0u, mid & 0x000000FF) << Hex(mid);
}

// --- Points -------------------------------------------------------------------------

TEST_F(GfxDeviceTest, PointSizeAndSpriteCoordinates) {
  // Shows the sprite coordinate as colour, its x in red and its y in green. The argument 0.5 is
  // what comes back while sprites are off, hence 0x80 in both channels in the first check.
  Program* p = MakeProgram("void main() { gl_Position = vec4(vix_Position.xyz, 1.0); }",
                           "void main() { vix_FragColor = vec4(vix_SpriteCoord(vec2(0.5)), 0.0, 1.0); }");
  mDevice->SetProgram(p);
  const VertexElement el[] = {{0, 0, DeclType::Float3, DeclUsage::Position, 0}};
  VertexDecl* d = nullptr;
  mDevice->CreateVertexDeclaration(el, 1, &d);
  mDevice->SetVertexDeclaration(d);
  // A 16-pixel point centred on the pixel corner (32, 24): it covers 24..39, 16..31.
  float pt[3] = {0, 0, 0.5f};
  // Render states hold 32-bit words, so a float goes in as its bit pattern; a plain conversion
  // would store the integer 16.
  mDevice->SetRenderState(RenderState::PointSize, FloatBits(16.0f));
  mDevice->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0, 1.0f, 0);
  ASSERT_EQ(Result::Ok, mDevice->DrawPrimitiveUP(Primitive::PointList, 1, pt, 12));
  std::vector<uint32_t> px = ReadBack();
  EXPECT_EQ("ff808000", Hex(px[16 * kWidth + 24])) << "without sprites the coordinate stays";
  EXPECT_EQ("00000000", Hex(px[15 * kWidth + 24]));
  EXPECT_EQ("00000000", Hex(px[16 * kWidth + 40]));

  mDevice->SetRenderState(RenderState::PointSpriteEnable, 1u);
  mDevice->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0, 1.0f, 0);
  ASSERT_EQ(Result::Ok, mDevice->DrawPrimitiveUP(Primitive::PointList, 1, pt, 12));
  px = ReadBack();
  auto red = [](uint32_t c) { return static_cast<int>((c >> 16) & 0xFF); };
  auto green = [](uint32_t c) { return static_cast<int>((c >> 8) & 0xFF); };
  // Three corner pixels of the point. The coordinate is taken at pixel centres: 0.5 / 16 gives
  // about 8 of 255 at the near edge and 15.5 / 16 about 247 at the far one, hence the limits 20
  // and 235. Red has to grow to the right and green downwards.
  uint32_t topLeft = px[16 * kWidth + 24], topRight = px[16 * kWidth + 39], bottomLeft = px[31 * kWidth + 24];
  EXPECT_LT(red(topLeft), 20) << Hex(topLeft);
  EXPECT_LT(green(topLeft), 20) << Hex(topLeft);
  EXPECT_GT(red(topRight), 235) << Hex(topRight);
  EXPECT_LT(green(topRight), 20) << Hex(topRight);
  EXPECT_LT(red(bottomLeft), 20) << Hex(bottomLeft);
  EXPECT_GT(green(bottomLeft), 235) << Hex(bottomLeft);
  p->Release();
  d->Release();
}

// A device object may outlive the level whose memory was current when it
// was made (the engine keeps one declaration per vertex format): its own
// lists stay whole when the next level's memory is written.
TEST_F(GfxDeviceTest, ADeclarationMadeInOneLevelStaysWholeInTheNext) {
  vix::AppContextStack& contexts = vix::AppContextStack::GetRef();
  // The declaration is made while this level is current, and the level is gone before its elements
  // are read.
  contexts.Push();
  const VertexElement el[] = {{0, 0, DeclType::Float3, DeclUsage::Position, 0},
                              {0, 12, DeclType::Color, DeclUsage::Color, 0}};
  VertexDecl* d = nullptr;
  ASSERT_EQ(Result::Ok, mDevice->CreateVertexDeclaration(el, 2, &d));
  contexts.Pop();
  contexts.Push();
  {
    // Writes 64 KiB of a recognisable byte while the second level is current. A list left in the
    // first level's memory could be overwritten here, and the checks on type, offset and usage
    // would then fail.
    std::vector<uint8_t> next(1 << 16, 0xCD);
    ASSERT_EQ(d->Elements().size(), 2u);
    EXPECT_EQ(d->Elements()[0].type, DeclType::Float3);
    EXPECT_EQ(d->Elements()[1].offset, 12);
    EXPECT_EQ(d->Elements()[1].usage, DeclUsage::Color);
  }
  contexts.Pop();
  // Released after both levels are popped: its lifetime follows its reference count, not the
  // levels.
  d->Release();
}

// No program is set, so the device's built-in one draws the point.
TEST_F(GfxDeviceTest, BuiltInProgramScalesPointsWithDistance) {
  const VertexElement el[] = {{0, 0, DeclType::Float3, DeclUsage::Position, 0}};
  VertexDecl* d = nullptr;
  mDevice->CreateVertexDeclaration(el, 1, &d);
  mDevice->SetVertexDeclaration(d);
  // Size 0.25 at eye distance 1 with A = 1: 0.25 x viewport height (48) = 12.
  mDevice->SetRenderState(RenderState::PointSize, FloatBits(0.25f));
  // With scaling on, Direct3D multiplies the size by the viewport height and by 1 / sqrt(A + B * d
  // + C * d * d), d being the distance from the eye. Without it the size would stay at 0.25
  // pixels.
  mDevice->SetRenderState(RenderState::PointScaleEnable, 1u);
  float pt[3] = {0, 0, 1.0f};
  mDevice->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0, 1.0f, 0);
  ASSERT_EQ(Result::Ok, mDevice->DrawPrimitiveUP(Primitive::PointList, 1, pt, 12));
  std::vector<uint32_t> px = ReadBack();
  // Twelve pixels centred on the corner (32, 24) cover columns 26 to 37 and rows 18 to 29. The
  // checks take two opposite corners of that square, then the pixel just above it and the one just
  // to its right.
  EXPECT_EQ("ffffffff", Hex(px[18 * kWidth + 26]));
  EXPECT_EQ("ffffffff", Hex(px[29 * kWidth + 37]));
  EXPECT_EQ("00000000", Hex(px[17 * kWidth + 26]));
  EXPECT_EQ("00000000", Hex(px[18 * kWidth + 38]));
  d->Release();
}

// --- Viewport, scissor and clear rectangles ------------------------------------------

TEST_F(GfxDeviceTest, ViewportCountsFromTheTopLeft) {
  mDevice->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
  // Covers columns 8 to 23 and rows 4 to 11. OpenGL counts from the bottom edge, where the same
  // area starts at 48 - 4 - 8 = 36; a missing flip would put it in rows 36 to 43 on screen.
  ASSERT_EQ(Result::Ok, mDevice->SetViewport(Viewport{8, 4, 16, 8, 0, 1}));
  FillScreen(0xFFFFFFFF);
  std::vector<uint32_t> px = ReadBack();
  // Widened to size_t before the multiplication, so the index is computed without a sign.
  auto at = [&](int x, int y) { return px[static_cast<size_t>(y) * kWidth + x]; };
  EXPECT_EQ(0xFFFFFFFFu, at(8, 4));
  EXPECT_EQ(0xFFFFFFFFu, at(23, 11));
  EXPECT_EQ(0xFF000000u, at(7, 4));
  EXPECT_EQ(0xFF000000u, at(8, 3));
  EXPECT_EQ(0xFF000000u, at(24, 11));
  EXPECT_EQ(0xFF000000u, at(23, 12));
}

TEST_F(GfxDeviceTest, ClearCoversTheViewportOrTheRectanglesWithinIt) {
  // Cleared before the viewport shrinks, so the pixels outside it hold a known black.
  mDevice->Clear(0, nullptr, kClearTarget, 0xFF000000, 1.0f, 0);
  mDevice->SetViewport(Viewport{0, 0, 32, 24, 0, 1});
  mDevice->Clear(0, nullptr, kClearTarget, 0xFF0000FF, 1.0f, 0);
  // Left, top, right and bottom, with the last two excluded. Within the 32 x 24 viewport the
  // second rectangle keeps columns 30 and 31 and rows 20 to 23.
  Rect rects[2] = {{4, 2, 8, 6}, {30, 20, 40, 40}}; // the second reaches past the viewport
  mDevice->Clear(2, rects, kClearTarget, 0xFFFF0000, 1.0f, 0);
  std::vector<uint32_t> px = ReadBack();
  auto at = [&](int x, int y) { return Hex(px[static_cast<size_t>(y) * kWidth + x]); };
  EXPECT_EQ("ffff0000", at(4, 2));
  EXPECT_EQ("ffff0000", at(7, 5));
  EXPECT_EQ("ff0000ff", at(8, 5)) << "right edge excluded";
  EXPECT_EQ("ff0000ff", at(7, 6)) << "bottom edge excluded";
  EXPECT_EQ("ffff0000", at(31, 23));
  EXPECT_EQ("ff000000", at(32, 23)) << "outside the viewport";
  EXPECT_EQ("ff000000", at(31, 24));
}

TEST_F(GfxDeviceTest, ScissorCountsFromTheTopLeftAndLimitsDrawsAndClears) {
  mDevice->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
  // The rectangle is set while the scissor test is off and must have no effect until
  // ScissorTestEnable is set. It covers columns 10 to 19 and rows 5 to 14.
  mDevice->SetScissorRect(Rect{10, 5, 20, 15});
  FillScreen(0xFF00FF00);
  EXPECT_EQ("ff00ff00", Hex(PixelAt(30, 30))) << "scissor test off";
  // Clears the whole target, because the scissor test is still off.
  mDevice->Clear(0, nullptr, kClearTarget, 0xFF000000, 1.0f, 0);
  mDevice->SetRenderState(RenderState::ScissorTestEnable, 1u);
  FillScreen(0xFF00FF00);
  // The cleared area is where the rectangle, the viewport and the scissor overlap: columns 10 and
  // 11, rows 5 to 11. The temporary vector lives until the end of the statement, so its pointer is
  // valid during the call.
  mDevice->Clear(1, std::vector<Rect>{{0, 0, 12, 12}}.data(), kClearTarget, 0xFFFF0000, 1.0f, 0);
  std::vector<uint32_t> px = ReadBack();
  auto at = [&](int x, int y) { return Hex(px[static_cast<size_t>(y) * kWidth + x]); };
  EXPECT_EQ("ffff0000", at(10, 5));
  EXPECT_EQ("ffff0000", at(11, 11));
  EXPECT_EQ("ff00ff00", at(12, 11));
  EXPECT_EQ("ff00ff00", at(19, 14));
  EXPECT_EQ("ff000000", at(20, 14));
  EXPECT_EQ("ff000000", at(19, 15));
  EXPECT_EQ("ff000000", at(9, 5));
  EXPECT_EQ("ff000000", at(10, 4));
}

// --- Transforms ---------------------------------------------------------------------

// A small triangle around the origin moved by a row-vector matrix whose fourth
// row holds the translation (0.5, 0.5): it lands right of centre and above it.
const float kMove[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 0.5f, 0, 1};

// Expects a target cleared to opaque black with one small triangle on it. The second pixel is
// where the triangle would stay without the move, the third where it would land if the vertical
// move went down.
void ExpectMovedTriangle(const std::vector<uint32_t>& px, uint32_t color) {
  // Clip (0.5, 0.5) is pixel (48, 12).
  EXPECT_EQ(Hex(color), Hex(px[12 * GfxDeviceTest::kWidth + 48]));
  EXPECT_EQ("ff000000", Hex(px[24 * GfxDeviceTest::kWidth + 32]));
  EXPECT_EQ("ff000000", Hex(px[36 * GfxDeviceTest::kWidth + 48]));
}

TEST_F(GfxDeviceTest, ProgramMatricesMultiplyRowVectors) {
  Program* p = MakeProgram(R"(
uniform mat4 mvp;
void main() { gl_Position = mvp * vix_Position; }
)",
                           "void main() { vix_FragColor = vec4(1.0, 1.0, 0.0, 1.0); }");
  // kMove is stored row by row for row vectors. GLSL reads the same sixteen floats column by
  // column, which makes them the matrix for mvp * position, with the translation in its last
  // column. Transposed, the 0.5s would end up in w, and the triangle would stay in the centre.
  p->SetMatrices(p->FindUniform("mvp"), kMove, 1);
  const VertexElement el[] = {{0, 0, DeclType::Float3, DeclUsage::Position, 0}};
  VertexDecl* d = nullptr;
  mDevice->CreateVertexDeclaration(el, 1, &d);
  mDevice->SetVertexDeclaration(d);
  mDevice->SetProgram(p);
  mDevice->SetRenderState(RenderState::CullMode, Cull::None);
  mDevice->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
  // Reaches 0.1 to each side of the origin, about 3 pixels across and 2 up and down, small enough
  // that its moved and unmoved places do not overlap.
  float tri[9] = {-0.1f, 0.1f, 0.5f, 0.1f, 0.1f, 0.5f, 0, -0.1f, 0.5f};
  ASSERT_EQ(Result::Ok, mDevice->DrawPrimitiveUP(Primitive::TriangleList, 1, tri, 12));
  ExpectMovedTriangle(ReadBack(), 0xFFFFFF00);
  p->Release();
  d->Release();
}

// No program is set, so the built-in one has to combine the transforms.
TEST_F(GfxDeviceTest, BuiltInProgramAppliesWorldViewProjection) {
  const VertexElement el[] = {{0, 0, DeclType::Float3, DeclUsage::Position, 0}};
  VertexDecl* d = nullptr;
  mDevice->CreateVertexDeclaration(el, 1, &d);
  mDevice->SetVertexDeclaration(d);
  // World moves by (0.25, 0.5), view by (0.25, 0): together kMove.
  float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.25f, 0.5f, 0, 1};
  float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.25f, 0, 0, 1};
  // The move is split so that neither matrix reaches the goal alone: with the world matrix only,
  // the triangle would be centred at clip (0.25, 0.5), pixel (40, 12), and miss the pixel checked.
  // Projection is not set here and must leave the position as it is.
  mDevice->SetTransform(Transform::World, world);
  mDevice->SetTransform(Transform::View, view);
  mDevice->SetRenderState(RenderState::CullMode, Cull::None);
  mDevice->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
  float tri[9] = {-0.1f, 0.1f, 0.5f, 0.1f, 0.1f, 0.5f, 0, -0.1f, 0.5f};
  ASSERT_EQ(Result::Ok, mDevice->DrawPrimitiveUP(Primitive::TriangleList, 1, tri, 12));
  ExpectMovedTriangle(ReadBack(), 0xFFFFFFFF); // no colour element: white
  d->Release();
}

// --- Redundant changes ----------------------------------------------------------------

TEST_F(GfxDeviceTest, RedundantStateChangesDoNotReachOpenGL) {
  mDevice->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
  mDevice->SetRenderState(RenderState::AlphaBlendEnable, 1u);
  mDevice->SetRenderState(RenderState::CullMode, Cull::None);
  // Two fills before the count is taken, so the state that a first draw has to send is already in
  // OpenGL.
  FillScreen(0xFFFFFFFF);
  FillScreen(0xFFFFFFFF);
  // The base for both checks: the count must stand still over the next fill and grow over the last
  // one.
  uint64_t before = mDevice->GlStateCalls();
  // The same values again, and a change taken back before the draw.
  mDevice->SetRenderState(RenderState::AlphaBlendEnable, 1u);
  mDevice->SetRenderState(RenderState::CullMode, Cull::CW);
  // Back to the value of the last draw. The count stays the same only if states are compared with
  // what OpenGL holds when a draw needs them, not sent as each one is set.
  mDevice->SetRenderState(RenderState::CullMode, Cull::None);
  mDevice->SetRenderState(RenderState::ZFunc, Cmp::Greater);
  mDevice->SetRenderState(RenderState::ZFunc, Cmp::LessEqual);
  // One is also Direct3D's initial source factor, so this too changes nothing.
  mDevice->SetRenderState(RenderState::SrcBlend, Blend::One);
  FillScreen(0xFFFFFFFF);
  EXPECT_EQ(before, mDevice->GlStateCalls());
  // A real change this time. The count has to rise, which shows that the equality above does not
  // come from a counter that stands still.
  mDevice->SetRenderState(RenderState::CullMode, Cull::CW);
  FillScreen(0xFFFFFFFF);
  EXPECT_LT(before, mDevice->GlStateCalls());
}

} // namespace
} // namespace vixtest
