// The per-instance material record that a draw context carries to the
// materials: the model instance that owns it, its model, and the
// material-instance items keyed by the animation state that drives them
// (several items may share a state).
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
  const ItemTable& GetItems() const { return mItems; }

private:
  XgmModelInst* mpOwner;   // not owned
  const XgmModel* mpModel; // not owned
  ItemTable mItems;        // the items are not owned
};

} // namespace vix::lev2
