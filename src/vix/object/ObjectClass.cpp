/*
 * Gives reflected classes a class object that carries a property description, and chains that
 * description to the parent's when the class is initialized.
 */
#include "vix/object/ObjectClass.h"

#include "vix/object/ObjectCategory.h"

namespace vix::object {
namespace {

// "ObjectClass": the class object of ObjectClass, a category under "Class".
ObjectCategory gObjectClassClass(rtti::Class::GetClassStatic(),
                                 [] { ObjectClass::GetClassStatic()->SetName("ObjectClass"); });

} // namespace

ObjectCategory::ObjectCategory(rtti::Class* parent, ClassInitializer initializer)
    : rtti::Category(parent, initializer) {}

ObjectClass::ObjectClass(rtti::Class* parent, ClassInitializer initializer)
    : rtti::Class(parent, initializer), mDescription() {}

ObjectCategory* ObjectClass::GetClassStatic() { return &gObjectClassClass; }

rtti::Class* ObjectClass::GetClass() const { return GetClassStatic(); }

void ObjectClass::Initialize() {
  rtti::Class::Initialize();
  rtti::Class* parent = Parent();
  // A parent may be a plain rtti::Class with no description, so its own class object is tested
  // before the cast. Such a parent ends the chain with null.
  if (parent != nullptr && parent->GetClass()->IsSubclassOf(GetClassStatic()))
    mDescription.SetParentDescription(&static_cast<ObjectClass*>(parent)->Description());
  else
    mDescription.SetParentDescription(nullptr);
}

} // namespace vix::object
