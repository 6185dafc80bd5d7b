// An array of objects that its owner keeps in its own way and exposes through
// member functions: one answering the object at an index, one the count and,
// optionally, one resizing. Elements are written and read one at a time
// through the item operations, each as a whole object; the array as a whole is
// not written or read by this kind.
#pragma once

#include "vix/reflect/Description.h"
#include "vix/reflect/ObjectArrayProperty.h"

namespace vix::reflect {

class AccessorObjectArrayPropertyObject : public IObjectArrayPropertyObject {
public:
  // item: a member function of the owner taking (size_t index) and answering
  // an object pointer; count: one taking () and answering the count; resize:
  // one taking (size_t count), or null.
  template <typename Item, typename Counter, typename Resizer>
  AccessorObjectArrayPropertyObject(Item item, Counter count, Resizer resize)
      : mItem(item), mCount(count), mResize(resize) {}

  // Makes the property and adds it to the description under the name; the
  // description owns it.
  template <typename Item, typename Counter, typename Resizer>
  static AccessorObjectArrayPropertyObject* Add(Description& description, const ConstString& name,
                                                Item item, Counter count, Resizer resize) {
    auto* property = new AccessorObjectArrayPropertyObject(item, count, resize);
    description.AddProperty(name, property);
    return property;
  }

  // Not supported by this kind: prints an error and answers false.
  bool Deserialize(IDeserializer& deserializer, Object* object) const override;
  bool Serialize(ISerializer& serializer, const Object* object) const override;

  // Reads the element at the index in place from an object command naming
  // the element's own class; any other command, or no element there, closes
  // the command and fails.
  bool DeserializeItem(IDeserializer& deserializer, Object* object, size_t index) const override;
  // Writes the element at the index as a whole object; false when there is
  // none.
  bool SerializeItem(ISerializer& serializer, const Object* object, size_t index) const override;
  size_t Count(const Object* object) const override;
  // Without a resize accessor, true only when the count is already size.
  bool Resize(Object* object, size_t size) const override;
  Object* GetObject(Object* object, size_t index) const override;
  const Object* GetObject(const Object* object, size_t index) const override;

private:
  BoundMember<Object*(size_t)> mItem;
  BoundMember<size_t()> mCount;
  BoundMember<void(size_t)> mResize;
};

} // namespace vix::reflect
