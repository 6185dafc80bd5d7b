// Component tables: handles over the family-sorted multi-key tables in which
// an archetype keeps its component data and an entity its component
// instances. Entries sort by family text (null first, then the empty text),
// entries of one family in the order they were added.
#pragma once

#include "pkg/ent/component.h"

#include <utility>

namespace vix::ent {

class ComponentDataTable {
public:
  using LutType = vixlut<PoolString, Object*>;

  explicit ComponentDataTable(LutType& lut) : mLut(lut) {}

  // Inserts behind every entry of a family less than or equal to the data's.
  void AddComponent(ComponentData* data);

  LutType& GetComponents() { return mLut; }
  const LutType& GetComponentsConst() const { return mLut; }

  // The last entry whose class is exactly T's; null when none.
  template <typename T> T* GetTypedData() {
    return const_cast<T*>(std::as_const(*this).template GetTypedData<T>());
  }
  template <typename T> const T* GetTypedData() const {
    const T* found = nullptr;
    for (const auto& item : mLut)
      if (item.second != nullptr && item.second->GetClass() == T::GetClassStatic())
        found = rtti::downcast<const T*>(item.second);
    return found;
  }

private:
  LutType& mLut;
};

class ComponentTable {
public:
  using LutType = vixlut<PoolString, ComponentInst*>;
  using Range = std::pair<LutType::iterator, LutType::iterator>;
  using ConstRange = std::pair<LutType::const_iterator, LutType::const_iterator>;

  explicit ComponentTable(LutType& lut) : mLut(lut) {}

  // Inserts behind every entry of a family less than or equal to the
  // instance's (the null family without data object).
  void AddComponent(ComponentInst* component);

  LutType& GetComponents() { return mLut; }
  const LutType& GetComponentsConst() const { return mLut; }

  // The instances of one family, in insertion order; an empty range sits
  // where that family would be inserted.
  Range GetFamilyRange(const PoolString& family) {
    return Range(mLut.lower_bound(family), mLut.upper_bound(family));
  }
  ConstRange GetFamilyRange(const PoolString& family) const {
    return ConstRange(mLut.lower_bound(family), mLut.upper_bound(family));
  }

  // The last instance whose class is exactly T's; null when none.
  template <typename T> const T* GetTypedComponent() const {
    const T* found = nullptr;
    for (const auto& item : mLut)
      if (item.second->GetClass() == T::GetClassStatic())
        found = rtti::downcast<const T*>(item.second);
    return found;
  }
  // The first instance of the class or a class derived from it; null when none.
  ComponentInst* GetComponentByClass(const rtti::Class* clazz) const;

private:
  LutType& mLut;
};

} // namespace vix::ent
