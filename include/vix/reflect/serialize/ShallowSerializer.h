// Shallow serializers: layered serializers that pass object references
// through without copying the referenced objects, so that what is read back
// refers to the very objects that were written.
//
// A reference never travels as an address. The writer enters each referenced
// object in a ShallowObjectTable shared with the reader and writes its index
// (-1 for null); the reader accepts only indices of that table.
#pragma once

#include "vix/mem/system_heap.h"
#include "vix/reflect/serialize/LayerSerializer.h"

#include <vector>

namespace vix::reflect::serialize {

class ShallowObjectTable {
public:
  static constexpr long kNullIndex = -1;

  // The index of the object, entering it when it is new; kNullIndex for null.
  long Enter(const rtti::ICastable* object);
  // The object at the index (null for kNullIndex); false when the index is not
  // in the table.
  bool Lookup(long index, rtti::ICastable*& object) const;
  size_t Size() const { return mObjects.size(); }
  // Forgets every object; indices handed out before mean nothing after.
  void Clear() { mObjects.clear(); }

private:
  // Program memory: a table may live as long as the program (the script
  // compiler's result buffer) and grow during any level.
  std::vector<rtti::ICastable*, SystemAllocator<rtti::ICastable*>> mObjects;
};

class ShallowSerializer : public LayerSerializer {
public:
  ShallowSerializer(ISerializer& wrapped, ShallowObjectTable& table)
      : LayerSerializer(wrapped), mTable(table) {}

  using LayerSerializer::Serialize;
  // Writes the reference's index in the shared table as a long.
  bool Serialize(const rtti::ICastable* reference) override;

private:
  ShallowObjectTable& mTable;
};

class ShallowDeserializer : public LayerDeserializer {
public:
  ShallowDeserializer(IDeserializer& wrapped, const ShallowObjectTable& table)
      : LayerDeserializer(wrapped), mTable(table) {}

  using LayerDeserializer::Deserialize;
  // Reads a long and resolves it in the shared table; an index that is not
  // in the table fails the read.
  bool Deserialize(rtti::ICastable*& reference) override;
  // The references it reads are existing objects, never its to give up or
  // to hand on.
  bool Discard(rtti::ICastable*) override { return false; }
  void GiveUp(rtti::ICastable*) override {}
  bool Forget(rtti::ICastable*) override { return true; }
  void LetGo(const rtti::ICastable*) override {}
  void Adopt(rtti::ICastable*) override {}

private:
  const ShallowObjectTable& mTable;
};

} // namespace vix::reflect::serialize
