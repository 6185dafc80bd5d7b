// Simple animatable playback: slots and their reset, the channel advance,
// requests with priorities and blends, the per-frame update with its events
// in order, the queue, the request events and the pose it builds.
#include "anim_fixtures.h"

#include "common/events/animation_events.h"
#include "common/events/timer_events.h"
#include "vix/lev2/gfx/gfxmaterial_wiibasic.h"
#include "vix/lev2/gfx/materialinst.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <set>
#include <string>

namespace {

using comptest::P;
using tolv::ent::SimpleAnimatableData;
using tolv::ent::SimpleAnimatableInst;

std::string Num(float f) {
  char buffer[32];
  // Six significant digits hide float rounding: a weight that has become 0.90000004 prints as
  // "0.9", and a whole frame prints without a point, as "3".
  std::snprintf(buffer, sizeof(buffer), "%g", double(f));
  return buffer;
}

std::string Channel(const SimpleAnimatableInst::AnimChannel& c) {
  // The animation decides, not the name: a slot whose asset did not load keeps its old name and
  // still has to print as empty.
  if (c.GetAnim() == nullptr)
    return "-";
  return std::string(c.mName.IsSet() ? c.mName.c_str() : "?") + "@" + Num(c.mFrame) + "w" + Num(c.mWeight);
}

// Every slot as "mask:current/previous pPriority;".
std::string Slots(const SimpleAnimatableInst& inst) {
  std::string out;
  // The order is that of the slot container, which gives "lower" before "upper" even though the
  // masks are inserted the other way round. The expected strings depend on it.
  for (const auto& entry : inst.GetSlots())
    out += std::string(entry.first.c_str()) + ":" + Channel(entry.second->mCurrent) + "/" +
           Channel(entry.second->mPrevious) + " p" + std::to_string(entry.second->miPriority) + ";";
  return out;
}

std::string Join(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items)
    out += (out.empty() ? "" : " ") + item;
  return out;
}

// Animations "a", "b", "c" of 20 frames, "none" whose asset did not load;
// the event table of "a" and, with masks, "upper" = tree(chest) and
// "lower" = ~upper.
class AnimTest : public ::testing::Test {
protected:
  // Tags 100 apart keep the animations distinguishable in a pose: the root, joint 1, has x = 101
  // under "a", 201 under "b" and 301 under "c".
  AnimTest() {
    a = animfix::MakeAnim(rig, 20, 100.0f);
    b = animfix::MakeAnim(rig, 20, 200.0f);
    c = animfix::MakeAnim(rig, 20, 300.0f);
  }

  // The data gets bare pointers to the fixture's animations, so it must not be used after the
  // fixture is gone. Tests declare it before the actor, which makes it outlive the component built
  // from it.
  std::unique_ptr<SimpleAnimatableData> Data(bool masks) {
    auto data = std::make_unique<SimpleAnimatableData>();
    data->GetAnimationMap().insert(P("a"), a.get());
    data->GetAnimationMap().insert(P("b"), b.get());
    data->GetAnimationMap().insert(P("c"), c.get());
    data->GetAnimationMap().insert(P("none"), nullptr);
    // Both entries sit near the ends of the 20 frames, so a wrap crosses 19.5 and then 1 within
    // one step of 3 frames.
    data->GetAnimSeqTableMap().insert(P("a"), animfix::MakeTable({{1.0f, "a1"}, {19.5f, "a19.5"}}));
    data->GetAnimSeqTableMap().insert(P("b"), animfix::MakeTable({{18.0f, "b18"}}));
    if (masks) {
      data->GetAnimMaskMap().insert(P("upper"), P("tree(chest)"));
      data->GetAnimMaskMap().insert(P("lower"), P("~upper"));
    }
    return data;
  }

  animfix::Rig rig;
  std::unique_ptr<vix::lev2::XgmAnim> a, b, c;
};

TEST_F(AnimTest, SlotsFollowTheMasksAndStartIdle) {
  auto plain = Data(false);
  animfix::Actor one(rig, *plain);
  EXPECT_EQ(Slots(one.Anim()), ":-/- p0;");
  EXPECT_EQ(one.Anim().GetSlots().begin()->first, SimpleAnimatableInst::DefaultMaskName());
  auto masked = Data(true);
  animfix::Actor two(rig, *masked);
  EXPECT_EQ(Slots(two.Anim()), "lower:-/- p0;upper:-/- p0;");
  std::string lists;
  for (const auto& entry : two.Anim().GetPlayingLists())
    lists += std::string(entry.first.c_str()) + ";";
  // Every animation of the data gets a playing list, including "none", which has no asset.
  EXPECT_EQ(lists, "a;b;c;none;");

  // DoStart leaves every slot idle again, whatever it played.
  two.Anim().PlayAnimationEx(P("lower"), P("a"), 3, 2.0f, 0.0f, true);
  // At speed 2 this takes "a" to frame 6, so the restart has a frame, a speed, a priority, a mask
  // and an event table to undo.
  two.Anim().Update(0.1f);
  two.Anim().DoStart(&two.Harness().GetScene(), vix::TMatrix4<float>());
  EXPECT_EQ(Slots(two.Anim()), "lower:-/- p0;upper:-/- p0;");
  const auto* lower = two.Anim().FindSlot(P("lower"));
  EXPECT_EQ(lower->mCurrent.mfSpeed, 1.0f);
  EXPECT_EQ(lower->mCurrent.mpEventTable, nullptr);
  EXPECT_EQ(animfix::Joints(lower->mCurrent.mMask), animfix::Joints(vix::lev2::XgmAnimMask()));
  EXPECT_EQ(lower->mfBlendRate, 0.0f);
}

// One advance of a 20-frame channel from a given frame, with the table
// entries it fires (table of "a" plus entries at 0, 8, 10, 19 and 20).
TEST_F(AnimTest, AdvanceWrapsOrClampsAndFiresTheCrossedSpans) {
  auto data = Data(false);
  animfix::Actor actor(rig, *data);
  // The table belongs to the test rather than to the data, so the channel below can use entries
  // that "a" itself does not have.
  std::unique_ptr<tolv::ent::AnimSeqTable> table(animfix::MakeTable(
      {{0.0f, "0"}, {1.0f, "1"}, {8.0f, "8"}, {10.0f, "10"}, {19.0f, "19"}, {20.0f, "20"}}));
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A looping channel wraps at 20: from 18.5, three frames lead to 21.5, which becomes 1.5, and
  // the entries in 18.5 to 20 fire before those in 0 to 1.5. The entry at 0 stays silent on a
  // wrap. A channel that plays once stops at 19 or 0 instead and reports the finish there. However
  // many rounds a step spans, an entry fires once: speed 2 for 1 s is 60 frames, three rounds. A
  // step that is not finite leaves the frame alone and fires nothing.
  struct Case {
    bool loop;
    float speed, dt, from;
    float to;
    bool finished;
    const char* fired;
  } cases[] = {
      {true, 1.0f, 0.1f, 5.0f, 8.0f, false, "8"},
      {true, 1.0f, 0.1f, 18.5f, 1.5f, true, "19 20 1"},
      {true, 1.0f, 0.1f, 17.0f, 0.0f, true, "19 20"},
      {true, -1.0f, 0.1f, 1.0f, 18.0f, true, "1 19 20"},
      {true, -1.0f, 0.1f, 12.0f, 9.0f, false, "10"},
      {true, 1e9f, 0.1f, 0.0f, 0.0f, true, "1 8 10 19 20"},
      {true, -1e9f, 0.1f, 0.0f, 0.0f, true, "1 8 10 19 20"},
      {true, 2.0f, 1.0f, 0.0f, 0.0f, true, "1 8 10 19 20"},
      {false, 1.0f, 0.1f, 18.5f, 19.0f, true, "19"},
      {false, 1.0f, 1.0f / 60.0f, 19.0f, 19.5f, false, ""},
      {false, 1.0f, 1.0f / 60.0f, 19.5f, 19.0f, true, "19"},
      {false, -1.0f, 0.1f, 1.0f, 0.0f, true, "0"},
      {false, 1e9f, 0.1f, 3.0f, 19.0f, true, "8 10 19"},
      {true, nan, 0.1f, 4.0f, 4.0f, false, ""},
      {true, 1.0f, inf, 4.0f, 4.0f, false, ""},
      {false, -inf, 0.1f, 4.0f, 4.0f, false, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.loop ? "loop" : "once") + " speed " + Num(k.speed) + " dt " + Num(k.dt) +
                 " from " + Num(k.from));
    // A fresh channel for each case, set up by hand instead of through a request, so that it can
    // begin on any frame, such as 19.5, past the last whole one.
    SimpleAnimatableInst::AnimChannel channel(&actor.Anim());
    channel.BindAnim(a.get());
    channel.mbLoop = k.loop;
    channel.mfSpeed = k.speed;
    channel.mFrame = k.from;
    channel.mpEventTable = table.get();
    actor.Events().clear();
    // Each advance begins from the bind pose, so no case builds on the pose left by the one
    // before.
    actor.ModelInst()->RefLocalPose().BindPose();
    const bool finished =
        SimpleAnimatableInst::AdvanceChannel(channel, k.dt, actor.ModelInst(), &actor.Harness().GetEntity());
    EXPECT_EQ(finished, k.finished);
    EXPECT_FLOAT_EQ(channel.mFrame, k.to);
    std::string fired;
    // The recorder writes "TimerExpiredEvent:8"; only the part after the colon is compared.
    for (const std::string& event : actor.Events())
      fired += (fired.empty() ? "" : " ") + event.substr(event.find(':') + 1);
    EXPECT_EQ(fired, k.fired);
    // Without a listener nothing is fired.
    channel.mFrame = k.from;
    actor.Events().clear();
    actor.ModelInst()->RefLocalPose().BindPose();
    SimpleAnimatableInst::AdvanceChannel(channel, k.dt, actor.ModelInst(), nullptr);
    EXPECT_TRUE(actor.Events().empty());
    // Unbinds while the model instance and the component still exist; the channel itself goes out
    // of scope at the end of each pass.
    channel.BindAnim(nullptr);
  }
}

// Requests at a fixed step of 0.1 s (3 frames at speed 1).
TEST_F(AnimTest, RequestsFollowPrioritiesAndBlends) {
  auto data = Data(false);
  struct Step {
    const char* label;
    std::function<void(SimpleAnimatableInst&)> act;
    const char* slots; // after the act and, unless empty, after one update
  };
  // Captures by value, because the returned function runs long after the arguments of this call
  // are gone.
  auto play = [](const char* name, int priority, float blend) {
    return [=](SimpleAnimatableInst& s) { s.PlayAnimationEx(P(""), P(name), priority, 1.0f, blend, true); };
  };
  auto update = [](SimpleAnimatableInst& s) { s.Update(0.1f); };
  // A request passes when its priority equals or exceeds the slot's. A request for the name
  // already playing skips that test, sets the priority and does not restart the animation. During
  // a blend the weights move by dt / blend: over 1 s, one update gives b 0.1 and a 0.9. A further
  // request keeps the heavier of the two as its previous channel, at weight 1, and drops the
  // other. In the 0.2 s blend, a stays at frame 3 in the update that brings its weight to 0.
  struct Sequence {
    const char* name;
    std::vector<Step> steps;
  } sequences[] = {
      {"priorities",
       {{"a at 2", play("a", 2, 0.0f), ":a@0w1/- p2;"},
        {"update", update, ":a@3w1/- p2;"},
        {"lower request ignored", play("b", 1, 0.0f), ":a@3w1/- p2;"},
        {"same name sets a lower priority only", play("a", 0, 0.0f), ":a@3w1/- p0;"},
        {"now b is accepted", play("b", 1, 0.0f), ":b@0w1/- p1;"},
        {"update", update, ":b@3w1/- p1;"},
        {"ChangePriority(0)", [](SimpleAnimatableInst& s) { s.ChangePriority(0); }, ":b@3w1/- p0;"},
        {"c at 0 accepted", play("c", 0, 0.0f), ":c@0w1/- p0;"}}},
      {"blend twice, previous still heavy",
       {{"a", play("a", 0, 0.0f), ":a@0w1/- p0;"},
        {"update", update, ":a@3w1/- p0;"},
        {"blend to b over 1 s", play("b", 0, 1.0f), ":b@0w0/a@3w1 p0;"},
        {"update", update, ":b@3w0.1/a@6w0.9 p0;"},
        {"a time step that is not a number changes nothing",
         [](SimpleAnimatableInst& s) { s.Update(std::numeric_limits<float>::quiet_NaN()); }, ":b@3w0.1/a@6w0.9 p0;"},
        {"c while a weighs 0.9: a stays, b dropped", play("c", 0, 1.0f), ":c@0w0/a@6w1 p0;"}}},
      {"blend twice, previous light",
       {{"a", play("a", 0, 0.0f), ":a@0w1/- p0;"},
        {"blend to b over 0.2 s", play("b", 0, 0.2f), ":b@0w0/a@0w1 p0;"},
        {"update", update, ":b@3w0.5/a@3w0.5 p0;"},
        {"update", update, ":b@6w1/a@3w0 p0;"},
        {"c: b becomes the previous one", play("c", 0, 0.2f), ":c@0w0/b@6w1 p0;"}}},
      {"no blend switches at once",
       {{"a", play("a", 0, 0.0f), ":a@0w1/- p0;"},
        {"b without blend", play("b", 0, 0.0f), ":b@0w1/- p0;"}}},
      {"unknown names do nothing",
       {{"a", play("a", 0, 0.0f), ":a@0w1/- p0;"}, {"x", play("x", 5, 0.0f), ":a@0w1/- p0;"}}},
  };
  for (const Sequence& seq : sequences) {
    // A new actor for each sequence, while the steps inside one build on each other.
    animfix::Actor actor(rig, *data);
    for (const Step& step : seq.steps) {
      step.act(actor.Anim());
      // The state is compared directly after the act, so each update has to be a step of its own.
      EXPECT_EQ(Slots(actor.Anim()), step.slots) << seq.name << ": " << step.label;
    }
  }
}

// The request comes with priority 0 against the slot's 2 and still empties the slot, so a missing
// asset is not subject to the priority test. The slot's priority remains 2.
TEST_F(AnimTest, AnAssetThatDidNotLoadStopsTheSlotWithAWarning) {
  auto data = Data(false);
  animfix::Actor actor(rig, *data);
  actor.Anim().PlayAnimationEx(P(""), P("a"), 2, 1.0f, 0.0f, true);
  const std::string printed =
      comptest::CaptureOutput([&] { actor.Anim().PlayAnimationEx(P(""), P("none"), 0, 1.0f, 0.0f, true); });
  EXPECT_EQ(printed, "WARNING: Anim is not loaded: none\n");
  EXPECT_EQ(Slots(actor.Anim()), ":-/- p2;");
  // The name of the last animation remains although nothing is bound any more.
  EXPECT_EQ(actor.Anim().FindSlot(P(""))->mCurrent.mName, P("a"));
  // An empty slot advances nothing and reports no finish.
  actor.Anim().Update(0.1f);
  EXPECT_TRUE(actor.Events().empty());
}

TEST_F(AnimTest, MaskFallbacksAndMaskExpressionsOnNamedSlots) {
  auto masked = Data(true);
  animfix::Actor actor(rig, *masked);
  actor.Anim().PlayAnimationEx(P("upper"), P("a"), 1, 1.0f, 0.0f, true);
  // Only the named slot changes, and its channel carries the joints of that slot's mask.
  EXPECT_EQ(Slots(actor.Anim()), "lower:-/- p0;upper:a@0w1/- p1;");
  EXPECT_EQ(animfix::Joints(actor.Anim().FindSlot(P("upper"))->mCurrent.mMask), "j0 j2 j3");
  // An unknown mask, and the default one, play on every slot.
  actor.Anim().PlayAnimationEx(P("tail"), P("b"), 1, 1.0f, 0.0f, true);
  EXPECT_EQ(Slots(actor.Anim()), "lower:b@0w1/- p1;upper:b@0w1/- p1;");
  EXPECT_EQ(animfix::Joints(actor.Anim().FindSlot(P("lower"))->mCurrent.mMask), "j1 j4 j5");
  // All these requests have priority 1, the same as the slots they replace, so each is accepted.
  tolv::ent::event::PlayAnimationEvent event("", "c", 1, 1.0f, 0.0f, false);
  EXPECT_TRUE(actor.Anim().Notify(&event));
  EXPECT_EQ(Slots(actor.Anim()), "lower:c@0w1/- p1;upper:c@0w1/- p1;");
  // Without masks an unknown mask goes to the default slot.
  auto plain = Data(false);
  animfix::Actor other(rig, *plain);
  other.Anim().PlayAnimationEx(P("upper"), P("a"), 0, 1.0f, 0.0f, true);
  EXPECT_EQ(Slots(other.Anim()), ":a@0w1/- p0;");
  // The default slot keeps the mask of a newly constructed XgmAnimMask even though the request
  // named "upper".
  EXPECT_EQ(animfix::Joints(other.Anim().FindSlot(P(""))->mCurrent.mMask), animfix::Joints(vix::lev2::XgmAnimMask()));
}

TEST_F(AnimTest, RequestEventsAndScriptFunctions) {
  auto masked = Data(true);
  animfix::Actor actor(rig, *masked);
  SimpleAnimatableInst& anim = actor.Anim();
  tolv::ent::event::PlayAnimationEvent play("lower", "a", 2, 1.0f, 0.0f, true);
  EXPECT_TRUE(anim.Notify(&play));
  // The arguments are given as text in the order mask, name, priority, speed, blend time, loop.
  comptest::CallFunction(&anim, "PlayAnimationEx", {"upper", "b", "3", "2", "0", "false"});
  EXPECT_EQ(Slots(anim), "lower:a@0w1/- p2;upper:b@0w1/- p3;");
  EXPECT_EQ(anim.FindSlot(P("upper"))->mCurrent.mfSpeed, 2.0f);
  tolv::ent::event::ChangeAnimationSpeedEvent speed(0.5f);
  EXPECT_TRUE(anim.Notify(&speed));
  EXPECT_EQ(anim.FindSlot(P("lower"))->mCurrent.mfSpeed, 0.5f);
  EXPECT_EQ(anim.FindSlot(P("upper"))->mCurrent.mfSpeed, 0.5f);
  // Addresses slots by the animation they play, so only "lower", which plays "a", gets the 7.
  tolv::ent::event::AnimationPriority named("a", 7);
  EXPECT_TRUE(anim.Notify(&named));
  EXPECT_EQ(Slots(anim), "lower:a@0w1/- p7;upper:b@0w1/- p3;");
  tolv::ent::event::MaskPriority masks("upper", 5);
  EXPECT_TRUE(anim.Notify(&masks));
  // An unknown mask is reported as handled but changes no slot. Play requests differ: for them an
  // unknown mask means every slot.
  tolv::ent::event::MaskPriority nomask("tail", 9);
  EXPECT_TRUE(anim.Notify(&nomask));
  EXPECT_EQ(Slots(anim), "lower:a@0w1/- p7;upper:b@0w1/- p5;");
  tolv::ent::event::PriorityEvent all(1);
  EXPECT_TRUE(anim.Notify(&all));
  EXPECT_EQ(Slots(anim), "lower:a@0w1/- p1;upper:b@0w1/- p1;");
  tolv::ent::TimerExpiredEvent other("x");
  EXPECT_FALSE(anim.Notify(&other));

  // Frame and speed functions by name, on all slots or on the slots playing
  // the name.
  struct Call {
    const char* function;
    std::vector<const char*> arguments;
    const char* slots;
  } calls[] = {
      {"ChangeAnimationFrameToLast", {}, "lower:a@19w1/- p1;upper:b@19w1/- p1;"},
      {"ChangeAnimationFrameToFirstEx", {"b"}, "lower:a@19w1/- p1;upper:b@0w1/- p1;"},
      {"ChangeAnimationFrameToMiddle", {"0.5"}, "lower:a@9.5w1/- p1;upper:b@9.5w1/- p1;"},
      {"ChangeAnimationFrameToMiddleEx", {"a", "2"}, "lower:a@19w1/- p1;upper:b@9.5w1/- p1;"},
      {"ChangeAnimationFrameToMiddleEx", {"b", "-1"}, "lower:a@19w1/- p1;upper:b@0w1/- p1;"},
      {"ChangeAnimationFrameToLastEx", {"b"}, "lower:a@19w1/- p1;upper:b@19w1/- p1;"},
      {"ChangeAnimationFrameToFirst", {}, "lower:a@0w1/- p1;upper:b@0w1/- p1;"},
      {"ChangeAnimationPriority", {"b", "4"}, "lower:a@0w1/- p1;upper:b@0w1/- p4;"},
      {"ChangeMaskPriority", {"lower", "6"}, "lower:a@0w1/- p6;upper:b@0w1/- p4;"},
      {"ChangePriority", {"0"}, "lower:a@0w1/- p0;upper:b@0w1/- p0;"},
      {"PlayAnimation", {"c", "1", "0", "true"}, "lower:c@0w1/- p0;upper:c@0w1/- p0;"},
  };
  for (const Call& call : calls) {
    // A row has to have zero, one, two or four arguments, since the default case reads four.
    switch (call.arguments.size()) {
    case 0: comptest::CallFunction(&anim, call.function, {}); break;
    case 1: comptest::CallFunction(&anim, call.function, {call.arguments[0]}); break;
    case 2: comptest::CallFunction(&anim, call.function, {call.arguments[0], call.arguments[1]}); break;
    default:
      comptest::CallFunction(&anim, call.function,
                             {call.arguments[0], call.arguments[1], call.arguments[2], call.arguments[3]});
    }
    EXPECT_EQ(Slots(anim), call.slots) << call.function;
  }
  // Both slots play "c" by now, so the call by name reaches "upper" as well.
  comptest::CallFunction(&anim, "ChangeAnimationSpeedEx", {"c", "3"});
  EXPECT_EQ(anim.FindSlot(P("upper"))->mCurrent.mfSpeed, 3.0f);

  std::vector<std::string> names = comptest::FunctionNames(SimpleAnimatableInst::GetClassStatic());
  std::set<std::string> want = {"FlushQueue",
                                "QueueAnimation",
                                "PlayAnimation",
                                "PlayAnimationEx",
                                "ChangeAnimationSpeed",
                                "ChangeAnimationSpeedEx",
                                "ChangeAnimationFrameToFirst",
                                "ChangeAnimationFrameToFirstEx",
                                "ChangeAnimationFrameToLast",
                                "ChangeAnimationFrameToLastEx",
                                "ChangeAnimationFrameToMiddle",
                                "ChangeAnimationFrameToMiddleEx",
                                "ChangeAnimationPriority",
                                "ChangeMaskPriority",
                                "ChangePriority"};
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), want);
  // The set above would hide a function registered twice; comparing the counts shows it.
  EXPECT_EQ(names.size(), want.size());
}

// Lower plays "a" looping, upper "b" once at double speed; each update moves
// 3 and 6 frames. Every slot's events reach the entity before the next slot
// advances.
TEST_F(AnimTest, UpdateDeliversTableAndFinishEventsInSlotOrder) {
  auto masked = Data(true);
  animfix::Actor actor(rig, *masked);
  actor.Anim().PlayAnimationEx(P("lower"), P("a"), 0, 1.0f, 0.0f, true);
  actor.Anim().PlayAnimationEx(P("upper"), P("b"), 0, 2.0f, 0.0f, false);
  // One string per update. "b" goes 6, 12, 18 and then stops at 19; it tries to pass the end again
  // in each later update, so its finish repeats, while b18 fires once. "a" reaches 18 in the sixth
  // update and wraps from 21 to 1 in the seventh, firing 19.5, then 1, then its finish, all before
  // the event of "upper".
  const char* want[] = {
      "TimerExpiredEvent:a1",
      "",
      "TimerExpiredEvent:b18",
      "AnimFinishEvent:b",
      "AnimFinishEvent:b",
      "AnimFinishEvent:b",
      "TimerExpiredEvent:a19.5 TimerExpiredEvent:a1 AnimFinishEvent:a AnimFinishEvent:b",
      "AnimFinishEvent:b",
  };
  for (const char* events : want) {
    actor.Events().clear();
    actor.Anim().Update(0.1f);
    EXPECT_EQ(Join(actor.Events()), events);
  }
  EXPECT_EQ(Slots(actor.Anim()), "lower:a@4w1/- p0;upper:b@19w1/- p0;");
}

// A request made by a receiver of a finish acts at once, before the next
// slot advances; the blend's previous channel never fires.
TEST_F(AnimTest, ReceiversMayRequestDuringTheUpdate) {
  auto plain = Data(false);
  animfix::Actor actor(rig, *plain);
  actor.Anim().PlayAnimationEx(P(""), P("b"), 0, 1.0f, 0.0f, false);
  // Starting on frame 19 makes the next update finish "b" without crossing its entry at 18, so the
  // finish is the only event.
  actor.Anim().ChangeAnimationFrameToLast();
  // The hook runs inside Update, while the slot is still being handled. The new channel must come
  // out at frame 0 with weight 0, not moved by the step in progress.
  actor.Harness().Recorder().mHook = [&](const vix::event::Event* event) {
    if (dynamic_cast<const tolv::ent::event::AnimFinishEvent*>(event) != nullptr)
      actor.Anim().PlayAnimationEx(P(""), P("a"), 0, 1.0f, 1.0f, true);
  };
  actor.Anim().Update(0.1f);
  EXPECT_EQ(Join(actor.Events()), "AnimFinishEvent:b");
  EXPECT_EQ(Slots(actor.Anim()), ":a@0w0/b@19w1 p0;");
  // Removed so that the second update shows the blend alone, with no further request.
  actor.Harness().Recorder().mHook = nullptr;
  actor.Events().clear();
  actor.Anim().Update(0.1f);
  // Only the current channel fires its table and reports its finish; b,
  // fading on its last frame, does neither.
  EXPECT_EQ(Join(actor.Events()), "TimerExpiredEvent:a1");
  EXPECT_EQ(Slots(actor.Anim()), ":a@3w0.1/b@19w0.9 p0;");
}

// An event of the table that starts another animation on the slot while the
// slot advances: the new animation starts at its own frame 0 (the frame the
// old one reached may lie beyond the new one's end).
TEST_F(AnimTest, ATableEventThatStartsAnotherAnimationKeepsItsStart) {
  auto plain = Data(false);
  // Its frames are 0 and 1, so the frame 3 that "a" reaches in the same step would not be valid
  // here.
  auto brief = animfix::MakeAnim(rig, 2, 500.0f);
  plain->GetAnimationMap().insert(P("brief"), brief.get());
  auto* table = plain->GetAnimSeqTableMap().find(P("a"))->second;
  // The event goes to the entity, whose component takes it as a play request. The step from 0 to 3
  // crosses it at 2.
  table->GetEventTable().insert(2.0f, new tolv::ent::event::PlayAnimationEvent("", "brief", 0, 1.0f, 0.0f, true));
  animfix::Actor actor(rig, *plain);
  actor.Anim().PlayAnimationEx(P(""), P("a"), 0, 1.0f, 0.0f, true);
  actor.Anim().Update(0.1f);
  EXPECT_EQ(Slots(actor.Anim()), ":brief@0w1/- p0;");
  // The hips show brief's first frame.
  EXPECT_NEAR(actor.ModelInst()->RefLocalPose().RefJointMatrix(1).GetElemXY(0, 3), 501.0f, 1e-3f);
  // A third of the usual step is exactly one frame, from 0 to 1, which stays short of the wrap at
  // 2.
  actor.Anim().Update(0.1f / 3.0f);
  EXPECT_EQ(Slots(actor.Anim()), ":brief@1w1/- p0;");
}

TEST_F(AnimTest, QueuedAnimationsPlayInTurn) {
  auto plain = Data(false);
  animfix::Actor actor(rig, *plain);
  SimpleAnimatableInst& anim = actor.Anim();
  // Shows that the queue ignores this: the first queued animation starts on the slot at once and
  // sets its priority to 0.
  anim.ChangePriority(5);
  anim.QueueAnimation(P("a"), 1.0f, 0.0f, false);
  EXPECT_EQ(Slots(anim), ":a@0w1/- p0;");
  anim.QueueAnimation(P("x"), 1.0f, 0.0f, false);
  anim.QueueAnimation(P("b"), 2.0f, 0.0f, true);
  // The animation now playing stays at the front of the queue until it finishes, so "a" counts
  // along with "x" and "b".
  EXPECT_EQ(anim.GetQueue().size(), 3u);
  // "a" runs 20 frames at 3 per update: it finishes at the 7th update, and
  // the unknown "x" takes the queue's front without playing.
  for (int i = 0; i < 7; ++i)
    anim.Update(0.1f);
  EXPECT_EQ(anim.GetQueue().size(), 2u);
  EXPECT_EQ(anim.GetQueue().front().mName, P("x"));
  EXPECT_EQ(Slots(anim), ":a@19w1/- p0;");
  // "a" stays on its last frame and finishes again; "b" starts.
  anim.Update(0.1f);
  // Each finish removes one entry and tries the next. The unknown "x" therefore costs one extra
  // update, which works because "a", stopped at 19, finishes again.
  ASSERT_EQ(anim.GetQueue().size(), 1u);
  EXPECT_EQ(Slots(anim), ":b@0w1/- p0;");
  // "b" loops at 6 frames per update and finishes at its first wrap; the
  // queue empties and b keeps playing.
  for (int i = 0; i < 4; ++i)
    anim.Update(0.1f);
  EXPECT_TRUE(anim.GetQueue().empty());
  EXPECT_EQ(Slots(anim), ":b@4w1/- p0;");
  // With the queue empty, "c" starts at once although "b" is still looping; "a" has to wait behind
  // it.
  anim.QueueAnimation(P("c"), 1.0f, 0.0f, false);
  anim.QueueAnimation(P("a"), 1.0f, 0.0f, false);
  anim.ChangePriority(3);
  // Flushing drops the waiting "a" and sets the priority from 3 back to 0, but leaves the
  // animation that is playing alone.
  anim.FlushQueue();
  EXPECT_TRUE(anim.GetQueue().empty());
  EXPECT_EQ(Slots(anim), ":c@0w1/- p0;");
}

TEST_F(AnimTest, WithoutAModelInstanceNothingHappens) {
  auto masked = Data(true);
  animfix::Actor actor(rig, *masked, false);
  SimpleAnimatableInst& anim = actor.Anim();
  // Captures the output because even the request for "none" has to stay silent here; with a model
  // instance it would print the warning.
  const std::string printed = comptest::CaptureOutput([&] {
    anim.PlayAnimationEx(P("lower"), P("a"), 1, 1.0f, 0.0f, true);
    anim.PlayAnimation(P("none"), 1.0f, 0.0f, true);
    anim.QueueAnimation(P("b"), 1.0f, 0.5f, false);
    tolv::ent::event::PlayAnimationEvent play("", "c", 1, 1.0f, 0.0f, false);
    anim.Notify(&play);
    // Twenty updates are 2 s, long enough for any of these 20-frame animations to finish had one
    // been started.
    for (int i = 0; i < 20; ++i)
      anim.Update(0.1f);
  });
  EXPECT_EQ(printed, "");
  EXPECT_EQ(Slots(anim), "lower:-/- p0;upper:-/- p0;");
  EXPECT_TRUE(actor.Events().empty());
}

// The pose through the joint matrices: the component's contributions at
// known frames give the same matrices as the same states posed by hand.
TEST_F(AnimTest, ThePoseBlendsTheSlotsChannelsOnTheirJoints) {
  auto masked = Data(true);
  animfix::Actor actor(rig, *masked);
  SimpleAnimatableInst& anim = actor.Anim();
  anim.PlayAnimationEx(P("upper"), P("a"), 0, 1.0f, 0.0f, true);
  // "lower" plays "a" for one update before it blends to "b", which leaves the outgoing channel at
  // frame 6 with weight 0.9 and the incoming one at frame 3 with 0.1.
  anim.PlayAnimationEx(P("lower"), P("a"), 0, 1.0f, 0.0f, true);
  anim.Update(0.1f);
  anim.PlayAnimationEx(P("lower"), P("b"), 0, 1.0f, 1.0f, true);
  anim.Update(0.1f);
  EXPECT_EQ(Slots(anim), "lower:b@3w0.1/a@6w0.9 p0;upper:a@6w1/- p0;");

  vix::lev2::XgmModelInst reference(&rig.Model());
  vix::lev2::XgmAnimState upper, lower_a, lower_b;
  tolv::ent::ParseBoneMaskExpression(upper.mMask, rig.Skeleton(), *masked, P("upper"));
  tolv::ent::ParseBoneMaskExpression(lower_a.mMask, rig.Skeleton(), *masked, P("lower"));
  // Both channels of the blend cover the same joints; "upper" covers the remaining ones, so no
  // joint gets contributions from both slots.
  lower_b.mMask = lower_a.mMask;
  upper.BindAnim(a.get());
  upper.mFrame = 6.0f;
  lower_a.BindAnim(a.get());
  lower_a.mFrame = 6.0f;
  lower_a.mWeight = 0.9f;
  lower_b.BindAnim(b.get());
  lower_b.mFrame = 3.0f;
  lower_b.mWeight = 0.1f;
  auto& pose = reference.RefLocalPose();
  // The reference repeats the sequence by hand: bind pose, the current and previous channel of
  // "lower", then "upper". ApplyBlends comes last, after every contribution has been added.
  pose.BindPose();
  pose.ApplyAnimState(&lower_b);
  pose.ApplyAnimState(&lower_a);
  pose.ApplyAnimState(&upper);
  pose.ApplyBlends();
  const auto& got = actor.ModelInst()->RefLocalPose();
  for (int j = 0; j < rig.Skeleton().GetNumJoints(); ++j)
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(got.RefJointMatrix(j).GetElemXY(k, r), pose.RefJointMatrix(j).GetElemXY(k, r), 1e-3f)
            << "joint " << j << " element " << k << "," << r;
  // The hips (root, lower) sit between a's (101, 6) and b's (201, 3).
  EXPECT_NEAR(got.RefJointMatrix(1).GetElemXY(0, 3), 111.0f, 1e-3f);
  // y is 0.1 * 3 + 0.9 * 6 = 5.7, and x above is 0.1 * 201 + 0.9 * 101 = 111.
  EXPECT_NEAR(got.RefJointMatrix(1).GetElemXY(1, 3), 5.7f, 1e-3f);
}

} // namespace

namespace {

// A rig model with a basic material "skin", and an animation of 20 frames
// whose texture-coordinate channel for "skin" moves by (frame, 0).
class AnimMaterialTest : public AnimTest {
protected:
  // The base fixture is constructed first, so the rig already has the skeleton that MakeAnim
  // reads. The material joins the model here, before a test builds a model instance from it.
  AnimMaterialTest() {
    auto* skin = new vix::lev2::GfxMaterialWiiBasic();
    skin->SetName(P("skin"));
    rig.Model().AddMaterial(skin);
    rig.Model().AdoptMaterial(skin);
    uv = animfix::MakeAnim(rig, 20, 400.0f);
    // The first argument repeats the material's name, "skin".
    auto* channel = new vix::lev2::XgmMatrixAnimChannel(P("skin"), P("uv"), P("UvTransform"));
    vix::lev2::XgmAnim::KeepChannel(channel);
    channel->ReserveFrames(20);
    for (int f = 0; f < 20; ++f) {
      vix::TMatrix4<float> m;
      m.SetTranslation(float(f), 0.0f, 0.0f);
      channel->AddFrame(m);
    }
    uv->AddChannel(channel->GetChannelName(), channel);
  }

  std::unique_ptr<vix::lev2::XgmAnim> uv;
};

TEST_F(AnimMaterialTest, MaterialItemsFollowTheCurrentChannelsAnimation) {
  auto data = Data(false);
  data->GetAnimationMap().insert(P("uv"), uv.get());
  animfix::Actor actor(rig, *data);
  SimpleAnimatableInst& anim = actor.Anim();
  // A reference to the live list, so the later checks see items come and go without fetching it
  // again.
  const auto& items = actor.ModelInst()->RefMaterialState().GetItems();
  const auto* slot = anim.FindSlot(P(""));
  anim.PlayAnimationEx(P(""), P("uv"), 0, 1.0f, 0.0f, true);
  ASSERT_EQ(items.size(), 1u);
  // The item is filed under the address of the slot's current channel.
  EXPECT_EQ(items[0].first, &slot->mCurrent);
  // The advance applies the item at the channel's frame.
  anim.Update(0.1f);
  auto* item = dynamic_cast<vix::lev2::XgmMaterialInstItemMatrix*>(items[0].second);
  ASSERT_NE(item, nullptr);
  // One update moves 3 frames, and the channel's matrix at frame 3 is a translation by 3 in x.
  EXPECT_FLOAT_EQ(item->GetMatrix().GetElemXY(0, 3), 3.0f);
  // Blending away copies the channel without its items; the new current
  // animation has none, so none is left.
  anim.PlayAnimationEx(P(""), P("a"), 0, 1.0f, 0.5f, true);
  EXPECT_EQ(Slots(anim), ":a@0w0/uv@3w1 p0;");
  EXPECT_TRUE(items.empty());
  anim.PlayAnimationEx(P(""), P("uv"), 0, 1.0f, 0.0f, true);
  // Starting "uv" again creates its item anew, which gives the failed request below something to
  // remove.
  EXPECT_EQ(items.size(), 1u);
  // An asset that did not load unbinds both channels and their items.
  comptest::CaptureOutput([&] { anim.PlayAnimationEx(P(""), P("none"), 0, 1.0f, 0.0f, true); });
  EXPECT_TRUE(items.empty());
}

} // namespace
