// The animation side of a model instance's material state: texture-coordinate
// items bound to the basic materials that a matrix channel names.
#include "vix/lev2/gfx/anim/animation.h"
#include "vix/lev2/gfx/anim/animchannel.h"
#include "vix/lev2/gfx/anim/animstate.h"
#include "vix/lev2/gfx/gfxmaterial_wiibasic.h"
#include "vix/lev2/gfx/materialinst.h"
#include "vix/lev2/gfx/materialstate.h"
#include "vix/lev2/gfx/model/xgmodel.h"

namespace vix::lev2 {

namespace {

// The material keeps a pointer to the bound item, so the item is unbound before it is deleted. An
// item that never got a material is only deleted.
void XgmMatStateRelease(XgmMaterialInstItem* item) {
  if (GfxMaterial* material = item->GetMaterial())
    material->UnBindMaterialInstItem(item);
  delete item;
}

} // namespace

void XgmMaterialStateInst::BindAnimState(XgmAnimState* state) {
  const XgmAnim* anim = state->GetAnim();
  if (anim == nullptr || mpModel == nullptr)
    return;
  // Each matrix channel is tried against each material of the model; channels of another kind are
  // skipped.
  for (const auto& entry : anim->GetMaterialChannels()) {
    auto* channel = dynamic_cast<XgmMatrixAnimChannel*>(entry.second);
    if (channel == nullptr)
      continue;
    for (int imat = 0; imat < mpModel->GetNumMaterials(); ++imat) {
      GfxMaterial* material = mpModel->GetMaterial(imat);
      if (material->GetName() != channel->GetObjectName() || dynamic_cast<GfxMaterialWiiBasic*>(material) == nullptr)
        continue;
      // One item is made per matching pair of channel and material, so a state can stand under its
      // key several times.
      auto* item = new XgmMaterialInstItem_UvXf(state, channel);
      item->SetObjectName(channel->GetObjectName());
      item->SetChannelName(channel->GetChannelName());
      item->SetMaterial(material);
      material->BindMaterialInstItem(item);
      mItems.insert(state, item);
    }
  }
}

void XgmMaterialStateInst::UnbindAnimState(XgmAnimState* state) {
  // Erasing invalidates the iterator, so each round searches for the state again until no entry is
  // left.
  for (auto it = mItems.find(state); it != mItems.end() && it->first == state; it = mItems.find(state)) {
    XgmMaterialInstItem* item = it->second;
    // The entry leaves the map before its item is deleted, so the map never holds a dead pointer.
    mItems.erase(it);
    XgmMatStateRelease(item);
  }
}

void XgmMaterialStateInst::ApplyAnimState(XgmAnimState* state) {
  // For a state without items, lower_bound gives a later key or the end, and the loop does not
  // run.
  for (auto it = mItems.lower_bound(state); it != mItems.end() && it->first == state; ++it)
    it->second->Set();
}

void XgmMaterialStateInst::UnbindAll() {
  while (mItems.size() != 0) {
    XgmMaterialInstItem* item = mItems.begin()->second;
    mItems.erase(mItems.begin());
    XgmMatStateRelease(item);
  }
}

} // namespace vix::lev2
