#include "vix/application/app_context.h"

#include "vix/application/application.h"

namespace vix {

///////////////////////////////////////////////////////////////////////////////
// ApplicationContext

ApplicationContext::ApplicationContext(ApplicationContext* parent)
    : mpParent(parent), miState(2), mStringPool(parent ? &parent->mStringPool : nullptr) {}

///////////////////////////////////////////////////////////////////////////////
// AppContextStack

// The stack and the root context live until the process ends: they are
// never destroyed, so that pooled texts stay readable for every other static
// object's destructor.
AppContextStack::AppContextStack()
    : mCurrentContext(new ApplicationContext(nullptr)), mpCurrentApplication(nullptr), mbUpdating(false) {}

AppContextStack& AppContextStack::GetRef() {
  static AppContextStack* sStack = new AppContextStack();
  return *sStack;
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

} // namespace vix
