// Animations: the asset "xganim" (a frame count, joint channels, material
// channels and a static pose for joints no channel moves), its loader of
// ".xga" chunk files and the material-instance item that follows a
// texture-coordinate channel.
#pragma once

#include "vix/asset/Asset.h"
#include "vix/asset/FileAsset.h"
#include "vix/kernel/vixlut.h"
#include "vix/lev2/gfx/anim/animchannel.h"
#include "vix/lev2/gfx/materialinst.h"

namespace vix::lev2 {

class XgmAnimState;

class XgmAnim : public rtti::RTTI<XgmAnim, asset::Asset> {
public:
  using JointChannelsType = vixlut<PoolString, XgmDecompAnimChannel*>;
  using MaterialChannelsType = vixlut<PoolString, XgmAnimChannel*>;
  using StaticPoseType = vixlut<PoolString, DecompMatrix>;

  static void Describe();

  XgmAnim() = default;

  // Files the channel by its usage: "Joint" (decomposed channels only) with
  // the joint channels, "UvTransform" (matrix channels only) and "FxParam"
  // with the material channels; any other usage is not kept.
  void AddChannel(const PoolString& name, XgmAnimChannel* channel);

  int GetNumFrames() const { return miNumFrames; }
  void SetNumFrames(int count) { miNumFrames = count; }
  const JointChannelsType& GetJointChannels() const { return mJointAnimationChannels; }
  const MaterialChannelsType& GetMaterialChannels() const { return mMaterialAnimationChannels; }
  const StaticPoseType& GetStaticPose() const { return mPose; }
  StaticPoseType& GetStaticPose() { return mPose; }
  // The joint channel of that name, or null.
  XgmDecompAnimChannel* FindJointChannel(const PoolString& name) const;

  // Frame count 0 and every table emptied; the channels are not freed.
  void Empty();

  // Channels live until the program ends; the loader hands every channel it
  // makes to this store.
  static XgmAnimChannel* KeepChannel(XgmAnimChannel* channel);
  // Frees a channel that no animation refers to (a load that failed).
  static void DiscardChannel(XgmAnimChannel* channel);

private:
  int miNumFrames = 0;
  JointChannelsType mJointAnimationChannels;
  MaterialChannelsType mMaterialAnimationChannels;
  StaticPoseType mPose;
};

// Reads ".xga" files (".gga" names read the ".xga" file of the same name).
class XgmAnimLoader : public asset::FileAssetLoader {
public:
  XgmAnimLoader();

  // True when the file is read or missing (the animation stays empty); false,
  // after an "ERROR: " line, when the file is damaged in a way the reader
  // reports instead of stopping.
  bool LoadAsset(asset::Asset* asset, const file::Path& path) override;
  void DestroyAsset(asset::Asset* asset) override;
};

// Reads the animation file at `path` (its extension already "xga") into
// `anim`; false after an "ERROR: " line when the file is damaged.
bool ReadXgmAnim(XgmAnim& anim, const file::Path& path);

// The texture-coordinate matrix of a material, copied from a matrix channel at
// the state's current frame.
class XgmMaterialInstItem_UvXf
    : public rtti::RTTI<XgmMaterialInstItem_UvXf, XgmMaterialInstItemMatrix, rtti::AbstractPolicy> {
public:
  XgmMaterialInstItem_UvXf(XgmAnimState* state, XgmMatrixAnimChannel* channel)
      : mAnimState(state), mChannel(channel) {}

  void Set() override;

  XgmAnimState* GetAnimState() const { return mAnimState; }
  XgmMatrixAnimChannel* GetChannel() const { return mChannel; }

private:
  XgmAnimState* mAnimState;       // not owned
  XgmMatrixAnimChannel* mChannel; // not owned
};

} // namespace vix::lev2
