// Trigger lists that the ordering policies read per instance: preconditions
// (all on) and postconditions (one on), one object per child of a state.
#pragma once

#include "pkg/chsm/trigger.h"

#include <initializer_list>
#include <set>
#include <utility>

namespace vix::chsm {

class State;

class Preconditions : public rtti::RTTI<Preconditions, Object> {
public:
  static void Describe();
  ~Preconditions() override;
  bool PreDeserialize(reflect::IDeserializer& deserializer) override;

  // Not empty and every trigger on (reading stops at the first one off).
  bool Hold(ComponentInstance* instance) const;
  bool IsEmpty() const { return mTriggers.empty(); }
  void Add(Trigger* trigger) { mTriggers.push_back(trigger); }
  const vector<Object*>& GetTriggers() const { return mTriggers; }

private:
  vector<Object*> mTriggers;
};

class Postconditions : public rtti::RTTI<Postconditions, Object> {
public:
  static void Describe();
  ~Postconditions() override;
  bool PreDeserialize(reflect::IDeserializer& deserializer) override;

  // One trigger on (reading stops at the first one on).
  bool Met(ComponentInstance* instance) const;
  bool IsEmpty() const { return mTriggers.empty(); }
  void Add(Trigger* trigger) { mTriggers.push_back(trigger); }
  const vector<Object*>& GetTriggers() const { return mTriggers; }

private:
  vector<Object*> mTriggers;
};

// Read-time check of a per-child condition array of a state, over the
// entries that have a child (the others are never read): an entry of the
// class for each of the first `required` children (null allowed beyond
// them), every listed object a trigger of the tree. An "ERROR: " line naming
// the state and false on the first fault.
bool CheckConditionArray(const State* state, const char* property, const vector<Object*>& array,
                         const rtti::Class* entryClass, size_t required,
                         const std::set<const Object*>& tree);

// One "WARNING: " line naming the state and each of the (property, array)
// pairs that holds more entries than the state has children; nothing when
// none does.
void WarnSurplusEntries(const State* state,
                        std::initializer_list<std::pair<const char*, const vector<Object*>*>> arrays);

// Adds the array's entries to the set of owned objects.
void GatherConditionArray(const vector<Object*>& array, std::set<Object*>& owned);

} // namespace vix::chsm
