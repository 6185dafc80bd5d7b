// The per-instance material record that a draw context carries to the
// materials: the model instance that owns it, its model, and the
// material-instance items keyed by the animation state that drives them
// (several items may share a state). The record owns its items.
#pragma once

#include "vix/kernel/vixlut.h"

namespace vix::lev2 {

class XgmModelInst;
class XgmModel;
class XgmAnimState;
class XgmMaterialInstItem;

class XgmMaterialStateInst {
public:
  using ItemTable = vixlut<XgmAnimState*, XgmMaterialInstItem*>;

  explicit XgmMaterialStateInst(XgmModelInst* owner = nullptr, const XgmModel* model = nullptr)
      : mpOwner(owner), mpModel(model), mItems(EKEYPOLICY_MULTILUT) {}

  XgmModelInst* GetOwner() const { return mpOwner; }
  const XgmModel* GetModel() const { return mpModel; }
  ItemTable& RefItems() { return mItems; }

  // Animation binding (model library): BindAnimState makes one
  // texture-coordinate item per matrix material channel of the state's
  // animation and per basic material of the model named like the channel's
  // object; UnbindAnimState unbinds and frees the state's items;
  // ApplyAnimState refreshes them from the state's current frame. UnbindAll
  // releases every item (the owning instance's end).
  void BindAnimState(XgmAnimState* state);
  void UnbindAnimState(XgmAnimState* state);
  void ApplyAnimState(XgmAnimState* state);
  void UnbindAll();
  const ItemTable& GetItems() const { return mItems; }

private:
  XgmModelInst* mpOwner;   // not owned
  const XgmModel* mpModel; // not owned
  ItemTable mItems;
};

} // namespace vix::lev2
