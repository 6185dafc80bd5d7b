// Signals and slots: a signal is a member of an object, registered by name in
// its class description; it keeps a list of slots, each naming a receiving
// object and a script-callable functor of that object's class. Raising the
// signal calls every connected functor with one argument record.
#pragma once

#include "vix/kernel/string_pool.h"
#include "vix/kernel/vixvector.h"
#include "vix/object/Object.h"
#include "vix/reflect/Serialize.h"

#include <cstddef>

namespace vix::reflect {
class IInvokation;
class IObjectFunctor;
} // namespace vix::reflect

namespace vix::object {

class Slot : public rtti::RTTI<Slot, Object> {
public:
  static void Describe();

  Slot() = default;
  Slot(Object* object, const PoolString& name) : mObject(object), mSlotName(name) {}

  Object* GetObject() const { return mObject; }
  const PoolString& GetSlotName() const { return mSlotName; }
  // The same object and an equal name.
  bool Matches(const Object* object, const PoolString& name) const {
    return mObject == object && mSlotName == name;
  }

  // The functor of the slot's name in the receiving object's class
  // description, or null. The slot must have an object.
  const reflect::IObjectFunctor* GetFunctor() const;
  // Calls the functor on the receiving object with the arguments and no
  // result; a slot whose functor does not exist is reported and skipped.
  void Invoke(const reflect::IInvokation* invokation) const;

private:
  Object* mObject = nullptr;
  PoolString mSlotName;
};

class Signal : public rtti::RTTI<Signal, Object> {
public:
  static void Describe();

  // Calls every slot in connection order with the same arguments; the
  // functors are looked up again on every call.
  void Invoke(const reflect::IInvokation* invokation) const;
  // A new argument record made by the first slot's functor, owned by the
  // caller; null when nothing is connected. The first slot's functor must
  // exist.
  reflect::IInvokation* CreateInvokation() const;

  // Appends a slot; false when the same object and name are already there.
  bool AddSlot(Object* object, const PoolString& name);
  // Removes the first slot of that object and name; false when there is none.
  bool RemoveSlot(Object* object, const PoolString& name);

  // The element accessors of the "Slots" property. The index must be below
  // the count; new slots have no object and an empty name.
  Slot* GetSlot(size_t index);
  size_t GetNumSlots() const { return mSlots.size(); }
  void ResizeSlots(size_t count);

private:
  vector<Slot> mSlots;
};

// Adds a slot naming the receiver's functor to the sender's signal. False,
// changing nothing, when the receiver's class has no functor of the slot
// name or the sender has no signal of the signal name; otherwise AddSlot's
// result.
bool Connect(Object* sender, const ConstString& signal, Object* receiver, const PieceString& slot);
// The same checks, then RemoveSlot's result.
bool Disconnect(Object* sender, const ConstString& signal, Object* receiver,
                const PieceString& slot);

} // namespace vix::object

namespace vix::reflect {

// A signal held as a property of another object transfers nothing: writing
// writes no value, reading leaves the fresh, empty signal, so reading an
// object clears its connections.
template <>
void Serialize<object::Signal>(const object::Signal* in, object::Signal* out,
                               BidirectionalSerializer& bidi);

} // namespace vix::reflect
