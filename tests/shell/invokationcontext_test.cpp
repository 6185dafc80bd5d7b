// The script invocation context: its registration, its two stacks, the
// clones it owns, its stops, and storage that outlives a level's context.
#include "common/application/invokationcontext.h"

#include "shell_testing.h"
#include "testing/death.h"

#include "pkg/ent/entity.h"
#include "pkg/ent/archetype.h"
#include "vix/application/app_context.h"
#include "vix/rtti/Class.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace tolv {

// Unbalances the stacks, which no sequence of calls can do.
class InvokationContextTestPeer {
public:
  // Leaves the receiver stack one entry longer than the event stack, the mismatch that PushEvent
  // and PopEvent must both detect.
  static void PushReceiverOnly(TolvScriptInvokationContext& context, vix::ent::Entity* receiver) {
    context.mReceiverStack.push_back(receiver);
  }
};

} // namespace tolv

namespace {

using shelltest::CountedEvent;
using shelltest::ProbeEvent;
using tolv::TolvScriptInvokationContext;

// Receivers are only held, never dereferenced by the context.
struct Receivers {
  // Declared before the entities because they take its address: members are built in this order
  // and destroyed in reverse, so it outlives both.
  vix::ent::EntData description;
  vix::ent::Entity first{&description, nullptr};
  vix::ent::Entity second{&description, nullptr};
};

TEST(InvokationContext, IsRegisteredAndItsFactoryMakesAnEmptyContext) {
  vix::rtti::Class* clazz = vix::rtti::Class::FindClass("TolvScriptInvokationContext");
  ASSERT_EQ(clazz, TolvScriptInvokationContext::GetClassStatic());
  EXPECT_EQ(clazz->Parent(), vix::Object::GetClassStatic());
  // The pointer owns the object made by the factory; the downcast below only borrows it.
  std::unique_ptr<vix::rtti::ICastable> made(clazz->CreateObject());
  auto* context = vix::rtti::downcast<TolvScriptInvokationContext*>(made.get());
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context->GetDepth(), 0u);
  EXPECT_EQ(context->GetEvent(), nullptr);
  EXPECT_EQ(context->GetReceiver(), nullptr);
}

TEST(InvokationContext, PushKeepsACloneAndTheReceiverAndPopGoesBackOneLevel) {
  Receivers receivers;
  TolvScriptInvokationContext context;
  const CountedEvent outer(1);
  const CountedEvent inner(2);
  // Counted after the two local events exist, so any rise above it comes from clones held by the
  // context.
  const int live = CountedEvent::sLive;

  context.PushEvent(&outer, &receivers.first);
  context.PushEvent(&inner, &receivers.second);
  EXPECT_EQ(CountedEvent::sLive, live + 2);
  const auto* top = vix::rtti::downcast<const CountedEvent*>(context.GetEvent());
  ASSERT_NE(top, nullptr);
  // A different address with the same value shows that the context holds a copy, not the caller's
  // event.
  EXPECT_NE(top, &inner);
  EXPECT_EQ(top->miValue, 2);
  EXPECT_EQ(context.GetReceiver(), &receivers.second);

  context.PopEvent();
  EXPECT_EQ(CountedEvent::sLive, live + 1);
  // Fetched again because the old pointer referred to the clone that the pop has just deleted.
  top = vix::rtti::downcast<const CountedEvent*>(context.GetEvent());
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->miValue, 1);
  EXPECT_EQ(context.GetReceiver(), &receivers.first);

  context.PopEvent();
  EXPECT_EQ(CountedEvent::sLive, live);
  EXPECT_EQ(context.GetEvent(), nullptr);
  EXPECT_EQ(context.GetReceiver(), nullptr);
}

TEST(InvokationContext, NullEventAndNullReceiverArePushedAsThemselves) {
  Receivers receivers;
  TolvScriptInvokationContext context;
  const ProbeEvent probe(7);
  context.PushEvent(&probe, &receivers.first);
  // A null event still takes up a level: the depth becomes 2, although GetEvent and GetReceiver
  // answer as they do on an empty context.
  context.PushEvent(nullptr, nullptr);
  EXPECT_EQ(context.GetDepth(), 2u);
  EXPECT_EQ(context.GetEvent(), nullptr);
  EXPECT_EQ(context.GetReceiver(), nullptr);
  context.PopEvent();
  // The probe pushed before the nulls is on top again, so the null level was removed without
  // touching the one below.
  const auto* top = vix::rtti::downcast<const ProbeEvent*>(context.GetEvent());
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->miValue, 7);
  context.PopEvent();
}

TEST(InvokationContext, AGenericCloneIsAnnouncedAndCopiesTheProperties) {
  TolvScriptInvokationContext context;
  const ProbeEvent probe(41);
  // Only the push is captured, so the expected text must be the whole output of making one clone.
  testing::internal::CaptureStdout();
  context.PushEvent(&probe, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "slowclone class<ShellProbeEvent>\n");
  const auto* top = vix::rtti::downcast<const ProbeEvent*>(context.GetEvent());
  ASSERT_NE(top, nullptr);
  EXPECT_NE(top, &probe);
  EXPECT_EQ(top->miValue, 41);
  context.PopEvent();
}

TEST(InvokationContext, DestructionDeletesTheClonesStillHeld) {
  const CountedEvent event(3);
  const int live = CountedEvent::sLive;
  {
    TolvScriptInvokationContext context;
    context.PushEvent(&event, nullptr);
    // The same event pushed twice gives two separate clones, hence a count of live + 2.
    context.PushEvent(&event, nullptr);
    EXPECT_EQ(CountedEvent::sLive, live + 2);
  }
  // The context left its scope with both levels still pushed, so its destructor alone brought the
  // count back.
  EXPECT_EQ(CountedEvent::sLive, live);
}

using InvokationContextDeathTest = ::testing::Test;

TEST_F(InvokationContextDeathTest, PopOnEmptyStacksStops) {
  TolvScriptInvokationContext context;
  // The statement runs in a child process, so the stop ends that child and the test itself
  // continues.
  EXPECT_DEATH(context.PopEvent(), vixtest::AssertCondition("mEventStack.size() > 0"));
}

TEST_F(InvokationContextDeathTest, UnbalancedStacksStopPushAndPop) {
  Receivers receivers;
  TolvScriptInvokationContext context;
  // With one event pushed, the pop below cannot stop on the empty-stack condition; only the
  // balance check is left to fail, with 1 event against 2 receivers.
  context.PushEvent(nullptr, &receivers.first);
  tolv::InvokationContextTestPeer::PushReceiverOnly(context, &receivers.second);
  const std::string balanced = vixtest::AssertCondition("mEventStack.size() == mReceiverStack.size()");
  // The push dies in a child process and changes nothing here, so the pop on the next line meets
  // the same unbalanced stacks.
  EXPECT_DEATH(context.PushEvent(nullptr, nullptr), balanced);
  EXPECT_DEATH(context.PopEvent(), balanced);
}

// The context outlives every level while its stacks grow inside one: a level's
// context is pushed, the stacks grow and shrink in it, the level's context is
// popped, and the next level's context hands its memory out again. Pushing
// then must not write into what the new level owns.
TEST(InvokationContext, StacksGrownInsideALevelStayValidAfterTheLevelEnds) {
  Receivers receivers;
  TolvScriptInvokationContext context;
  vix::AppContextStack& stack = vix::AppContextStack::GetRef();
  constexpr int kDepth = 64;

  stack.Push();
  for (int i = 0; i < kDepth; ++i)
    context.PushEvent(nullptr, &receivers.first);
  // The stacks are empty again but may keep the storage they grew to, and that storage is what
  // must not belong to the level ending below.
  for (int i = 0; i < kDepth; ++i)
    context.PopEvent();
  stack.Pop();

  stack.Push();
  constexpr size_t kBytes = 64 * 1024;
  // Allocated while the second level's context is current, so it could receive memory that the
  // first level gave back. Filling all 65536 bytes with 0xEE makes a stray write visible.
  auto* level = static_cast<unsigned char*>(::operator new(kBytes));
  std::memset(level, 0xEE, kBytes);
  const CountedEvent event(5);
  // Real clones and alternating receivers: even levels get the first, odd levels the second, so an
  // entry that is lost or misplaced shows up when reading back.
  for (int i = 0; i < kDepth; ++i)
    context.PushEvent(&event, i % 2 == 0 ? &receivers.first : &receivers.second);
  // Checked before the pops, right after the pushes that could have written through stale storage.
  EXPECT_TRUE(std::all_of(level, level + kBytes, [](unsigned char c) { return c == 0xEE; }));
  // Reads back from the top down: level 63 is odd and must give the second receiver, level 0 the
  // first.
  for (int i = kDepth - 1; i >= 0; --i) {
    EXPECT_EQ(context.GetReceiver(), i % 2 == 0 ? &receivers.first : &receivers.second);
    const auto* top = vix::rtti::downcast<const CountedEvent*>(context.GetEvent());
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->miValue, 5);
    context.PopEvent();
  }
  ::operator delete(level);
  // The block is deleted before this, while the context it was allocated under is still current.
  stack.Pop();
}

} // namespace
