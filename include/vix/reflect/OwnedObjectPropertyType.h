// A data member that owns the object it points to: the property owns each
// object once (the readers' rule, serialize/ObjectTable.h, refuses a back
// reference there). A value read again replaces the one held, which leaves
// the reader's table and is deleted (unless a back reference named it: then
// it stays the reader's own, IDeserializer::Forget).
#pragma once

#include "vix/reflect/IDeserializer.h"
#include "vix/reflect/ObjectPropertyType.h"

namespace vix::reflect {

template <typename T> class OwnedObjectPropertyType : public DirectObjectPropertyType<T*> {
public:
  template <typename ClassType>
  explicit OwnedObjectPropertyType(T* ClassType::*member) : DirectObjectPropertyType<T*>(member) {
    this->SetOwnership(Ownership::kOwnsOnce);
  }

  bool Deserialize(IDeserializer& deserializer, Object* object) const override {
    T* value = nullptr;
    BidirectionalSerializer bidi(deserializer);
    TransferValue<T*>(value, bidi);
    if (!bidi.Succeeded())
      return false;
    T* previous = nullptr;
    this->Get(previous, object);
    if (previous != nullptr && previous != value && deserializer.Forget(previous))
      delete previous;
    this->Set(value, object);
    return true;
  }
};

} // namespace vix::reflect
