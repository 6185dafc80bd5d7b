// The widgets of a user-interface tree: a tile that splits its area between
// two children with a draggable bar, a plain titled box and a toggle button.
#pragma once

#include "vix/lev2/ui/ui.h"

namespace vix::lev2 {

class CUITile : public CUIGroup {
public:
  // 0: the two children side by side with a vertical bar; 1: one above the
  // other with a horizontal bar.
  enum EType : int32_t { ETYPE_VERTICAL_BAR = 0, ETYPE_HORIZONTAL_BAR = 1 };

  static constexpr int kBarSize = 6;

  CUITile(const std::string& name, int x, int y, int w, int h, EType type);

  // Hover, drag and press on the bar; a drag moves the bar and resizes the
  // children. A type other than 0 and 1 stops with "false".
  EUIHandled UIEventHandler(CUIEvent* event) override;
  // The bar under the tile's scissor, then the children.
  void draw(GfxTarget* target) override;
  // With two children: splits the area at the first child's size.
  void resize() override;
  // At most two children, the second after the first.
  void AddWidget(CUIWidget* widget) override;

  EType GetType() const { return meType; }
  int GetBarLeft() const { return miBarLeft; }
  int GetBarTop() const { return miBarTop; }
  int GetBarRight() const { return miBarRight; }
  int GetBarBottom() const { return miBarBottom; }
  bool IsPressed() const { return mbKeyboardFocus; }

private:
  bool IsPointOnBar(int x, int y) const;
  void DragBy(int dx, int dy);

  EType meType;
  int32_t miBarLeft = 0, miBarTop = 0, miBarRight = 0, miBarBottom = 0;
};

// A grey box with a bevelled outline and its name centred near its top. Its
// UI matrix moves the model matrix to the box's place, so that every box
// draws its frame and name in its own rectangle.
class CUIBox : public CUIWidget {
public:
  using CUIWidget::CUIWidget;

  EUIHandled UIEventHandler(CUIEvent*) override { return EUI_NOT_HANDLED; }
  void draw(GfxTarget* target) override;
  void PushUIMatrix() override { PushUITranslation(float(miX), float(miY)); }
  void PopUIMatrix() override { PopUITranslation(); }
};

class CUIButton : public CUIWidget {
public:
  using CUIWidget::CUIWidget;

  void toggle() { mbToggle = !mbToggle; }
  bool GetToggle() const { return mbToggle; }

private:
  bool mbToggle = false;
};

} // namespace vix::lev2
