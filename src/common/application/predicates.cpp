// The predicates of the script invocation context: what the event being
// handled is, who sent it and who received it, and the pair of calls through
// which a script sets a trigger of the receiving entity's state machine.
#include "common/application/invokationcontext.h"

#include "common/archetypes/PlayerArchetype.h"
#include "common/events/collision_events.h"
#include "common/events/script_events.h"

#include "pkg/chsm/trigger.h"
#include "pkg/ent/archetypeasset.h"
#include "pkg/ent/entity.h"
#include "vix/application/app_context.h"
#include "vix/mem/system_heap.h"
#include "vix/object/Event.h"
#include "vix/reflect/ObjectFunctor.h"

#include <algorithm>

namespace tolv {

namespace {

using vix::PoolString;
using tolv::ent::event::CollisionEvent;

// The names and keys the predicates compare with, pooled when the class is
// described.
struct PooledNames {
  PoolString mGrix, mKesh, mTobble, mQuorr, mRocket;
  PoolString mAttackKeys[4];
};

// The static is made on the first call, so it does not depend on the order in which other statics
// are set up. The names are filled in by Describe(), which has to run before the predicates can
// compare with them.
PooledNames& Names() {
  static PooledNames sNames;
  return sNames;
}

// Gives null for no event and for an event of another class. The collision and attack predicates
// all start from this, so they answer false outside a collision.
const CollisionEvent* CollisionOf(const vix::event::Event* event) {
  if (event == nullptr)
    return nullptr;
  return static_cast<const CollisionEvent*>(CollisionEvent::GetClassStatic()->Cast(event));
}

// The whole key has to match: "attack2" counts, "attack4" does not.
bool IsAttackKey(PoolString key) {
  const auto& keys = Names().mAttackKeys;
  return std::find(std::begin(keys), std::end(keys), key) != std::end(keys);
}

// A missing entity matches no name.
bool IsNamed(const vix::ent::Entity* entity, PoolString name) {
  return entity != nullptr && entity->GetName() == name;
}

// Looks through a reference archetype; only the player archetype's own class
// counts, not a class derived from it.
bool PassesPlayerTest(const vix::ent::Entity* entity) {
  // A missing entity is no player. The enemy predicates negate this test, so for them a missing
  // entity counts as an enemy.
  if (entity == nullptr)
    return false;
  const vix::ent::Archetype* archetype = entity->GetArchetype();
  if (archetype != nullptr) {
    // One reference is followed, not a chain of them. If it refers to nothing, the null archetype
    // fails the test below.
    if (auto* reference = static_cast<const vix::ent::ReferenceArchetype*>(
            vix::ent::ReferenceArchetype::GetClassStatic()->Cast(archetype)))
      archetype = reference->GetReferenced();
  }
  return archetype != nullptr && archetype->GetClass() == PlayerArchetype::GetClassStatic();
}

} // namespace

void TolvScriptInvokationContext::Describe() {
  // Names() returns a reference, so these assignments fill the shared set that the predicates
  // read.
  PooledNames& names = Names();
  names.mGrix = vix::AddPooledLiteral("/player/grix");
  names.mKesh = vix::AddPooledLiteral("/player/kesh");
  names.mTobble = vix::AddPooledLiteral("/player/tobble");
  names.mQuorr = vix::AddPooledLiteral("/player/quorr");
  names.mRocket = vix::AddPooledLiteral(kRocketSpawnName);
  names.mAttackKeys[0] = vix::AddPooledLiteral("attack");
  names.mAttackKeys[1] = vix::AddPooledLiteral("attack1");
  names.mAttackKeys[2] = vix::AddPooledLiteral("attack2");
  names.mAttackKeys[3] = vix::AddPooledLiteral("attack3");
  // The scene variables of the collectibles.
  vix::AddPooledLiteral("numberflowers");
  vix::AddPooledLiteral("skulls");
  vix::AddPooledLiteral("salvage");

  using vix::reflect::MakeObjectFunctor;
  using C = TolvScriptInvokationContext;
  // Each string is the name a predicate is registered under. Changing one breaks the scripts that
  // use it, while a method can be renamed together with its line here.
  auto& d = GetClassStatic()->Description();
  d.AddFunctor("IsReceiver", MakeObjectFunctor(&C::IsReceiver));
  d.AddFunctor("IsCollision", MakeObjectFunctor(&C::IsCollision));
  d.AddFunctor("IsPlayerCollided", MakeObjectFunctor(&C::IsPlayerCollided));
  d.AddFunctor("IsGrixCollided", MakeObjectFunctor(&C::IsGrixCollided));
  d.AddFunctor("IsKeshCollided", MakeObjectFunctor(&C::IsKeshCollided));
  d.AddFunctor("IsTobbleCollided", MakeObjectFunctor(&C::IsTobbleCollided));
  d.AddFunctor("IsQuorrCollided", MakeObjectFunctor(&C::IsQuorrCollided));
  d.AddFunctor("IsRocketCollided", MakeObjectFunctor(&C::IsRocketCollided));
  d.AddFunctor("IsEnemyCollided", MakeObjectFunctor(&C::IsEnemyCollided));
  d.AddFunctor("IsCollided", MakeObjectFunctor(&C::IsCollided));
  d.AddFunctor("IsAttack", MakeObjectFunctor(&C::IsAttack));
  d.AddFunctor("IsPlayerAttacked", MakeObjectFunctor(&C::IsPlayerAttacked));
  d.AddFunctor("IsGrixAttacked", MakeObjectFunctor(&C::IsGrixAttacked));
  d.AddFunctor("IsKeshAttacked", MakeObjectFunctor(&C::IsKeshAttacked));
  d.AddFunctor("IsTobbleAttacked", MakeObjectFunctor(&C::IsTobbleAttacked));
  d.AddFunctor("IsQuorrAttacked", MakeObjectFunctor(&C::IsQuorrAttacked));
  d.AddFunctor("IsRocketAttacked", MakeObjectFunctor(&C::IsRocketAttacked));
  d.AddFunctor("IsEnemyAttacked", MakeObjectFunctor(&C::IsEnemyAttacked));
  d.AddFunctor("IsAttacked", MakeObjectFunctor(&C::IsAttacked));
  d.AddFunctor("IsPlayerAttacker", MakeObjectFunctor(&C::IsPlayerAttacker));
  d.AddFunctor("IsGrixAttacker", MakeObjectFunctor(&C::IsGrixAttacker));
  d.AddFunctor("IsKeshAttacker", MakeObjectFunctor(&C::IsKeshAttacker));
  d.AddFunctor("IsQuorrAttacker", MakeObjectFunctor(&C::IsQuorrAttacker));
  d.AddFunctor("IsTobbleAttacker", MakeObjectFunctor(&C::IsTobbleAttacker));
  d.AddFunctor("IsEnemyAttacker", MakeObjectFunctor(&C::IsEnemyAttacker));
  d.AddFunctor("IsAttacker", MakeObjectFunctor(&C::IsAttacker));
  d.AddFunctor("IsTrigger", MakeObjectFunctor(&C::IsTrigger));
  d.AddFunctor("NotifyReceiver", MakeObjectFunctor(&C::NotifyReceiver));
  d.AddFunctor("ActivateTriggerEvent", MakeObjectFunctor(&C::ActivateTriggerEvent));
}

// Needs no collision: it looks at the innermost receiver, whatever the event is.
bool TolvScriptInvokationContext::IsReceiver(PoolString name) const { return IsNamed(GetReceiver(), name); }

bool TolvScriptInvokationContext::IsCollision() const { return CollisionOf(GetEvent()) != nullptr; }

// Collided: the collision's source or the receiver.

bool TolvScriptInvokationContext::IsPlayerCollided() const {
  // Players are known by their archetype here, whereas IsCollided() goes by the entity's name, so
  // the two can give different answers for the same entity.
  const CollisionEvent* collision = CollisionOf(GetEvent());
  return collision != nullptr &&
         (PassesPlayerTest(collision->GetSourceEntity()) || PassesPlayerTest(GetReceiver()));
}

// The receiver is the one pushed with the event, not something read from the collision. The
// predicates for fixed names below all come through here.
bool TolvScriptInvokationContext::IsCollided(PoolString name) const {
  const CollisionEvent* collision = CollisionOf(GetEvent());
  return collision != nullptr && (IsNamed(collision->GetSourceEntity(), name) || IsNamed(GetReceiver(), name));
}

bool TolvScriptInvokationContext::IsGrixCollided() const { return IsCollided(Names().mGrix); }
bool TolvScriptInvokationContext::IsKeshCollided() const { return IsCollided(Names().mKesh); }
bool TolvScriptInvokationContext::IsTobbleCollided() const { return IsCollided(Names().mTobble); }
bool TolvScriptInvokationContext::IsQuorrCollided() const { return IsCollided(Names().mQuorr); }
bool TolvScriptInvokationContext::IsRocketCollided() const { return IsCollided(Names().mRocket); }

// Only the source is examined: an enemy's collision reaching a player.
bool TolvScriptInvokationContext::IsEnemyCollided() const {
  // This is not the opposite of IsPlayerCollided(). When an enemy is the source and a player the
  // receiver, both are true; without a collision, both are false.
  const CollisionEvent* collision = CollisionOf(GetEvent());
  return collision != nullptr && !PassesPlayerTest(collision->GetSourceEntity());
}

// Either side's key is enough here, while the attacked and attacker predicates look at the
// source's key alone. With source key "body" and destination key "attack1", IsAttack() is true but
// IsPlayerAttacked() is false.
bool TolvScriptInvokationContext::IsAttack() const {
  const CollisionEvent* collision = CollisionOf(GetEvent());
  return collision != nullptr && (IsAttackKey(collision->GetSourceCollisionPrimitiveKey()) ||
                                  IsAttackKey(collision->GetDestCollisionPrimitiveKey()));
}

// Attacked and attacker: the collision's source key is an attack key; then
// the receiver (attacked) or the source (attacker) is examined.

namespace {

// Returns the collision itself, so that the attacker predicates can go on to its source entity.
// Null stands for no event, no collision or a source key that is not an attack key.
const CollisionEvent* AttackOf(const vix::event::Event* event) {
  const CollisionEvent* collision = CollisionOf(event);
  if (collision == nullptr || !IsAttackKey(collision->GetSourceCollisionPrimitiveKey()))
    return nullptr;
  return collision;
}

} // namespace

bool TolvScriptInvokationContext::IsPlayerAttacked() const {
  return AttackOf(GetEvent()) != nullptr && PassesPlayerTest(GetReceiver());
}

// The player test is negated after the attack is established, so without an attack both this and
// IsPlayerAttacked() are false.
bool TolvScriptInvokationContext::IsEnemyAttacked() const {
  return AttackOf(GetEvent()) != nullptr && !PassesPlayerTest(GetReceiver());
}

// If an entity named "/player/kesh" strikes the receiver "/player/grix" with source key "attack2",
// IsGrixAttacked() and IsKeshAttacker() are both true, and IsKeshAttacked() is false.
bool TolvScriptInvokationContext::IsAttacked(PoolString name) const {
  return AttackOf(GetEvent()) != nullptr && IsNamed(GetReceiver(), name);
}

bool TolvScriptInvokationContext::IsGrixAttacked() const { return IsAttacked(Names().mGrix); }
bool TolvScriptInvokationContext::IsKeshAttacked() const { return IsAttacked(Names().mKesh); }
bool TolvScriptInvokationContext::IsTobbleAttacked() const { return IsAttacked(Names().mTobble); }
bool TolvScriptInvokationContext::IsQuorrAttacked() const { return IsAttacked(Names().mQuorr); }
bool TolvScriptInvokationContext::IsRocketAttacked() const { return IsAttacked(Names().mRocket); }

bool TolvScriptInvokationContext::IsPlayerAttacker() const {
  const CollisionEvent* attack = AttackOf(GetEvent());
  return attack != nullptr && PassesPlayerTest(attack->GetSourceEntity());
}

// The source is tested by archetype alone, so anything that is not a player counts, a rocket or a
// piece of scenery included.
bool TolvScriptInvokationContext::IsEnemyAttacker() const {
  const CollisionEvent* attack = AttackOf(GetEvent());
  return attack != nullptr && !PassesPlayerTest(attack->GetSourceEntity());
}

// The same attack check as IsAttacked(), but the name is compared with the collision's source
// instead of the receiver.
bool TolvScriptInvokationContext::IsAttacker(PoolString name) const {
  const CollisionEvent* attack = AttackOf(GetEvent());
  return attack != nullptr && IsNamed(attack->GetSourceEntity(), name);
}

bool TolvScriptInvokationContext::IsGrixAttacker() const { return IsAttacker(Names().mGrix); }
bool TolvScriptInvokationContext::IsKeshAttacker() const { return IsAttacker(Names().mKesh); }
bool TolvScriptInvokationContext::IsQuorrAttacker() const { return IsAttacker(Names().mQuorr); }
bool TolvScriptInvokationContext::IsTobbleAttacker() const { return IsAttacker(Names().mTobble); }

// Asking for false is not the opposite of asking for true: with another kind of event, no trigger
// or a different path, both answers are false.
bool TolvScriptInvokationContext::IsTrigger(PoolString path, bool state) const {
  const vix::event::Event* event = GetEvent();
  if (event == nullptr)
    return false;
  auto* trigger_event =
      static_cast<const vix::chsm::TriggerEvent*>(vix::chsm::TriggerEvent::GetClassStatic()->Cast(event));
  if (trigger_event == nullptr || trigger_event->GetTrigger() == nullptr)
    return false;
  const vix::chsm::Trigger* trigger = trigger_event->GetTrigger();
  // The state is asked of the trigger for the event's own instance at the time of the call, so the
  // answer can change while the event is being handled.
  return trigger->GetPath() == path && trigger->GetState(trigger_event->GetInstance()) == state;
}

namespace {

// The serial of the current application context marks the level an event was made in. There must
// be a current context, as the pointer is used unchecked.
uint64_t CurrentLevel() { return vix::AppContextStack::GetRef().GetCurrent()->GetSerial(); }

} // namespace

// Run at the start of both calls below, so events that a script made but never sent do not pile up
// from level to level.
void TolvScriptInvokationContext::DropEventsOfEndedLevels() {
  const uint64_t level = CurrentLevel();
  // Moves the events of the current level to the front and keeps their order: with level 8
  // running, serials 7, 8, 7 become 8, 7, 7. A partition keeps the ended entries intact at the
  // back, where std::remove_if would leave unspecified values and their pointers could be lost.
  auto ended = std::stable_partition(mScriptEvents.begin(), mScriptEvents.end(),
                                     [level](const ScriptEvent& made) { return made.mLevel == level; });
  if (ended == mScriptEvents.end())
    return;
  // The entries hold plain pointers, so erasing them would not free the events; they are deleted
  // first.
  for (auto it = ended; it != mScriptEvents.end(); ++it)
    delete it->mpEvent;
  mScriptEvents.erase(ended, mScriptEvents.end());
}

bool TolvScriptInvokationContext::NotifyReceiver(vix::event::Event* event) {
  DropEventsOfEndedLevels();
  vix::ent::Entity* receiver = GetReceiver();
  // Without a receiver or an event the answer is false and nothing is sent. An event made by
  // ActivateTriggerEvent() is still deleted below in that case.
  const bool answer = receiver != nullptr && event != nullptr && receiver->Notify(event);
  // Only the events scripts made here are the context's to delete; the
  // receiver may have made more of them meanwhile, so look the event up after
  // the call.
  auto made = std::find_if(mScriptEvents.begin(), mScriptEvents.end(),
                           [event](const ScriptEvent& pending) { return pending.mpEvent == event; });
  // A script-made event can be sent once: after this the script's pointer to it is dead. An event
  // that is not in the list belongs to someone else and is left alone.
  if (made != mScriptEvents.end()) {
    mScriptEvents.erase(made);
    delete event;
  }
  return answer;
}

// Makes the event that a script then passes to NotifyReceiver(), which deletes it. The returned
// pointer stays the context's property; if the event is never sent, it goes with a later call in
// another level or with the context.
vix::event::Event* TolvScriptInvokationContext::ActivateTriggerEvent(PoolString path, bool activate) {
  DropEventsOfEndedLevels();
  ent::ActivateTriggerEvent* event = nullptr;
  {
    // The scope covers the allocation alone, so the event comes from the system heap. That matters
    // because it may be deleted only after the level it was made in has ended.
    vix::SystemHeapScope programMemory;
    event = new ent::ActivateTriggerEvent(path, activate);
  }
  // The serial stored here is what DropEventsOfEndedLevels() later compares with the running
  // level.
  mScriptEvents.push_back(ScriptEvent{event, CurrentLevel()});
  return event;
}

} // namespace tolv
