#include "vix/reflect/serialize/ShallowSerializer.h"

#include "vix/kernel/debug.h"

namespace vix::reflect::serialize {

long ShallowObjectTable::Enter(const rtti::ICastable* object) {
  if (object == nullptr)
    return kNullIndex;
  for (size_t i = 0; i < mObjects.size(); ++i)
    if (mObjects[i] == object)
      return static_cast<long>(i);
  // The reader hands the object back to code that holds it by plain pointer,
  // exactly as a reference read from any other form would be.
  mObjects.push_back(const_cast<rtti::ICastable*>(object));
  return static_cast<long>(mObjects.size() - 1);
}

bool ShallowObjectTable::Lookup(long index, rtti::ICastable*& object) const {
  if (index == kNullIndex) {
    object = nullptr;
    return true;
  }
  if (index < 0 || static_cast<size_t>(index) >= mObjects.size())
    return false;
  object = mObjects[static_cast<size_t>(index)];
  return true;
}

bool ShallowSerializer::Serialize(const rtti::ICastable* reference) {
  return Wrapped().Serialize(mTable.Enter(reference));
}

bool ShallowDeserializer::Deserialize(rtti::ICastable*& reference) {
  long index = ShallowObjectTable::kNullIndex;
  if (!Wrapped().Deserialize(index))
    return false;
  if (!mTable.Lookup(index, reference)) {
    vixprintf("ERROR: shallow reference %ld is not in the object table (%zu entries)\n", index,
              mTable.Size());
    return false;
  }
  return true;
}

} // namespace vix::reflect::serialize
