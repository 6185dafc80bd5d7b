/*
 * Holds lists of triggers that are tested on behalf of a state's children, and checks those lists
 * after a read. Entry i of a condition array belongs to child i of the state. Preconditions need
 * all of their triggers on and Postconditions need one, both judged by the trigger states of one
 * instance. These queries cast list entries to Trigger untested, so CheckConditionArray must have
 * passed the arrays first; WarnSurplusEntries reports the entries past the last child, which that
 * check skips.
 */
#include "pkg/chsm/conditions.h"

#include "pkg/chsm/machine.h"
#include "pkg/chsm/readscope.h"
#include "vix/kernel/debug.h"
#include "vix/reflect/ObjectArrayProperty.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace vix::chsm {

void Preconditions::Describe() {
  GetClassStatic()->Description().AddProperty(
      "PreconditionArray",
      new reflect::DirectObjectVectorPropertyType<vector<Object*>>(&Preconditions::mTriggers));
}

Preconditions::~Preconditions() {
  if (ReadScope::NoteGone(this))
    for (Object* trigger : mTriggers)
      ReadScope::Orphan(trigger);
}

bool Preconditions::PreDeserialize(reflect::IDeserializer&) {
  ReadScope::NoteMade(this);
  return true;
}

bool Preconditions::Hold(ComponentInstance* instance) const {
  // An empty list does not hold, although the loop below alone would answer true.
  if (mTriggers.empty())
    return false;
  for (const Object* trigger : mTriggers)
    if (!static_cast<const Trigger*>(trigger)->GetState(instance))
      return false;
  return true;
}

void Postconditions::Describe() {
  GetClassStatic()->Description().AddProperty(
      "PostconditionArray",
      new reflect::DirectObjectVectorPropertyType<vector<Object*>>(&Postconditions::mTriggers));
}

Postconditions::~Postconditions() {
  if (ReadScope::NoteGone(this))
    for (Object* trigger : mTriggers)
      ReadScope::Orphan(trigger);
}

bool Postconditions::PreDeserialize(reflect::IDeserializer&) {
  ReadScope::NoteMade(this);
  return true;
}

bool Postconditions::Met(ComponentInstance* instance) const {
  // One trigger that is on is enough: with states {on, off} Met is true where Preconditions::Hold
  // is false. An empty list is not met.
  for (const Object* trigger : mTriggers)
    if (static_cast<const Trigger*>(trigger)->GetState(instance))
      return true;
  return false;
}

bool CheckConditionArray(const State* state, const char* property, const vector<Object*>& array,
                         const rtti::Class* entryClass, size_t required,
                         const std::set<const Object*>& tree) {
  const char* name = state->GetName().c_str() ? state->GetName().c_str() : "";
  // Entries past the children are never read (WarnSurplusEntries reports them).
  const size_t count = std::min(array.size(), state->GetChildCount());
  // Lowered to the child count, so a caller may ask for more entries than there are children. With
  // 4 children, required 2 and 3 entries, count is 3: entries 0 and 1 must be set, entry 2 may be
  // null. With 1 entry the test below fails and names child 1.
  required = std::min(required, state->GetChildCount());
  if (count < required) {
    vixprintf("ERROR: state <%s>: \"%s\" has no entry for child %zu\n", name, property, count);
    return false;
  }
  for (size_t i = 0; i < count; ++i) {
    const Object* entry = array[i];
    if (entry == nullptr) {
      if (i < required) {
        vixprintf("ERROR: state <%s>: \"%s\" has no entry for child %zu\n", name, property, i);
        return false;
      }
      continue;
    }
    if (entryClass->CastConst(entry) == nullptr) {
      vixprintf("ERROR: state <%s>: entry %zu of \"%s\" is not a %s\n", name, i, property,
                entryClass->Name().c_str());
      return false;
    }
    // entryClass must be one of the two condition classes, as anything but Preconditions is read
    // as Postconditions.
    const vector<Object*>& triggers = entryClass == Preconditions::GetClassStatic()
                                          ? static_cast<const Preconditions*>(entry)->GetTriggers()
                                          : static_cast<const Postconditions*>(entry)->GetTriggers();
    for (const Object* trigger : triggers) {
      // Being a trigger is not enough: instance data is laid out by a walk of the tree, and that
      // walk does not reach a trigger outside it.
      if (Trigger::GetClassStatic()->CastConst(trigger) == nullptr || tree.count(trigger) == 0) {
        vixprintf("ERROR: state <%s>: entry %zu of \"%s\" lists an object that is not a trigger "
                  "of this machine\n",
                  name, i, property);
        return false;
      }
    }
  }
  return true;
}

void WarnSurplusEntries(const State* state,
                        std::initializer_list<std::pair<const char*, const vector<Object*>*>> arrays) {
  const size_t children = state->GetChildCount();
  std::string listed;
  for (const auto& [property, array] : arrays) {
    // With 2 children, arrays of 3 and 2 entries list only the first. The state gets one warning
    // line however many arrays are too long.
    if (array->size() <= children)
      continue;
    char part[128];
    std::snprintf(part, sizeof(part), "%s\"%s\" has %zu entries", listed.empty() ? "" : ", ",
                  property, array->size());
    listed += part;
  }
  if (listed.empty())
    return;
  const char* name = state->GetName().c_str() ? state->GetName().c_str() : "";
  vixprintf("WARNING: state <%s> has %zu children: %s; the extra entries are not read\n", name,
            children, listed.c_str());
}

void GatherConditionArray(const vector<Object*>& array, std::set<Object*>& owned) {
  // The set keeps one copy of an entry that several arrays share, so that it can be freed once.
  for (Object* entry : array)
    if (entry != nullptr)
      owned.insert(entry);
}

} // namespace vix::chsm

VIX_RTTI_IMPLEMENT(vix::chsm::Preconditions, "Preconditions");
VIX_RTTI_IMPLEMENT(vix::chsm::Postconditions, "Postconditions");
