#include "vix/rtti/Category.h"

namespace vix::rtti {
namespace {

// "Class": the class object of Class, itself a category without parent.
Category gClassClass(nullptr, [] { Class::GetClassStatic()->SetName("Class"); });
// "ClassCategory": the class object of Category.
Category gCategoryClass(&gClassClass, [] { Category::GetClassStatic()->SetName("ClassCategory"); });

} // namespace

Class* Class::GetClassStatic() { return &gClassClass; }

Category::Category(Class* parent, ClassInitializer initializer) : Class(parent, initializer) {}

Category* Category::GetClassStatic() { return &gCategoryClass; }

Class* Category::GetClass() const { return GetClassStatic(); }

bool Category::SerializeReference(reflect::ISerializer&, const ICastable*) const { return false; }

bool Category::DeserializeReference(reflect::IDeserializer&, ICastable*&) const { return false; }

} // namespace vix::rtti
