// The timer controllable: schedules counted down at a fixed step, the
// expiry events in name order, starts and stops by function and by event,
// and receivers of an expiry that start or stop timers.
#include "component_harness.h"

#include "common/components/control/TimerControllable.h"
#include "common/events/timer_events.h"
#include "vix/object/LoadObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using comptest::CaptureOutput;
using comptest::EntityHarness;
using tolv::ent::TimerControllableData;
using tolv::ent::TimerControllableInst;
using vix::AddPooledString;
using vix::PoolString;

// Timers are keyed by pooled strings, so each literal name in these tests goes through the pool
// first.
PoolString P(const char* text) { return AddPooledString(text); }

class TimerTest : public ::testing::Test {
protected:
  void SetUp() override {
    // These two are defaults, not running timers: a start with a time of 0 or below looks its name
    // up here. "attack" gives 0.25, and a name without an entry runs out on the first update.
    mData.GetCountdownTimers().insert(P("attack"), 0.25f);
    mData.GetCountdownTimers().insert(P("idle"), 2.0f);
    mTimers = mEntity.Add<TimerControllableInst>(mData);
    mEntity.GetScene().mfDeltaTime = 0.1f;
  }
  // One update; what it printed.
  std::string Frame() {
    // Only the printed text is returned. Recorded events pile up over several calls, so a test
    // that wants those of a single update has to clear Events() itself.
    return CaptureOutput([&] { mTimers->Update(&mEntity.GetScene()); });
  }
  // The -1 means the name is not in the map. That differs from 0, which a timer still in the map
  // can hold, as "door" does after its start event.
  float Remaining(const char* name) const {
    auto it = mTimers->GetTimers().find(P(name));
    return it == mTimers->GetTimers().end() ? -1.0f : it->second;
  }
  std::vector<std::string>& Events() { return mEntity.Recorder().mEvents; }

  // Declared before mEntity so that it is destroyed after it: the component is built on this data
  // and must not outlive it. mTimers is a plain pointer that the fixture never deletes.
  TimerControllableData mData;
  EntityHarness mEntity;
  TimerControllableInst* mTimers = nullptr;
};

TEST_F(TimerTest, ClassesFamilyAndFunctions) {
  EXPECT_EQ(vix::rtti::Class::FindClass(P("TimerControllableData")), TimerControllableData::GetClassStatic());
  EXPECT_STREQ(mData.GetFamily().c_str(), "control");
  // The expiry event is the game world's one class.
  EXPECT_EQ(vix::rtti::Class::FindClass(P("TimerExpiredEvent")), tolv::ent::TimerExpiredEvent::GetClassStatic());
  std::vector<std::string> names = comptest::FunctionNames(TimerControllableInst::GetClassStatic());
  // Sorted because the test fixes which functions scripts can call, not the order they are
  // registered in. A new script function has to be added to the list below.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"StartTimer", "StopTimer"}));
  // Construction starts no timer, not even the defaults.
  EXPECT_TRUE(mTimers->GetTimers().empty());
}

// Each row starts its timers, then runs as many updates as it lists frames. At a step of 0.1, a
// time of 0.25 goes to 0.15, then 0.05, and runs out on the third. In the second row "b" is
// started before "a", yet "a,b" is expected, so order follows the name and not the start.
TEST_F(TimerTest, SchedulesAtATenthOfASecond) {
  struct Start {
    const char* name;
    float time;
  };
  struct Case {
    const char* label;
    std::vector<Start> starts;
    // Per frame (1-based), the expiry events in order, "" when none.
    std::vector<std::string> frames;
  } cases[] = {
      {"a quarter second runs out on the third update", {{"t", 0.25f}}, {"", "", "t"}},
      {"equal times expire together in name order", {{"b", 0.15f}, {"c", 1.0f}, {"a", 0.15f}}, {"", "a,b", ""}},
      {"0 without a default expires at once", {{"now", 0.0f}}, {"now"}},
      {"a negative time without a default too", {{"neg", -3.0f}}, {"neg"}},
      {"0 takes the default", {{"attack", 0.0f}}, {"", "", "attack"}},
      {"exactly the expiry margin expires", {{"edge", 0.005f}}, {"edge"}},
      {"just above it counts down first", {{"above", 0.006f}}, {"above"}},
      {"a whole second", {{"one", 1.0f}}, {"", "", "", "", "", "", "", "", "", "one"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A new entity for every row keeps timers and events of one case out of the next. It still
    // uses the fixture's mData, which is why "attack" with time 0 takes three updates.
    EntityHarness entity;
    auto* timers = entity.Add<TimerControllableInst>(mData);
    entity.GetScene().mfDeltaTime = 0.1f;
    for (const Start& s : c.starts)
      timers->StartTimer(P(s.name), s.time, false);
    for (size_t frame = 0; frame < c.frames.size(); ++frame) {
      entity.Recorder().mEvents.clear();
      std::string printed = CaptureOutput([&] { timers->Update(&entity.GetScene()); });
      std::string events, lines;
      for (const std::string& e : entity.Recorder().mEvents) {
        // An event is recorded as class name, colon, timer name. Without a colon, find gives npos
        // and adding 1 wraps to 0, so name becomes the whole text and the comparison below fails.
        const std::string name = e.substr(e.find(':') + 1);
        EXPECT_EQ(e, "TimerExpiredEvent:" + name);
        events += (events.empty() ? "" : ",") + name;
        // Update prints one line for each expiry, in the order of the events: "a,b" goes with
        // "TimerExpired: a" and then "TimerExpired: b".
        lines += "TimerExpired: " + name + "\n";
      }
      EXPECT_EQ(events, c.frames[frame]) << "frame " << frame + 1;
      EXPECT_EQ(printed, lines) << "frame " << frame + 1;
      for (const std::string& e : entity.Recorder().mEvents)
        EXPECT_FALSE(timers->IsRunning(P(e.substr(e.find(':') + 1).c_str())));
    }
  }
}

TEST_F(TimerTest, EachEventIsSentBeforeTheNextTimerIsLookedAt) {
  mTimers->StartTimer(P("a"), 0.05f, false);
  mTimers->StartTimer(P("b"), 0.05f, false);
  std::vector<float> seen;
  // The hook runs while an event is being delivered, so it sees the map in the middle of Update.
  // Reading "b" on both events shows how far the walk has come.
  mEntity.Recorder().mHook = [&](const vix::event::Event*) { seen.push_back(Remaining("b")); };
  Frame();
  // When a's event is delivered, b is still untouched.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_FLOAT_EQ(seen[0], 0.05f);
  // During its own event "b" is still in the map with exactly 0, not 0.05 - 0.1 = -0.05 and not
  // the -1 of a missing timer. It is removed only after delivery.
  EXPECT_EQ(seen[1], 0.0f);
  EXPECT_TRUE(mTimers->GetTimers().empty());
}

TEST_F(TimerTest, StartRestartAndStop) {
  mTimers->StartTimer(P("x"), 2.0f, false);
  Frame();
  // With restart off, a running timer keeps its time: 2.0 less one step stays 1.9. With restart
  // on, the new time replaces it, even a shorter one.
  mTimers->StartTimer(P("x"), 2.0f, false);
  EXPECT_FLOAT_EQ(Remaining("x"), 1.9f);
  mTimers->StartTimer(P("x"), 0.7f, true);
  EXPECT_FLOAT_EQ(Remaining("x"), 0.7f);
  mTimers->StartTimer(P("idle"), 0.5f, false);
  mTimers->StartTimer(P("idle"), 0.0f, true); // the default
  EXPECT_FLOAT_EQ(Remaining("idle"), 2.0f);

  mTimers->StopTimer(P("x"));
  mTimers->StopTimer(P("never"));
  EXPECT_EQ(Remaining("x"), -1.0f);
  // Expiring by hand sends the event but prints no line, unlike an expiry in Update. A name that
  // isn't running does nothing, and the stopped "x" leaves no event either.
  std::string printed = CaptureOutput([&] {
    mTimers->ExpireTimer(P("idle"));
    mTimers->ExpireTimer(P("never"));
  });
  EXPECT_EQ(printed, "");
  EXPECT_EQ(Events(), (std::vector<std::string>{"TimerExpiredEvent:idle"}));
  EXPECT_TRUE(mTimers->GetTimers().empty());
}

TEST_F(TimerTest, EventsStartAndStopThroughTheEntity) {
  tolv::ent::event::StartTimerEvent start("door", 0.0f, true);
  tolv::ent::event::StartTimerEvent timed("alarm", 0.3f, false);
  tolv::ent::event::StopTimerEvent stop("door");
  tolv::ent::TimerExpiredEvent other("door");
  EXPECT_TRUE(mEntity.GetEntity().Notify(&start));
  EXPECT_TRUE(mEntity.GetEntity().Notify(&timed));
  // "door" has no default, so its time stays 0. Starting alone does not expire it; that would take
  // an update, and none runs here.
  EXPECT_FLOAT_EQ(Remaining("door"), 0.0f);
  EXPECT_FLOAT_EQ(Remaining("alarm"), 0.3f);
  EXPECT_TRUE(mEntity.GetEntity().Notify(&stop));
  EXPECT_EQ(Remaining("door"), -1.0f);
  EXPECT_FALSE(mTimers->Notify(&other));
}

TEST_F(TimerTest, StopRemovesEveryTimerWithoutEvents) {
  mTimers->StartTimer(P("a"), 1.0f, false);
  // This one would run out on the very next update, so the silent Frame() below proves that Stop
  // really removed it.
  mTimers->StartTimer(P("b"), 0.0f, false);
  mTimers->Start(&mEntity.GetScene(), vix::TMatrix4<float>());
  mTimers->Stop(&mEntity.GetScene());
  EXPECT_TRUE(mTimers->GetTimers().empty());
  EXPECT_EQ(Frame(), "");
  EXPECT_TRUE(Events().empty());
}

// Receivers of an expiry change the running set while the expiries of the
// same update are delivered.
TEST_F(TimerTest, ReceiversStartRestartAndStopTimersDuringTheWalk) {
  mTimers->StartTimer(P("a"), 0.1f, false);
  mTimers->StartTimer(P("b"), 0.1f, false);
  mTimers->StartTimer(P("c"), 0.1f, false);
  mTimers->StartTimer(P("d"), 1.0f, false);
  mEntity.Recorder().mHook = [&](const vix::event::Event* event) {
    // The cast is unchecked. It holds because this test starts and stops timers by direct calls,
    // so expiries are the only events that reach the recorder.
    auto* expired = static_cast<const tolv::ent::TimerExpiredEvent*>(event);
    if (expired->GetName() == P("a")) {
      mTimers->StartTimer(P("a"), 0.2f, false); // starts anew though restart is off
      mTimers->StopTimer(P("b"));               // would have expired in this walk
      mTimers->StartTimer(P("new"), 0.05f, false);
      mTimers->StartTimer(P("d"), 0.3f, true);
    }
    if (expired->GetName() == P("c"))
      mTimers->ExpireTimer(P("c")); // already out: nothing more
  };
  Frame();
  EXPECT_EQ(Events(), (std::vector<std::string>{"TimerExpiredEvent:a", "TimerExpiredEvent:c"}));
  // a restarted and d restarted count from the next update; new also.
  EXPECT_FLOAT_EQ(Remaining("a"), 0.2f);
  // "d" and "new" sort after "a", so the walk had not reached them when they were started. Counted
  // in the same update, "d" would read 0.2 and "new" would already have run out.
  EXPECT_FLOAT_EQ(Remaining("d"), 0.3f);
  EXPECT_FLOAT_EQ(Remaining("new"), 0.05f);
  EXPECT_EQ(Remaining("b"), -1.0f);
  EXPECT_EQ(Remaining("c"), -1.0f);
  Events().clear();
  mEntity.Recorder().mHook = nullptr;
  Frame();
  EXPECT_EQ(Events(), (std::vector<std::string>{"TimerExpiredEvent:new"}));
  EXPECT_FLOAT_EQ(Remaining("a"), 0.1f);
}

TEST_F(TimerTest, DataFileGivesTheDefaults) {
  // The loaded object owns the defaults and is declared before the entity, so it outlives the
  // component that uses them.
  std::unique_ptr<vix::Object> loaded(vix::LoadObject((std::string(VIX_TEST_DATA_DIR) + "/components/timers.qsx").c_str()));
  auto* data = dynamic_cast<TimerControllableData*>(loaded.get());
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(data->GetCountdownTimers().size(), 3u);
  EntityHarness entity;
  auto* timers = entity.Add<TimerControllableInst>(*data);
  // A negative time takes the default just as 0 does, so the 1.5 expected below can only come from
  // the file.
  timers->StartTimer(P("respawn"), -1.0f, false);
  EXPECT_FLOAT_EQ(timers->GetTimers().find(P("respawn"))->second, 1.5f);
}

} // namespace
