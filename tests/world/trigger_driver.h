// Drives one instance of a trigger fixture machine the way the state-machine
// component drives its entity's machine: events through the machine's
// HandleEvent, then per update the queued actions and the tick. The driver
// owns the instance, so every trigger event raised comes to it first: it
// logs "<path>+" or "<path>-" (the path below "/Machine/Trigger/") and hands
// the event on to the machine.
#pragma once

#include "pkg/chsm/asset.h"
#include "pkg/chsm/machine.h"
#include "vix/object/Object.h"

#include <memory>
#include <string>
#include <vector>

namespace worldtest {

class TriggerDriver : public vix::Object {
public:
  // A fixture under tests/data/triggers; Machine() is null when it does not load.
  explicit TriggerDriver(const std::string& fixture);
  ~TriggerDriver() override;

  bool Notify(const vix::event::Event* event) override;

  // A fresh instance, restarted; the logs are emptied.
  void Reset();
  // The machine's answer.
  bool Send(const vix::event::Event& event);
  // Queued actions (the classes of event actions' events are logged in
  // Posted()), then the tick.
  void Update();
  // Steps: "update", "+Path" / "-Path" (set or clear the trigger as an action
  // would), or an event word (see MakeEvent in trigger_test.cpp).
  const vix::chsm::Trigger* Find(const std::string& path) const;

  vix::chsm::Machine* Machine() const { return mMachine; }
  vix::chsm::ComponentInstance* Instance() const { return mInstance.get(); }
  std::string& Raised() { return mRaised; }
  std::string& Posted() { return mPosted; }
  std::string Active() const;
  // The triggers that are true, in tree order.
  std::string True() const;

private:
  std::unique_ptr<vix::chsm::ComponentAsset> mAsset;
  vix::chsm::Machine* mMachine = nullptr;
  std::unique_ptr<vix::chsm::ComponentInstance> mInstance;
  std::string mRaised;
  std::string mPosted;
};

} // namespace worldtest
