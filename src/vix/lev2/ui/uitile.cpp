/*
 * Splits a rectangle between two children with a draggable bar between them, and also draws a
 * simple box with its name centred near the top. For the tile, resize places both children and the
 * bar, and UIEventHandler turns events on the bar into a drag that DragBy applies. Drawing is
 * clipped to the tile and puts the bar down before the children.
 */
#include "vix/lev2/ui/uitile.h"

#include "vix/kernel/assert.h"
#include "vix/kernel/debug.h"
#include "vix/lev2/gfx/font/fontman.h"
#include "vix/lev2/gfx/gfxenv.h"
#include "vix/lev2/gfx/gfxtarget.h"
#include "vix/lev2/ui/uistyle.h"

namespace vix::lev2 {

CUITile::CUITile(const std::string& name, int x, int y, int w, int h, EType type)
    : CUIGroup(name, x, y, w, h), meType(type) {}

// The order of adding decides the roles: the first child is the left or upper one, and the second
// must start at or past its far edge. A first child that ends at 100 accepts a second one at 100
// or more.
void CUITile::AddWidget(CUIWidget* pW) {
  const int iNumChildren = GetNumChildren();
  VIX_ASSERT_MSG(iNumChildren < 2, "iNumChildren < 2");
  if (iNumChildren == 1) {
    const CUIWidget* pW1 = GetWidget(0);
    if (meType == ETYPE_VERTICAL_BAR)
      VIX_ASSERT_MSG(pW1->GetX2() <= pW->GetX(), "pW1->GetX2() <= pW->GetX()");
    else
      VIX_ASSERT_MSG(pW1->GetY2() <= pW->GetY(), "pW1->GetY2() <= pW->GetY()");
  }
  CUIGroup::AddWidget(pW);
}

void CUITile::resize() {
  if (GetNumChildren() == 2) {
    CUIWidget* first = GetWidget(0);
    CUIWidget* second = GetWidget(1);
    if (meType == ETYPE_VERTICAL_BAR) {
      // Half of the width change goes to the first child and the second takes what is left. With
      // miPrevW 200, miW 260 and a first child 80 wide, c is 30 + 80 = 110.
      const int c = (miW - miPrevW) / 2 + first->GetW();
      first->SetSize(miX, miY, c, miH);
      second->SetSize(miX + c + kBarSize + 1, miY, miW - c - kBarSize - 1, miH);
      miBarLeft = miX + c;
      miBarRight = miX + c + kBarSize;
      miBarTop = miY;
      miBarBottom = miY + miH;
    } else {
      // The first child keeps its height here, so the second absorbs the whole change.
      const int d = first->GetH();
      first->SetSize(miX, miY, miW, d);
      second->SetSize(miX, miY + d + kBarSize + 1, miW, miH - d - kBarSize - 1);
      miBarLeft = miX;
      miBarRight = miX + miW;
      miBarTop = miY + d;
      miBarBottom = miY + d + kBarSize;
    }
  }
  // Calls the base resize and not the group's, whose resize types would overwrite the split just
  // made. It also sets the far edges and clears the dirty flag.
  CUIWidget::resize();
}

bool CUITile::IsPointOnBar(int x, int y) const {
  switch (meType) {
  case ETYPE_VERTICAL_BAR:
    return x >= miBarLeft && x < miBarLeft + kBarSize && y >= miY && y < miY + miH;
  case ETYPE_HORIZONTAL_BAR:
    return x >= miX && x < miX + miW && y >= miBarTop + 1 && y < miBarTop + kBarSize + 1;
  }
  VIX_ASSERT(false);
  return false;
}

// Needs both children, which the caller checks. In the vertical case one child gains what the
// other loses: widths 100 and 150 with dx 10 become 110 and 140.
void CUITile::DragBy(int dx, int dy) {
  CUIWidget* first = GetWidget(0);
  CUIWidget* second = GetWidget(1);
  if (meType == ETYPE_VERTICAL_BAR) {
    miBarLeft += dx;
    miBarRight += dx;
    first->SetSize(first->GetX(), miY, first->GetW() + dx, miH);
    second->SetSize(second->GetX() + dx, miY, second->GetW() - dx, miH);
    return;
  }
  miBarTop += dy;
  miBarBottom += dy;
  const int secondtop = second->GetY() + dy;
  // When the second child would start below the tile's height, the children go back to an even
  // split: with miH 200 the first gets 100 and the second starts at 108 with height 92.
  if (secondtop > miH) {
    first->SetSize(miX, 0, miW, miH / 2);
    second->SetSize(miX, miH / 2 + 8, miW, miH - (miH / 2 + 8));
  } else {
    first->SetSize(miX, 0, miW, first->GetH() + dy);
    second->SetSize(miX, secondtop, miW, second->GetH() - dy);
  }
}

EUIHandled CUITile::UIEventHandler(CUIEvent* event) {
  const bool onbar = IsPointOnBar(event->miX, event->miY);
  EUIHandled handled = EUI_NOT_HANDLED;
  const EUIWidgetState state = mFlags.GetState();
  // Tested before the bar position counts, so a pointer that leaves the bar goes on dragging. Code
  // 6 moves the bar by the distance since the last position; another code ends the drag.
  if (state == EUIWIDGETSTATE_DRAGGING) {
    if (event->miEventCode != 6) {
      mFlags.SetState(EUIWIDGETSTATE_IDLE);
      LostKeyboardFocus();
    } else if (GetNumChildren() == 2) {
      DragBy(event->miX - event->miLastX, event->miY - event->miLastY);
    }
  } else if (state >= EUIWIDGETSTATE_ARRIVED) {
  } else if (!onbar) {
    mFlags.SetState(EUIWIDGETSTATE_IDLE);
    LostKeyboardFocus();
  } else {
    vixprintf("[%s] hovering\n", mName.c_str());
    if (event->miEventCode == 3) {
      mFlags.SetState(EUIWIDGETSTATE_DRAGGING);
      vixprintf("[%s] drag\n", mName.c_str());
      handled = EUI_HANDLED;
    } else if (event->miEventCode == 7) {
      GotKeyboardFocus();
      handled = EUI_HANDLED;
    }
  }
  // Sets the state to idle whatever the branches above chose.
  if (event->miEventCode == 5)
    mFlags.SetState(EUIWIDGETSTATE_IDLE);
  // An event the bar has taken stops here, so the group's handling cannot change the state a new
  // drag has just set.
  if (handled == EUI_NOT_HANDLED)
    return CUIGroup::UIEventHandler(event);
  return handled;
}

void CUITile::draw(GfxTarget* target) {
  // Has to be matched by the PopScissor at the end, so an early return added between them would
  // leave the clip in place.
  target->PushScissor(SRect{miX, miY, miX + miW, miY + miH, miW, miH});
  const NUI::EBoxStyle style = IsPressed() ? NUI::EBOXSTYLE_PRESSED_GRADIENT
                               : mFlags.GetState() == EUIWIDGETSTATE_DRAGGING
                                   ? NUI::EBOXSTYLE_HIGHLIGHT_GRADIENT
                                   : NUI::EBOXSTYLE_FILLED_MEDIUM;
  NUI::DrawStyledBox(target, miBarLeft, miBarTop, miBarRight, miBarBottom, style);
  target->ImmDrawBox(short(miBarLeft), short(miBarTop), short(miBarRight), short(miBarBottom),
                     TVector4<float>::Black());
  target->ImmQueFlush();
  // The children once: a second pass would queue every name twice and lay
  // each half-transparent box over itself.
  CUIGroup::draw(target);
  target->PopScissor();
}

void CUIBox::draw(GfxTarget* target) {
  SetUIMatrixTarget(target);
  PushUIMatrix();
  DrawFrame(target, TVector4<float>::Black());
  GfxEnv::GetRef()->SetColor(TVector4<float>::White());
  // Counts one character width per letter, which centres the name exactly only in a fixed-width
  // font: 10 letters of 8 in a box 200 wide start at 100 - 40 = 60.
  const int namewidth = int(CFontMan::GetRef().GetCharWidth()) * int(mName.size());
  CFontMan::DrawTextA(target, miW / 2 - namewidth / 2, 4, "%s", mName.c_str());
  PopUIMatrix();
}

} // namespace vix::lev2
