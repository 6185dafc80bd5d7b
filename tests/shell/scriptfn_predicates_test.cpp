// The predicates of the script invocation context: one table over the event
// pushed (its source and keys), the receiver and their archetypes; nesting;
// the player archetype test; the trigger predicate; and the pair of calls by
// which a script notifies the receiver, with who owns the event.
#include "common/application/invokationcontext.h"
#include "common/application/tolvapplication.h"
#include "common/archetypes/PlayerArchetype.h"
#include "common/events/collision_events.h"
#include "common/events/script_events.h"

#include "shell_testing.h"
#include "testing/chsm_testing.h"

#include "pkg/chsm/trigger.h"
#include "pkg/ent/archetypeasset.h"
#include "pkg/ent/component.h"
#include "pkg/ent/entity.h"
#include "pkg/script/script.h"
#include "vix/application/app_context.h"
#include "vix/reflect/Description.h"

#include "testing/functor_signatures.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace scriptfn_predicates {

using tolv::TolvScriptInvokationContext;
using tolv::ent::event::CollisionEvent;
using vix::PoolString;

PoolString P(const char* text) { return vix::AddPooledString(text); }

// A player archetype's class derived from the player archetype: not a player.
class DerivedPlayerArchetype : public vix::rtti::RTTI<DerivedPlayerArchetype, tolv::PlayerArchetype> {};

// An archetype with empty hooks that is no player archetype; entities placed with it count as
// enemies.
class OtherArchetype : public vix::rtti::RTTI<OtherArchetype, vix::ent::Archetype> {
public:
  void DoCompose() override {}
  void DoStartEntity(vix::ent::SceneInst*, const vix::TMatrix4<float>&, vix::ent::Entity*) const override {}
};

// Counts the events its entity is notified with and answers true.
class ListenerData : public vix::rtti::RTTI<ListenerData, vix::ent::ComponentData> {
public:
  vix::ent::ComponentInst* CreateComponent(vix::ent::Entity* entity) const override;
};
class ListenerInst : public vix::rtti::RTTI<ListenerInst, vix::ent::ComponentInst, vix::rtti::AbstractPolicy> {
public:
  using RTTIType::RTTIType;
  // Always answers true, so a true result of NotifyReceiver shows that the event came this far and
  // a false one that it did not.
  bool Notify(const vix::event::Event* event) override {
    mSeen.push_back(event);
    // The type is found out now and kept as a flag, because an event made by a script is deleted
    // once the notification is over. Both vectors grow together, so an index means the same event
    // in each.
    mTriggers.push_back(tolv::ent::ActivateTriggerEvent::GetClassStatic()->Cast(event) != nullptr);
    return true;
  }
  // The events as given (not to be read after the call) and whether each
  // was a trigger event.
  std::vector<const vix::event::Event*> mSeen;
  std::vector<bool> mTriggers;
};
vix::ent::ComponentInst* ListenerData::CreateComponent(vix::ent::Entity* entity) const {
  return new ListenerInst(this, entity);
}

// Named entities of each kind of archetype.
struct Cast {
  tolv::PlayerArchetype mPlayer;
  DerivedPlayerArchetype mDerived;
  OtherArchetype mOther;
  vix::ent::ArchetypeAsset mAsset;
  vix::ent::ReferenceArchetype mReference;
  // Members are destroyed from last to first: the entities go before the data they were made from,
  // and the data before the archetypes it points to.
  std::vector<std::unique_ptr<vix::ent::EntData>> mDatas;
  std::map<std::string, std::unique_ptr<vix::ent::Entity>> mEntities;

  Cast() {
    // The chain is reference, asset, player archetype, so an entity placed with mReference has to
    // be followed through both to be known as a player.
    mAsset.SetArchetype(&mPlayer);
    mReference.SetAsset(&mAsset);
    Add("/player/grix", &mPlayer);
    Add("/player/kesh", &mPlayer);
    Add("/player/tobble", &mReference); // a player placed through a reference
    Add("/player/quorr", &mPlayer);
    Add("/player/rocket/<spawn>", &mPlayer);
    Add("enemy", &mOther);
    Add("enemy2", &mOther);
    Add("derived", &mDerived);
    Add("bare", nullptr);
  }
  void Add(const char* name, vix::ent::Archetype* archetype) {
    auto data = std::make_unique<vix::ent::EntData>();
    data->SetName(name);
    data->SetArchetype(archetype);
    mEntities[name] = std::make_unique<vix::ent::Entity>(data.get(), nullptr);
    // Moving the unique_ptr does not move the object it holds, so the pointer the entity was given
    // stays valid.
    mDatas.push_back(std::move(data));
  }
  vix::ent::Entity* operator[](const std::string& name) const {
    // The tables write "" for a null entity. Any other name must exist: at() throws on a misspelt
    // one, where a silent null would be taken for an enemy.
    if (name.empty())
      return nullptr;
    return mEntities.at(name).get();
  }
};

// Each name here needs an entry in kMembers as well, because Ask looks it up with at(). There is
// no rocket among the attackers.
const char* const kNoArgPredicates[] = {
    "IsCollision",      "IsPlayerCollided", "IsGrixCollided",   "IsKeshCollided",   "IsTobbleCollided",
    "IsQuorrCollided",  "IsRocketCollided", "IsEnemyCollided",  "IsAttack",         "IsPlayerAttacked",
    "IsGrixAttacked",   "IsKeshAttacked",   "IsTobbleAttacked", "IsQuorrAttacked",  "IsRocketAttacked",
    "IsEnemyAttacked",  "IsPlayerAttacker", "IsGrixAttacker",   "IsKeshAttacker",   "IsQuorrAttacker",
    "IsTobbleAttacker", "IsEnemyAttacker"};

// Calls a predicate by name through the class description, as a script does.
bool Ask(TolvScriptInvokationContext& context, const char* name, const char* argument = nullptr) {
  // The description only shows that the name is registered; the answer itself comes from the
  // member pointers below.
  const vix::reflect::IObjectFunctor* functor =
      TolvScriptInvokationContext::GetClassStatic()->Description().FindFunctor(name);
  EXPECT_NE(functor, nullptr) << name;
  // EXPECT_NE notes the failure and goes on, so a missing name is answered with false here.
  if (functor == nullptr)
    return false;
  static const std::map<std::string, bool (TolvScriptInvokationContext::*)() const> kMembers = {
      {"IsCollision", &TolvScriptInvokationContext::IsCollision},
      {"IsPlayerCollided", &TolvScriptInvokationContext::IsPlayerCollided},
      {"IsGrixCollided", &TolvScriptInvokationContext::IsGrixCollided},
      {"IsKeshCollided", &TolvScriptInvokationContext::IsKeshCollided},
      {"IsTobbleCollided", &TolvScriptInvokationContext::IsTobbleCollided},
      {"IsQuorrCollided", &TolvScriptInvokationContext::IsQuorrCollided},
      {"IsRocketCollided", &TolvScriptInvokationContext::IsRocketCollided},
      {"IsEnemyCollided", &TolvScriptInvokationContext::IsEnemyCollided},
      {"IsAttack", &TolvScriptInvokationContext::IsAttack},
      {"IsPlayerAttacked", &TolvScriptInvokationContext::IsPlayerAttacked},
      {"IsGrixAttacked", &TolvScriptInvokationContext::IsGrixAttacked},
      {"IsKeshAttacked", &TolvScriptInvokationContext::IsKeshAttacked},
      {"IsTobbleAttacked", &TolvScriptInvokationContext::IsTobbleAttacked},
      {"IsQuorrAttacked", &TolvScriptInvokationContext::IsQuorrAttacked},
      {"IsRocketAttacked", &TolvScriptInvokationContext::IsRocketAttacked},
      {"IsEnemyAttacked", &TolvScriptInvokationContext::IsEnemyAttacked},
      {"IsPlayerAttacker", &TolvScriptInvokationContext::IsPlayerAttacker},
      {"IsGrixAttacker", &TolvScriptInvokationContext::IsGrixAttacker},
      {"IsKeshAttacker", &TolvScriptInvokationContext::IsKeshAttacker},
      {"IsQuorrAttacker", &TolvScriptInvokationContext::IsQuorrAttacker},
      {"IsTobbleAttacker", &TolvScriptInvokationContext::IsTobbleAttacker},
      {"IsEnemyAttacker", &TolvScriptInvokationContext::IsEnemyAttacker}};
  // An argument selects the predicates that take a name; without one the call goes to the table of
  // those that take none. The two kinds have different member pointer types and cannot share a
  // map.
  if (argument != nullptr) {
    static const std::map<std::string, bool (TolvScriptInvokationContext::*)(PoolString) const> kNamed = {
        {"IsReceiver", &TolvScriptInvokationContext::IsReceiver},
        {"IsCollided", &TolvScriptInvokationContext::IsCollided},
        {"IsAttacked", &TolvScriptInvokationContext::IsAttacked},
        {"IsAttacker", &TolvScriptInvokationContext::IsAttacker}};
    return (context.*kNamed.at(name))(P(argument));
  }
  return (context.*kMembers.at(name))();
}

// The predicates answering true, named predicates asked with "enemy" and
// "/player/tobble" written as "IsCollided(enemy)".
std::set<std::string> TruePredicates(TolvScriptInvokationContext& context) {
  // Asks all 22 predicates without an argument and the four named ones with two names each, 30
  // questions in all. Comparing the whole set finds a predicate that is wrongly true as well as
  // one that is missing.
  std::set<std::string> out;
  for (const char* name : kNoArgPredicates)
    if (Ask(context, name))
      out.insert(name);
  for (const char* name : {"IsReceiver", "IsCollided", "IsAttacked", "IsAttacker"})
    for (const char* who : {"enemy", "/player/tobble"})
      if (Ask(context, name, who))
        out.insert(std::string(name) + "(" + who + ")");
  return out;
}

// One row of the table: the collision pushed, its receiver and the full set of predicates expected
// to be true. What is not listed must be false.
struct Case {
  const char* mLabel;
  const char* mSource;    // "" for null
  const char* mSourceKey;
  const char* mDestKey;
  const char* mReceiver;  // "" for null
  std::set<std::string> mTrue;
};

TEST(ScriptPredicates, AnswerFromTheCollisionOnTopAndTheReceiver) {
  shelltest::InitializeOnce();
  Cast cast;
  // The receiver is the other side of the collision. A source key such as "attack" or "attack2"
  // makes the source the attacker and the receiver the attacked. An "attack" key on the
  // destination alone answers IsAttack but names neither. IsPlayerCollided looks at both sides,
  // IsEnemyCollided at the source only: a player hitting an enemy does not set it. Whoever is not
  // exactly a player archetype counts as an enemy, be it a derived class, an entity without
  // archetype or null.
  const Case cases[] = {
      {"enemy's attack reaches a player placed by reference", "enemy", "attack2", "body", "/player/tobble",
       {"IsCollision", "IsPlayerCollided", "IsTobbleCollided", "IsEnemyCollided", "IsAttack", "IsPlayerAttacked",
        "IsTobbleAttacked", "IsEnemyAttacker", "IsReceiver(/player/tobble)", "IsCollided(enemy)",
        "IsCollided(/player/tobble)", "IsAttacked(/player/tobble)", "IsAttacker(enemy)"}},
      {"player's attack on an enemy", "/player/tobble", "attack", "body", "enemy",
       {"IsCollision", "IsPlayerCollided", "IsTobbleCollided", "IsAttack", "IsEnemyAttacked", "IsPlayerAttacker",
        "IsTobbleAttacker", "IsReceiver(enemy)", "IsCollided(enemy)", "IsCollided(/player/tobble)",
        "IsAttacked(enemy)", "IsAttacker(/player/tobble)"}},
      {"only the destination key attacks", "enemy", "body", "attack", "/player/tobble",
       {"IsCollision", "IsPlayerCollided", "IsTobbleCollided", "IsEnemyCollided", "IsAttack",
        "IsReceiver(/player/tobble)", "IsCollided(enemy)", "IsCollided(/player/tobble)"}},
      {"grix touches the rocket", "/player/grix", "attack3", "x", "/player/rocket/<spawn>",
       {"IsCollision", "IsPlayerCollided", "IsGrixCollided", "IsRocketCollided", "IsAttack", "IsPlayerAttacked",
        "IsRocketAttacked", "IsPlayerAttacker", "IsGrixAttacker"}},
      {"a derived player class is no player", "derived", "attack1", "", "enemy2",
       {"IsCollision", "IsEnemyCollided", "IsAttack", "IsEnemyAttacked", "IsEnemyAttacker"}},
      {"kesh and quorr", "/player/kesh", "attack", "", "/player/quorr",
       {"IsCollision", "IsPlayerCollided", "IsKeshCollided", "IsQuorrCollided", "IsAttack", "IsPlayerAttacked",
        "IsQuorrAttacked", "IsPlayerAttacker", "IsKeshAttacker"}},
      {"no source, no receiver", "", "attack", "", "",
       {"IsCollision", "IsEnemyCollided", "IsAttack", "IsEnemyAttacked", "IsEnemyAttacker"}},
      {"an entity without archetype", "bare", "", "", "bare", {"IsCollision", "IsEnemyCollided"}},
  };
  for (const Case& c : cases) {
    // A new context for every row, so that nothing pushed for one can answer for the next.
    TolvScriptInvokationContext context;
    CollisionEvent event;
    event.SetSourceEntity(cast[c.mSource]);
    event.SetSourceCollisionPrimitiveKey(P(c.mSourceKey));
    event.SetDestCollisionPrimitiveKey(P(c.mDestKey));
    context.PushEvent(&event, cast[c.mReceiver]);
    EXPECT_EQ(TruePredicates(context), c.mTrue) << c.mLabel;
    // The event is a local of this round, so it leaves the stack before it goes out of scope.
    context.PopEvent();
  }
}

TEST(ScriptPredicates, EmptyStacksAndOtherEventsAnswerFalseAndNestingShowsOnlyTheTop) {
  shelltest::InitializeOnce();
  Cast cast;
  TolvScriptInvokationContext context;
  // Nothing has been pushed yet, so even the predicates about the receiver must be false.
  EXPECT_EQ(TruePredicates(context), std::set<std::string>{});

  CollisionEvent collision;
  collision.SetSourceEntity(cast["enemy"]);
  collision.SetSourceCollisionPrimitiveKey(P("attack"));
  context.PushEvent(&collision, cast["/player/tobble"]);
  // Kept to compare with after the two inner events are popped: the outer collision has to answer
  // just as before.
  const std::set<std::string> outer = TruePredicates(context);
  EXPECT_TRUE(outer.count("IsTobbleAttacked"));

  // Handling the collision causes another event: only that one is seen.
  const shelltest::ProbeEvent probe(3);
  context.PushEvent(&probe, cast["enemy"]);
  // The collision below is hidden completely: neither its source nor its attack key shows through
  // an event of another type.
  EXPECT_EQ(TruePredicates(context), std::set<std::string>{"IsReceiver(enemy)"});
  // A null event with a receiver: only the receiver's name answers.
  context.PushEvent(nullptr, cast["/player/tobble"]);
  EXPECT_EQ(TruePredicates(context), std::set<std::string>{"IsReceiver(/player/tobble)"});
  context.PopEvent();
  context.PopEvent();
  EXPECT_EQ(TruePredicates(context), outer);
  context.PopEvent();
}

TEST(ScriptPredicates, AreRegisteredWithTheirSignatures) {
  shelltest::InitializeOnce();
  const auto& description = TolvScriptInvokationContext::GetClassStatic()->Description();
  std::map<std::string, int> expected = {{"IsReceiver", 1}, {"IsCollided", 1},          {"IsAttacked", 1},
                                         {"IsAttacker", 1}, {"IsTrigger", 2},           {"NotifyReceiver", 1},
                                         {"ActivateTriggerEvent", 2}};
  for (const char* name : kNoArgPredicates)
    expected[name] = 0;
  // Seven functions with arguments and 22 without make 29. A name repeated in the list would fold
  // into one key and lower the count.
  ASSERT_EQ(expected.size(), 29u);
  vixtest::ExpectFunctors(description, expected);
  EXPECT_EQ(description.FindFunctor("IsRocketAttacker"), nullptr);
}

// A trigger of a machine, its path and its state per instance.
TEST(TriggerPredicate, MatchesThePathAndTheStateForTheEventsInstance) {
  shelltest::InitializeOnce();
  chsmtest::InitializeOnce();
  chsmtest::MachineRunner runner("door.qsx");
  ASSERT_NE(runner.Machine(), nullptr);
  // Runs the machine without any step, so that it has started but "Open" has not been triggered
  // yet.
  runner.Run({});
  const vix::chsm::Trigger* open = runner.FindTrigger("Open");
  ASSERT_NE(open, nullptr);
  // IsTrigger compares whole paths, so the path is settled first; otherwise a false below could
  // come from a wrong path.
  ASSERT_EQ(std::string(open->GetPath().c_str()), "/Machine/Trigger/Open");

  TolvScriptInvokationContext context;
  // The event carries the trigger together with the machine's instance, because the state belongs
  // to the instance and not to the trigger.
  const vix::chsm::TriggerEvent event(open, runner.Instance());
  context.PushEvent(&event, nullptr);
  // The second argument is the state asked for: before the step "Open" is inactive, so asking for
  // false answers true and asking for true answers false.
  EXPECT_TRUE(context.IsTrigger(P("/Machine/Trigger/Open"), false));
  EXPECT_FALSE(context.IsTrigger(P("/Machine/Trigger/Open"), true));
  EXPECT_FALSE(context.IsTrigger(P("/Machine/Trigger/Close"), false));
  // The event on the stack stays the same while the machine moves on. The answers turn round, so
  // the state is read when the question is asked and not when the event was made.
  runner.Step("Open");
  EXPECT_TRUE(context.IsTrigger(P("/Machine/Trigger/Open"), true));
  EXPECT_FALSE(context.IsTrigger(P("/Machine/Trigger/Open"), false));
  context.PopEvent();

  // An event that is no trigger event answers false whatever path is given, and so does the empty
  // stack after the pop.
  const CollisionEvent collision;
  context.PushEvent(&collision, nullptr);
  EXPECT_FALSE(context.IsTrigger(P("/Machine/Trigger/Open"), true));
  context.PopEvent();
  EXPECT_FALSE(context.IsTrigger(P("/Machine/Trigger/Open"), true));
}

// The receiver entity with a listening component.
struct ListeningEntity {
  // The listener's data, the archetype and the entity's data stand before the entity, so they are
  // still there when the entity is destroyed.
  ListenerData mListenerData;
  OtherArchetype mArchetype;
  vix::ent::EntData mData;
  std::unique_ptr<vix::ent::Entity> mEntity;
  ListenerInst* mpListener = nullptr;

  ListeningEntity() {
    mData.SetName("door");
    mData.SetArchetype(&mArchetype);
    mEntity = std::make_unique<vix::ent::Entity>(&mData, nullptr);
    // Made directly rather than by composing, so that the test keeps the pointer through which it
    // reads what the listener saw.
    mpListener = new ListenerInst(&mListenerData, mEntity.get());
    mEntity->GetComponents().AddComponent(mpListener);
  }
};

TEST(NotifyReceiver, HandsTheScriptsTriggerEventToTheReceiverAndDeletesIt) {
  shelltest::InitializeOnce();
  ListeningEntity door;
  TolvScriptInvokationContext context;
  // No event is needed for a notification, only a receiver on top of the stack.
  context.PushEvent(nullptr, door.mEntity.get());

  vix::event::Event* made = context.ActivateTriggerEvent(P("/Machine/Open"), false);
  auto* trigger_event = vix::rtti::downcast<tolv::ent::ActivateTriggerEvent*>(made);
  ASSERT_NE(trigger_event, nullptr);
  EXPECT_EQ(std::string(trigger_event->GetTrigger().c_str()), "/Machine/Open");
  EXPECT_FALSE(trigger_event->GetActivate());
  // The context notes each event it makes for a script; this list is how it later tells its own
  // events from those of others.
  EXPECT_EQ(context.GetNumPendingTriggerEvents(), 1u);

  // Hands the event on and then deletes it, so neither made nor trigger_event may be read from
  // here on.
  EXPECT_TRUE(context.NotifyReceiver(made));
  ASSERT_EQ(door.mpListener->mSeen.size(), 1u);
  // Compares the addresses only and does not touch the deleted event.
  EXPECT_EQ(door.mpListener->mSeen[0], made); // the same event, not a copy
  EXPECT_EQ(context.GetNumPendingTriggerEvents(), 0u);
  context.PopEvent();
}

TEST(NotifyReceiver, WithoutAReceiverAnswersFalseAndStillDeletesTheScriptsEvent) {
  shelltest::InitializeOnce();
  TolvScriptInvokationContext context;
  vix::event::Event* made = context.ActivateTriggerEvent(P("/Machine/Open"), true);
  // With an empty stack there is nobody to notify, yet the script's event must still be deleted,
  // as the script has no other way to give it back.
  EXPECT_FALSE(context.NotifyReceiver(made));
  EXPECT_EQ(context.GetNumPendingTriggerEvents(), 0u);

  // This door is never pushed; it stands by to show that an event without a receiver does not
  // reach some other listener.
  ListeningEntity door;
  context.PushEvent(nullptr, nullptr); // a null receiver on top
  made = context.ActivateTriggerEvent(P("/Machine/Open"), true);
  EXPECT_FALSE(context.NotifyReceiver(made));
  EXPECT_EQ(context.GetNumPendingTriggerEvents(), 0u);
  EXPECT_TRUE(door.mpListener->mSeen.empty());
  context.PopEvent();
}

TEST(NotifyReceiver, LeavesAnEventItDidNotMakeToItsOwner) {
  shelltest::InitializeOnce();
  ListeningEntity door;
  TolvScriptInvokationContext context;
  context.PushEvent(nullptr, door.mEntity.get());
  // The counter is shared by the tests, so changes are measured from its value at this point.
  const int live = shelltest::CountedEvent::sLive;
  {
    // An event owned by someone else (an asset, a caller): handed on, kept.
    auto owned = std::make_unique<shelltest::CountedEvent>(7);
    EXPECT_TRUE(context.NotifyReceiver(owned.get()));
    EXPECT_EQ(shelltest::CountedEvent::sLive, live + 1);
    EXPECT_EQ(owned->miValue, 7); // still readable: the sanitizer build catches a free here
    // Taking the receiver away tests the second path: without one the answer is false, and the
    // event still stays with its owner.
    context.PopEvent();
    EXPECT_FALSE(context.NotifyReceiver(owned.get())); // no receiver now
    EXPECT_EQ(owned->miValue, 7);
  }
  // Back to the starting value after the unique_ptr has let go: the event was deleted exactly
  // once.
  EXPECT_EQ(shelltest::CountedEvent::sLive, live);
}

TEST(NotifyReceiver, TriggerEventsNeverHandedOnGoWithTheContext) {
  shelltest::InitializeOnce();
  // Held by pointer, so that the test can end the context while two events are still pending in
  // it.
  auto context = std::make_unique<TolvScriptInvokationContext>();
  context->ActivateTriggerEvent(P("/a"), true);
  context->ActivateTriggerEvent(P("/b"), false);
  EXPECT_EQ(context->GetNumPendingTriggerEvents(), 2u);
  context.reset(); // the leak checker of the sanitizer build sees none left
}

// Trigger events a level's scripts made and never handed on: the level ends
// (its memory goes) and the next one takes that memory. The context keeps
// none of them, and the next level's events, made where the first level's
// were, are handed on and left to their owners.
TEST(NotifyReceiver, TriggerEventsLeftUnhandledDoNotOutliveTheirLevel) {
  shelltest::InitializeOnce();
  ListeningEntity door;
  // Made before the first level is pushed, so it outlives both levels and could carry addresses
  // from one to the other.
  TolvScriptInvokationContext context;
  vix::AppContextStack& stack = vix::AppContextStack::GetRef();
  constexpr int kLeft = 16;

  stack.Push();
  // The flag alternates between activating and deactivating; both kinds have to be forgotten when
  // the level ends.
  for (int i = 0; i < kLeft; ++i)
    context.ActivateTriggerEvent(P("/left/behind"), i % 2 == 0);
  EXPECT_EQ(context.GetNumPendingTriggerEvents(), size_t(kLeft));
  // The level ends here with all 16 events still pending in the context.
  stack.Pop();

  stack.Push();
  {
    const int live = shelltest::CountedEvent::sLive;
    std::vector<std::unique_ptr<shelltest::CountedEvent>> owned;
    // As many events as were left behind, to make it likely that some land on the addresses of the
    // old ones.
    for (int i = 0; i < kLeft; ++i)
      owned.push_back(std::make_unique<shelltest::CountedEvent>(i));
    context.PushEvent(nullptr, door.mEntity.get());
    // An address still noted from the first level would make the context take such an event for
    // its own and delete it under its owner. The live count and the values read back below would
    // show that.
    for (auto& event : owned)
      EXPECT_TRUE(context.NotifyReceiver(event.get()));
    EXPECT_EQ(shelltest::CountedEvent::sLive, live + kLeft);
    for (int i = 0; i < kLeft; ++i)
      EXPECT_EQ(owned[size_t(i)]->miValue, i);
    EXPECT_EQ(context.GetNumPendingTriggerEvents(), 0u);

    // The context has to work as usual in the new level: an event it makes now is noted, handed on
    // and deleted.
    vix::event::Event* made = context.ActivateTriggerEvent(P("/Machine/Open"), true);
    EXPECT_EQ(context.GetNumPendingTriggerEvents(), 1u);
    EXPECT_TRUE(context.NotifyReceiver(made));
    EXPECT_EQ(context.GetNumPendingTriggerEvents(), 0u);
    context.PopEvent();
  }
  // The inner block has closed by now, so the owned events were freed while their level was still
  // there.
  stack.Pop();
}

// Scripts reach the predicates by name through "Invokation".
TEST(ScriptPredicates, ScriptsCallThemByNameThroughInvokation) {
  shelltest::InitializeOnce();
  ListeningEntity door;
  tolv::TolvApplication app;
  vix::AppContextStack& stack = vix::AppContextStack::GetRef();
  // Kept to be put back below. Between the two calls only EXPECTs are used: an ASSERT would leave
  // the test with the stack still pointing to a destroyed application.
  vix::Application* previous = stack.GetCurrentApplication();
  stack.SetCurrentApplication(&app);
  // The application's own context is used, not a separate one, because scripts reach "Invokation"
  // through the current application.
  auto& context = *vix::rtti::downcast<TolvScriptInvokationContext*>(app.GetInvokationContext());

  CollisionEvent collision;
  // The door is both source and receiver here. Its archetype is no player archetype, so it is an
  // attacker but not a player attacker.
  collision.SetSourceEntity(door.mEntity.get());
  collision.SetSourceCollisionPrimitiveKey(P("attack1"));
  context.PushEvent(&collision, door.mEntity.get());
  testing::internal::CaptureStdout();
  // The predicate is false, so StopIf lets the script go on and the variable is set. Were it true,
  // "attacker" would stay unset.
  EXPECT_TRUE(vix::script::CompileAndRunScript(
      "Script:StopIf(Invokation:IsPlayerAttacker()), Application:SetVariable(\"attacker\", \"door\")"));
  // The door is the attacker, so the inner call gives true, Not turns it into false and the script
  // goes on to set "named".
  EXPECT_TRUE(vix::script::CompileAndRunScript(
      "Script:StopIf(Script:Not(Invokation:IsAttacker(\"door\"))), Application:SetVariable(\"named\", \"yes\")"));
  // The inner call makes the event and the outer one hands it on and deletes it, all within one
  // line of script; nothing is pending afterwards.
  EXPECT_TRUE(vix::script::CompileAndRunScript(
      "Invokation:NotifyReceiver(Invokation:ActivateTriggerEvent(\"/Machine/Open\", true))"));
  const std::string printed = testing::internal::GetCapturedStdout();
  // The collision is a local of the test, so it is taken off the application's context before
  // either of them ends.
  context.PopEvent();
  stack.SetCurrentApplication(previous);

  EXPECT_EQ(std::string(app.GetVariable(P("attacker")).c_str()), "door") << printed;
  EXPECT_EQ(std::string(app.GetVariable(P("named")).c_str()), "yes") << printed;
  ASSERT_EQ(door.mpListener->mSeen.size(), 1u) << printed;
  EXPECT_TRUE(door.mpListener->mTriggers[0]);
  EXPECT_EQ(context.GetNumPendingTriggerEvents(), 0u);
}

} // namespace scriptfn_predicates

// These stand outside the namespace and so name the classes in full. The prefix in the registered
// names sets them apart from classes of other tests.
VIX_RTTI_IMPLEMENT(scriptfn_predicates::DerivedPlayerArchetype, "ScriptFnDerivedPlayerArchetype");
VIX_RTTI_IMPLEMENT(scriptfn_predicates::OtherArchetype, "ScriptFnOtherArchetype");
VIX_RTTI_IMPLEMENT(scriptfn_predicates::ListenerData, "ScriptFnListenerData");
VIX_RTTI_IMPLEMENT(scriptfn_predicates::ListenerInst, "ScriptFnListenerInst");
