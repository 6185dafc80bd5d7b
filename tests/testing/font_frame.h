// A frame on a target without a device that also begins and ends the debug
// fonts' glyph queues, in the order the Direct3D target's own frame does, for
// tests whose drawing queues text through the font manager.
//
// The fonts are process-wide, and a font's queue buffer belongs to the target
// that first locked it: fonts another test made (on its own target, perhaps a
// device target) are dropped before the frame, whose begin then makes the
// default font on this target; the frame's end releases the fonts' buffers
// through this target, so no font outlives the frame.
#pragma once

#include "testing/null_loader.h"
#include "vix/lev2/gfx/font/fontman.h"
#include "vix/lev2/gfx/gfxmaterial.h"
#include "vix/lev2/gfx/gfxtarget.h"

namespace vixtest {

class DebugFontFrame {
public:
  void Begin(vix::lev2::GfxTarget& target) {
    mpTarget = &target;
    mpBound = target.GetCurMaterial();
    EnsureNullLoaderTarget(); // the fonts' text material and texture
    vix::lev2::CFontMan::Reset();
    vix::lev2::CFontMan::BeginFrameQueues(&target);
    target.BeginFrame();
  }

  // The material bound at the begin is bound again: the fonts' materials,
  // which a flush leaves bound, go with the fonts.
  void End() {
    vix::lev2::GfxTarget& target = *mpTarget;
    target.EndFrame();
    vix::lev2::CFontMan::EndFrameQueues(&target);
    vix::lev2::CFontMan::Reset(&target);
    if (mpBound != nullptr)
      target.BindMaterial(mpBound);
  }

private:
  vix::lev2::GfxTarget* mpTarget = nullptr;
  vix::lev2::GfxMaterial* mpBound = nullptr;
};

} // namespace vixtest
