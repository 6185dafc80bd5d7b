// User-interface widgets: the rectangular widget base and the top-level
// viewport that a window shows.
#pragma once

#include "vix/kernel/vixvector.h"
#include "vix/lev2/ui/uievent.h"
#include "vix/math/vector.h"

#include <cstdint>
#include <string>

namespace vix::lev2 {

class GfxTarget;

// The widget flag word.
class CWidgetFlags {
public:
  static constexpr uint32_t kEnabled = 1u << 0;
  static constexpr uint32_t kOwned = 1u << 11;
  static constexpr uint32_t kSizeDirty = 1u << 12;

  uint32_t GetWord() const { return muWord; }
  void SetWord(uint32_t word) { muWord = word; }
  bool GetEnable() const { return (muWord & kEnabled) != 0; }
  bool IsSizeDirty() const { return (muWord & kSizeDirty) != 0; }
  void SetSizeDirty(bool dirty) { muWord = dirty ? (muWord | kSizeDirty) : (muWord & ~kSizeDirty); }

private:
  uint32_t muWord = 0;
};

class CUIWidget {
public:
  CUIWidget(const std::string& name, int x, int y, int w, int h);
  virtual ~CUIWidget();
  CUIWidget(const CUIWidget&) = delete;
  CUIWidget& operator=(const CUIWidget&) = delete;

  // Not handled in the base.
  virtual EUIHandled UIEventHandler(CUIEvent* event);
  virtual void draw(GfxTarget* target);

  int GetX() const { return miX; }
  int GetY() const { return miY; }
  int GetW() const { return miW; }
  int GetH() const { return miH; }
  int GetX2() const { return miX2; }
  int GetY2() const { return miY2; }
  const std::string& GetName() const { return mName; }
  void SetName(const std::string& name) { mName = name; }
  CUIWidget* GetParent() const { return mpParent; }
  CWidgetFlags& GetFlagsRef() { return mFlags; }

  // The keyboard-focus byte.
  void GotKeyboardFocus() { mbKeyboardFocus = true; }
  void LostKeyboardFocus() { mbKeyboardFocus = false; }
  bool HasKeyboardFocus() const { return mbKeyboardFocus; }

protected:
  int16_t miX, miY, miW, miH;
  int16_t miX2, miY2;
  int16_t miPrevX = 0, miPrevY = 0, miPrevW = 0, miPrevH = 0;
  std::string mName;
  CUIWidget* mpParent = nullptr;
  CWidgetFlags mFlags;
  int32_t meBorderStyle = 0;
  int32_t meOrientation = 0;
  int32_t meLabelAlign = 1;
  int32_t miLevel = 0;
  bool mbKeyboardFocus = false;
};

// The top-level widget of a window: a rectangle with a clear colour and depth
// that a drawing target can be sized and cleared from.
class CUIViewport : public CUIWidget {
public:
  CUIViewport(const std::string& name, int x, int y, int w, int h,
              const TVector3<float>& clearcolor, float depth);

  TVector3<float>& GetClearColorRef() { return mClearColor; }
  float GetClearDepth() const { return mfClearDepth; }
  GfxTarget* GetTarget() const { return mpTarget; }
  void SetTarget(GfxTarget* target) { mpTarget = target; }

protected:
  vector<CUIWidget*> mChildren;
  float mfOriginX = 0.0f, mfOriginY = 0.0f;
  int32_t miWord = 1;
  TVector3<float> mClearColor;
  float mfClearDepth;
  GfxTarget* mpTarget = nullptr;
};

} // namespace vix::lev2
