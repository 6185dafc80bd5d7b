#include "vix/application/app_context.h"
#include "vix/mem/system_heap.h"

#include "vix/application/application.h"
#include "vix/kernel/assert.h"
#include "vix/mem/vixmem.h"

#include <new>

namespace vix {

///////////////////////////////////////////////////////////////////////////////
// ApplicationContext

namespace {

uint64_t NextContextSerial() {
  static uint64_t sSerial = 0;
  return ++sSerial;
}

} // namespace

ApplicationContext::ApplicationContext()
    : mpMemoryManager(&GetRootMemoryManager()), mpParent(nullptr), mStringPool(nullptr),
      mSerial(NextContextSerial()) {}

ApplicationContext::ApplicationContext(ApplicationContext& parent)
    : mpMemoryManager(&mChildManager.emplace(parent.MemoryManager(), false)), mpParent(&parent),
      mStringPool(&parent.mStringPool), mSerial(NextContextSerial()) {}

///////////////////////////////////////////////////////////////////////////////
// AppContextStack

namespace {

// The current context's manager, kept up to date by the stack whenever its
// current context changes: every allocation and memory tag resolves the
// current manager, so the resolver is a single load.
CMemoryManager* gAppContextCurrentManager = nullptr;

CMemoryManager* CurrentContextManager() { return gAppContextCurrentManager; }

} // namespace

// The stack and the root context live until the process ends: they are
// never destroyed, so that pooled texts stay readable for every other static
// object's destructor.
AppContextStack::AppContextStack()
    : mCurrentContext(new ApplicationContext()), mpCurrentApplication(nullptr), mbUpdating(false) {
  gAppContextCurrentManager = &mCurrentContext->MemoryManager();
}

AppContextStack& AppContextStack::GetRef() {
  static AppContextStack* sStack = [] {
    AppContextStack* stack = new AppContextStack();
    SetCurrentMemoryManagerResolver(&CurrentContextManager);
    return stack;
  }();
  return *sStack;
}

void AppContextStack::Push() {
  VIX_ASSERT(!mCurrentContext->MemoryManager().InDynamicFrame());
  CMemoryManager& parentManager = mCurrentContext->MemoryManager();
  parentManager.PushContext(EPUSHWHAT_MEMORY, __FILE__, __LINE__);
  ApplicationContext* child = new (MemNew) ApplicationContext(*mCurrentContext);
  mCurrentContext = child;
  gAppContextCurrentManager = &child->MemoryManager();
  child->MemoryManager().PushContext(EPUSHWHAT_ASSETS, __FILE__, __LINE__);
}

void AppContextStack::Pop() {
  VIX_ASSERT(mCurrentContext->GetParent() != nullptr);
  ApplicationContext* child = mCurrentContext;
  child->MemoryManager().PopContext();
  VIX_ASSERT(mCurrentContext->MemoryManager().CheckPopContext());
  ApplicationContext* parent = child->GetParent();
  // The child is destroyed while it is still current, so that its pool gives
  // its storage back to the child's manager; the frame-zone memory that holds
  // the child itself goes with the parent's "Memory" context below.
  child->~ApplicationContext();
  mCurrentContext = parent;
  gAppContextCurrentManager = &parent->MemoryManager();
  parent->MemoryManager().PopContext();
}

void AppContextStack::UpdateApplication() {
  if (mpCurrentApplication == nullptr)
    return;
  mbUpdating = true;
  mpCurrentApplication->Update();
  mbUpdating = false;
}

///////////////////////////////////////////////////////////////////////////////
// Application

AppContextStack& Application::MakeCurrent() {
  AppContextStack& stack = AppContextStack::GetRef();
  stack.SetCurrentApplication(this);
  return stack;
}

bool Application::Notify(const event::Event*) { return false; }

///////////////////////////////////////////////////////////////////////////////
// Pooling in the current context

PoolString FindPooledString(const PieceString& text) {
  return AppContextStack::GetRef().GetCurrent()->GetStringPool().FindInChain(text);
}

PoolString AddPooledString(const PieceString& text) {
  return AppContextStack::GetRef().GetCurrent()->GetStringPool().Add(text);
}

PoolString AddPooledLiteral(const ConstString& text) {
  return AppContextStack::GetRef().GetCurrent()->GetStringPool().AddLiteral(text);
}

PoolString AddProgramPooledLiteral(const ConstString& text) {
  ApplicationContext* root = AppContextStack::GetRef().GetCurrent();
  while (root->GetParent() != nullptr)
    root = root->GetParent();
  // The root pool's index grows on the C heap, not in the current level.
  SystemHeapScope programMemory;
  return root->GetStringPool().AddLiteral(text);
}

} // namespace vix
