// User-interface widgets: a small tree of rectangles in window pixels. The
// widget base, groups that hold and lay out children, and the top-level
// viewport that a window shows.
#pragma once

#include "vix/kernel/vixvector.h"
#include "vix/lev2/ui/uievent.h"
#include "vix/math/matrix4.h"
#include "vix/math/vector.h"

#include <cstdint>
#include <string>

namespace vix::lev2 {

class GfxTarget;

// Widget states: the ones the handlers use.
enum EUIWidgetState : uint32_t {
  EUIWIDGETSTATE_IDLE = 0,
  EUIWIDGETSTATE_ENTERED = 1,
  EUIWIDGETSTATE_ARRIVED = 2, // the pointer just arrived
  EUIWIDGETSTATE_DRAGGING = 4,
};

// How a group places a child along one axis: horizontally 0 fill, 1 left,
// 2 right, 5 centre; vertically 0 fill, 3 top, 4 bottom, 5 centre; 6 and 7
// keep the child's own place. Left and right are refused vertically, top and
// bottom horizontally.
enum EUIWidgetResizeType : uint32_t {
  EUIRESIZE_FILL = 0,
  EUIRESIZE_LEFT = 1,
  EUIRESIZE_RIGHT = 2,
  EUIRESIZE_TOP = 3,
  EUIRESIZE_BOTTOM = 4,
  EUIRESIZE_CENTER = 5,
  EUIRESIZE_KEEP = 6,
  EUIRESIZE_KEEP2 = 7,
};

enum EUIBorderStyle : int32_t { EUIBORDER_NONE = 0 };
enum EUIOrientation : int32_t { EUIORIENT_DEFAULT = 0 };
enum EUILabelAlign : int32_t { EUILABELALIGN_DEFAULT = 1 };

// The widget flag word.
class CWidgetFlags {
public:
  static constexpr uint32_t kEnabled = 1u << 0;
  static constexpr uint32_t kPushUIShader = 1u << 10;
  static constexpr uint32_t kOwned = 1u << 11;
  static constexpr uint32_t kSizeDirty = 1u << 12;

  // Enabled, owned and size dirty; bits 1-10 clear.
  CWidgetFlags() : muWord(kEnabled | kOwned | kSizeDirty) {}

  uint32_t GetWord() const { return muWord; }
  void SetWord(uint32_t word) { muWord = word; }

  void Enable() { muWord |= kEnabled; }
  void Disable() { muWord &= ~kEnabled; }
  bool GetEnable() const { return (muWord & kEnabled) != 0; }
  void SetState(EUIWidgetState state) { Put(1, 3, state); }
  EUIWidgetState GetState() const { return EUIWidgetState(Get(1, 3)); }
  void SetResizeXW(EUIWidgetResizeType type) { Put(4, 3, type); }
  EUIWidgetResizeType GetResizeXW() const { return EUIWidgetResizeType(Get(4, 3)); }
  void SetResizeYH(EUIWidgetResizeType type) { Put(7, 3, type); }
  EUIWidgetResizeType GetResizeYH() const { return EUIWidgetResizeType(Get(7, 3)); }
  void SetPushUIShader(bool on) { Put(10, 1, on); }
  bool GetPushUIShader() const { return Get(10, 1) != 0; }
  void SetOwned(bool on) { Put(11, 1, on); }
  bool IsOwned() const { return Get(11, 1) != 0; }
  void SetSizeDirty(bool dirty = true) { Put(12, 1, dirty); }
  bool IsSizeDirty() const { return Get(12, 1) != 0; }

private:
  uint32_t Get(int shift, int width) const { return (muWord >> shift) & ((1u << width) - 1u); }
  void Put(int shift, int width, uint32_t value) {
    const uint32_t mask = ((1u << width) - 1u) << shift;
    muWord = (muWord & ~mask) | ((value << shift) & mask);
  }

  uint32_t muWord;
};

class CUIWidget {
public:
  // Enabled, owned, size dirty, idle; resize types 0 across and 6 down.
  CUIWidget(const std::string& name, int x, int y, int w, int h);
  virtual ~CUIWidget();
  CUIWidget(const CUIWidget&) = delete;
  CUIWidget& operator=(const CUIWidget&) = delete;

  // Outside the widget: idle; inside: idle becomes arrived, arrived becomes
  // entered. Not handled.
  virtual EUIHandled UIEventHandler(CUIEvent* event);
  // A grey box (a lighter one while not idle) with a medium-grey outline over
  // (0, 0, w, h).
  virtual void draw(GfxTarget* target);
  // x2 and y2 from the rectangle; clears size dirty.
  virtual void resize();
  virtual void PushUIMatrix() {}
  virtual void PopUIMatrix() {}
  virtual void Show() {}
  virtual void Hide() {}
  virtual void Enter() { mFlags.SetState(EUIWIDGETSTATE_ENTERED); }
  virtual void Exit() { mFlags.SetState(EUIWIDGETSTATE_IDLE); }
  virtual void ClearWidgets() {}

  int GetX() const { return miX; }
  int GetY() const { return miY; }
  int GetW() const { return miW; }
  int GetH() const { return miH; }
  int GetX2() const { return miX2; }
  int GetY2() const { return miY2; }
  int GetPrevX() const { return miPrevX; }
  int GetPrevY() const { return miPrevY; }
  int GetPrevW() const { return miPrevW; }
  int GetPrevH() const { return miPrevH; }
  // Each keeps the rectangle as the previous one, then sets and marks the
  // size dirty.
  void SetX(int x);
  void SetY(int y);
  void SetW(int w);
  void SetH(int h);
  void SetSize(int x, int y, int w, int h);
  void SetX2(int x2) { SetW(x2 - miX); }
  void SetY2(int y2) { SetH(y2 - miY); }

  CWidgetFlags& GetFlagsRef() { return mFlags; }
  const CWidgetFlags& GetFlagsRef() const { return mFlags; }
  const std::string& GetName() const { return mName; }
  void SetName(const std::string& name) { mName = name; }
  CUIWidget* GetParent() const { return mpParent; }
  int GetLevel() const { return miLevel; }
  void SetLevel(int level) { miLevel = level; }
  EUIBorderStyle GetBorderStyle() const { return meBorderStyle; }
  void SetBorderStyle(EUIBorderStyle style) { meBorderStyle = style; }
  EUIOrientation GetOrientation() const { return meOrientation; }
  void SetOrientation(EUIOrientation orientation) { meOrientation = orientation; }
  EUILabelAlign GetLabelAlign() const { return meLabelAlign; }
  void SetLabelAlign(EUILabelAlign align) { meLabelAlign = align; }

  // The keyboard-focus byte.
  void GotKeyboardFocus() { mbKeyboardFocus = true; }
  void LostKeyboardFocus() { mbKeyboardFocus = false; }
  bool HasKeyboardFocus() const { return mbKeyboardFocus; }

  int GetCurChildY() const { return 0; }
  static int GetDefaultHeight() { return 20; }
  int PhysXToVirX(int x, int) const { return x - miX; }
  int PhysYToVirY(int y, int) const { return y - miY; }
  // x in [x, x + w) and y in [y, y + h).
  bool IsPointInWidget(int x, int y, int = 0) const {
    return x >= miX && x < miX + miW && y >= miY && y < miY + miH;
  }
  bool IsEventInWidget(const CUIEvent* event) const { return IsPointInWidget(event->miX, event->miY); }

  // World to the widget's window rectangle: M = world x view x projection;
  // the transformed point is divided by its w unless w is within 0.005 of 1.
  void Project(TVector3<float>& out, const TVector3<float>& point, const TMatrix4<float>& proj,
               const TMatrix4<float>& view, const TMatrix4<float>& world) const;
  // Window (with its depth) back to world through the inverse of that M.
  void UnProject(TVector3<float>& out, const TVector3<float>& point,
                 const TMatrix4<float>& proj, const TMatrix4<float>& view,
                 const TMatrix4<float>& world) const;

  // The target the UI matrix operations act on: the one being drawn (every
  // draw sets it).
  static GfxTarget* GetUIMatrixTarget() { return gpUIMatrixTarget; }
  static void SetUIMatrixTarget(GfxTarget* target) { gpUIMatrixTarget = target; }
  static int GetUIMatrixLevel() { return giUIMatrixLevel; }

protected:
  friend class CUIGroup;

  // One UI matrix level more: onto the UI target's model stack a translation
  // by (x, y) times the current model matrix; and one level less.
  static void PushUITranslation(float x, float y);
  static void PopUITranslation();
  // The default raster state with alpha blending and smooth shading.
  static void BindWidgetRasterState(GfxTarget* target);
  // Under that state, the box over (0, 0, w, h) in the state's style, its top
  // and right edges medium grey, its bottom and left edges in the colour.
  void DrawFrame(GfxTarget* target, const TVector4<float>& lowerEdges);
  void KeepPreviousRect() {
    miPrevX = miX;
    miPrevY = miY;
    miPrevW = miW;
    miPrevH = miH;
  }

  int16_t miX, miY, miW, miH;
  int16_t miX2, miY2;
  int16_t miPrevX = 0, miPrevY = 0, miPrevW = 0, miPrevH = 0;
  std::string mName;
  CUIWidget* mpParent = nullptr;
  CWidgetFlags mFlags;
  EUIBorderStyle meBorderStyle = EUIBORDER_NONE;
  EUIOrientation meOrientation = EUIORIENT_DEFAULT;
  EUILabelAlign meLabelAlign = EUILABELALIGN_DEFAULT;
  int32_t miLevel = 0;
  bool mbKeyboardFocus = false;

  static GfxTarget* gpUIMatrixTarget;
  static int giUIMatrixLevel;
};

// A widget that holds children, in the order added, and lays them out by
// their resize types. Events are not passed on to the children.
class CUIGroup : public CUIWidget {
public:
  CUIGroup(const std::string& name, int x, int y, int w, int h);
  // Frees the child list, not the children.
  ~CUIGroup() override;

  EUIHandled UIEventHandler(CUIEvent*) override { return EUI_NOT_HANDLED; }
  // Lays out when size dirty, binds the default UI material, draws every child.
  void draw(GfxTarget* target) override;
  // Places each child by its resize types; stops with "false" on a type the
  // axis refuses.
  void resize() override;
  // Pushes onto the UI target's model stack a translation by the group's
  // place less its origin, times the current model matrix.
  void PushUIMatrix() override;
  void PopUIMatrix() override;
  void Show() override {}
  void Hide() override {}
  void Exit() override;
  // Deletes the owned children, keeps the others in their order.
  void ClearWidgets() override;
  virtual void AddWidget(CUIWidget* widget);

  CUIWidget* GetWidget(int index) const { return mChildren[size_t(index)]; }
  int GetNumChildren() const { return int(mChildren.size()); }
  bool IsChildVisible(int) const { return true; }
  void DrawAllChildren(GfxTarget* target);
  float GetOriginX() const { return mfOriginX; }
  float GetOriginY() const { return mfOriginY; }
  void SetOrigin(float x, float y) {
    mfOriginX = x;
    mfOriginY = y;
  }

protected:
  vector<CUIWidget*> mChildren;
  float mfOriginX = 0.0f, mfOriginY = 0.0f;
};

// The top-level group of a window: a rectangle with a clear colour that a
// drawing target can be sized and cleared from.
class CUIViewport : public CUIGroup {
public:
  CUIViewport(const std::string& name, int x, int y, int w, int h,
              const TVector3<float>& clearcolor, float depth);

  // Style 6 over the rectangle, its two diagonals, then the children.
  void draw(GfxTarget* target) override;

  // The target takes its viewport and scissor from this widget / clears this
  // widget's rectangle; both stop without a target.
  void Attach();
  void Clear();

  // These set the value and mark the size dirty, keeping no previous
  // rectangle.
  void SetX(int x);
  void SetY(int y);
  void SetW(int w);
  void SetH(int h);

  TVector3<float>& GetClearColorRef() { return mClearColor; }
  const TVector3<float>& GetClearColorRef() const { return mClearColor; }
  float GetClearDepth() const { return mfClearDepth; }
  GfxTarget* GetTarget() const { return mpTarget; }
  void SetTarget(GfxTarget* target) { mpTarget = target; }


protected:
  int32_t miWord = 1;
  TVector3<float> mClearColor;
  float mfClearDepth;
  GfxTarget* mpTarget = nullptr;
};

} // namespace vix::lev2
