/*
 * Connects signals of one object to functors of others by name. Connect checks that the receiver's
 * class has the functor, finds the Signal inside the sender and stores receiver and name as a
 * Slot. Signal::Invoke then runs the slots in list order, and each looks up its functor again. A
 * slot holds a plain pointer, so a receiver has to be disconnected before it is destroyed.
 */
#include "vix/object/Signal.h"

#include "vix/kernel/assert.h"
#include "vix/kernel/debug.h"
#include "vix/reflect/AccessorObjectArrayPropertyObject.h"
#include "vix/reflect/IObjectFunctor.h"
#include "vix/reflect/ObjectPropertyType.h"

VIX_RTTI_IMPLEMENT(vix::object::Slot, "Slot");
VIX_RTTI_IMPLEMENT(vix::object::Signal, "Signal");

namespace vix::object {

void Slot::Describe() {
  reflect::Description& description = GetClassStatic()->Description();
  description.AddProperty("Object", new reflect::DirectObjectPropertyType<Object*>(&Slot::mObject));
  description.AddProperty("SlotName",
                          new reflect::DirectObjectPropertyType<PoolString>(&Slot::mSlotName));
}

const reflect::IObjectFunctor* Slot::GetFunctor() const {
  VIX_ASSERT(mObject);
  return mObject->GetObjectClass()->Description().FindFunctor(mSlotName);
}

void Slot::Invoke(const reflect::IInvokation* invokation) const {
  const reflect::IObjectFunctor* functor = GetFunctor();
  // Slots can also be filled through their properties, which skips the check in Connect, so the
  // name may match nothing.
  if (functor == nullptr) {
    vixprintf("WARNING: a %s has no functor <%s>: slot skipped\n",
              mObject->GetClass()->Name().c_str(), mSlotName.c_str() ? mSlotName.c_str() : "");
    return;
  }
  functor->Invoke(mObject, invokation, nullptr);
}

void Signal::Describe() {
  reflect::AccessorObjectArrayPropertyObject::Add(GetClassStatic()->Description(), "Slots",
                                                  &Signal::GetSlot, &Signal::GetNumSlots,
                                                  &Signal::ResizeSlots);
}

// The size is read again on each pass, so a slot connected by a functor during the call is reached
// too.
void Signal::Invoke(const reflect::IInvokation* invokation) const {
  // By index: a functor may connect or disconnect slots of this signal.
  for (size_t index = 0; index < mSlots.size(); ++index)
    mSlots[index].Invoke(invokation);
}

// The first slot alone decides the kind of invokation, so the other slots have to accept the same
// arguments. Callers must expect null when nothing is connected.
reflect::IInvokation* Signal::CreateInvokation() const {
  if (mSlots.empty())
    return nullptr;
  const reflect::IObjectFunctor* functor = mSlots[0].GetFunctor();
  VIX_ASSERT_MSG(functor, "Slot does not have a functor of that name");
  return functor->CreateInvokation();
}

bool Signal::AddSlot(Object* object, const PoolString& name) {
  // A pair of receiver and name is added once, so connecting twice does not run the functor twice.
  for (const Slot& slot : mSlots)
    if (slot.Matches(object, name))
      return false;
  mSlots.push_back(Slot(object, name));
  return true;
}

bool Signal::RemoveSlot(Object* object, const PoolString& name) {
  for (auto it = mSlots.begin(); it != mSlots.end(); ++it)
    if (it->Matches(object, name)) {
      // Erasing invalidates the iterator, so the loop ends here.
      mSlots.erase(it);
      return true;
    }
  return false;
}

Slot* Signal::GetSlot(size_t index) {
  VIX_ASSERT(index < mSlots.size());
  // Valid only until the list grows, shrinks or is resized.
  return &mSlots[index];
}

// Growing appends default-built slots; each needs its object before Invoke, because GetFunctor
// asserts on it.
void Signal::ResizeSlots(size_t count) { mSlots.resize(count); }

namespace {

// The sender's signal when the receiver's class has the functor; null
// otherwise.
Signal* FindConnection(Object* sender, const ConstString& signal, Object* receiver,
                       const PieceString& slot, PoolString& name) {
  name = AddPooledString(slot);
  if (receiver->GetObjectClass()->Description().FindFunctor(name) == nullptr)
    return nullptr;
  return sender->FindSignal(signal);
}

} // namespace

// False means the receiver has no such functor, the sender has no such signal, or the pair is
// already connected.
bool Connect(Object* sender, const ConstString& signal, Object* receiver, const PieceString& slot) {
  PoolString name;
  Signal* found = FindConnection(sender, signal, receiver, slot, name);
  return found != nullptr && found->AddSlot(receiver, name);
}

bool Disconnect(Object* sender, const ConstString& signal, Object* receiver,
                const PieceString& slot) {
  PoolString name;
  Signal* found = FindConnection(sender, signal, receiver, slot, name);
  return found != nullptr && found->RemoveSlot(receiver, name);
}

} // namespace vix::object

namespace vix::reflect {

// Touches neither the signal nor the stream, so a Signal serialized through this call carries no
// connections either way.
template <>
void Serialize<object::Signal>(const object::Signal*, object::Signal*, BidirectionalSerializer&) {}

} // namespace vix::reflect
