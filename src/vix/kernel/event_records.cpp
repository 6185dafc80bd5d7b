/*
 * Builds event records and keeps a map from event type numbers to names; a number must be
 * registered exactly once before its name is asked for.
 */
#include "vix/kernel/event_records.h"

#include "vix/kernel/assert.h"

namespace vix {

CEvent::CEvent(int /*type*/, uint32_t value, Char4 tag) : miType(-1), muValue(value), mTag(tag), muWord(0) {}

void CEventManager::RegisterEventType(int type, const std::string& name) {
  auto itEv = m_MapOfEventTypes.find(type);
  VIX_ASSERT(itEv == m_MapOfEventTypes.end());
  m_MapOfEventTypes.emplace(type, name);
}

std::string CEventManager::GetEventTypeName(int type) const {
  auto itEv = m_MapOfEventTypes.find(type);
  VIX_ASSERT(itEv != m_MapOfEventTypes.end());
  return itEv->second;
}

} // namespace vix
