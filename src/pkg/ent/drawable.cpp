#include "pkg/ent/drawable.h"

namespace vix::ent {

Drawable::Drawable(Entity* entity) : mpOwner(nullptr), mEntity(entity) { VIX_ASSERT(mEntity); }

} // namespace vix::ent

VIX_RTTI_IMPLEMENT(vix::ent::Drawable, "Drawable");
