/*
 * Exercises the process-wide stack of application contexts: pooling strings through the current
 * context, what Push adds and Pop takes back, and updating the current application. The stack and
 * the root pool outlive each case, so cases that push also pop, and the pooled texts are named for
 * these tests. Steps that leave the stack or a manager unbalanced run inside death tests, whose
 * statements execute in a child process and cannot disturb the cases after them.
 */
#include "vix/application/app_context.h"
#include "vix/application/application.h"
#include "vix/mem/memmanager.h"

#include "testing/death.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

class TestApplication : public vix::Application {
public:
  bool Init(int, char**) override { return true; }
  void Update() override {
    ++updates;
    // Sampled during the update because the flag is down again once UpdateApplication has
    // returned.
    updatingSeen = vix::AppContextStack::GetRef().IsUpdatingApplication();
  }
  int updates = 0;
  bool updatingSeen = false;
};

TEST(AppContext, RootContextOwnsThePool) {
  vix::AppContextStack& stack = vix::AppContextStack::GetRef();
  ASSERT_NE(stack.GetCurrent(), nullptr);
  EXPECT_EQ(stack.GetCurrent()->GetParent(), nullptr);
  EXPECT_EQ(stack.GetCurrent()->GetStringPool().GetParent(), nullptr);
  EXPECT_EQ(&vix::AppContextStack::GetRef(), &stack);
}

TEST(AppContext, PoolingGoesThroughTheCurrentContext) {
  // The first lookup must miss, so nothing in this process may have pooled this text earlier.
  // Keeping it in a std::string gives it an address that differs from the pool's copy.
  std::string text = "app-context-test/name";
  EXPECT_FALSE(vix::FindPooledString(vix::PieceString(text.c_str())).IsSet());
  vix::PoolString a = vix::AddPooledString(vix::PieceString(text.c_str()));
  vix::PoolString b = vix::AddPooledString(vix::PieceString(text.c_str()));
  EXPECT_EQ(a.c_str(), b.c_str());
  EXPECT_NE(a.c_str(), text.c_str());
  EXPECT_EQ(vix::FindPooledString(vix::PieceString(text.c_str())).c_str(), a.c_str());
  vix::StringPool& pool = vix::AppContextStack::GetRef().GetCurrent()->GetStringPool();
  EXPECT_EQ(pool.FindInChain(vix::PieceString(text.c_str())).c_str(), a.c_str());

  // AddPooledLiteral hands back the array's own address instead of a copy, so the array needs
  // static storage to stay valid while the pool refers to it. Adding equal text afterwards yields
  // that same address.
  static const char kLiteral[] = "app-context-test/literal";
  EXPECT_EQ(vix::AddPooledLiteral(kLiteral).c_str(), kLiteral);
  EXPECT_EQ(vix::AddPooledString("app-context-test/literal").c_str(), kLiteral);
}

// The parts of a manager's state that a balanced push and pop restore.
struct ManagerState {
  explicit ManagerState(vix::CMemoryManager& m) : state(m.GetAllocationState()) {
    m.GetFrameZone().GetFreeRange(frameBase, frameBytes);
  }
  bool operator==(const ManagerState&) const = default;
  int32_t state;
  uintptr_t frameBase = 0;
  uint32_t frameBytes = 0;
};

TEST(AppContext, ChildContextChainsToItsParent) {
  vix::AppContextStack& stack = vix::AppContextStack::GetRef();
  vix::ApplicationContext* root = stack.GetCurrent();
  vix::PoolString rootText = vix::AddPooledString("app-context-test/in-root");
  // Taken after rootText is pooled and before the push, so the comparison after the last Pop
  // covers the levels alone.
  const ManagerState before(root->MemoryManager());

  stack.Push();
  vix::ApplicationContext* child = stack.GetCurrent();
  ASSERT_NE(child, root);
  EXPECT_EQ(child->GetParent(), root);
  EXPECT_EQ(child->GetStringPool().GetParent(), &root->GetStringPool());
  EXPECT_EQ(vix::GetCurrentMemoryManager(), &child->MemoryManager());
  EXPECT_EQ(child->MemoryManager().GetParent(), &root->MemoryManager());
  EXPECT_EQ(child->MemoryManager().GetAllocationState(), vix::EPUSHWHAT_ASSETS);
  EXPECT_EQ(root->MemoryManager().GetAllocationState(), vix::EPUSHWHAT_MEMORY);

  // The parent's strings are found; new ones go to the child's pool.
  EXPECT_EQ(vix::AddPooledString("app-context-test/in-root").c_str(), rootText.c_str());
  // Still empty: the add above found its text in the parent's pool and stored nothing here.
  EXPECT_EQ(child->GetStringPool().Size(), 0);
  vix::PoolString childText = vix::AddPooledString("app-context-test/in-child");
  EXPECT_EQ(child->GetStringPool().Size(), 1);
  // The search runs from a pool towards its parents, so the root does not see what a child holds.
  EXPECT_FALSE(root->GetStringPool().FindInChain("app-context-test/in-child").IsSet());
  EXPECT_EQ(vix::FindPooledString("app-context-test/in-child").c_str(), childText.c_str());

  // A grandchild sees both.
  stack.Push();
  EXPECT_EQ(vix::FindPooledString("app-context-test/in-child").c_str(), childText.c_str());
  EXPECT_EQ(vix::FindPooledString("app-context-test/in-root").c_str(), rootText.c_str());
  stack.Pop();
  EXPECT_EQ(stack.GetCurrent(), child);

  stack.Pop();
  EXPECT_EQ(stack.GetCurrent(), root);
  EXPECT_EQ(vix::GetCurrentMemoryManager(), &root->MemoryManager());
  EXPECT_TRUE(ManagerState(root->MemoryManager()) == before);
  // The text went with the child's level, so childText must not be read from here on.
  EXPECT_FALSE(vix::FindPooledString("app-context-test/in-child").IsSet());
  EXPECT_EQ(vix::FindPooledString("app-context-test/in-root").c_str(), rootText.c_str());
}

// A program-wide name first asked for inside a level is kept by the root
// pool: it outlives the level, and later levels find the same text.
TEST(AppContext, ProgramLiteralsGoToTheRootPoolWhicheverContextIsCurrent) {
  vix::AppContextStack& stack = vix::AppContextStack::GetRef();
  vix::ApplicationContext* root = stack.GetCurrent();
  static const char kName[] = "app-context-test/program-name";
  stack.Push();
  const vix::PoolString first = vix::AddProgramPooledLiteral(kName);
  EXPECT_EQ(first.c_str(), kName);
  // The name was added while this child was current, yet it bypassed the child's pool.
  EXPECT_EQ(stack.GetCurrent()->GetStringPool().Size(), 0);
  stack.Pop();
  EXPECT_EQ(root->GetStringPool().FindInChain(kName).c_str(), kName);
  stack.Push();
  EXPECT_EQ(vix::AddPooledString(kName).c_str(), kName);
  EXPECT_EQ(vix::AddProgramPooledLiteral(kName).c_str(), kName);
  stack.Pop();
}

TEST(AppContextDeathTest, UnbalancedUseStops) {
  vix::AppContextStack& stack = vix::AppContextStack::GetRef();
  // Push refuses to start a level while the current manager is inside a dynamic frame.
  EXPECT_DEATH(
      {
        stack.GetCurrent()->MemoryManager().PushContext(vix::EPUSHWHAT_ASSETS_DYNAMIC, __FILE__, __LINE__);
        stack.Push();
      },
      vixtest::AssertCondition("!mCurrentContext->MemoryManager().InDynamicFrame()"));
  // The root context has no parent to return to, so it cannot be popped.
  EXPECT_DEATH(stack.Pop(), vixtest::AssertCondition("mCurrentContext->GetParent() != nullptr"));
  // The level ends with one memory push still open. CheckPopContext logs the push stack first and
  // then fails the assertion, and the pattern expects them in that order.
  VIXTEST_EXPECT_DEATH_WITH_OUTPUT(
      {
        stack.Push();
        stack.GetCurrent()->MemoryManager().PushContext(vix::EPUSHWHAT_MEMORY, __FILE__, __LINE__);
        stack.Pop();
      },
      "CMemoryManager::CheckPopContext : Push stack log:\n.*" +
          vixtest::AssertCondition("mCurrentContext->MemoryManager().CheckPopContext()"));
}

// Whether an application is current depends on the tests run before in the
// process: the case runs in a fresh run of the program that runs it alone
// (status 2: an application was current there already).
TEST(AppContext, UpdateWithoutApplicationDoesNothing) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The exit status carries the result: 0 when the update returned with the flag down, 1 when the
  // flag stayed up, 2 when an application was current beforehand.
  EXPECT_EXIT(
      {
        vix::AppContextStack& stack = vix::AppContextStack::GetRef();
        if (stack.GetCurrentApplication() != nullptr)
          std::_Exit(2);
        stack.UpdateApplication();
        std::_Exit(stack.IsUpdatingApplication() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(AppContext, CurrentApplicationIsUpdated) {
  static TestApplication app; // stays current for the rest of the process
  vix::AppContextStack& stack = app.MakeCurrent();
  EXPECT_EQ(&stack, &vix::AppContextStack::GetRef());
  EXPECT_EQ(stack.GetCurrentApplication(), &app);
  // Compared as a difference, since the static object keeps its count if the case runs again in
  // this process.
  int before = app.updates;
  stack.UpdateApplication();
  EXPECT_EQ(app.updates, before + 1);
  EXPECT_TRUE(app.updatingSeen);
  EXPECT_FALSE(stack.IsUpdatingApplication());
  // TestApplication does not override Notify, so this is the base class's answer.
  EXPECT_FALSE(app.Notify(nullptr));
}

} // namespace
