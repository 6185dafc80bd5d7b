/*
 * Prints an error line with the given text and the entity's name, left empty for a null or unnamed
 * entity.
 */
#include "common/components/control/DataFault.h"

#include "pkg/ent/entity.h"
#include "vix/kernel/debug.h"

namespace tolv::ent {

void ReportDataFault(const char* text, const vix::ent::Entity* entity) {
  const vix::PoolString name = entity != nullptr ? entity->GetName() : vix::PoolString();
  vixprintf("ERROR: %s (entity <%s>)\n", text, name.IsSet() ? name.c_str() : "");
}

} // namespace tolv::ent
