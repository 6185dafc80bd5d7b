// A data member that owns the object it points to, as files give it: a value
// read again replaces the one held, which is deleted; a back reference names
// an object read elsewhere in the file, whose holder deletes it, and is left
// out with a line naming the owner and the property, the member keeping what
// it had.
#pragma once

#include "vix/kernel/debug.h"
#include "vix/reflect/ObjectPropertyType.h"

namespace vix::reflect {

template <typename T> class OwnedObjectPropertyType : public DirectObjectPropertyType<T*> {
public:
  // owner: what the line calls the object holding the member ("camera sector").
  template <typename ClassType>
  OwnedObjectPropertyType(const char* owner, const char* name, T* ClassType::*member)
      : DirectObjectPropertyType<T*>(member), mOwner(owner), mName(name) {}

  bool Deserialize(IDeserializer& deserializer, Object* object) const override {
    T* value = nullptr;
    BidirectionalSerializer bidi(deserializer);
    TransferValue<T*>(value, bidi);
    if (!bidi.Succeeded())
      return false;
    if (value != nullptr && deserializer.GiveBack(value)) {
      vixprintf("ERROR: %s: its \"%s\" names an object read elsewhere; it is left out\n", mOwner, mName);
      return true;
    }
    T* previous = nullptr;
    this->Get(previous, object);
    if (previous != value)
      delete previous;
    this->Set(value, object);
    return true;
  }

private:
  const char* mOwner;
  const char* mName;
};

} // namespace vix::reflect
