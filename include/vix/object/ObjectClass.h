// The class object of every vix::Object class: a class object with a
// reflection description.
#pragma once

#include "vix/object/ObjectCategory.h"
#include "vix/reflect/Description.h"
#include "vix/rtti/Class.h"

namespace vix::object {

class ObjectClass : public rtti::Class {
public:
  // As Class, then an empty description.
  ObjectClass(rtti::Class* parent, ClassInitializer initializer);

  // The category named "ObjectClass", the class of every object class.
  static ObjectCategory* GetClassStatic();
  rtti::Class* GetClass() const override;

  // Links and initialises the class, then chains its description to the
  // parent's when the parent is an object class.
  void Initialize() override;

  reflect::Description& Description() { return mDescription; }
  const reflect::Description& Description() const { return mDescription; }

private:
  reflect::Description mDescription;
};

} // namespace vix::object
