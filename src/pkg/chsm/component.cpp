/*
 * Keeps the named tree that states, triggers and machines are built from: child lists, parent
 * links, lookup by name or path, and the recursive walks. Code builds a tree through InsertChild,
 * which sets both sides of the link and looks for a free name, while a read fills the list slot by
 * slot through ResizeChildren and SetChildItem. The walks cast children to Component untested,
 * relying on the tree check that follows a read. A destroyed component frees its subtree, apart
 * from what a read scope or an unfinished read still has a claim on.
 */
#include "pkg/chsm/component.h"

#include "pkg/chsm/objectpath.h"
#include "pkg/chsm/readscope.h"
#include "vix/reflect/ObjectArrayProperty.h"
#include "vix/reflect/ObjectPropertyType.h"

#include <cstdio>
#include <set>
#include <vector>

namespace vix::reflect {
VIX_REFLECT_DEFINE_POINTER_SERIALIZE(chsm::Component);
}

namespace vix::chsm {

void Component::Describe() {
  auto& description = GetClassStatic()->Description();
  description.AddProperty("Name", new reflect::AccessorObjectPropertyType<PoolString>(
                                      &Component::GetNameItem, &Component::SetNameItem));
  description.AddProperty(
      "Children", new reflect::AccessorObjectArrayPropertyType<Object*>(
                      &Component::GetChildItem, &Component::SetChildItem,
                      &Component::GetChildCount, &Component::ResizeChildren));
}

Component::~Component() {
  if (ReadScope::NoteGone(this)) {
    // The read scope frees what a read made; the children may be held
    // elsewhere too.
    for (Object* child : mChildren)
      ReadScope::Orphan(child);
    mChildren.clear();
    return;
  }
  if (mChildren.empty())
    return;
  // The subtree is gathered first, each object once, and every list is
  // emptied on the way: a damaged file may list a child twice or hold a
  // cycle, and no destructor may then follow a list again. The children come
  // in list order, level by level. What a file gave a component whose read
  // did not finish may be a back reference to an object still being read:
  // such a component takes only the finished components it is the parent of,
  // and a component still being read is never taken.
  std::vector<Object*> doomed;
  // Starts with this object so that a cycle leading back here does not delete it a second time.
  std::set<const Object*> seen{this};
  std::vector<Component*> lists{this};
  for (size_t next = 0; next < lists.size(); ++next) {
    Component* owner = lists[next];
    for (Object* child : owner->mChildren) {
      if (child == nullptr || seen.count(child) != 0)
        continue;
      auto* component = static_cast<Component*>(GetClassStatic()->Cast(child));
      if (component != nullptr && component->mbReading)
        continue;
      if (owner->mbReading && (component == nullptr || component->mpParent != owner))
        continue;
      seen.insert(child);
      doomed.push_back(child);
      if (component != nullptr)
        lists.push_back(component);
    }
    owner->mChildren.clear();
  }
  // The lists of the gathered components are empty by now, so their destructors find no children
  // and do not recurse.
  for (Object* child : doomed)
    delete child;
}

bool Component::PreDeserialize(reflect::IDeserializer&) {
  ReadScope::NoteMade(this);
  // Stays true if the read breaks off before PostDeserialize; the destructor uses it to tell
  // finished components from unfinished ones.
  mbReading = true;
  return true;
}

bool Component::PostDeserialize(reflect::IDeserializer&) {
  mbReading = false;
  return true;
}

bool Component::HandleEvent(ComponentInstance*, const event::Event*) const { return false; }

void Component::DoDataReferences(IDataReferenceOperation& op) {
  // The cast is untested: a list filled by a read must pass CheckTree first.
  for (Object* child : mChildren)
    static_cast<Component*>(child)->DoDataReferences(op);
}

Component* Component::GetChild(size_t index) const {
  if (index >= mChildren.size())
    return nullptr;
  return static_cast<Component*>(mChildren[index]);
}

void Component::SetName(const PoolString& name) {
  // A name held by a sibling is refused without a report, so that paths stay unambiguous. A
  // component given its present name finds itself and stays as it is.
  if (mpParent == nullptr || mpParent->FindChild(name) == nullptr)
    mName = name;
}

void Component::MakeNameUnique(const Component* parent) {
  if (!mName.empty() && parent->FindChild(mName) == nullptr)
    return;
  // The number is added to the old name, or to the class name when there is none: with Run and
  // Run1 taken under parent, the candidate Run2 is chosen.
  const char* base = mName.empty() ? GetClass()->Name().c_str() : mName.c_str();
  char candidate[2048];
  for (unsigned i = 1;; ++i) {
    std::snprintf(candidate, sizeof(candidate), "%s%u", base ? base : "", i);
    PoolString pooled = AddPooledString(candidate);
    if (parent->FindChild(pooled) == nullptr) {
      SetName(pooled);
      return;
    }
  }
}

bool Component::InsertChild(int index, Component* child) {
  child->MakeNameUnique(this);
  for (Object* existing : mChildren)
    if (existing == child)
      return false;
  if (child->mpParent != nullptr)
    child->mpParent->RemoveChild(child);
  // With three children, index 1 makes the child second, while -1 or 3 puts it last.
  if (index < 0 || size_t(index) >= mChildren.size())
    mChildren.push_back(child);
  else
    mChildren.insert(mChildren.begin() + index, child);
  child->mpParent = this;
  return true;
}

bool Component::RemoveChild(const Component* child) {
  for (auto it = mChildren.begin(); it != mChildren.end(); ++it) {
    if (*it == child) {
      mChildren.erase(it);
      return true;
    }
  }
  return false;
}

Object* Component::RemoveChildAt(size_t index) {
  if (index >= mChildren.size())
    return nullptr;
  Object* child = mChildren[index];
  // The child leaves the list but is not deleted; it is now the caller's to place or free.
  mChildren.erase(mChildren.begin() + long(index));
  return child;
}

int Component::IndexOfChild(const Component* child) const {
  for (size_t i = 0; i < mChildren.size(); ++i)
    if (mChildren[i] == child)
      return int(i);
  return 0;
}

int Component::GetIndexInParent() const {
  return mpParent != nullptr ? mpParent->IndexOfChild(this) : 0;
}

bool Component::RemoveFromParent() { return mpParent != nullptr && mpParent->RemoveChild(this); }

Component* Component::FindChild(const PoolString& name) const {
  Component* found = nullptr;
  // No early exit: if two children have the same name, the last one in the list is returned.
  for (Object* child : mChildren)
    if (static_cast<Component*>(child)->mName == name)
      found = static_cast<Component*>(child);
  return found;
}

Component* Component::FindByPath(const char* text) const {
  ObjectPath path(text);
  ObjectPath::Iterator it = path.Begin();
  if (!it.IsValid())
    return nullptr;
  // The first segment names this component itself: on a machine called Machine, the segments
  // Machine, Run, Idle lead to its child Run and then to Run's child Idle, and Machine alone gives
  // the machine.
  if (it.GetKind() != ObjectPath::EPATH_SLASH || it.GetName() != PieceString(mName))
    return nullptr;
  const Component* node = this;
  for (it.Next(); it.IsValid(); it.Next()) {
    if (it.GetKind() != ObjectPath::EPATH_SLASH)
      return nullptr;
    node = node->FindChild(AddPooledString(it.GetName()));
    if (node == nullptr)
      return nullptr;
  }
  return const_cast<Component*>(node);
}

PoolString Component::GetPath() const { return AddPooledString(ObjectPath(this).Piece()); }

Component* Component::GetRoot() const {
  const Component* node = this;
  while (node->mpParent != nullptr)
    node = node->mpParent;
  return const_cast<Component*>(node);
}

void Component::Visit(IVisitor& visitor) {
  visitor.Enter(this);
  for (Object* child : mChildren)
    static_cast<Component*>(child)->Visit(visitor);
  visitor.Leave(this);
}

void Component::GetChildItem(Object*& out, size_t index) const {
  VIX_ASSERT(index < mChildren.size());
  out = mChildren[index];
}

// New slots are null until SetChildItem fills them, and GatherComponents refuses a list that still
// holds a null. Shrinking drops entries without deleting them.
void Component::ResizeChildren(size_t count) { mChildren.resize(count, nullptr); }

void Component::SetChildItem(Object* const& object, size_t index) {
  VIX_ASSERT(index < mChildren.size());
  mChildren[index] = object;
  // Anything else is refused when the tree is checked after reading.
  if (auto* child = static_cast<Component*>(GetClassStatic()->Cast(object)))
    child->mpParent = this;
}

} // namespace vix::chsm

VIX_RTTI_IMPLEMENT(vix::chsm::Component, "Component");
