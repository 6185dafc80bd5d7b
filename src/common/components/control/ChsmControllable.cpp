// The state-machine controllable pair.
#include "common/components/control/ChsmControllable.h"

#include "common/application/invokationcontext.h"
#include "common/components/control/ScriptControllable.h"
#include "common/events/script_events.h"
#include "pkg/chsm/action.h"
#include "pkg/ent/archetype.h"
#include "pkg/ent/entity.h"
#include "pkg/ent/scene.h"
#include "vix/kernel/debug.h"
#include "vix/kernel/prefetch.h"
#include "vix/object/Event.h"
#include "vix/reflect/ObjectPropertyType.h"
#include "vix/reflect/ObjectFunctor.h"

#include <cstring>

namespace tolv::ent {

using vix::PoolString;
using vix::chsm::Machine;
using vix::chsm::Trigger;

namespace {

// Compares the trigger's full path, so a trigger with one of these names elsewhere in the tree
// does not match. Notify uses the answer to decide whether the world's glue scripts are queued.
bool IsGlueTrigger(const Trigger* trigger) {
  const PoolString path = trigger->GetPath();
  for (const char* name : {"/Machine/Trigger/On", "/Machine/Trigger/Off", "/Machine/Trigger/Activate",
                           "/Machine/Trigger/Deactivate"})
    if (path == vix::AddPooledLiteral(name))
      return true;
  return false;
}

} // namespace

///////////////////////////////////////////////////////////////////////////////
// Data

void ChsmControllableData::Describe() {
  vix::ent::ComponentDataClass::SetFamily(GetClassStatic(), "chsm");
  auto& d = GetClassStatic()->Description();
  d.AddProperty("ComponentAsset",
                new vix::reflect::DirectObjectPropertyType<vix::chsm::ComponentAsset*>(&ChsmControllableData::mpAsset));
  d.AnnotateProperty("ComponentAsset", "editor.class", "ged.factory.assetlist");
  d.AnnotateProperty("ComponentAsset", "editor.assettype", "chsm");
  d.AnnotateProperty("ComponentAsset", "editor.assetclass", "ComponentAsset");
}

vix::ent::ComponentInst* ChsmControllableData::CreateComponent(vix::ent::Entity* entity) const {
  return new ChsmControllableInst(this, entity);
}

///////////////////////////////////////////////////////////////////////////////
// Instance

void ChsmControllableInst::Describe() {
  using vix::reflect::MakeObjectFunctor;
  auto& d = GetClassStatic()->Description();
  // Callers find these methods by the string, so a renamed method must keep its registered name.
  d.AddFunctor("FindTrigger", MakeObjectFunctor(&ChsmControllableInst::FindTrigger));
  d.AddFunctor("IsTriggerActive", MakeObjectFunctor(&ChsmControllableInst::IsTriggerActive));
  d.AddFunctor("TriggerActivate", MakeObjectFunctor(&ChsmControllableInst::TriggerActivate));
  d.AddFunctor("TriggerDeactivate", MakeObjectFunctor(&ChsmControllableInst::TriggerDeactivate));
}

ChsmControllableInst::ChsmControllableInst(const ChsmControllableData* data, vix::ent::Entity* entity)
    : RTTIType(data, entity), mpData(data) {
  // The two set bits stand for stages 0 and 1, which DoFetchAhead handles. A further stage there
  // needs its bit here.
  SetFetchStages(0b11u);
}

// This component owns the instance that BindMachine created. The machine itself belongs to the
// asset and is not deleted.
ChsmControllableInst::~ChsmControllableInst() {
  delete mpInstance;
  mpInstance = nullptr;
}

// Gives null when the data, the asset or its root is absent, and also when the root is a component
// of another class than Machine.
Machine* ChsmControllableInst::RootMachine() const {
  vix::chsm::ComponentAsset* asset = mpData != nullptr ? mpData->GetComponentAsset() : nullptr;
  vix::chsm::Component* root = asset != nullptr ? asset->GetRoot() : nullptr;
  if (root == nullptr)
    return nullptr;
  return static_cast<Machine*>(Machine::GetClassStatic()->Cast(root));
}

// A second call returns true at once and keeps the existing instance with its state. mpMachine is
// set together with mpInstance, which is why the other methods test mpMachine before they pass the
// instance on.
bool ChsmControllableInst::BindMachine() {
  if (mpInstance != nullptr)
    return true;
  Machine* machine = RootMachine();
  if (machine == nullptr)
    return false;
  mpMachine = machine;
  mpInstance = mpData->GetComponentAsset()->CreateInstance(GetEntity());
  return true;
}

// Goes depth first: the children are turned off before their parent. A child that is no Trigger is
// passed over together with whatever lies below it.
void ChsmControllableInst::DeactivateTree(const Trigger* trigger) {
  for (size_t i = 0; i < trigger->GetChildCount(); ++i) {
    vix::chsm::Component* child = trigger->GetChild(i);
    if (child == nullptr)
      continue;
    if (auto* childTrigger = static_cast<const Trigger*>(Trigger::GetClassStatic()->Cast(child)))
      DeactivateTree(childTrigger);
  }
  trigger->Deactivate(mpInstance);
}

// The first trigger and its descendants are turned off before the restart, so that the machine
// does not begin with one of them still active from an earlier run.
void ChsmControllableInst::DoStart(vix::ent::SceneInst*, const vix::TMatrix4<float>&) {
  if (mpMachine == nullptr || mpMachine->GetFirstTrigger() == nullptr)
    return;
  DeactivateTree(mpMachine->GetFirstTrigger());
  mpMachine->Restart(mpInstance);
}

// The stages must run in this order. Stage 1 reads the data block's address and size out of the
// instance, which stage 0 has asked the cache to load.
void ChsmControllableInst::DoFetchAhead(int stage) const {
  if (mpInstance == nullptr)
    return;
  if (stage == 0) {
    vix::PrefetchObject(mpInstance);
  } else if (stage == 1) {
    vix::DataBlock& block = mpInstance->GetData();
    vix::PrefetchBytes(block.Data(), block.GetSize(), 4);
  }
}

// True only when no machine is bound and the asset offers none to bind either.
bool ChsmControllableInst::DoNotify(vix::ent::SceneInst*) { return mpMachine == nullptr && RootMachine() == nullptr; }

void ChsmControllableInst::DoUpdate(vix::ent::SceneInst*) { Advance(); }

// One frame of the machine: collect its actions, send their events to the entity, then tick. The
// tick comes last and so works on whatever state the event handlers left behind.
void ChsmControllableInst::Advance() {
  if (mpMachine == nullptr)
    return;
  // The actions are gathered into a local list before any event is sent. A handler may come back
  // into this machine through Notify, and the list being walked must not change under it.
  vix::vector<const vix::chsm::Action*> actions;
  mpMachine->ProcessActions(mpInstance, actions);
  const vix::chsm::ComponentAsset* asset = mpData != nullptr ? mpData->GetComponentAsset() : nullptr;
  // Nothing reads this object again. It counts through its lifetime, which spans the notifications
  // and the tick, so it must not be moved into a narrower scope.
  ScriptRequestSource source(asset != nullptr ? asset->GetName().c_str() : nullptr, GetEntity());
  for (const vix::chsm::Action* action : actions) {
    auto* eventAction =
        static_cast<const vix::chsm::EventAction*>(vix::chsm::EventAction::GetClassStatic()->Cast(action));
    if (eventAction != nullptr && eventAction->GetEvent() != nullptr)
      GetEntity()->Notify(eventAction->GetEvent());
  }
  vix::chsm::TickEvent tick;
  mpMachine->HandleEvent(mpInstance, &tick);
}

// Leaves through the machine's first state, with no event as the cause. Nothing is exited once the
// asset no longer yields a root machine.
void ChsmControllableInst::DoStop(vix::ent::SceneInst*) {
  if (mpMachine == nullptr || RootMachine() == nullptr)
    return;
  if (vix::chsm::State* state = mpMachine->GetFirstState())
    state->Exit(mpInstance, nullptr);
}

bool ChsmControllableInst::Notify(const vix::event::Event* event) {
  if (mpMachine == nullptr)
    return false;
  // An activation request is finished here and goes no further into the machine. It returns true
  // even when no trigger has the given path.
  if (auto* activate =
          static_cast<const ActivateTriggerEvent*>(ActivateTriggerEvent::GetClassStatic()->Cast(event))) {
    if (Trigger* trigger = FindTrigger(activate->GetTrigger())) {
      if (activate->GetActivate())
        trigger->Activate(mpInstance);
      else
        trigger->Deactivate(mpInstance);
    }
    return true;
  }
  // The event is pushed on the script context for as long as the machine handles it, so that every
  // push needs its pop at the end of this method.
  TolvScriptInvokationContext* pushed = CurrentInvokationContext();
  if (pushed != nullptr)
    pushed->PushEvent(event, GetEntity());
  // Actions go to the machine itself, other events enter at its root component.
  if (vix::chsm::Action::GetClassStatic()->Cast(event) != nullptr) {
    mpMachine->HandleEvent(mpInstance, event);
  } else {
    auto* triggerEvent =
        static_cast<const vix::chsm::TriggerEvent*>(vix::chsm::TriggerEvent::GetClassStatic()->Cast(event));
    // The glue scripts live on the entity named "world" and are queued before the root handles the
    // event. Without a scene, that entity or its script component, the event is still handled as
    // usual.
    if (triggerEvent != nullptr && triggerEvent->GetTrigger() != nullptr && IsGlueTrigger(triggerEvent->GetTrigger())) {
      vix::ent::Entity* world = GetEntity()->GetSceneInst() != nullptr
                                    ? GetEntity()->GetSceneInst()->FindEntity(vix::AddPooledLiteral("world"))
                                    : nullptr;
      if (world != nullptr)
        if (auto* scripts = world->GetTypedComponent<ScriptControllableInst>())
          scripts->QueueScripts(vix::AddPooledLiteral("glue"));
    }
    vix::chsm::Component* root = mpMachine->GetRoot();
    if (root != nullptr)
      root->HandleEvent(mpInstance, event);
  }
  // The context is asked for again because handling the event may have replaced or ended it. The
  // pop happens only if there was a push above.
  if (pushed != nullptr)
    if (TolvScriptInvokationContext* context = CurrentInvokationContext())
      context->PopEvent();
  return true;
}

// Unlike FindTrigger it prints nothing. An unset path is searched as an empty string, and a
// component that is found but is no Trigger gives null.
Trigger* ChsmControllableInst::FindTriggerQuiet(PoolString path) const {
  if (mpMachine == nullptr)
    return nullptr;
  vix::chsm::Component* found = mpMachine->FindByPath(path.c_str() != nullptr ? path.c_str() : "");
  if (found == nullptr)
    return nullptr;
  return static_cast<Trigger*>(Trigger::GetClassStatic()->Cast(found));
}

// Only a missing machine is reported. A path that an existing machine does not know gives null
// without a message, so callers must test the result.
Trigger* ChsmControllableInst::FindTrigger(PoolString path) {
  if (mpMachine == nullptr) {
    const vix::ent::Archetype* archetype = GetEntity()->GetArchetype();
    const char* archetypeName = archetype != nullptr ? archetype->GetName().c_str() : nullptr;
    vixprintf("WARNING: Could not find CHSM on Entity %s of Archetype %s\n", GetEntityName().c_str(),
              archetypeName != nullptr ? archetypeName : "");
    return nullptr;
  }
  return FindTriggerQuiet(path);
}

// A null trigger counts as inactive, so the result of FindTrigger can be passed straight in. The
// same holds for the two methods below, which then do nothing.
bool ChsmControllableInst::IsTriggerActive(const Trigger* trigger) const {
  return trigger != nullptr && mpInstance != nullptr && trigger->GetState(mpInstance);
}

void ChsmControllableInst::TriggerActivate(Trigger* trigger) {
  if (trigger != nullptr && mpInstance != nullptr)
    trigger->Activate(mpInstance);
}

void ChsmControllableInst::TriggerDeactivate(Trigger* trigger) {
  if (trigger != nullptr && mpInstance != nullptr)
    trigger->Deactivate(mpInstance);
}

// Takes the machine from the asset and, unlike DoStart, does not turn the triggers off first.
void ChsmControllableInst::RestartMachine() {
  Machine* machine = RootMachine();
  if (machine != nullptr && mpInstance != nullptr)
    machine->Restart(mpInstance);
}

} // namespace tolv::ent

VIX_RTTI_IMPLEMENT(tolv::ent::ChsmControllableData, "ChsmControllableData");
VIX_RTTI_IMPLEMENT(tolv::ent::ChsmControllableInst, "ChsmControllableInst");
