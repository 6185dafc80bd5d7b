// The packed raster state: layout, defaults, setters and the target's
// frame-wide overrides.
#include "gfx_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <new>

namespace {

using namespace vix::lev2;

// Pins the default state twice, as raw words and through the getters, so a field that moved to
// another position fails even if its setter and getter still agree with each other.
TEST(RasterState, LayoutAndDefaults) {
  SRasterState state;
  // Bit 31 belongs to no field and is masked off, because the constructor leaves it as it was in
  // memory. In 0x32007, bits 0 to 2 are the three write masks, the value 2 at bit 12 is LEQUALS,
  // bit 16 is smooth shading and the value 1 at bit 17 is PASS_FRONT.
  EXPECT_EQ(state.GetWord(0) & 0x7FFFFFFFu, 0x32007u);
  // The top nine bits are outside the fields too. The two bits set in 0x48 come from the stencil
  // operations at KEEP, since the other fields of this word start at zero.
  EXPECT_EQ(state.GetWord(1) & 0x007FFFFFu, 0x48u);
  EXPECT_EQ(state.GetPointSize(), 1.0f);
  EXPECT_TRUE(state.GetZWriteMask());
  EXPECT_TRUE(state.GetAWriteMask());
  EXPECT_TRUE(state.GetRGBWriteMask());
  EXPECT_EQ(state.GetAlphaTest(), EALPHATEST_OFF);
  EXPECT_EQ(state.GetAlphaRef(), 0u);
  EXPECT_EQ(state.GetBlending(), EBLENDING_OFF);
  EXPECT_EQ(state.GetDepthTest(), EDEPTHTEST_LEQUALS);
  EXPECT_EQ(state.GetScissorTest(), ESCISSORTEST_OFF);
  EXPECT_EQ(state.GetShadeModel(), ESHADEMODEL_SMOOTH);
  EXPECT_EQ(state.GetCullTest(), ECULLTEST_PASS_FRONT);
  EStencilMode mode;
  EStencilOp pass, fail;
  unsigned char ref, mask;
  state.GetStencilMode(mode, pass, fail, ref, mask);
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(pass, ESTENCILOP_KEEP);
  EXPECT_EQ(fail, ESTENCILOP_KEEP);
  EXPECT_EQ(ref, 0);
  EXPECT_EQ(mask, 0);
  EXPECT_EQ(state.GetPolyOffset(), 0u);
  EXPECT_EQ(state.GetSortID(), 0u);
  EXPECT_FALSE(state.GetTransparent());
}

// Builds the state by placement new over memory with a known fill, which shows which bits the
// constructor writes. With ones underneath, word 1 must read 0xFF800048: the 23 field bits hold
// defaults and the nine above them survive.
TEST(RasterState, TheConstructorKeepsTheBitsOutsideTheFields) {
  alignas(SRasterState) unsigned char storage[sizeof(SRasterState)];
  std::memset(storage, 0xFF, sizeof(storage));
  SRasterState* state = new (storage) SRasterState;
  EXPECT_EQ(state->GetWord(0), 0x80000000u | 0x32007u);
  EXPECT_EQ(state->GetWord(1), 0xFF800000u | 0x48u);
  // The zero fill rules out a constructor that sets the spare bits to one, which the first half
  // alone would accept.
  std::memset(storage, 0x00, sizeof(storage));
  state = new (storage) SRasterState;
  EXPECT_EQ(state->GetWord(0), 0x32007u);
  EXPECT_EQ(state->GetWord(1), 0x48u);
}

// Each setter with a value wider than its field: only the field's low bits
// change, every other bit of both words stays.
TEST(RasterState, SettersStoreOnlyTheirFieldsLowBits) {
  // One row per setter call, mostly with a value too wide for its field. Depth gets 13, which is
  // binary 1101; three bits fit, so 5 is stored at bit 12 and read back. The AlphaTest mask spans
  // two fields: mode 5 keeps its low two bits as 1 at bit 3, and 0.5 becomes 8 at bit 5.
  struct Case {
    const char* name;
    std::function<void(SRasterState&)> set;
    int word;
    uint32_t mask;     // the field's bits
    uint32_t expected; // the field's bits after the call
    // Reads the field back shifted down to bit 0, so the row checks the getter's shift and width
    // as well as the stored bits.
    std::function<unsigned(const SRasterState&)> get;
    unsigned value;
  } cases[] = {
      {"ZWrite", [](SRasterState& s) { s.SetZWriteMask(false); }, 0, 0x1u, 0x0u,
       [](const SRasterState& s) { return unsigned(s.GetZWriteMask()); }, 0},
      {"AWrite", [](SRasterState& s) { s.SetAWriteMask(false); }, 0, 0x2u, 0x0u,
       [](const SRasterState& s) { return unsigned(s.GetAWriteMask()); }, 0},
      {"RGBWrite", [](SRasterState& s) { s.SetRGBWriteMask(false); }, 0, 0x4u, 0x0u,
       [](const SRasterState& s) { return unsigned(s.GetRGBWriteMask()); }, 0},
      {"AlphaTest", [](SRasterState& s) { s.SetAlphaTest(EAlphaTest(5), 0.5f); }, 0, 0x1F8u,
       (1u << 3) | (8u << 5), [](const SRasterState& s) { return unsigned(s.GetAlphaTest()); }, 1},
      {"Blending9", [](SRasterState& s) { s.SetBlending(EBlending(9)); }, 0, 0xE00u, 1u << 9,
       [](const SRasterState& s) { return unsigned(s.GetBlending()); }, 1},
      {"Depth", [](SRasterState& s) { s.SetDepthTest(EDepthTest(13)); }, 0, 0x7000u, 5u << 12,
       [](const SRasterState& s) { return unsigned(s.GetDepthTest()); }, 5},
      {"Scissor", [](SRasterState& s) { s.SetScissorTest(EScissorTest(3)); }, 0, 0x8000u,
       0x8000u, [](const SRasterState& s) { return unsigned(s.GetScissorTest()); }, 1},
      {"Shade", [](SRasterState& s) { s.SetShadeModel(EShadeModel(2)); }, 0, 0x10000u, 0u,
       [](const SRasterState& s) { return unsigned(s.GetShadeModel()); }, 0},
      {"Cull", [](SRasterState& s) { s.SetCullTest(ECullTest(6)); }, 0, 0x60000u, 2u << 17,
       [](const SRasterState& s) { return unsigned(s.GetCullTest()); }, 2},
      {"PolyOffset", [](SRasterState& s) { s.SetPolyOffset(7); }, 1, 0x600u, 3u << 9,
       [](const SRasterState& s) { return s.GetPolyOffset(); }, 3},
      {"SortID800", [](SRasterState& s) { s.SetSortID(0x800); }, 1, 0x3FF800u, 0u,
       [](const SRasterState& s) { return s.GetSortID(); }, 0},
      {"SortID7FF", [](SRasterState& s) { s.SetSortID(0x7FF); }, 1, 0x3FF800u, 0x3FF800u,
       [](const SRasterState& s) { return s.GetSortID(); }, 2047},
      {"Transparent", [](SRasterState& s) { s.SetTransparent(true); }, 1, 0x400000u, 0x400000u,
       [](const SRasterState& s) { return unsigned(s.GetTransparent()); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Zeros reveal a setter that fails to set bits, ones a setter that fails to clear old bits
    // first, and the mixed pattern one that disturbs its neighbours.
    for (uint32_t fill : {0x00000000u, 0xFFFFFFFFu, 0xA5A5A5A5u}) {
      SRasterState state;
      state.SetWord(0, fill);
      state.SetWord(1, fill);
      c.set(state);
      EXPECT_EQ(state.GetWord(c.word) & c.mask, c.expected);
      EXPECT_EQ(state.GetWord(c.word) & ~c.mask, fill & ~c.mask);
      // The index 1 - word picks the other word, which must still hold the whole fill.
      EXPECT_EQ(state.GetWord(1 - c.word), fill);
      EXPECT_EQ(c.get(state), c.value);
    }
  }
}

TEST(RasterState, AlphaReferenceIsTruncatedTimesSixteen) {
  struct Case {
    float ref;
    unsigned stored;
  } cases[] = {{0.5f, 8}, {0.99f, 15}, {0.06f, 0}, {0.0625f, 1}, {1.0f, 0}, {1.5f, 8}};
  for (const Case& c : cases) {
    SRasterState state;
    state.SetAlphaTest(EALPHATEST_GREATER, c.ref);
    EXPECT_EQ(state.GetAlphaRef(), c.stored) << c.ref;
    EXPECT_EQ(state.GetAlphaTest(), EALPHATEST_GREATER);
  }
}

TEST(RasterState, StencilRoundTrip) {
  SRasterState state;
  // Mode keeps four bits (0x1B to 0xB), the operations and the mask three (0xE to 6, 0xFD to 5),
  // and the reference its full byte.
  state.SetStencilMode(0x1B, EStencilOp(0xE), ESTENCILOP_DECR, 0xC3, 0xFD);
  EStencilMode mode;
  EStencilOp pass, fail;
  unsigned char ref, mask;
  state.GetStencilMode(mode, pass, fail, ref, mask);
  EXPECT_EQ(mode, 0xB);
  EXPECT_EQ(pass, ESTENCILOP_DECRSAT);
  EXPECT_EQ(fail, ESTENCILOP_DECR);
  EXPECT_EQ(ref, 0xC3);
  EXPECT_EQ(mask, 5);
  // Neighbouring fields are untouched.
  EXPECT_EQ(state.GetCullTest(), ECULLTEST_PASS_FRONT);
  EXPECT_EQ(state.GetPolyOffset(), 0u);
}

// The target is a member, and gtest makes a new fixture for each test, so override flags set in
// one test cannot reach the next.
class RasterOverrideTest : public vixtest::GfxTest {
protected:
  vixtest::RecordingTarget target;
};

TEST_F(RasterOverrideTest, OverridesTakeExactlyTheFlaggedFields) {
  // These values differ from the defaults, so a field that leaks through without its flag shows up
  // in the result.
  SRasterState over;
  over.SetBlending(EBLENDING_ADDITIVE);
  over.SetDepthTest(EDEPTHTEST_ALWAYS);
  over.SetCullTest(ECULLTEST_OFF);
  over.SetStencilMode(3, ESTENCILOP_ZERO, ESTENCILOP_INVERT, 9, 6);
  over.SetSortID(1000);
  over.SetPointSize(7.0f);
  // Assigning through the reference copies the state into the target. Later changes to the local
  // variable need another assignment, as further down.
  target.RefOverrideRasterState() = over;

  SRasterState state;
  state.SetBlending(EBLENDING_OFF);
  // Nothing flagged: the state comes back as given.
  SRasterState out = target.ApplyRasterOverrides(state);
  EXPECT_EQ(out.GetWord(0), state.GetWord(0));
  EXPECT_EQ(out.GetWord(1), state.GetWord(1));
  EXPECT_EQ(out.GetPointSize(), 1.0f);

  target.SetRasterOverride(ERASTER_BLENDING, true);
  // The stencil reference has a flag of its own: 9 comes through while mode 3, mask 6 and the
  // operations stay behind.
  target.SetRasterOverride(ERASTER_STENCILREF, true);
  target.SetRasterOverride(ERASTER_POINTSIZE, true);
  out = target.ApplyRasterOverrides(state);
  EXPECT_EQ(out.GetBlending(), EBLENDING_ADDITIVE);
  EXPECT_EQ(out.GetPointSize(), 7.0f);
  EStencilMode mode;
  EStencilOp pass, fail;
  unsigned char ref, mask;
  out.GetStencilMode(mode, pass, fail, ref, mask);
  EXPECT_EQ(ref, 9);
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(mask, 0);
  EXPECT_EQ(pass, ESTENCILOP_KEEP);
  EXPECT_EQ(out.GetDepthTest(), EDEPTHTEST_LEQUALS);
  EXPECT_EQ(out.GetCullTest(), ECULLTEST_PASS_FRONT);
  EXPECT_EQ(out.GetSortID(), 0u);

  // Every field flagged: the override state's fields, the unnamed bits kept.
  for (int field = 0; field < ERASTER_NUMFIELDS; ++field)
    target.SetRasterOverride(ERasterField(field), true);
  // Bit 31 is set in the incoming state and cleared in the override, so the result shows which of
  // the two supplied it.
  state.SetWord(0, state.GetWord(0) | 0x80000000u);
  over.SetWord(0, over.GetWord(0) & 0x7FFFFFFFu);
  target.RefOverrideRasterState() = over;
  out = target.ApplyRasterOverrides(state);
  EXPECT_EQ(out.GetWord(0), over.GetWord(0) | 0x80000000u);
  // Word 1 is compared in two parts: the 23 field bits must come from the override and the nine
  // above them from the incoming state.
  EXPECT_EQ(out.GetWord(1) & 0x007FFFFFu, over.GetWord(1) & 0x007FFFFFu);
  EXPECT_EQ(out.GetWord(1) & 0xFF800000u, state.GetWord(1) & 0xFF800000u);
}

} // namespace
