#include "pkg/chsm/conditions.h"

#include "pkg/chsm/machine.h"
#include "vix/kernel/debug.h"
#include "vix/reflect/ObjectArrayProperty.h"

namespace vix::chsm {

void Preconditions::Describe() {
  GetClassStatic()->Description().AddProperty(
      "PreconditionArray",
      new reflect::DirectObjectVectorPropertyType<vector<Object*>>(&Preconditions::mTriggers));
}

bool Preconditions::Hold(ComponentInstance* instance) const {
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

bool Postconditions::Met(ComponentInstance* instance) const {
  for (const Object* trigger : mTriggers)
    if (static_cast<const Trigger*>(trigger)->GetState(instance))
      return true;
  return false;
}

bool CheckConditionArray(const State* state, const char* property, const vector<Object*>& array,
                         const rtti::Class* entryClass, size_t required,
                         const std::set<const Object*>& tree) {
  const char* name = state->GetName().c_str() ? state->GetName().c_str() : "";
  if (array.size() > state->GetChildCount()) {
    vixprintf("ERROR: state <%s>: \"%s\" has %zu entries for %zu children\n", name, property,
              array.size(), state->GetChildCount());
    return false;
  }
  if (array.size() < required) {
    vixprintf("ERROR: state <%s>: \"%s\" has no entry for child %zu\n", name, property, array.size());
    return false;
  }
  for (size_t i = 0; i < array.size(); ++i) {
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
    const vector<Object*>& triggers = entryClass == Preconditions::GetClassStatic()
                                          ? static_cast<const Preconditions*>(entry)->GetTriggers()
                                          : static_cast<const Postconditions*>(entry)->GetTriggers();
    for (const Object* trigger : triggers) {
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

void GatherConditionArray(const vector<Object*>& array, std::set<Object*>& owned) {
  for (Object* entry : array)
    if (entry != nullptr)
      owned.insert(entry);
}

} // namespace vix::chsm

VIX_RTTI_IMPLEMENT(vix::chsm::Preconditions, "Preconditions");
VIX_RTTI_IMPLEMENT(vix::chsm::Postconditions, "Postconditions");
