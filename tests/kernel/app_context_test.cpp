#include "vix/application/app_context.h"
#include "vix/application/application.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class TestApplication : public vix::Application {
public:
  bool Init(int, char**) override { return true; }
  void Update() override {
    ++updates;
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
  std::string text = "app-context-test/name";
  EXPECT_FALSE(vix::FindPooledString(vix::PieceString(text.c_str())).IsSet());
  vix::PoolString a = vix::AddPooledString(vix::PieceString(text.c_str()));
  vix::PoolString b = vix::AddPooledString(vix::PieceString(text.c_str()));
  EXPECT_EQ(a.c_str(), b.c_str());
  EXPECT_NE(a.c_str(), text.c_str());
  EXPECT_EQ(vix::FindPooledString(vix::PieceString(text.c_str())).c_str(), a.c_str());
  vix::StringPool& pool = vix::AppContextStack::GetRef().GetCurrent()->GetStringPool();
  EXPECT_EQ(pool.FindInChain(vix::PieceString(text.c_str())).c_str(), a.c_str());

  static const char kLiteral[] = "app-context-test/literal";
  EXPECT_EQ(vix::AddPooledLiteral(kLiteral).c_str(), kLiteral);
  EXPECT_EQ(vix::AddPooledString("app-context-test/literal").c_str(), kLiteral);
}

TEST(AppContext, UpdateWithoutApplicationDoesNothing) {
  vix::AppContextStack& stack = vix::AppContextStack::GetRef();
  if (stack.GetCurrentApplication() != nullptr)
    GTEST_SKIP() << "an application was made current earlier in this process";
  stack.UpdateApplication();
  EXPECT_FALSE(stack.IsUpdatingApplication());
}

TEST(AppContext, CurrentApplicationIsUpdated) {
  static TestApplication app; // stays current for the rest of the process
  vix::AppContextStack& stack = app.MakeCurrent();
  EXPECT_EQ(&stack, &vix::AppContextStack::GetRef());
  EXPECT_EQ(stack.GetCurrentApplication(), &app);
  int before = app.updates;
  stack.UpdateApplication();
  EXPECT_EQ(app.updates, before + 1);
  EXPECT_TRUE(app.updatingSeen);
  EXPECT_FALSE(stack.IsUpdatingApplication());
  EXPECT_FALSE(app.Notify(nullptr));
}

} // namespace
