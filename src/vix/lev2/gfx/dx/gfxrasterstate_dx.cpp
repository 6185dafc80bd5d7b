// The raster state mapped to the device's render states.
#include "vix/lev2/gfx/dx/gfxtarget_dx.h"

namespace vix::lev2 {

using namespace plat::gfx;

namespace {

// Translates by table position, so kOps must stay in the order of the EStencilOp values. The mask
// keeps the index within the eight entries: 9 would read entry 1, Keep.
StencilOp MapStencilOp(EStencilOp op) {
  static const StencilOp kOps[8] = {StencilOp::Zero,    StencilOp::Keep,    StencilOp::Replace,
                                    StencilOp::Incr,    StencilOp::IncrSat, StencilOp::Decr,
                                    StencilOp::DecrSat, StencilOp::Invert};
  return kOps[op & 7];
}

} // namespace

// Sends the whole state on each call, without comparing it to the last one. The overrides are
// applied first, and it is the overridden copy that is sent and remembered.
void GfxTargetDX::BindRasterState(const SRasterState& state, bool) {
  Device* device = DeviceRef();
  const SRasterState s = ApplyRasterOverrides(state);

  switch (s.GetCullTest()) {
  case ECULLTEST_OFF:
    device->SetRenderState(RenderState::CullMode, Cull::None);
    break;
  case ECULLTEST_PASS_FRONT:
    // The device is told which winding to discard, not which to keep: passing front faces means
    // culling the counterclockwise ones.
    device->SetRenderState(RenderState::CullMode, Cull::CCW);
    break;
  case ECULLTEST_PASS_BACK:
    device->SetRenderState(RenderState::CullMode, Cull::CW);
    break;
  default:
    break;
  }
  device->SetRenderState(RenderState::ZWriteEnable, uint32_t(s.GetZWriteMask()));

  EStencilMode mode;
  EStencilOp pass, fail;
  unsigned char ref, mask;
  s.GetStencilMode(mode, pass, fail, ref, mask);
  device->SetRenderState(RenderState::StencilRef, uint32_t(ref));
  // With all bits set, the stencil compare uses the full reference and stored values.
  device->SetRenderState(RenderState::StencilMask, 0xFFFFFFFFu);
  device->SetRenderState(RenderState::StencilPass, MapStencilOp(pass));
  device->SetRenderState(RenderState::StencilFail, MapStencilOp(fail));
  Cmp stencilfunc = Cmp::Always;
  bool stencil = true;
  // The mode picks the compare function. Direct3D puts the reference on the left, so GreaterEqual
  // passes where the reference is at least the stored value. Modes without a case switch the
  // stencil test off.
  switch (mode) {
  case 1:
    stencilfunc = Cmp::Never;
    break;
  case 3:
  case 6:
    stencilfunc = Cmp::Equal;
    break;
  case 5:
    stencilfunc = Cmp::GreaterEqual;
    break;
  case 8:
    stencilfunc = Cmp::Always;
    break;
  default:
    stencil = false;
    break;
  }
  device->SetRenderState(RenderState::StencilFunc, stencilfunc);
  device->SetRenderState(RenderState::StencilEnable, uint32_t(stencil));

  switch (s.GetAlphaTest()) {
  case EALPHATEST_OFF:
    device->SetRenderState(RenderState::AlphaTestEnable, 0u);
    break;
  case EALPHATEST_GREATER:
    device->SetRenderState(RenderState::AlphaTestEnable, 1u);
    device->SetRenderState(RenderState::AlphaFunc, Cmp::Greater);
    // The state's reference is scaled up to the device's 0 to 255 range: 8 becomes 128, so only
    // alpha above 128 passes.
    device->SetRenderState(RenderState::AlphaRef, s.GetAlphaRef() * 16u);
    break;
  case EALPHATEST_ENABLE:
    // Only the switch is set here; the compare function and reference stay as an earlier state
    // left them.
    device->SetRenderState(RenderState::AlphaTestEnable, 1u);
    break;
  default:
    break;
  }

  static const Cmp kDepth[7] = {Cmp::Always, Cmp::Less,         Cmp::LessEqual, Cmp::Greater,
                                Cmp::GreaterEqual, Cmp::Equal, Cmp::Always};
  // The value indexes kDepth, which has seven entries, 0 to 6, so 7 would read past its end.
  const EDepthTest depth = s.GetDepthTest();
  if (depth == 7)
    VIX_ASSERT(false);
  if (depth == EDEPTHTEST_OFF) {
    device->SetRenderState(RenderState::ZEnable, 0u);
  } else {
    device->SetRenderState(RenderState::ZEnable, 1u);
    device->SetRenderState(RenderState::ZFunc, kDepth[depth]);
  }

  struct BlendRow {
    Blend src, dst;
  };
  // Indexed by the EBlending value, so the rows must follow that order. The result is source times
  // src plus target times dst: with row 1 and a source alpha of 0.25, a quarter of the new color
  // is added to three quarters of the old.
  static const BlendRow kBlend[8] = {
      {Blend::One, Blend::Zero},         {Blend::SrcAlpha, Blend::InvSrcAlpha},
      {Blend::DestAlpha, Blend::InvDestAlpha}, {Blend::One, Blend::One},
      {Blend::SrcAlpha, Blend::One},     {Blend::Zero, Blend::InvSrcColor},
      {Blend::Zero, Blend::InvSrcAlpha}, {Blend::Zero, Blend::SrcColor}};
  const EBlending blending = s.GetBlending();
  if (blending == EBLENDING_OFF) {
    device->SetRenderState(RenderState::AlphaBlendEnable, 0u);
  } else {
    device->SetRenderState(RenderState::AlphaBlendEnable, 1u);
    device->SetRenderState(RenderState::SrcBlend, kBlend[blending].src);
    device->SetRenderState(RenderState::DestBlend, kBlend[blending].dst);
  }

  device->SetRenderState(RenderState::ShadeMode,
                         s.GetShadeModel() == ESHADEMODEL_FLAT ? Shade::Flat : Shade::Gouraud);
  // Holds the state as bound, overrides included, which can differ from what the caller passed.
  mLastBoundRasterState = s;
}

} // namespace vix::lev2
