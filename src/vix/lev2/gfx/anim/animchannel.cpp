/*
 * Swaps the byte order of a decomposed transform one 32-bit field at a time, where a swap is
 * needed, and registers the channel classes with the run-time type system. The animation reader
 * finds a channel's class by name, so these names must match those in the animation files.
 */
#include "vix/lev2/gfx/anim/animchannel.h"

#include "vix/file/endian.h"

namespace vix::lev2 {

void DecompMatrix::EndianSwap() {
  SwapIfNeeded32(mRot.x);
  SwapIfNeeded32(mRot.y);
  SwapIfNeeded32(mRot.z);
  SwapIfNeeded32(mRot.w);
  SwapIfNeeded32(mTrans.x);
  SwapIfNeeded32(mTrans.y);
  SwapIfNeeded32(mTrans.z);
  SwapIfNeeded32(mScale);
}

} // namespace vix::lev2

VIX_RTTI_IMPLEMENT(vix::lev2::XgmAnimChannel, "XgmAnimChannel");
VIX_RTTI_IMPLEMENT(vix::lev2::XgmFloatAnimChannel, "XgmFloatAnimChannel");
VIX_RTTI_IMPLEMENT(vix::lev2::XgmVect3AnimChannel, "XgmVect3AnimChannel");
VIX_RTTI_IMPLEMENT(vix::lev2::XgmVect4AnimChannel, "XgmVect4AnimChannel");
VIX_RTTI_IMPLEMENT(vix::lev2::XgmMatrixAnimChannel, "XgmMatrixAnimChannel");
VIX_RTTI_IMPLEMENT(vix::lev2::XgmDecompAnimChannel, "XgmDecompAnimChannel");
