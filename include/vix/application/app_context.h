// Application contexts: each bundles the string pool (and the memory manager)
// that interning (and allocation) go through. Contexts form a stack whose top
// is the current context; the process-wide AppContextStack also knows the
// current application.
#pragma once

#include "vix/kernel/string_pool.h"

#include <cstdint>

namespace vix {

class Application;

class ApplicationContext {
public:
  // The root context (parent null) or a child of parent.
  explicit ApplicationContext(ApplicationContext* parent);
  ApplicationContext(const ApplicationContext&) = delete;
  ApplicationContext& operator=(const ApplicationContext&) = delete;

  ApplicationContext* GetParent() const { return mpParent; }
  StringPool& GetStringPool() { return mStringPool; }

private:
  ApplicationContext* mpParent;
  int32_t miState;
  StringPool mStringPool;
};

class AppContextStack {
public:
  // The process-wide stack, created on first use.
  static AppContextStack& GetRef();

  ApplicationContext* GetCurrent() const { return mCurrentContext; }

  Application* GetCurrentApplication() const { return mpCurrentApplication; }
  void SetCurrentApplication(Application* application) { mpCurrentApplication = application; }
  bool IsUpdatingApplication() const { return mbUpdating; }
  // Runs the current application's Update; nothing without one.
  void UpdateApplication();

private:
  AppContextStack();
  AppContextStack(const AppContextStack&) = delete;
  AppContextStack& operator=(const AppContextStack&) = delete;

  ApplicationContext* mCurrentContext;
  Application* mpCurrentApplication;
  bool mbUpdating;
};

} // namespace vix
