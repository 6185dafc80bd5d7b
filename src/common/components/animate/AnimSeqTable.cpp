// Animation sequence tables.
#include "common/components/animate/AnimSeqTable.h"

#include "vix/kernel/debug.h"
#include "vix/reflect/DirectObjectMapProperty.h"

#include <set>

namespace tolv::ent {

void AnimSeqTable::Describe() {
  auto& d = GetClassStatic()->Description();
  // A table owns its events; one event may stand at several times.
  d.AddProperty("EventTable", vix::reflect::Owning(new vix::reflect::DirectObjectMapPropertyType<EventTable>(
                                                       &AnimSeqTable::mEventTable),
                                                   vix::reflect::Ownership::kOwnsRepeated));
  d.AnnotateProperty("EventTable", "editor.factorylistbase", "Event");
}

AnimSeqTable::~AnimSeqTable() {
  // A file may name one event object under several keys.
  std::set<vix::event::Event*> owned;
  for (auto& entry : mEventTable)
    owned.insert(entry.second);
  for (vix::event::Event* event : owned)
    delete event;
}

void AnimSeqTable::FireEvents(float from, float to, vix::event::EventListener* listener) const {
  if (listener == nullptr || !(from != to))
    return;
  if (from < to) {
    for (auto it = mEventTable.upper_bound(from); it != mEventTable.end() && it->first <= to; ++it)
      if (it->second != nullptr)
        listener->Notify(it->second);
  } else if (from > to) {
    // The entries before the first key of at least `from` lie below it.
    size_t index = size_t(mEventTable.lower_bound(from) - mEventTable.begin());
    while (index > 0) {
      const auto& entry = mEventTable[--index];
      if (entry.first < to)
        break;
      if (entry.second != nullptr)
        listener->Notify(entry.second);
    }
  }
}

} // namespace tolv::ent

VIX_RTTI_IMPLEMENT(tolv::ent::AnimSeqTable, "AnimSeqTable");
