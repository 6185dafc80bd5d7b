#include "vix/lev2/gfx/gfxrasterstate.h"

namespace vix::lev2 {

namespace {

struct FieldBits {
  int word, shift, width;
};

// Where each field lives, in ERasterField order (the point size is no bit field).
constexpr FieldBits kFieldBits[ERASTER_POINTSIZE] = {
    {0, 0, 1},  {0, 1, 1},  {0, 2, 1},  {0, 3, 2},  {0, 5, 4},  {0, 9, 3},
    {0, 12, 3}, {0, 15, 1}, {0, 16, 1}, {0, 17, 2}, {0, 19, 4}, {0, 23, 8},
    {1, 0, 3},  {1, 3, 3},  {1, 6, 3},  {1, 9, 2},  {1, 11, 11}, {1, 22, 1},
};

} // namespace

// The bits outside the fields keep what the storage held before: a state
// built over existing storage (placement) leaves them as they were.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
SRasterState::SRasterState() {
  mWords[0] = (mWords[0] & 0x80000000u) | 0x32007u;
  mWords[1] = (mWords[1] & 0xFF800000u) | 0x48u;
  mPointSize = 1.0f;
}
#pragma GCC diagnostic pop

void SRasterState::SetAlphaTest(EAlphaTest test, float ref) {
  Put(0, 3, 2, unsigned(test));
  Put(0, 5, 4, unsigned(int(ref * 16.0f)));
}

void SRasterState::SetStencilMode(EStencilMode mode, EStencilOp pass, EStencilOp fail,
                                  unsigned char ref, unsigned char mask) {
  Put(0, 19, 4, unsigned(mode));
  Put(0, 23, 8, ref);
  Put(1, 0, 3, mask);
  Put(1, 3, 3, unsigned(pass));
  Put(1, 6, 3, unsigned(fail));
}

void SRasterState::GetStencilMode(EStencilMode& mode, EStencilOp& pass, EStencilOp& fail,
                                  unsigned char& ref, unsigned char& mask) const {
  mode = EStencilMode(Get(0, 19, 4));
  ref = static_cast<unsigned char>(Get(0, 23, 8));
  mask = static_cast<unsigned char>(Get(1, 0, 3));
  pass = EStencilOp(Get(1, 3, 3));
  fail = EStencilOp(Get(1, 6, 3));
}

void SRasterState::CopyField(ERasterField field, const SRasterState& from) {
  if (field == ERASTER_POINTSIZE) {
    mPointSize = from.mPointSize;
    return;
  }
  const FieldBits& bits = kFieldBits[field];
  Put(bits.word, bits.shift, bits.width, from.Get(bits.word, bits.shift, bits.width));
}

} // namespace vix::lev2
