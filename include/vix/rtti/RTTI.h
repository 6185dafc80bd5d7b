// The per-class machinery every reflected class inherits, and the checked
// downcast.
//
// A reflected class derives from RTTI<ClassType, BaseType, Policy,
// ClassObjectType>; its one class object is defined in the class's source file
// with VIX_RTTI_IMPLEMENT(ClassType, "RegisteredName"), which builds it during
// static initialisation from the parent's class object and the class
// initialiser. A class may provide a static Describe() that fills its
// description; a class without one gets an empty one.
#pragma once

#include "vix/kernel/assert.h"
#include "vix/rtti/Class.h"

#include <type_traits>

namespace vix::rtti {

// The factory creates a ClassType with its default constructor.
struct DefaultPolicy {};
// No factory: the class cannot be created by name.
struct AbstractPolicy {};

template <typename ClassType, typename BaseType, typename Policy = DefaultPolicy,
          typename ClassObjectType = typename BaseType::RTTIClassObjectType>
class RTTI : public BaseType {
public:
  using RTTIType = RTTI;
  using RTTIBaseType = BaseType;
  using RTTIClassObjectType = ClassObjectType;

  static ClassObjectType* GetClassStatic() { return &sClassObject; }
  Class* GetClass() const override { return &sClassObject; }

  static void Describe() {}

  // Used by the class-object definitions of VIX_RTTI_IMPLEMENT.
  static Class* ParentClassStatic() { return BaseType::GetClassStatic(); }

  // The class initialiser: checks that the class has its own class object,
  // names and registers it, sets the factory (DefaultPolicy only) and runs
  // ClassType::Describe.
  static void InitializeClass(const char* name) {
    VIX_ASSERT(ClassType::GetClassStatic() != BaseType::GetClassStatic());
    sClassObject.SetName(ConstString(name));
    if constexpr (std::is_same_v<Policy, DefaultPolicy>)
      sClassObject.SetFactory(&CreateInstance);
    ClassType::Describe();
  }

protected:
  using BaseType::BaseType;

private:
  static ICastable* CreateInstance() { return new ClassType(); }

  // Defined once per class by VIX_RTTI_IMPLEMENT.
  static ClassObjectType sClassObject;
};

// Typed form of a checked cast result; a null result fails the check in downcast.
template <typename TargetType> struct MakePointer {
  template <typename Source> static TargetType* Apply(Source* result) {
    return static_cast<TargetType*>(result);
  }
};

// Checked downcast: null stays null; an object whose class is not the target's
// class or a subclass of it stops the program.
template <typename TargetPointer, typename Source> TargetPointer downcast(Source* object) {
  static_assert(std::is_pointer_v<TargetPointer>, "downcast targets a pointer type");
  using TargetType = std::remove_pointer_t<TargetPointer>;
  if (object == nullptr)
    return nullptr;
  Source* result =
      TargetType::GetClassStatic()->Cast(static_cast<const ICastable*>(object)) ? object : nullptr;
  VIX_ASSERT(MakePointer<TargetType>::Apply(result));
  return MakePointer<TargetType>::Apply(result);
}

} // namespace vix::rtti

// Defines the class object of ClassType, registered under Name.
#define VIX_RTTI_IMPLEMENT(ClassType, Name)                                                        \
  template <>                                                                                      \
  ClassType::RTTIType::RTTIClassObjectType ClassType::RTTIType::sClassObject(                      \
      ClassType::RTTIType::ParentClassStatic(), [] { ClassType::RTTIType::InitializeClass(Name); })

// Defines a class object without initialiser: it stays nameless and has no
// factory, but can be found through its getter and used for casts.
#define VIX_RTTI_IMPLEMENT_UNNAMED(ClassType)                                                      \
  template <>                                                                                      \
  ClassType::RTTIType::RTTIClassObjectType ClassType::RTTIType::sClassObject(                      \
      ClassType::RTTIType::ParentClassStatic(), nullptr)
