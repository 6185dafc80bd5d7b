// Animation sequence tables.
#include "common/components/animate/AnimSeqTable.h"

#include "vix/kernel/debug.h"
#include "vix/reflect/DirectObjectMapProperty.h"
#include "vix/reflect/IDeserializer.h"

#include <set>

namespace tolv::ent {

namespace {

// The event table as files give it. A table owns its events, so an entry may
// name by back reference only an event this table already holds (one event
// under several times); an event read elsewhere (another table's) is left
// out with a line and stays its owner's: held here too, it would be deleted
// twice, or by a table given up while the other still sends it.
class EventTablePropertyType : public vix::reflect::DirectObjectMapPropertyType<AnimSeqTable::EventTable> {
public:
  using DirectObjectMapPropertyType::DirectObjectMapPropertyType;

  bool AcceptsReadValue(vix::Object* object, const float& time, vix::event::Event* const& event,
                        const vix::reflect::IDeserializer& reader) const override {
    if (event == nullptr || !reader.HandedOut(event))
      return true;
    for (const auto& entry : static_cast<const AnimSeqTable*>(object)->GetEventTable())
      if (entry.second == event)
        return true;
    vixprintf("ERROR: animation sequence table: the event at frame %g was read elsewhere and is not this "
              "table's; it is left out\n",
              double(time));
    return false;
  }
};

} // namespace

void AnimSeqTable::Describe() {
  auto& d = GetClassStatic()->Description();
  d.AddProperty("EventTable", new EventTablePropertyType(&AnimSeqTable::mEventTable));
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
