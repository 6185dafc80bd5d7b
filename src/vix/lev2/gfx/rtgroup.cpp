/*
 * Collects the buffers of a render target group.
 */
#include "vix/lev2/gfx/rtgroup.h"

#include "vix/kernel/assert.h"
#include "vix/lev2/gfx/gfxbuffer.h"

namespace vix::lev2 {

void RtGroup::SetMrt(int idx, GfxBuffer* Buffer) {
  VIX_ASSERT((idx>=0) && (idx<kmaxmrts));
  VIX_ASSERT((ETGTTYPE_MRT0+idx) == Buffer->GetTargetType());
  // Slots fill in order without gaps: the next index must equal the count so far, so no slot is
  // set twice.
  VIX_ASSERT(idx==mNumMrts);
  mMrt[idx] = Buffer;
  ++mNumMrts;
  Buffer->SetRtGroup(this);
}

GfxBuffer* RtGroup::GetMrt(int idx) const {
  VIX_ASSERT((idx>=0) && (idx<kmaxmrts));
  return mMrt[idx];
}

} // namespace vix::lev2
