// The timer controllable pair.
#include "common/components/control/TimerControllable.h"

#include "common/events/timer_events.h"
#include "pkg/ent/entity.h"
#include "pkg/ent/scene.h"
#include "vix/kernel/debug.h"
#include "vix/reflect/DirectObjectMapProperty.h"
#include "vix/reflect/ObjectFunctor.h"

#include <algorithm>

namespace tolv::ent {

using vix::PoolString;

// Keeps named countdown timers for an entity and tells the entity when one runs out. Reflected
// functors, events and direct calls all end in StartTimer and StopTimer, while DoUpdate passes the
// scene's frame time to CountDown, which sends the expiry events. A timer that runs out during a
// countdown stays in mTimers until the walk ends, so mExpired marks it as no longer running.
// mStartedWhileCounting marks the timers that event receivers began during that same walk.
void TimerControllableData::Describe() {
  vix::ent::ComponentDataClass::SetFamily(GetClassStatic(), "control");
  GetClassStatic()->Description().AddProperty(
      "CountdownTimers",
      new vix::reflect::DirectObjectMapPropertyType<Durations>(&TimerControllableData::mCountdownTimers));
}

vix::ent::ComponentInst* TimerControllableData::CreateComponent(vix::ent::Entity* entity) const {
  return new TimerControllableInst(this, entity);
}

void TimerControllableInst::Describe() {
  using vix::reflect::MakeObjectFunctor;
  auto& d = GetClassStatic()->Description();
  d.AddFunctor("StartTimer", MakeObjectFunctor(&TimerControllableInst::StartTimer));
  d.AddFunctor("StopTimer", MakeObjectFunctor(&TimerControllableInst::StopTimer));
}

TimerControllableInst::TimerControllableInst(const TimerControllableData* data, vix::ent::Entity* entity)
    : RTTIType(data, entity), mpData(data), mTimers(vix::EKEYPOLICY_LUT) {}

bool TimerControllableInst::Holds(const std::vector<PoolString>& names, const PoolString& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

void TimerControllableInst::Drop(std::vector<PoolString>& names, const PoolString& name) {
  names.erase(std::remove(names.begin(), names.end(), name), names.end());
}

bool TimerControllableInst::IsRunning(PoolString name) const {
  return mTimers.find(name) != mTimers.end() && !Holds(mExpired, name);
}

void TimerControllableInst::StartTimer(PoolString name, float time, bool restart) {
  // The negated test also catches NaN, which a plain "time <= 0" would let through. Without a
  // positive time the data's table supplies the duration; a name missing there too keeps the time
  // it was called with.
  if (!(time > 0.0f) && mpData != nullptr) {
    auto found = mpData->GetCountdownTimers().find(name);
    if (found != mpData->GetCountdownTimers().end())
      time = found->second;
  }
  auto it = mTimers.find(name);
  // A timer that ran out in this countdown is no longer running: a receiver
  // of its event starts it anew.
  const bool expired = Holds(mExpired, name);
  if (it == mTimers.end()) {
    mTimers.insert(name, time);
  } else if (restart || expired) {
    it->second = time;
    Drop(mExpired, name);
  } else {
    // A running timer keeps its remaining time and is not marked as started, so the current
    // countdown still counts it.
    return;
  }
  // A timer begun by a receiver is skipped for the rest of the walk, so it does not lose a frame
  // that passed before it began. If the event of A restarts B at 2.0, B stays at 2.0 instead of
  // dropping to 2.0 - dt.
  if (mbCounting && !Holds(mStartedWhileCounting, name))
    mStartedWhileCounting.push_back(name);
}

void TimerControllableInst::StopTimer(PoolString name) {
  auto it = mTimers.find(name);
  if (it != mTimers.end())
    mTimers.erase(it);
  // If the mark stayed, a timer stopped and started again within one countdown would be erased by
  // the cleanup at the end of CountDown.
  Drop(mExpired, name);
}

void TimerControllableInst::ExpireTimer(PoolString name) {
  if (!IsRunning(name))
    return;
  // Erased before the event goes out, so a receiver can start the same name again and keep it.
  mTimers.erase(mTimers.find(name));
  TimerExpiredEvent event(name);
  if (GetEntity() != nullptr)
    GetEntity()->Notify(&event);
}

bool TimerControllableInst::Notify(const vix::event::Event* event) {
  using event::StartTimerEvent;
  using event::StopTimerEvent;
  if (const auto* start = static_cast<const StartTimerEvent*>(StartTimerEvent::GetClassStatic()->Cast(event))) {
    StartTimer(start->GetName(), start->GetTime(), start->GetRestart());
    return true;
  }
  if (const auto* stop = static_cast<const StopTimerEvent*>(StopTimerEvent::GetClassStatic()->Cast(event))) {
    StopTimer(stop->GetName());
    return true;
  }
  return false;
}

void TimerControllableInst::DoUpdate(vix::ent::SceneInst* scene) { CountDown(scene->mfDeltaTime); }

void TimerControllableInst::CountDown(float dt) {
  // Receivers of an expiry may start, restart or stop timers: the walk goes
  // over the names running when it began.
  std::vector<PoolString> names;
  names.reserve(mTimers.size());
  for (const auto& entry : mTimers)
    names.push_back(entry.first);
  mbCounting = true;
  mExpired.clear();
  mStartedWhileCounting.clear();
  for (const PoolString& name : names) {
    // Looked up afresh for each name, since a receiver may have stopped this timer or changed the
    // table.
    auto it = mTimers.find(name);
    if (it == mTimers.end() || Holds(mStartedWhileCounting, name))
      continue;
    if (it->second > kExpiry)
      it->second -= dt;
    if (it->second > kExpiry)
      continue;
    vixprintf("TimerExpired: %s\n", name.IsSet() ? name.c_str() : "");
    it->second = 0.0f;
    // Marked before the event is sent: StartTimer then sees the timer as expired, starts it anew
    // even without restart, and drops the mark.
    mExpired.push_back(name);
    TimerExpiredEvent event(name);
    if (GetEntity() != nullptr)
      GetEntity()->Notify(&event);
  }
  mbCounting = false;
  // Timers restarted by a receiver have lost their mark by now, so only those that stayed expired
  // are erased.
  for (const PoolString& name : mExpired) {
    auto it = mTimers.find(name);
    if (it != mTimers.end())
      mTimers.erase(it);
  }
  mExpired.clear();
  mStartedWhileCounting.clear();
}

void TimerControllableInst::DoStop(vix::ent::SceneInst*) {
  mTimers.clear();
  mExpired.clear();
}

} // namespace tolv::ent

VIX_RTTI_IMPLEMENT(tolv::ent::TimerControllableData, "TimerControllableData");
VIX_RTTI_IMPLEMENT(tolv::ent::TimerControllableInst, "TimerControllableInst");
