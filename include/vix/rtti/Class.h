// Run-time classes: the castable root, class objects and the class registry.
//
// Every reflected type has exactly one class object, a static instance of
// Class or of one of its subclasses. Class objects are constructed during
// static initialisation (they wait on a pending list), initialised once by
// Class::InitializeClasses, and then found by their registered name.
#pragma once

#include "vix/kernel/string_pool.h"

namespace vix::rtti {

class Class;

// Root interface of everything that has a class object. The root itself has
// no class object: a null class stands for it wherever a class is asked for.
class ICastable {
public:
  virtual Class* GetClass() const = 0;
  virtual ~ICastable() = default;

  static Class* GetClassStatic() { return nullptr; }
};

class Class : public ICastable {
public:
  using ClassInitializer = void (*)();
  using Factory = ICastable* (*)();

  // Stores the parent and the initialiser, links the object to itself in the
  // sibling ring and pushes it at the head of the pending list.
  Class(Class* parent, ClassInitializer initializer);
  ~Class() override = default;
  Class(const Class&) = delete;
  Class& operator=(const Class&) = delete;

  // The class object named "Class".
  static Class* GetClassStatic();
  Class* GetClass() const override;

  // Links the class under its parent and runs its initialiser.
  virtual void Initialize();

  // Initialises every pending class object from the head of the pending list
  // (so in the reverse order of their construction), then empties the list.
  static void InitializeClasses();

  // Pools the name and enters the class in the registry. A name registered for
  // another class object stops the program.
  void SetName(ConstString name);
  // Enters a class object under a second name without renaming it.
  static void RegisterAlias(ConstString name, Class* clazz);
  // Registry lookup without interning; null when absent.
  static Class* FindClass(const PieceString& name);

  void SetFactory(Factory factory) { mFactory = factory; }
  const PoolString& Name() const { return mName; }
  Class* Parent() const { return mParent; }
  bool HasFactory() const { return mFactory != nullptr; }

  // The children ring: one of the direct subclasses, and the ring of siblings.
  Class* FirstChild() const { return mFirstChild; }
  Class* NextSibling() const { return mNextSibling; }
  Class* PreviousSibling() const { return mPrevSibling; }

  // A new instance through the factory; null when the class has none.
  ICastable* CreateObject() const;

  // True when other is this class or one of its ancestors, and for no class.
  bool IsSubclassOf(const Class* other) const;

  // The object when its class is this class or derives from it, else null.
  ICastable* Cast(ICastable* object) const;
  const ICastable* Cast(const ICastable* object) const;
  const ICastable* CastConst(const ICastable* object) const { return Cast(object); }

private:
  template <typename T> static T* CastImpl(const Class* target, T* object);
  void LinkUnderParent();

  ClassInitializer mInitializer;
  Class* mParent;
  Class* mFirstChild;
  Class* mNextSibling;
  Class* mPrevSibling;
  PoolString mName;
  Factory mFactory;
  Class* mNextPending;
};

} // namespace vix::rtti
