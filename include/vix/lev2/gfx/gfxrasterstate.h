// The packed raster state: every fixed-function setting a material binds, in
// two 32-bit words and a point size.
#pragma once

#include "vix/lev2/gfx/gfxenums.h"

#include <cstdint>

namespace vix::lev2 {

enum EAlphaTest : int32_t {
  EALPHATEST_OFF = 0,     // no alpha test
  EALPHATEST_GREATER = 1, // pass when alpha is greater than the reference
  EALPHATEST_ENABLE = 2,  // enable only, keeping the device's function
  EALPHATEST_KEEP = 3,    // leave the device unchanged
};

enum EDepthTest : int32_t {
  EDEPTHTEST_OFF = 0,
  EDEPTHTEST_LESS,
  EDEPTHTEST_LEQUALS,
  EDEPTHTEST_GREATER,
  EDEPTHTEST_GEQUALS,
  EDEPTHTEST_EQUALS,
  EDEPTHTEST_ALWAYS,
};

enum EScissorTest : int32_t { ESCISSORTEST_OFF = 0, ESCISSORTEST_ON = 1 };

enum EShadeModel : int32_t { ESHADEMODEL_FLAT = 0, ESHADEMODEL_SMOOTH = 1 };

enum ECullTest : int32_t {
  ECULLTEST_OFF = 0,
  ECULLTEST_PASS_FRONT = 1, // cull counter-clockwise faces
  ECULLTEST_PASS_BACK = 2,  // cull clockwise faces
  ECULLTEST_KEEP = 3,       // leave the device unchanged
};

// Modes 1, 3, 5, 6 and 8 compare; every other mode leaves stencilling off.
using EStencilMode = int32_t;

enum EStencilOp : int32_t {
  ESTENCILOP_ZERO = 0,
  ESTENCILOP_KEEP,
  ESTENCILOP_REPLACE,
  ESTENCILOP_INCR,
  ESTENCILOP_INCRSAT,
  ESTENCILOP_DECR,
  ESTENCILOP_DECRSAT,
  ESTENCILOP_INVERT,
};

// The fields of the state, in the order of the drawing target's override flags.
enum ERasterField : int32_t {
  ERASTER_ZWRITEMASK = 0,
  ERASTER_AWRITEMASK,
  ERASTER_RGBWRITEMASK,
  ERASTER_ALPHATEST,
  ERASTER_ALPHAREF,
  ERASTER_BLENDING,
  ERASTER_DEPTHTEST,
  ERASTER_SCISSORTEST,
  ERASTER_SHADEMODEL,
  ERASTER_CULLTEST,
  ERASTER_STENCILMODE,
  ERASTER_STENCILREF,
  ERASTER_STENCILMASK,
  ERASTER_STENCILPASS,
  ERASTER_STENCILFAIL,
  ERASTER_POLYOFFSET,
  ERASTER_SORTID,
  ERASTER_TRANSPARENT,
  ERASTER_POINTSIZE,
  ERASTER_NUMFIELDS, // 19
};

class SRasterState {
public:
  // The defaults: all write masks on, depth test less-or-equal, smooth
  // shading, counter-clockwise culling, stencil operations keep, point size 1.
  // Bit 31 of word 0 and bits 23-31 of word 1 belong to no field and keep
  // what they held.
  SRasterState();

  // Every setter stores only the low bits of its argument that fit the field.
  void SetZWriteMask(bool on) { Put(0, 0, 1, on); }
  bool GetZWriteMask() const { return Get(0, 0, 1); }
  void SetAWriteMask(bool on) { Put(0, 1, 1, on); }
  bool GetAWriteMask() const { return Get(0, 1, 1); }
  void SetRGBWriteMask(bool on) { Put(0, 2, 1, on); }
  bool GetRGBWriteMask() const { return Get(0, 2, 1); }
  // The reference is stored as the integer part of ref x 16, in 4 bits.
  void SetAlphaTest(EAlphaTest test, float ref);
  EAlphaTest GetAlphaTest() const { return EAlphaTest(Get(0, 3, 2)); }
  unsigned GetAlphaRef() const { return Get(0, 5, 4); }
  void SetBlending(EBlending blending) { Put(0, 9, 3, unsigned(blending)); }
  EBlending GetBlending() const { return EBlending(Get(0, 9, 3)); }
  void SetDepthTest(EDepthTest test) { Put(0, 12, 3, unsigned(test)); }
  EDepthTest GetDepthTest() const { return EDepthTest(Get(0, 12, 3)); }
  void SetScissorTest(EScissorTest test) { Put(0, 15, 1, unsigned(test)); }
  EScissorTest GetScissorTest() const { return EScissorTest(Get(0, 15, 1)); }
  void SetShadeModel(EShadeModel model) { Put(0, 16, 1, unsigned(model)); }
  EShadeModel GetShadeModel() const { return EShadeModel(Get(0, 16, 1)); }
  void SetCullTest(ECullTest test) { Put(0, 17, 2, unsigned(test)); }
  ECullTest GetCullTest() const { return ECullTest(Get(0, 17, 2)); }
  void SetStencilMode(EStencilMode mode, EStencilOp pass, EStencilOp fail, unsigned char ref,
                      unsigned char mask);
  void GetStencilMode(EStencilMode& mode, EStencilOp& pass, EStencilOp& fail, unsigned char& ref,
                      unsigned char& mask) const;
  void SetPolyOffset(unsigned offset) { Put(1, 9, 2, offset); }
  unsigned GetPolyOffset() const { return Get(1, 9, 2); }
  void SetSortID(unsigned id) { Put(1, 11, 11, id); }
  unsigned GetSortID() const { return Get(1, 11, 11); }
  void SetTransparent(bool on) { Put(1, 22, 1, on); }
  bool GetTransparent() const { return Get(1, 22, 1); }
  void SetPointSize(float size) { mPointSize = size; }
  float GetPointSize() const { return mPointSize; }

  uint32_t GetWord(int word) const { return mWords[word]; }
  void SetWord(int word, uint32_t value) { mWords[word] = value; }

  // Copies one field (of ERasterField) from another state.
  void CopyField(ERasterField field, const SRasterState& from);

private:
  unsigned Get(int word, int shift, int width) const {
    return (mWords[word] >> shift) & ((1u << width) - 1u);
  }
  void Put(int word, int shift, int width, unsigned value) {
    const uint32_t mask = ((1u << width) - 1u) << shift;
    mWords[word] = (mWords[word] & ~mask) | ((value << shift) & mask);
  }

  uint32_t mWords[2];
  float mPointSize;
};

static_assert(sizeof(SRasterState) == 12, "two packed words and a point size");

} // namespace vix::lev2
