/*
 * Keeps the run-time class tree and the registry that finds classes by name. Constructors only
 * chain class objects into a pending list; InitializeClasses later links each one under its parent
 * and runs its initializer, which can name it through SetName. Name lookups therefore work only
 * after that step, while casts and subclass tests just follow the parent pointers set at
 * construction.
 */
#include "vix/rtti/Class.h"

#include "vix/kernel/assert.h"
#include "vix/kernel/debug.h"
#include "vix/kernel/vixlut.h"

namespace vix::rtti {
namespace {

using ClassMap = vixlut<PoolString, Class*>;

// Head of the list of class objects that are constructed but not initialised.
// Constant-initialised, so class objects built by static initialisers in any
// order find it ready.
Class* gPendingHead = nullptr;

// The class registry, built on first use and never freed.
ClassMap& GetClassMap() {
  static ClassMap* sClassMap = new ClassMap(EKEYPOLICY_LUT);
  return *sClassMap;
}

} // namespace

Class::Class(Class* parent, ClassInitializer initializer)
    : mInitializer(initializer), mParent(parent), mFirstChild(nullptr), mNextSibling(this),
      mPrevSibling(this), mName(), mFactory(nullptr), mNextPending(gPendingHead) {
  gPendingHead = this;
}

Class* Class::GetClass() const { return GetClassStatic(); }

void Class::InitializeClasses() {
  for (Class* clazz = gPendingHead; clazz != nullptr; clazz = clazz->mNextPending)
    clazz->Initialize();
  // Class objects constructed later start a new list, for another call to initialise.
  gPendingHead = nullptr;
}

// Siblings form a ring, and a class not yet linked points to itself. An only child does so too,
// hence the separate test against mFirstChild.
void Class::LinkUnderParent() {
  if (mParent == nullptr)
    return;
  // Already in the parent's ring: initialising twice must not relink it.
  if (mParent->mFirstChild == this || mNextSibling != this)
    return;
  // Inserts after the newest child and becomes the newest: adding A, B, C gives the ring A, B, C,
  // A with mFirstChild at C. The old successor must be updated before first->mNextSibling is
  // overwritten.
  if (Class* first = mParent->mFirstChild) {
    mPrevSibling = first;
    mNextSibling = first->mNextSibling;
    first->mNextSibling->mPrevSibling = this;
    first->mNextSibling = this;
  }
  mParent->mFirstChild = this;
}

void Class::Initialize() {
  LinkUnderParent();
  if (mInitializer != nullptr)
    mInitializer();
}

void Class::SetName(ConstString name) {
  mName = AddPooledString(name);
  ClassMap& map = GetClassMap();
  auto it = map.find(mName);
  // Naming the same class again is harmless; for two classes with one name, the first keeps the
  // entry.
  if (it == map.end()) {
    map.insert(mName, this);
  } else if (it->second != this) {
    vixprintf("ERROR: Duplicate class name %s! previous class %p\n", mName.c_str(),
              static_cast<void*>(it->second));
    VIX_ASSERT(false);
  }
}

// Adds a second key for the class, whose own mName stays as it is. The name must still be free.
void Class::RegisterAlias(ConstString name, Class* clazz) {
  PoolString pooled = AddPooledString(name);
  ClassMap& mClassMap = GetClassMap();
  auto it = mClassMap.find(pooled);
  VIX_ASSERT(it == mClassMap.end());
  mClassMap.insert(pooled, clazz);
}

Class* Class::FindClass(const PieceString& name) {
  PoolString pooled = FindPooledString(name);
  // Keys are pooled on registration, so a name absent from the pool cannot be registered.
  if (!pooled.IsSet())
    return nullptr;
  const ClassMap& map = GetClassMap();
  auto it = map.find(pooled);
  return it == map.end() ? nullptr : it->second;
}

ICastable* Class::CreateObject() const { return mFactory != nullptr ? mFactory() : nullptr; }

// A class counts as its own subclass. A null other gives true, as the walk up ends at null.
bool Class::IsSubclassOf(const Class* other) const {
  const Class* current = this;
  while (current != other) {
    if (current == nullptr)
      return false;
    current = current->mParent;
  }
  return true;
}

// Returns the pointer unchanged when target is the object's class or one of its ancestors,
// otherwise null.
template <typename T> T* Class::CastImpl(const Class* target, T* object) {
  if (object == nullptr)
    return nullptr;
  for (const Class* clazz = object->GetClass(); clazz != nullptr; clazz = clazz->mParent)
    if (clazz == target)
      return object;
  return nullptr;
}

ICastable* Class::Cast(ICastable* object) const { return CastImpl(this, object); }

const ICastable* Class::Cast(const ICastable* object) const { return CastImpl(this, object); }

} // namespace vix::rtti
