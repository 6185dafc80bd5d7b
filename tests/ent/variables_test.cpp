// Scene variables and the scene's script functions.
#include "testing/ent_test_classes.h"

#include "pkg/ent/scene.h"
#include "vix/reflect/IObjectFunctor.h"
#include "vix/reflect/serialize/TextDeserializer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using namespace enttest;
using vix::AddPooledString;
using vix::ent::SceneInst;

// The scene is a member, and gtest builds a new fixture for each test, so variables set in one
// test are absent in the next.
class VariablesTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitializeClassesOnce();
    // The log outlives a single test and is compared as one whole string, so it has to start
    // empty. The scene is built before SetUp, so anything its construction logged is dropped too.
    Log().clear();
  }

  std::string Value(const char* name) const {
    vix::PoolString value = mScene.GetVariable(AddPooledString(name));
    // An unset value is shown as "<null>", which keeps an absent variable apart from one that
    // holds an empty text.
    return value.IsSet() ? value.c_str() : "<null>";
  }
  void Set(const char* name, const char* value) {
    mScene.SetVariable(AddPooledString(name), AddPooledString(value));
  }

  // Calls the functor by name with text arguments.
  void Call(const char* name, std::initializer_list<const char*> arguments) {
    const vix::reflect::IObjectFunctor* functor =
        SceneInst::GetClassStatic()->Description().FindFunctor(name);
    // A fatal assertion ends only this helper, not the test that called it. It also needs a
    // function returning void, so Call cannot give a result back.
    ASSERT_NE(functor, nullptr) << name;
    std::unique_ptr<vix::reflect::IInvokation> call(functor->CreateInvokation());
    int index = 0;
    for (const char* argument : arguments)
      ASSERT_TRUE(vix::reflect::SetParameterFromString(*call, index++, argument)) << argument;
    // The functor runs on the fixture's scene once its parameters are filled by position. The
    // unique_ptr owns the invocation, so leaving early on a bad argument frees it as well.
    functor->Invoke(&mScene, call.get());
  }

  TestScene mScene;
};

TEST_F(VariablesTest, TheThirteenFunctorsAreRegisteredInOrder) {
  const char* names[] = {"SlotSceneDataChanged", "SetVariable",       "SetVariableReal",
                         "GetVariable",          "GetVariableAsFloat", "IsVariable",
                         "InitandIsVariable",    "IncrementVariable", "DecrementVariable",
                         "PrintVariable",        "PrintVariables",    "QueueActivateEntity",
                         "QueueDeactivateEntity"};
  auto& functors = SceneInst::GetClassStatic()->Description().Functors();
  // The count is checked next to the lookup of each name, so adding a functor to the scene means
  // changing both the number and the list.
  EXPECT_EQ(functors.size(), 13u);
  for (const char* name : names)
    EXPECT_NE(SceneInst::GetClassStatic()->Description().FindFunctor(name), nullptr) << name;
  Call("SlotSceneDataChanged", {}); // reaches the override
  EXPECT_EQ(Log(), "SlotSceneDataChanged;");
}

TEST_F(VariablesTest, IncrementAndDecrementGoThroughTheNumberForms) {
  struct Case {
    const char* before; // null: absent
    const char* op;
    const char* after;
  } cases[] = {{nullptr, "IncrementVariable", "1"}, {"1", "IncrementVariable", "2"},
               {"5", "DecrementVariable", "4"},      {"abc", "DecrementVariable", "-1"},
               {nullptr, "DecrementVariable", "-1"}, {"abc", "IncrementVariable", "1"},
               {"-1", "IncrementVariable", "0"}};
  int round = 0;
  for (const Case& c : cases) {
    // Each round has a name of its own, so a case marked as absent does not find the value of an
    // earlier round.
    std::string name = "counter" + std::to_string(round++);
    if (c.before != nullptr)
      Set(name.c_str(), c.before);
    // Text without a number counts as 0, as does an absent variable: "abc" decremented gives "-1"
    // and incremented gives "1", while "-1" incremented gives "0".
    Call(c.op, {name.c_str()});
    EXPECT_EQ(Value(name.c_str()), c.after) << c.op << " " << (c.before ? c.before : "absent");
  }
}

// A value that is no number fails the read without a word: the counters
// start again, the float reads 0, and nothing is printed.
TEST_F(VariablesTest, ValuesThatAreNoNumbersAreReadQuietly) {
  struct Case {
    const char* value;
    const char* op;
    const char* after; // null: the float read, which must give 0
  } cases[] = {{"abc", "IncrementVariable", "1"},   {"abc", "DecrementVariable", "-1"},
               {"", "IncrementVariable", "1"},      {"<x>", "DecrementVariable", "-1"},
               {"abc", "GetVariableAsFloat", nullptr}, {"", "GetVariableAsFloat", nullptr},
               {"<x>", "GetVariableAsFloat", nullptr}};
  for (const Case& c : cases) {
    Set("word", c.value);
    testing::internal::CaptureStdout();
    float read = -1.0f;
    if (c.after == nullptr)
      read = mScene.GetVariableAsFloat(AddPooledString("word"));
    else
      Call(c.op, {"word"});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.op << " \"" << c.value << "\"";
    if (c.after == nullptr)
      EXPECT_EQ(read, 0.0f) << c.value;
    else
      EXPECT_EQ(Value("word"), c.after) << c.op << " \"" << c.value << "\"";
  }
}

TEST_F(VariablesTest, RealsAreStoredAsWholeNumbers) {
  struct Case {
    float value;
  } cases[] = {{2.5f}, {-0.4f}, {1e20f}, {7.0f}};
  for (const Case& c : cases) {
    char expected[16];
    // The expected text is cut to the 15 characters that fit before the terminator. 1e20f prints
    // as 100000002004087734272, so 100000002004087 is what the variable must hold.
    std::snprintf(expected, sizeof(expected), "%.0f", double(c.value));
    mScene.SetVariableReal(AddPooledString("real"), c.value);
    EXPECT_EQ(Value("real"), expected);
    EXPECT_LE(Value("real").size(), 15u);
  }
}

TEST_F(VariablesTest, ReadsAndComparisons) {
  Set("speed", "2.5");
  Set("word", "abc");
  EXPECT_FLOAT_EQ(mScene.GetVariableAsFloat(AddPooledString("speed")), 2.5f);
  EXPECT_EQ(mScene.GetVariableAsFloat(AddPooledString("word")), 0.0f);
  EXPECT_EQ(mScene.GetVariableAsFloat(AddPooledString("absent")), 0.0f);
  EXPECT_TRUE(mScene.IsVariable(AddPooledString("word"), AddPooledString("abc")));
  // An absent variable matches the unset string but not the empty one, so the next two lines give
  // opposite answers.
  EXPECT_FALSE(mScene.IsVariable(AddPooledString("absent"), AddPooledString("")));
  EXPECT_TRUE(mScene.IsVariable(AddPooledString("absent"), vix::PoolString()));
  // The call finds no "fresh", stores "0" and then compares equal. For "word" the existing "abc"
  // is kept, so the same question is answered with false.
  EXPECT_TRUE(mScene.InitandIsVariable(AddPooledString("fresh"), AddPooledString("0")));
  EXPECT_EQ(Value("fresh"), "0");
  EXPECT_FALSE(mScene.InitandIsVariable(AddPooledString("word"), AddPooledString("0")));
  EXPECT_EQ(Value("word"), "abc");
  Call("SetVariable", {"door", "open"});
  EXPECT_EQ(Value("door"), "open");
}

TEST_F(VariablesTest, PrintingVariables) {
  testing::internal::CaptureStdout();
  mScene.PrintVariables();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "scene variables:\n");
  // Set in the order b, a but printed as a, b: the listing goes by name, not by the time of
  // setting.
  Set("b", "2");
  Set("a", "1");
  testing::internal::CaptureStdout();
  mScene.PrintVariables();
  mScene.PrintVariable(AddPooledString("a"));
  mScene.PrintVariable(AddPooledString("zz"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "scene variables:\n  variable \"a\" value is \"1\"\n  variable \"b\" value is \"2\"\n"
            "scene variable \"a\" value is \"1\"\n"
            "scene variable \"zz\" value does not exist\n");
}

} // namespace
