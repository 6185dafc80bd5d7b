// The category of object classes: the class object named "ObjectClass" is an
// instance of it.
#pragma once

#include "vix/rtti/Category.h"

namespace vix::object {

class ObjectCategory : public rtti::Category {
public:
  ObjectCategory(rtti::Class* parent, ClassInitializer initializer);
};

} // namespace vix::object
