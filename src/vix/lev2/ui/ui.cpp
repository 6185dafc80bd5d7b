#include "vix/lev2/ui/ui.h"

namespace vix::lev2 {

// Enabled, owned by its group and size dirty; idle; horizontal resize type 0,
// vertical resize type 6 (bits 7-9).
CUIWidget::CUIWidget(const std::string& name, int x, int y, int w, int h)
    : miX(int16_t(x)), miY(int16_t(y)), miW(int16_t(w)), miH(int16_t(h)),
      miX2(int16_t(x + w)), miY2(int16_t(y + h)), mName(name) {
  mFlags.SetWord(CWidgetFlags::kEnabled | CWidgetFlags::kOwned | CWidgetFlags::kSizeDirty |
                 (6u << 7));
}

CUIWidget::~CUIWidget() = default;

EUIHandled CUIWidget::UIEventHandler(CUIEvent*) { return EUI_NOT_HANDLED; }

void CUIWidget::draw(GfxTarget*) {}

CUIViewport::CUIViewport(const std::string& name, int x, int y, int w, int h,
                         const TVector3<float>& clearcolor, float depth)
    : CUIWidget(name, x, y, w, h), mClearColor(clearcolor), mfClearDepth(depth) {}

} // namespace vix::lev2
