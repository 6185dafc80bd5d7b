// Render buffers (each owns one drawing target), windows, and the base of the
// platform window context.
#pragma once

#include "vix/lev2/gfx/gfxenums.h"
#include "vix/math/vector.h"
#include "vix/object/Object.h"

#include <deque>
#include <string>

namespace plat {
class Window;
}

namespace vix::lev2 {

class GfxTarget;
class CTexture;
class GfxMaterial;
class RtGroup;
class CUIWidget;
class CTXBASE;
struct CUIEvent;

class GfxBuffer {
public:
  // The x and y position are not kept.
  GfxBuffer(GfxBuffer* parent, int x, int y, int w, int h, EBufferFormat format,
            ETargetType type, const std::string& name);
  // Destroys the owned target.
  virtual ~GfxBuffer();
  GfxBuffer(const GfxBuffer&) = delete;
  GfxBuffer& operator=(const GfxBuffer&) = delete;

  // Creates the context first when there is none, then begins its frame.
  virtual void BeginFrame();
  virtual void EndFrame();
  // Creates the drawing target through the back-end class and makes it an
  // offscreen target of this buffer.
  virtual void CreateContext();

  // The drawing target, created on first use.
  GfxTarget* GetContext();
  GfxTarget* GetContextIfAny() const { return mpContext; }

  void SetDirty(bool dirty) { mbDirty = dirty; }
  bool IsDirty() const { return mbDirty; }
  const std::string& GetName() const { return mName; }
  int GetBufferW() const { return miWidth; }
  int GetBufferH() const { return miHeight; }
  EBufferFormat GetBufferFormat() const { return meFormat; }
  ETargetType GetTargetType() const { return meTargetType; }
  GfxBuffer* GetParent() const { return mpParent; }
  CTexture* GetTexture() const { return mpTexture; }
  void SetTexture(CTexture* texture) { mpTexture = texture; }
  // The material that shows the buffer's texture (a render-target group's
  // targets get one); not owned.
  GfxMaterial* GetMaterial() const { return mpMaterial; }
  void SetMaterial(GfxMaterial* material) { mpMaterial = material; }
  RtGroup* GetRtGroup() const { return mpRtGroup; }
  void SetRtGroup(RtGroup* group) { mpRtGroup = group; }
  CUIWidget* GetRootWidget() const { return mpRootWidget; }
  void SetRootWidget(CUIWidget* widget) { mpRootWidget = widget; }

protected:
  // Asks the back-end class for a new target; stops the program when there
  // is no back-end class, when it makes nothing, or when what it makes is no
  // drawing target.
  static GfxTarget* CreateTarget();

  GfxTarget* mpContext = nullptr;
  CTexture* mpTexture = nullptr;
  GfxMaterial* mpMaterial = nullptr;
  int miWidth;
  int miHeight;
  EBufferFormat meFormat;
  ETargetType meTargetType;
  bool mbDirty = true;
  std::string mName;
  TVector4<float> mClearColor{0.0f, 0.0f, 0.0f, 1.0f}; // not read by this layer
  GfxBuffer* mpParent;
  RtGroup* mpRtGroup = nullptr;
  CUIWidget* mpRootWidget = nullptr;
};

class GfxWindow : public GfxBuffer {
public:
  // A buffer without parent, format 0 and type 0 that becomes the
  // environment's main window.
  GfxWindow(int x, int y, int w, int h, const std::string& name, void* data = nullptr);
  ~GfxWindow() override;

  void CreateContext() override;
  virtual void RequestRedraw();
  virtual void AttachRootWidget() {}
  virtual void GotFocus() {}
  virtual void LostFocus() {}

  CTXBASE* GetCtxBase() const { return mpCTXBASE; }
  void SetCtxBase(CTXBASE* ctx) { mpCTXBASE = ctx; }

private:
  CTXBASE* mpCTXBASE = nullptr;
};

// The platform window context a window's target presents to.
class CTXBASE : public rtti::RTTI<CTXBASE, Object, rtti::AbstractPolicy> {
public:
  // Registers itself as the window's context.
  explicit CTXBASE(GfxWindow* window);
  ~CTXBASE() override;

  virtual void SlotRepaint() {}
  virtual void SlotHook(void* /*data*/) {}
  // Stores the mode word.
  virtual void SetMode(int mode) { miMode = mode; }
  virtual void SlotRealize() {}
  virtual void SlotIdle() {}

  // Appends the mode and passes it to SetMode.
  void PushMode(int mode);
  // Removes the last mode (nothing when there is none) and passes the mode now
  // last to SetMode, or 0 when none is left.
  void PopMode();

  plat::Window* GetNativeHandle() const { return mpNativeHandle; }
  void SetNativeHandle(plat::Window* window) { mpNativeHandle = window; }
  bool IsContextPending() const { return mbContextPending; }
  void SetContextPending(bool pending) { mbContextPending = pending; }
  GfxWindow* GetWindow() const { return mpWindow; }
  GfxTarget* GetTarget() const { return mpTarget; }
  void SetTarget(GfxTarget* target) { mpTarget = target; }
  int GetMode() const { return miMode; }
  CUIEvent* GetUIEvent() const { return mpUIEvent; }

  static void Describe();

private:
  CUIEvent* mpUIEvent;
  plat::Window* mpNativeHandle = nullptr;
  bool mbContextPending = true;
  GfxWindow* mpWindow;
  GfxTarget* mpTarget = nullptr;
  int miMode = 0;
  std::deque<int> mModeStack;
};

} // namespace vix::lev2
