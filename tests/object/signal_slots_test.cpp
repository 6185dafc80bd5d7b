// Signals connected to slots by name, raised, disconnected and reflected.
#include "reflect_test_support.h"
#include "testing/death.h"

#include "vix/object/Signal.h"
#include "vix/reflect/AccessorObjectArrayPropertyObject.h"
#include "vix/reflect/IObjectFunctor.h"
#include "vix/reflect/ObjectPropertyType.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vixtest {

// Sends "fired"; the signal is also a property, next to a plain value.
class Emitter : public vix::rtti::RTTI<Emitter, vix::Object> {
public:
  static void Describe();
  int value = 0;
  vix::object::Signal fired;
};

// Receives through the functors "Add" (adds the amount to its total and
// notes its tag in the shared log) and "Leave" (disconnects itself).
class Listener : public vix::rtti::RTTI<Listener, vix::Object> {
public:
  static void Describe();
  // Shared by all listeners, so one string shows the order of calls across different objects.
  static std::string sLog;
  void Add(int amount) {
    total += amount;
    sLog += tag;
  }
  void Leave(int) {
    sLog += tag;
    // Changes the slot list of the signal that is being raised at this moment, which is the
    // situation the test on self-disconnection needs.
    vix::object::Disconnect(source, "fired", this, "Leave");
  }
  int total = 0;
  char tag = '?';
  // Not owned. It must be set before Leave is called, which the fixture does for both listeners.
  Emitter* source = nullptr;
};

std::string Listener::sLog;

namespace {

// Argument record for a single int, written by hand so that these tests do not depend on
// MakeObjectFunctor.
class AmountCall : public vix::reflect::IInvokation {
public:
  int GetNumParameters() const override { return 1; }
  void ApplyParam(vix::reflect::BidirectionalSerializer& bidi, int index) override {
    // Only index 0 exists. Any other clears the flag and leaves the amount alone.
    if (index != 0)
      return bidi.Fail();
    vix::reflect::Serialize<int>(&amount, &amount, bidi);
  }
  void* GetParamAddress() override { return &amount; }
  int amount = 0;
};

// The member pointer is a template argument, so each functor type is bound to one method and needs
// no data of its own.
template <void (Listener::*kMethod)(int)> class ListenerFunctor : public vix::reflect::IObjectFunctor {
public:
  // The record is cast without a check, so it must be an AmountCall, as CreateInvokation below
  // makes it. The result serializer has no name because both methods return void.
  void Invoke(vix::Object* object, const vix::reflect::IInvokation* call,
              vix::reflect::BidirectionalSerializer*) const override {
    (vix::rtti::downcast<Listener*>(object)->*kMethod)(static_cast<const AmountCall*>(call)->amount);
  }
  // Ownership passes to the caller. Raise, for example, puts the record into a unique_ptr.
  vix::reflect::IInvokation* CreateInvokation() const override { return new AmountCall; }
};

} // namespace

void Emitter::Describe() {
  auto& description = GetClassStatic()->Description();
  description.AddProperty("value", new vix::reflect::DirectObjectPropertyType<int>(&Emitter::value));
  description.AddProperty("fired",
                          new vix::reflect::DirectObjectPropertyType<vix::object::Signal>(&Emitter::fired));
  // A signal is registered by its byte distance from the vix::Object part of its owner. The
  // distance is measured on a temporary instance and holds for every Emitter, which is how
  // FindSignal can get from an object to its own signal.
  Emitter probe;
  description.AddSignal("fired", int(reinterpret_cast<char*>(&probe.fired) -
                                     reinterpret_cast<char*>(static_cast<vix::Object*>(&probe))));
}

void Listener::Describe() {
  auto& description = GetClassStatic()->Description();
  description.AddFunctor("Add", new ListenerFunctor<&Listener::Add>);
  description.AddFunctor("Leave", new ListenerFunctor<&Listener::Leave>);
}

} // namespace vixtest

VIX_RTTI_IMPLEMENT(vixtest::Emitter, "Emitter");
VIX_RTTI_IMPLEMENT(vixtest::Listener, "Listener");

namespace {

using vix::object::Connect;
using vix::object::Disconnect;
using vix::object::Signal;
using vix::object::Slot;
using vix::reflect::Command;
using namespace vixtest;

class SignalTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { InitializeClassesOnce(); }
  void SetUp() override {
    // The log is static and outlives each fixture, so entries of an earlier test have to be
    // cleared here.
    Listener::sLog.clear();
    a.tag = 'a';
    b.tag = 'b';
    a.source = b.source = &emitter;
  }

  // Raises the signal with the amount through an argument record it makes.
  void Raise(int amount) {
    // The signal makes the record through a connected slot, so at least one slot with a known
    // functor is needed. Without any slot the result is null and the assertion ends the helper.
    std::unique_ptr<vix::reflect::IInvokation> call(emitter.fired.CreateInvokation());
    ASSERT_NE(call, nullptr);
    // This cast relies on both functors of Listener creating an AmountCall.
    static_cast<AmountCall*>(call.get())->amount = amount;
    emitter.fired.Invoke(call.get());
  }

  Emitter emitter;
  Listener a;
  Listener b;
};

TEST_F(SignalTest, RaisingCallsEveryConnectedSlotInOrder) {
  // Connects b before a, so that the log "ba" shows the order of connection and not that of tags
  // or members.
  EXPECT_TRUE(Connect(&emitter, "fired", &b, "Add"));
  EXPECT_TRUE(Connect(&emitter, "fired", &a, "Add"));
  Raise(3);
  EXPECT_EQ(a.total, 3);
  EXPECT_EQ(b.total, 3);
  EXPECT_EQ(Listener::sLog, "ba");
  EXPECT_EQ(emitter.FindSignal("fired"), &emitter.fired);
}

TEST_F(SignalTest, TheSameSlotConnectsOnce) {
  EXPECT_TRUE(Connect(&emitter, "fired", &a, "Add"));
  // A slot is identified by its object and its name together. The same pair is refused, while
  // "Leave" on the same object counts as a second slot.
  EXPECT_FALSE(Connect(&emitter, "fired", &a, "Add"));
  EXPECT_TRUE(Connect(&emitter, "fired", &a, "Leave"));
  EXPECT_EQ(emitter.fired.GetNumSlots(), 2u);
  EXPECT_FALSE(emitter.fired.AddSlot(&a, vix::AddPooledString("Add")));
}

TEST_F(SignalTest, UnknownNamesConnectNothing) {
  // Covers a receiver without that functor, a sender without that signal, and a sender whose class
  // registers no signal at all. The list must stay empty after each.
  EXPECT_FALSE(Connect(&emitter, "fired", &a, "Missing"));
  EXPECT_FALSE(Connect(&emitter, "nothing", &a, "Add"));
  EXPECT_FALSE(Connect(&a, "fired", &b, "Add"));
  EXPECT_EQ(emitter.fired.GetNumSlots(), 0u);
}

TEST_F(SignalTest, DisconnectRemovesOnlyAConnectedSlot) {
  ASSERT_TRUE(Connect(&emitter, "fired", &a, "Add"));
  ASSERT_TRUE(Connect(&emitter, "fired", &b, "Add"));
  // "Leave" exists but was never connected, "Missing" is no functor, and "nothing" is no signal.
  // Each returns false and leaves both connections in place.
  EXPECT_FALSE(Disconnect(&emitter, "fired", &a, "Leave"));
  EXPECT_FALSE(Disconnect(&emitter, "fired", &a, "Missing"));
  EXPECT_FALSE(Disconnect(&emitter, "nothing", &a, "Add"));
  EXPECT_TRUE(Disconnect(&emitter, "fired", &a, "Add"));
  EXPECT_FALSE(Disconnect(&emitter, "fired", &a, "Add"));
  Raise(4);
  EXPECT_EQ(a.total, 0);
  EXPECT_EQ(b.total, 4);
}

TEST_F(SignalTest, ASignalWithoutSlotsRaisesNothing) {
  EXPECT_EQ(emitter.fired.CreateInvokation(), nullptr);
  // Made by hand, since a signal without slots creates no record.
  AmountCall call;
  emitter.fired.Invoke(&call);
  EXPECT_EQ(Listener::sLog, "");
}

TEST_F(SignalTest, ASlotWithoutItsFunctorIsSkipped) {
  // AddSlot takes a name without looking for the functor, whereas Connect refuses an unknown one.
  // This is the way to get a slot that can't be called.
  EXPECT_TRUE(emitter.fired.AddSlot(&a, vix::AddPooledString("Missing")));
  ASSERT_TRUE(Connect(&emitter, "fired", &b, "Add"));
  // The record can't come from the signal here: CreateInvokation stops the program at a slot whose
  // functor is missing, while Invoke only warns and goes on.
  AmountCall call;
  call.amount = 2;
  testing::internal::CaptureStdout();
  emitter.fired.Invoke(&call);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("WARNING: "), std::string::npos);
  EXPECT_EQ(a.total, 0);
  EXPECT_EQ(b.total, 2);
  EXPECT_EQ(emitter.fired.GetSlot(0)->GetFunctor(), nullptr);
}

TEST_F(SignalTest, ASlotMayDisconnectItselfWhileRaised) {
  // The slot that leaves comes first, so its removal happens while two others still wait for their
  // turn.
  ASSERT_TRUE(Connect(&emitter, "fired", &a, "Leave"));
  ASSERT_TRUE(Connect(&emitter, "fired", &b, "Add"));
  ASSERT_TRUE(Connect(&emitter, "fired", &a, "Add"));
  Raise(1);
  EXPECT_EQ(emitter.fired.GetNumSlots(), 2u);
  Raise(1);
  // The second raise reaches both remaining slots and adds 2. A sum of 3 means that the first
  // raise added only 1: removing a slot in the middle of a round costs one of the later slots its
  // call in that round.
  EXPECT_EQ(a.total + b.total, 3);
}

TEST_F(SignalTest, ProgrammingErrorsStop) {
  EXPECT_DEATH(Signal().GetSlot(0), vixtest::AssertCondition("index < mSlots.size()"));
  // A default slot has no object in which a functor could be looked up.
  EXPECT_DEATH(Slot().GetFunctor(), vixtest::AssertCondition("mObject"));
  emitter.fired.AddSlot(&a, vix::AddPooledString("Missing"));
  EXPECT_DEATH(emitter.fired.CreateInvokation(),
               vixtest::AssertMessage("Slot does not have a functor of that name"));
}

TEST_F(SignalTest, CopiesCarryTheConnections) {
  ASSERT_TRUE(Connect(&emitter, "fired", &a, "Add"));
  Signal copy(emitter.fired);
  EXPECT_EQ(copy.GetNumSlots(), 1u);
  Signal other;
  // Gives the target two slots of its own, so the count of 1 after the assignment shows that they
  // were replaced and not added to.
  other.AddSlot(&b, vix::AddPooledString("Add"));
  other.AddSlot(&b, vix::AddPooledString("Leave"));
  other = copy;
  ASSERT_EQ(other.GetNumSlots(), 1u);
  EXPECT_TRUE(other.GetSlot(0)->Matches(&a, vix::AddPooledString("Add")));
}

TEST_F(SignalTest, ReadingAnObjectClearsItsSignal) {
  emitter.value = 5;
  ASSERT_TRUE(Connect(&emitter, "fired", &a, "Add"));
  RecordingSerializer writer;
  EXPECT_TRUE(emitter.Write(writer));
  // The signal property is opened and closed with nothing in between, so connections are not
  // written. "fired" precedes "value" although Describe adds them the other way round.
  std::vector<Token> expected = {Begin(Command::EOBJECT, "Emitter"), RefObj(&emitter),
                                 Begin(Command::EPROPERTY, "fired"), End(),
                                 Begin(Command::EPROPERTY, "value"), Number("int", 5), End(),
                                 End()};
  EXPECT_EQ(writer.tokens, expected);
  EXPECT_EQ(emitter.fired.GetNumSlots(), 1u);

  // Reset so that the 5 found later must come from the tokens.
  emitter.value = 0;
  TokenDeserializer reader(writer.tokens);
  Command command;
  // Read expects the object's own command to be open already, so the test opens it first. The
  // reader has dropped the object-table entry, which leaves the first property as the next token.
  ASSERT_TRUE(reader.BeginCommand(command));
  EXPECT_TRUE(emitter.Read(reader));
  EXPECT_EQ(emitter.value, 5);
  // Writing left the connection alone, but reading the empty property removes it.
  EXPECT_EQ(emitter.fired.GetNumSlots(), 0u);
}

TEST_F(SignalTest, SignalsAndSlotsAreReflected) {
  auto* slotClass = vix::rtti::Class::FindClass("Slot");
  auto* signalClass = vix::rtti::Class::FindClass("Signal");
  ASSERT_EQ(slotClass, Slot::GetClassStatic());
  ASSERT_EQ(signalClass, Signal::GetClassStatic());
  EXPECT_EQ(slotClass->Parent(), vix::Object::GetClassStatic());
  // Created by name through the class object, which yields a slot with neither object nor name.
  std::unique_ptr<vix::rtti::ICastable> made(slotClass->CreateObject());
  Slot* fresh = vix::rtti::downcast<Slot*>(made.get());
  EXPECT_EQ(fresh->GetObject(), nullptr);
  EXPECT_TRUE(fresh->GetSlotName().empty());
  std::unique_ptr<vix::rtti::ICastable> signal(signalClass->CreateObject());
  EXPECT_EQ(vix::rtti::downcast<Signal*>(signal.get())->GetNumSlots(), 0u);

  // The slot list is reached element by element.
  ASSERT_TRUE(Connect(&emitter, "fired", &a, "Add"));
  // The cast is unchecked and relies on "Slots" being registered with this property type.
  auto* slots = static_cast<const vix::reflect::AccessorObjectArrayPropertyObject*>(
      Signal::GetClassStatic()->Description().FindProperty("Slots"));
  ASSERT_NE(slots, nullptr);
  RecordingSerializer writer;
  EXPECT_TRUE(slots->SerializeItem(writer, &emitter.fired, 0));
  // One item is written as a complete nested object, with the receiver as a reference and the slot
  // name as text.
  std::vector<Token> expected = {Begin(Command::EOBJECT, "Slot"), RefObj(emitter.fired.GetSlot(0)),
                                 Begin(Command::EPROPERTY, "Object"), Ref(&a), End(),
                                 Begin(Command::EPROPERTY, "SlotName"), Text("Add"), End(),
                                 End()};
  EXPECT_EQ(writer.tokens, expected);

  Signal copy;
  // Makes room for item 0 first, since an item is read into a slot that already exists. Unlike
  // Read above, DeserializeItem opens the object's command itself.
  EXPECT_TRUE(slots->Resize(&copy, 1));
  TokenDeserializer reader(writer.tokens);
  EXPECT_TRUE(slots->DeserializeItem(reader, &copy, 0));
  EXPECT_TRUE(copy.GetSlot(0)->Matches(&a, vix::AddPooledString("Add")));
  AmountCall call;
  call.amount = 6;
  // Raising the copy shows that a slot rebuilt from its object and name finds the functor again:
  // the amount 6 arrives in a.
  copy.Invoke(&call);
  EXPECT_EQ(a.total, 6);
  EXPECT_TRUE(slots->Resize(&copy, 0));
  EXPECT_EQ(copy.GetNumSlots(), 0u);
}

} // namespace
