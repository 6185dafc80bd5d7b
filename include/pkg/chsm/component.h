// The node base of every state-machine tree: a named component with a parent
// link and ordered children, looked up by name and by object path.
#pragma once

#include "pkg/chsm/datablock.h"
#include "vix/kernel/string_pool.h"
#include "vix/kernel/vixvector.h"
#include "vix/object/Event.h"
#include "vix/object/Object.h"
#include "vix/reflect/Serialize.h"

namespace vix::chsm {

class ComponentInstance;

class Component : public rtti::RTTI<Component, Object> {
public:
  static void Describe();

  // Visitor of Visit: Enter before the children, Leave after them.
  class IVisitor {
  public:
    virtual ~IVisitor() = default;
    virtual void Enter(Component* component) = 0;
    virtual void Leave(Component* component) = 0;
  };

  Component() = default;
  // Deletes the children in list order.
  ~Component() override;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  // Mark the component as being read until its properties are all in.
  bool PreDeserialize(reflect::IDeserializer& deserializer) override;
  bool PostDeserialize(reflect::IDeserializer& deserializer) override;

  // Offers an event to this node for one running instance; false here.
  virtual bool HandleEvent(ComponentInstance* instance, const event::Event* event) const;
  // Hands every data reference of the subtree to the operation; here each
  // child's, in list order.
  virtual void DoDataReferences(IDataReferenceOperation& op);

  const PoolString& GetName() const { return mName; }
  Component* GetParent() const { return mpParent; }
  vector<Object*>& GetChildren() { return mChildren; }
  const vector<Object*>& GetChildren() const { return mChildren; }
  // Child i, or null when i is not below the count.
  Component* GetChild(size_t index) const;
  size_t GetChildCount() const { return mChildren.size(); }

  // Takes the name unless the parent already has a child of that name.
  void SetName(const PoolString& name);
  void SetName(const char* name) { SetName(AddPooledString(name)); }
  // Gives the component a name that the new parent has no child of.
  void MakeNameUnique(const Component* parent);

  bool InsertChild(int index, Component* child);
  bool AddChild(Component* child) { return InsertChild(int(mChildren.size()), child); }
  // Removes the first occurrence; the child's parent link stays as it is.
  bool RemoveChild(const Component* child);
  Object* RemoveChildAt(size_t index);
  // The position of the first occurrence; 0 when absent.
  int IndexOfChild(const Component* child) const;
  int GetIndexInParent() const;
  bool RemoveFromParent();

  // The last child of that name, or null.
  Component* FindChild(const PoolString& name) const;
  // Slash elements only, the first naming this component itself.
  Component* FindByPath(const char* path) const;
  // The path from the root, pooled.
  PoolString GetPath() const;
  Component* GetRoot() const;

  void Visit(IVisitor& visitor);

  // The "Children" item accessors: the index must be below the count
  // ("index < mChildren.size()"); storing a component makes this its parent.
  void GetChildItem(Object*& out, size_t index) const;
  void SetChildItem(Object* const& object, size_t index);
  // New slots are null.
  void ResizeChildren(size_t count);

protected:
  void GetNameItem(PoolString& out) const { out = mName; }
  void SetNameItem(const PoolString& name) { SetName(name); }

private:
  Component* mpParent = nullptr;
  PoolString mName;
  vector<Object*> mChildren;
  bool mbReading = false;
};

} // namespace vix::chsm

namespace vix::reflect {
VIX_REFLECT_DECLARE_POINTER_SERIALIZE(chsm::Component);
}
