/*
 * Runs a fixture's machine with the driver as owner of the instance, and keeps two space-separated
 * logs for tests to compare. The constructor loads the asset and Reset builds and restarts an
 * instance. Send feeds the machine directly, so only events that arrive through Notify reach the
 * raised log. Update drains the action queue before it ticks.
 */
#include "trigger_driver.h"

#include "testing/chsm_testing.h"

namespace worldtest {
namespace {

const std::string kTriggerRoot = "/Machine/Trigger/";

// "/Machine/Trigger/Alive/Dead" becomes "Alive/Dead"; a path outside that root is returned whole.
std::string Below(const vix::chsm::Component* component) {
  std::string path = component->GetPath().c_str();
  return path.compare(0, kTriggerRoot.size(), kTriggerRoot) == 0 ? path.substr(kTriggerRoot.size())
                                                                  : path;
}

void Append(std::string& log, const std::string& word) { log += (log.empty() ? "" : " ") + word; }

void CollectTrue(const vix::chsm::Component* node, vix::chsm::ComponentInstance* instance,
                 std::string& out) {
  // A trigger counts only when its parent is a trigger too, which leaves out the top of the
  // trigger tree. A node is added before its children, giving "Hit Hit/grix".
  if (auto* trigger = static_cast<const vix::chsm::Trigger*>(
          vix::chsm::Trigger::GetClassStatic()->Cast(node)))
    if (node->GetParent() != nullptr && trigger->GetState(instance) &&
        vix::chsm::Trigger::GetClassStatic()->Cast(node->GetParent()) != nullptr)
      Append(out, Below(node));
  for (size_t i = 0; i < node->GetChildCount(); ++i)
    CollectTrue(node->GetChild(i), instance, out);
}

} // namespace

TriggerDriver::TriggerDriver(const std::string& fixture)
    : mAsset(chsmtest::LoadFixture("../triggers/" + fixture)) {
  mMachine = static_cast<vix::chsm::Machine*>(
      vix::chsm::Machine::GetClassStatic()->Cast(mAsset->GetRoot()));
  // Without a machine no instance is made, so callers must check Machine() before using the other
  // methods.
  if (mMachine != nullptr)
    Reset();
}

TriggerDriver::~TriggerDriver() = default;

void TriggerDriver::Reset() {
  mInstance.reset(mAsset->CreateInstance(this));
  mMachine->Restart(mInstance.get());
  // Cleared after the restart, so whatever the restart itself raised is not in the logs.
  mRaised.clear();
  mPosted.clear();
}

bool TriggerDriver::Notify(const vix::event::Event* event) {
  // The sign is the trigger's state at this moment. Logging before forwarding puts events raised
  // during the handling later in the log.
  if (auto* raised = static_cast<const vix::chsm::TriggerEvent*>(
          vix::chsm::TriggerEvent::GetClassStatic()->Cast(event)))
    Append(mRaised, Below(raised->GetTrigger()) +
                        (raised->GetTrigger()->GetState(raised->GetInstance()) ? "+" : "-"));
  return mMachine->HandleEvent(mInstance.get(), event);
}

bool TriggerDriver::Send(const vix::event::Event& event) {
  return mMachine->HandleEvent(mInstance.get(), &event);
}

void TriggerDriver::Update() {
  vix::vector<const vix::chsm::Action*> actions;
  mMachine->ProcessActions(mInstance.get(), actions);
  // Event actions are only logged by class name here, not delivered; other actions are skipped.
  for (const vix::chsm::Action* action : actions)
    if (auto* carrier = static_cast<const vix::chsm::EventAction*>(
            vix::chsm::EventAction::GetClassStatic()->Cast(action)))
      Append(mPosted, carrier->GetEvent() ? carrier->GetEvent()->GetClass()->Name().c_str() : "null");
  vix::chsm::TickEvent tick;
  mMachine->HandleEvent(mInstance.get(), &tick);
}

const vix::chsm::Trigger* TriggerDriver::Find(const std::string& path) const {
  return static_cast<const vix::chsm::Trigger*>(vix::chsm::Trigger::GetClassStatic()->Cast(
      mMachine->FindByPath((kTriggerRoot + path).c_str())));
}

std::string TriggerDriver::Active() const { return chsmtest::ActiveStates(mMachine, mInstance.get()); }

std::string TriggerDriver::True() const {
  std::string out;
  CollectTrue(mMachine, mInstance.get(), out);
  return out;
}

} // namespace worldtest
