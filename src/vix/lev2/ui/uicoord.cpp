/*
 * Converts a point between coordinate systems by way of a fraction of the viewport. The source
 * system is first reduced to u and v, which are then expanded into the target system. Unit input
 * is taken as the fraction itself and needs no viewport.
 */
#include "vix/lev2/ui/uicoord.h"

#include "vix/kernel/assert.h"
#include "vix/lev2/ui/ui.h"

namespace vix::lev2 {

CUICoord CUICoord::Convert(ECOORDSYS target) const {
  float u = 0.0f, v = 0.0f;
  switch (meSystem) {
  case ECS_UNIT:
    u = mfX, v = mfY;
    break;
  case ECS_RELATIVE:
    VIX_ASSERT(mpViewport);
    u = mfX, v = mfY;
    break;
  case ECS_VIEWPORT:
    VIX_ASSERT(mpViewport);
    u = mfX / float(mpViewport->GetW()), v = mfY / float(mpViewport->GetH());
    break;
  case ECS_WINDOW:
    VIX_ASSERT(mpViewport);
    // Window x 150 in a viewport at 100 and 200 wide gives u 0.25, which is 50 in viewport
    // coordinates. The viewport's size must not be zero.
    u = (mfX - float(mpViewport->GetX())) / float(mpViewport->GetW());
    v = (mfY - float(mpViewport->GetY())) / float(mpViewport->GetH());
    break;
  }
  switch (target) {
  case ECS_UNIT:
    return CUICoord(u, v, mpViewport, target);
  case ECS_RELATIVE:
    VIX_ASSERT(0);
    break;
  case ECS_VIEWPORT:
    VIX_ASSERT(mpViewport);
    return CUICoord(u * float(mpViewport->GetW()), v * float(mpViewport->GetH()), mpViewport, target);
  case ECS_WINDOW:
    VIX_ASSERT(mpViewport);
    return CUICoord(u * float(mpViewport->GetW()) + float(mpViewport->GetX()),
                    v * float(mpViewport->GetH()) + float(mpViewport->GetY()), mpViewport, target);
  }
  return CUICoord(u, v, mpViewport, target);
}

} // namespace vix::lev2
