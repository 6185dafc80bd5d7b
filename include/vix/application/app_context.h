// Application contexts: each bundles the memory manager and the string pool
// that all allocation and interning go through. Contexts form a stack whose
// top is the current context; the process-wide AppContextStack also knows the
// current application.
#pragma once

#include "vix/kernel/string_pool.h"
#include "vix/mem/memmanager.h"

#include <cstdint>
#include <optional>

namespace vix {

class Application;

class ApplicationContext {
public:
  // The root context: the process's root memory manager, a pool without parent.
  ApplicationContext();
  // A child of parent: a child memory manager over the parent's free zone
  // gaps and a pool chained to the parent's pool.
  explicit ApplicationContext(ApplicationContext& parent);
  ApplicationContext(const ApplicationContext&) = delete;
  ApplicationContext& operator=(const ApplicationContext&) = delete;

  CMemoryManager& MemoryManager() { return *mpMemoryManager; }
  ApplicationContext* GetParent() const { return mpParent; }
  StringPool& GetStringPool() { return mStringPool; }
  // Unique among the contexts the process made: a context made where an
  // earlier one stood has another serial.
  uint64_t GetSerial() const { return mSerial; }

private:
  // A child's manager lives here (destroyed after the pool, which gives its
  // storage back to it); the root's is the process-wide one.
  std::optional<CMemoryManager> mChildManager;
  CMemoryManager* mpMemoryManager;
  ApplicationContext* mpParent;
  StringPool mStringPool;
  uint64_t mSerial;
};

class AppContextStack {
public:
  // The process-wide stack, created on first use with the root context.
  static AppContextStack& GetRef();

  ApplicationContext* GetCurrent() const { return mCurrentContext; }

  // Opens a child context and makes it current: a "Memory" context is
  // pushed on the current manager, the child lives in its frame zone, and an
  // "Assets" context is pushed on the child's manager.
  void Push();
  // Closes the current child context and makes its parent current again,
  // releasing everything the child held.
  void Pop();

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
