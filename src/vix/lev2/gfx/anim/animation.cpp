/*
 * Sorts animation channels into joint and material maps by their usage and holds the store that
 * owns them. The maps only borrow pointers; a channel lives in the store until DiscardChannel or
 * the end of the program. Clear the maps before discarding channels, or they are left with
 * dangling pointers.
 */
#include "vix/lev2/gfx/anim/animation.h"

#include "vix/lev2/gfx/anim/animstate.h"
#include "vix/mem/system_heap.h"

#include <memory>
#include <vector>

namespace vix::lev2 {

namespace {

// The channels live as long as the program, so the store's list does too: on
// the C heap, whichever level's memory is current when it grows.
using ChannelList = std::vector<std::unique_ptr<XgmAnimChannel>, SystemAllocator<std::unique_ptr<XgmAnimChannel>>>;

ChannelList& ChannelStore() {
  static ChannelList sStore;
  return sStore;
}

} // namespace

void XgmAnim::Describe() {
  asset::AssetClass* clazz = GetClassStatic();
  // Made when the classes are initialised; they live as long as the class.
  static XgmAnimLoader* sLoader = new XgmAnimLoader();
  static asset::FileAssetNamer* sNamer = new asset::FileAssetNamer(AddPooledLiteral(""));
  clazz->AddLoader(sLoader);
  clazz->SetAssetNamer(sNamer);
  clazz->RegisterTypeName("xganim");
}

// The channel's usage must be set before this call, as it picks the map. Joints need a decomposed
// channel and UvTransform a matrix channel, while FxParam takes any class. A channel with another
// usage enters neither map.
void XgmAnim::AddChannel(const PoolString& name, XgmAnimChannel* channel) {
  const PoolString& usage = channel->GetUsageSemantic();
  if (usage == AddPooledLiteral("Joint")) {
    auto* MtxChan = static_cast<XgmDecompAnimChannel*>(XgmDecompAnimChannel::GetClassStatic()->Cast(channel));
    VIX_ASSERT(MtxChan);
    mJointAnimationChannels.insert(name, MtxChan);
  } else if (usage == AddPooledLiteral("UvTransform")) {
    auto* MtxChan = static_cast<XgmMatrixAnimChannel*>(XgmMatrixAnimChannel::GetClassStatic()->Cast(channel));
    VIX_ASSERT(MtxChan);
    mMaterialAnimationChannels.insert(name, MtxChan);
  } else if (usage == AddPooledLiteral("FxParam")) {
    XgmAnimChannel* pchan = channel;
    VIX_ASSERT(pchan);
    mMaterialAnimationChannels.insert(name, pchan);
  }
}

XgmDecompAnimChannel* XgmAnim::FindJointChannel(const PoolString& name) const {
  auto it = mJointAnimationChannels.find(name);
  return it == mJointAnimationChannels.end() ? nullptr : (*it).second;
}

// This frees no channels, since the maps do not own them.
void XgmAnim::Empty() {
  miNumFrames = 0;
  mJointAnimationChannels.clear();
  mMaterialAnimationChannels.clear();
  mPose.clear();
}

// Ownership passes to the store, so a channel may be handed over only once; a second entry would
// delete it twice.
XgmAnimChannel* XgmAnim::KeepChannel(XgmAnimChannel* channel) {
  ChannelStore().push_back(std::unique_ptr<XgmAnimChannel>(channel));
  return channel;
}

void XgmAnim::DiscardChannel(XgmAnimChannel* channel) {
  auto& store = ChannelStore();
  // The search runs from the back because a failed read discards channels it has just added.
  // Testing before the decrement lets the unsigned index stop at zero without wrapping.
  for (size_t i = store.size(); i-- > 0;) {
    if (store[i].get() == channel) {
      store.erase(store.begin() + ptrdiff_t(i));
      return;
    }
  }
}

int XgmAnimState::GetNumFrames() const {
  VIX_ASSERT(mpAnim != nullptr);
  return mpAnim->GetNumFrames();
}

void XgmMaterialInstItem_UvXf::Set() {
  // The fraction of the frame is dropped without blending: frame 2.9 shows sample 2.
  const int index = int(mAnimState->mFrame);
  mMatrix = mChannel->GetFrame(index);
}

} // namespace vix::lev2

VIX_RTTI_IMPLEMENT(vix::lev2::XgmAnim, "xganim");
VIX_RTTI_IMPLEMENT(vix::lev2::XgmMaterialInstItem_UvXf, "XgmMaterialInstItem_UvXf");
