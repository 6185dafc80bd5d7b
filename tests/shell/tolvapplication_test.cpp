// The game application object: its class, its initial state, the command
// line, the profile slots, the player order and the application variables.
#include "common/application/tolvapplication.h"

#include "shell_testing.h"
#include "testing/death.h"

#include "vix/application/app_context.h"
#include "vix/lev2/aud/audiodevice.h"
#include "vix/rtti/Class.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using tolv::TolvApplication;
using vix::PoolString;

// Checks the game application object from outside: its class, the state its constructor leaves,
// the options Init reads, the three profile slots, the printed player order and the named
// variables. Each test builds its own TolvApplication, so slots and variables do not carry over,
// while the audio device and the context stack are reached through static accessors. Variable
// names and values go in through Pooled and come back through Text. What the application prints is
// checked by capturing stdout.
PoolString Pooled(const char* text) { return vix::AddPooledString(text); }

// An unset PoolString has a null c_str, which std::string must not be built from; the placeholder
// also keeps an absent variable apart from an empty one in a failure message.
std::string Text(PoolString text) { return text.c_str() != nullptr ? text.c_str() : "<null>"; }

TEST(TolvApplication, IsRegisteredUnderObjectAndFoundFromTheApplication) {
  vix::rtti::Class* clazz = vix::rtti::Class::FindClass("TolvApplication");
  ASSERT_EQ(clazz, TolvApplication::GetClassStatic());
  EXPECT_EQ(clazz->Parent(), vix::Object::GetClassStatic());
  auto app = std::make_unique<TolvApplication>();
  vix::Application* base = app.get();
  // A cross-cast: it starts from the Application base and must arrive at the Object base of the
  // same instance, which works only while the class derives from both.
  EXPECT_EQ(dynamic_cast<vix::Object*>(base), static_cast<vix::Object*>(app.get()));
  vix::Object* context = base->GetInvokationContext();
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(vix::rtti::downcast<tolv::TolvScriptInvokationContext*>(context)->GetDepth(), 0u);
  EXPECT_EQ(app->GetInvokationContext(), context); // always the same embedded context
}

TEST(TolvApplication, StartsWithTheDocumentedState) {
  vix::lev2::AudioDevice* device = vix::lev2::AudioDevice::GetDevice();
  // The levels are first moved to 0.25, so that reading 1.0 afterwards shows that the constructor
  // set them and not that they were at 1.0 already.
  const char* groups[] = {"movement", "attacks", "voicefx", "hitreacts", "ambientfx", "propfx", "none"};
  for (const char* group : groups)
    device->SetMixGroupLevel(vix::lev2::AudioMixGroupName(group), 0.25f);

  TolvApplication app;
  for (const char* group : groups)
    EXPECT_EQ(device->GetMixGroupLevel(vix::lev2::AudioMixGroupName(group)), 1.0f) << group;
  EXPECT_EQ(app.mpSceneInst, nullptr);
  EXPECT_FALSE(app.mbDrawWorldDebug);
  EXPECT_FALSE(app.mbDrawNavMesh);
  EXPECT_FALSE(app.mbDrawCollision);
  EXPECT_FALSE(app.mbNeverFollow);
  EXPECT_FALSE(app.mbShowPerformance);
  EXPECT_EQ(app.miNumControlledPlayers, 0);
  EXPECT_EQ(app.mfCameraLeadInDistance, 0.0f);
  ASSERT_EQ(app.mPlayerOrder.size(), 4u);
  ASSERT_EQ(app.mPlayerHasController.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(app.mPlayerOrder[i], i);
    // Only the first player starts with a controller; the order itself starts as 0, 1, 2, 3.
    EXPECT_EQ(app.mPlayerHasController[i], i == 0);
  }
  EXPECT_EQ(app.GetCurrentProfile(), 0);
  for (unsigned slot = 0; slot < 3; ++slot) {
    EXPECT_FALSE(app.GetProfile(slot).InUse);
    EXPECT_EQ(app.GetProfile(slot).HighestLevel, 1);
  }
}

// One command line and the three flags expected after it. mName becomes the last part of the
// test's name, so it must be unique and hold no spaces.
struct InitCase {
  const char* mName;
  std::vector<std::string> mArgs;
  bool mNavMesh;
  bool mCollision;
  bool mNeverFollow;
};

class InitCases : public ::testing::TestWithParam<InitCase> {};

TEST_P(InitCases, SetsTheOptionsByPrefix) {
  const InitCase& c = GetParam();
  std::vector<char*> argv;
  // Init takes mutable char pointers and the parameter is const, so the texts are copied. The
  // pointers lead into these strings, which must be neither resized nor destroyed before Init
  // returns.
  std::vector<std::string> args = c.mArgs;
  for (std::string& arg : args)
    argv.push_back(arg.data());
  TolvApplication app;
  // Flags an option clears before it looks at its value.
  app.mbDrawNavMesh = app.mbDrawCollision = app.mbNeverFollow = false;
  // Init returns false for every case here, with options found or not. An empty command line is
  // passed as a count of 0 with a null pointer.
  EXPECT_FALSE(app.Init(int(argv.size()), argv.empty() ? nullptr : argv.data()));
  EXPECT_EQ(app.mbDrawNavMesh, c.mNavMesh);
  EXPECT_EQ(app.mbDrawCollision, c.mCollision);
  EXPECT_EQ(app.mbNeverFollow, c.mNeverFollow);
  EXPECT_FALSE(app.mbDrawWorldDebug);
  EXPECT_FALSE(app.mbShowPerformance);
}

// Options and values both match by their beginning: "-draw_navmeshes" and "truest" count,
// "-draw_navmes" does not. The option may stand at index 0, so no program name is skipped. In
// ValueIsExaminedToo, "-draw_collision" is no true value for "-never_follow", but it is then read
// as an option itself and takes the "1". In LaterOccurrenceWins the second option clears what the
// first one set.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, InitCases,
    ::testing::Values(InitCase{"NoArguments", {}, false, false, false},
                      InitCase{"True", {"-draw_navmesh", "true"}, true, false, false},
                      InitCase{"One", {"-draw_navmesh", "1"}, true, false, false},
                      InitCase{"OnlyThePrefixOfTheValue", {"-draw_navmesh", "truest"}, true, false, false},
                      InitCase{"OtherWord", {"-draw_navmesh", "yes"}, false, false, false},
                      InitCase{"LastArgument", {"-draw_navmesh"}, false, false, false},
                      InitCase{"LongerOption", {"-draw_navmeshes", "true"}, true, false, false},
                      InitCase{"ShorterOption", {"-draw_navmes", "true"}, false, false, false},
                      InitCase{"Collision", {"-draw_collision", "1"}, false, true, false},
                      InitCase{"NeverFollow", {"-never_follow", "true"}, false, false, true},
                      InitCase{"ValueIsExaminedToo", {"-never_follow", "-draw_collision", "1"}, false, true, false},
                      InitCase{"LaterOccurrenceWins", {"-draw_navmesh", "1", "-draw_navmesh", "no"}, false, false,
                               false},
                      InitCase{"AllThree",
                               {"x", "-draw_navmesh", "true", "-draw_collision", "1", "-never_follow", "1"},
                               true,
                               true,
                               true}),
    [](const ::testing::TestParamInfo<InitCase>& info) { return std::string(info.param.mName); });

TEST(TolvApplication, CurrentProfileIsSetAndReadBack) {
  TolvApplication app;
  app.SetCurrentProfile(2);
  EXPECT_EQ(app.GetCurrentProfile(), 2);
  // GetProfile hands out the slot itself and not a copy: the write shows in the next call, and
  // slot 1 keeps its 0.
  app.GetProfile(2).CurrSkulls = 4;
  EXPECT_EQ(app.GetProfile(2).CurrSkulls, 4);
  EXPECT_EQ(app.GetProfile(1).CurrSkulls, 0);
}

using TolvApplicationDeathTest = ::testing::Test;

// Slots run from 0 to 2, so 3 is the first index to stop. Each EXPECT_DEATH runs its statement in
// a child process, which leaves this app usable for the second check.
TEST_F(TolvApplicationDeathTest, AProfileIndexAboveTwoStops) {
  TolvApplication app;
  const std::string message = vixtest::AssertMessage("Profile index out of range!");
  EXPECT_DEATH(app.GetProfile(3), message);
  EXPECT_DEATH(app.SetCurrentProfile(3), message);
}

// The framework allows one stdout capture at a time, so this must not be called while another
// capture is open.
std::string PrintedOrder(TolvApplication& app) {
  testing::internal::CaptureStdout();
  app.PrintPlayerOrder();
  return testing::internal::GetCapturedStdout();
}

TEST(TolvApplication, PrintsThePlayerOrder) {
  TolvApplication app;
  EXPECT_EQ(PrintedOrder(app), "GRIX TOBBLE QUORR KESH \n");
  // The order becomes 3, 7, 2, 0. Entry 2 is untouched and still prints QUORR, and the 7 leaves no
  // gap between the names.
  app.mPlayerOrder[0] = 3;
  app.mPlayerOrder[1] = 7; // no character: nothing printed
  app.mPlayerOrder[3] = 0;
  EXPECT_EQ(PrintedOrder(app), "KESH QUORR GRIX \n");
}

TEST(TolvApplicationVariables, SetReplacesAndAbsentReadsNull) {
  TolvApplication app;
  // Reading an absent variable gives an unset PoolString, not an empty text.
  EXPECT_FALSE(app.GetVariable(Pooled("door")).IsSet());
  app.SetVariable(Pooled("door"), Pooled("open"));
  app.SetVariable(Pooled("door"), Pooled("shut"));
  EXPECT_EQ(Text(app.GetVariable(Pooled("door"))), "shut");
  EXPECT_TRUE(app.IsVariable(Pooled("door"), Pooled("shut")));
  EXPECT_FALSE(app.IsVariable(Pooled("door"), Pooled("open")));
  // An absent variable matches no value, even one that another variable held before.
  EXPECT_FALSE(app.IsVariable(Pooled("window"), Pooled("open")));
}

// An absent variable is first stored as "0" and then compared. So "a" matches "0", while "b" fails
// against "1" but exists afterwards. A variable already set, like "c", keeps its value.
TEST(TolvApplicationVariables, InitandIsVariableStoresZeroWhenAbsent) {
  TolvApplication app;
  EXPECT_TRUE(app.InitandIsVariable(Pooled("a"), Pooled("0")));
  EXPECT_EQ(Text(app.GetVariable(Pooled("a"))), "0");
  EXPECT_FALSE(app.InitandIsVariable(Pooled("b"), Pooled("1")));
  EXPECT_EQ(Text(app.GetVariable(Pooled("b"))), "0");
  app.SetVariable(Pooled("c"), Pooled("5"));
  EXPECT_TRUE(app.InitandIsVariable(Pooled("c"), Pooled("5")));
  EXPECT_EQ(Text(app.GetVariable(Pooled("c"))), "5");
}

// One step on the variable "count". Only the sign of mDelta is used, to choose between increment
// and decrement; the step of one is the application's own.
struct StepCase {
  const char* mName;
  const char* mBefore; // null: absent
  int mDelta;
  const char* mAfter;
};

class StepCases : public ::testing::TestWithParam<StepCase> {};

TEST_P(StepCases, AddsOneToAWholeNumberOrRestarts) {
  const StepCase& c = GetParam();
  TolvApplication app;
  const PoolString name = Pooled("count");
  if (c.mBefore != nullptr)
    app.SetVariable(name, Pooled(c.mBefore));
  testing::internal::CaptureStdout();
  if (c.mDelta > 0)
    app.IncrementVariable(name);
  else
    app.DecrementVariable(name);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), ""); // an unreadable text is no error
  EXPECT_EQ(Text(app.GetVariable(name)), c.mAfter);
}

// A text that is not wholly a number counts as 0, so "41x" and " 41" both step to "1", and "forty"
// steps down to "-1". The value read must fit an int, but the result may go one beyond:
// "2147483647" gives "2147483648", and stepping that again restarts at "1".
INSTANTIATE_TEST_SUITE_P(
    Steps, StepCases,
    ::testing::Values(StepCase{"IncrementAbsent", nullptr, 1, "1"}, StepCase{"Increment", "41", 1, "42"},
                      StepCase{"IncrementNegative", "-1", 1, "0"}, StepCase{"IncrementText", "forty", 1, "1"},
                      StepCase{"IncrementEmpty", "", 1, "1"}, StepCase{"TrailingText", "41x", 1, "1"},
                      StepCase{"InnerSpace", "4 1", 1, "1"}, StepCase{"LeadingSpace", " 41", 1, "1"},
                      StepCase{"Fraction", "4.5", 1, "1"},
                      StepCase{"LargestInt", "2147483647", 1, "2147483648"},
                      StepCase{"BeyondInt", "2147483648", 1, "1"},
                      StepCase{"DecrementAbsent", nullptr, -1, "-1"}, StepCase{"Decrement", "42", -1, "41"},
                      StepCase{"DecrementText", "forty", -1, "-1"},
                      StepCase{"SmallestInt", "-2147483648", -1, "-2147483649"}),
    [](const ::testing::TestParamInfo<StepCase>& info) { return std::string(info.param.mName); });

std::string Printed(const std::function<void()>& print) {
  testing::internal::CaptureStdout();
  print();
  return testing::internal::GetCapturedStdout();
}

TEST(TolvApplicationVariables, PrintsOneOrAllInNameOrder) {
  TolvApplication app;
  EXPECT_EQ(Printed([&] { app.PrintVariables(); }), "application variables:\n");
  // The names are set out of order, so the sorted listing below cannot come from the order of
  // insertion.
  app.SetVariable(Pooled("zeta"), Pooled("1"));
  app.SetVariable(Pooled("Alpha"), Pooled("two"));
  app.SetVariable(Pooled("mid"), Pooled(""));
  EXPECT_EQ(Printed([&] { app.PrintVariable(Pooled("zeta")); }), "application variable \"zeta\" value is \"1\"\n");
  // Asking for an absent name does not create it: the full listing that follows still has three
  // entries.
  EXPECT_EQ(Printed([&] { app.PrintVariable(Pooled("none")); }),
            "application variable \"none\" value does not exist\n");
  EXPECT_EQ(Printed([&] { app.PrintVariables(); }),
            "application variables:\n"
            "  variable \"Alpha\" value is \"two\"\n"
            "  variable \"mid\" value is \"\"\n"
            "  variable \"zeta\" value is \"1\"\n");
}

// Variables are set while a level runs, in the level's context, and read in
// later levels: neither the table nor the texts may live in a level's memory.
TEST(TolvApplicationVariables, AVariableSetInsideALevelReadsBackAfterIt) {
  // Built before the first Push, so the application itself belongs to no level and outlives both.
  TolvApplication app;
  vix::AppContextStack& stack = vix::AppContextStack::GetRef();
  constexpr int kCount = 200;

  stack.Push();
  for (int i = 0; i < kCount; ++i) {
    const std::string name = "level-var-" + std::to_string(i);
    app.SetVariable(Pooled(name.c_str()), Pooled(("value-" + std::to_string(i)).c_str()));
  }
  // "value-0" is no number, so this restarts at "1"; the replacing text is thus also made inside
  // the level.
  app.IncrementVariable(Pooled("level-var-0"));
  stack.Pop();

  // The next level takes the same memory and writes all over it.
  stack.Push();
  {
    // The inner braces free these blocks before the Pop, while the context they were allocated in
    // is still current. Together they cover 64 x 4096 bytes, or 256 KiB, with the letter Z.
    std::vector<std::unique_ptr<char[]>> blocks;
    for (int i = 0; i < 64; ++i) {
      blocks.emplace_back(new char[4096]);
      std::memset(blocks.back().get(), 'Z', 4096);
    }
    for (int i = 0; i < kCount; ++i) {
      const std::string name = "level-var-" + std::to_string(i);
      EXPECT_EQ(Text(app.GetVariable(Pooled(name.c_str()))), i == 0 ? "1" : "value-" + std::to_string(i)) << name;
    }
    // Replaces a value from the first level inside the second; the check after the Pop shows that
    // the new text also outlasts its level.
    app.SetVariable(Pooled("level-var-1"), Pooled("later"));
  }
  stack.Pop();
  EXPECT_EQ(Text(app.GetVariable(Pooled("level-var-1"))), "later");
  // Compares the PoolStrings directly: pooling the same text again after both levels must equal
  // the one stored in the first.
  EXPECT_EQ(app.GetVariable(Pooled("level-var-5")), Pooled("value-5"));
}

} // namespace
