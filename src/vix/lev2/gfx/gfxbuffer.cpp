/*
 * Creates and owns the drawing target behind a buffer or window, and links a window with its
 * CTXBASE. The target is made on the first GetContext, so BeginFrame may create it, whereas
 * EndFrame does nothing when there is none. A window also enters itself as the main window and
 * gives its new target to the CTXBASE, if it has one by then.
 */
#include "vix/lev2/gfx/gfxbuffer.h"

#include "vix/lev2/gfx/gfxenv.h"
#include "vix/lev2/gfx/gfxtarget.h"
#include "vix/lev2/ui/uievent.h"
#include "vix/reflect/IObjectFunctor.h"

namespace vix::lev2 {

GfxBuffer::GfxBuffer(GfxBuffer* parent, int /*x*/, int /*y*/, int w, int h,
                     EBufferFormat format, ETargetType type, const std::string& name)
    : miWidth(w), miHeight(h), meFormat(format), meTargetType(type), mName(name),
      mpParent(parent) {}

GfxBuffer::~GfxBuffer() { delete mpContext; }

GfxTarget* GfxBuffer::CreateTarget() {
  // The back end is picked at run time from the class held by GfxEnv, so that class must be set,
  // and the classes initialised, before the first target is wanted.
  rtti::Class* clazz = GfxEnv::GetTargetClass();
  VIX_ASSERT_MSG(clazz != nullptr,
                 "no drawing back-end class is set: run the graphics class link (GfxClassLink) before making a "
                 "target");
  rtti::ICastable* object = clazz->CreateObject();
  VIX_ASSERT_MSG(object != nullptr,
                 "the drawing back-end class made no target: initialise the classes "
                 "(rtti::Class::InitializeClasses) before drawing");
  return rtti::downcast<GfxTarget*>(object);
}

void GfxBuffer::CreateContext() {
  mpContext = CreateTarget();
  mpContext->InitializeContext(this);
}

GfxTarget* GfxBuffer::GetContext() {
  if (mpContext == nullptr)
    CreateContext();
  return mpContext;
}

void GfxBuffer::BeginFrame() { GetContext()->BeginFrame(); }

void GfxBuffer::EndFrame() {
  if (mpContext != nullptr)
    mpContext->EndFrame();
}

///////////////////////////////////////////////////////////////////////////////

GfxWindow::GfxWindow(int x, int y, int w, int h, const std::string& name, void*)
    : GfxBuffer(nullptr, x, y, w, h, EBUFFMT_RGBA32, ETGTTYPE_MRT0, name) {
  // The window constructed last becomes the main window.
  GfxEnv::GetRef()->SetMainWindow(this);
}

GfxWindow::~GfxWindow() {
  // The base destructor deletes the target after this body has run, so the context base must let
  // go of it here.
  if (mpCTXBASE != nullptr)
    mpCTXBASE->SetTarget(nullptr);
  mpCTXBASE = nullptr;
  // A newer window may have taken over as main window; its entry is then left alone.
  if (GfxEnv::GetRef()->GetMainWindow() == this)
    GfxEnv::GetRef()->SetMainWindow(nullptr);
}

void GfxWindow::CreateContext() {
  mpContext = CreateTarget();
  // The context base receives the target before initialisation, which is handed that same context
  // base.
  if (mpCTXBASE != nullptr)
    mpCTXBASE->SetTarget(mpContext);
  mpContext->InitializeContext(this, mpCTXBASE);
}

void GfxWindow::RequestRedraw() {
  // Before the first GetContext there is no target, and the request is dropped.
  if (mpContext != nullptr)
    mpContext->ReservedSlot61();
}

///////////////////////////////////////////////////////////////////////////////

namespace {

// The argument list of a call without parameters: the count is zero, so there is nothing to apply
// and no address to give.
class NoArguments : public reflect::IInvokation {
public:
  int GetNumParameters() const override { return 0; }
  void ApplyParam(reflect::BidirectionalSerializer&, int) override {}
  void* GetParamAddress() override { return nullptr; }
};

// "SlotRepaint": calls the context's repaint slot.
class SlotRepaintFunctor : public reflect::IObjectFunctor {
public:
  void Invoke(Object* object, const reflect::IInvokation*,
              reflect::BidirectionalSerializer*) const override {
    rtti::downcast<CTXBASE*>(object)->SlotRepaint();
  }
  reflect::IInvokation* CreateInvokation() const override { return new NoArguments; }
};

} // namespace

CTXBASE::CTXBASE(GfxWindow* window) : mpUIEvent(new CUIEvent), mpWindow(window) {
  if (window != nullptr)
    window->SetCtxBase(this);
}

CTXBASE::~CTXBASE() {
  // The window may have been given another context base meanwhile; only a link that still points
  // here is cleared.
  if (mpWindow != nullptr && mpWindow->GetCtxBase() == this)
    mpWindow->SetCtxBase(nullptr);
  delete mpUIEvent;
}

void CTXBASE::PushMode(int mode) {
  mModeStack.push_back(mode);
  SetMode(mode);
}

void CTXBASE::PopMode() {
  if (!mModeStack.empty())
    mModeStack.pop_back();
  // The mode underneath becomes current again, or 0 once the stack is empty. After pushing 1 and
  // then 2, the first pop sets 1 and the second sets 0; a further pop sets 0 again.
  SetMode(mModeStack.empty() ? 0 : mModeStack.back());
}

void CTXBASE::Describe() {
  GetClassStatic()->Description().AddFunctor("SlotRepaint", new SlotRepaintFunctor);
}

} // namespace vix::lev2

VIX_RTTI_IMPLEMENT(vix::lev2::CTXBASE, "Lev2CTXBASE");
