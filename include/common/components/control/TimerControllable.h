// Named countdown timers of an entity. Started and stopped by name (by
// scripts, state-machine events and the world controller), counted down once
// per frame in the "control" family; a timer that runs out tells its own
// entity with a TimerExpiredEvent.
#pragma once

#include "pkg/ent/component.h"
#include "vix/kernel/string_pool.h"
#include "vix/kernel/vixlut.h"

#include <vector>

namespace tolv::ent {

// Property "CountdownTimers": timer name to its default duration in
// seconds, used when a timer is started without a time.
class TimerControllableData : public vix::rtti::RTTI<TimerControllableData, vix::ent::ComponentData> {
public:
  using Durations = vix::vixlut<vix::PoolString, float>;

  static void Describe();
  TimerControllableData() : mCountdownTimers(vix::EKEYPOLICY_LUT) {}

  vix::ent::ComponentInst* CreateComponent(vix::ent::Entity* entity) const override;

  Durations& GetCountdownTimers() { return mCountdownTimers; }
  const Durations& GetCountdownTimers() const { return mCountdownTimers; }

private:
  Durations mCountdownTimers;
};

class TimerControllableInst : public vix::rtti::RTTI<TimerControllableInst, vix::ent::ComponentInst, vix::rtti::AbstractPolicy> {
public:
  using Timers = vix::vixlut<vix::PoolString, float>;

  // A timer runs out once its remaining time is at most this.
  static constexpr float kExpiry = 0.005f;

  static void Describe();
  TimerControllableInst(const TimerControllableData* data, vix::ent::Entity* entity);

  // A time of 0 or less takes the data's default for the name, when it has
  // one. A running timer is set to the time only with restart.
  void StartTimer(vix::PoolString name, float time, bool restart);
  // Removes the timer without an event.
  void StopTimer(vix::PoolString name);
  // Sends the timer's event at once and removes it.
  void ExpireTimer(vix::PoolString name);

  // Start and stop timer events; false for every other event.
  bool Notify(const vix::event::Event* event) override;
  void DoUpdate(vix::ent::SceneInst* scene) override;
  void DoStop(vix::ent::SceneInst* scene) override;

  // Counts the running timers down by dt and sends the expiries (the
  // per-frame work of DoUpdate).
  void CountDown(float dt);

  const Timers& GetTimers() const { return mTimers; }
  bool IsRunning(vix::PoolString name) const;

private:
  // During a countdown: the timers that ran out and wait for removal, and
  // those started anew by a receiver of an expiry, which count from the
  // next update.
  static bool Holds(const std::vector<vix::PoolString>& names, const vix::PoolString& name);
  static void Drop(std::vector<vix::PoolString>& names, const vix::PoolString& name);

  const TimerControllableData* mpData;
  Timers mTimers;
  bool mbCounting = false;
  std::vector<vix::PoolString> mExpired;
  std::vector<vix::PoolString> mStartedWhileCounting;
};

} // namespace tolv::ent
