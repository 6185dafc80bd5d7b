#include "vix/lev2/gfx/anim/animstate.h"

#include "vix/kernel/debug.h"
#include "vix/lev2/gfx/anim/animation.h"
#include "vix/lev2/gfx/anim/skeleton.h"

#include <cstring>

#define CHECK_BONE(i) ((i) >= 0 && (i) < XgmAnimMask::kmaxbones)

namespace vix::lev2 {

void XgmAnimMask::EnableAll() { std::memset(mMaskBits, 0xff, sizeof(mMaskBits)); }

void XgmAnimMask::DisableAll() { std::memset(mMaskBits, 0, sizeof(mMaskBits)); }

void XgmAnimMask::Enable(int iboneindex, int value) {
  VIX_ASSERT(CHECK_BONE(iboneindex));
  mMaskBits[iboneindex >> 2] |= uint8_t((value & 3) << ((iboneindex & 3) * 2));
}

void XgmAnimMask::Disable(int iboneindex, int value) {
  VIX_ASSERT(CHECK_BONE(iboneindex));
  mMaskBits[iboneindex >> 2] &= uint8_t(~((value & 3) << ((iboneindex & 3) * 2)));
}

bool XgmAnimMask::Check(int iboneindex, int value) const {
  return (GetBits(iboneindex) & value) != 0;
}

int XgmAnimMask::GetBits(int iboneindex) const {
  VIX_ASSERT(CHECK_BONE(iboneindex));
  return (mMaskBits[iboneindex >> 2] >> ((iboneindex & 3) * 2)) & 3;
}

int XgmAnimMask::FindBone(const XgmSkeleton& skeleton, const PoolString& name) {
  const int index = skeleton.GetJointIndex(name);
  if (index < 0 || index >= kmaxbones) {
    vixprintf("Bone does not exist: %s!\n", name.c_str() ? name.c_str() : "");
    return -1;
  }
  return index;
}

void XgmAnimMask::Enable(const XgmSkeleton& skeleton, const PoolString& name, int value) {
  if (value == 0)
    return;
  const int index = FindBone(skeleton, name);
  if (index >= 0)
    Enable(index, value);
}

void XgmAnimMask::Disable(const XgmSkeleton& skeleton, const PoolString& name, int value) {
  if (value == 0)
    return;
  const int index = FindBone(skeleton, name);
  if (index >= 0)
    Disable(index, value);
}

bool XgmAnimMask::Check(const XgmSkeleton& skeleton, const PoolString& name, int value) const {
  if (value == 0)
    return false;
  const int index = FindBone(skeleton, name);
  return index >= 0 && Check(index, value);
}

int XgmAnimMask::GetBits(const XgmSkeleton& skeleton, const PoolString& name) const {
  const int index = FindBone(skeleton, name);
  return index >= 0 ? GetBits(index) : 0;
}

namespace {

// Looks names up in a table sorted by name, for names asked in strictly
// ascending order: when many names are asked, the cursor walks the table once
// instead of searching it for each name, and moves past each entry it finds
// (the next name comes after it).
template <typename Lut> class AscendingLookup {
public:
  AscendingLookup(const Lut& lut, size_t numQueries) : mLut(lut), mbWalk(numQueries * 4 >= lut.size()) {}

  // The entry of that name, or null.
  const typename Lut::value_type* Find(const PoolString& name) {
    if (!mbWalk) {
      auto it = mLut.find(name);
      return it == mLut.end() ? nullptr : &(*it);
    }
    while (miPos < mLut.size()) {
      const int order = mLut[miPos].first.compare(name);
      if (order == 0)
        return &mLut[miPos++];
      if (order > 0)
        return nullptr;
      ++miPos;
    }
    return nullptr;
  }

private:
  const Lut& mLut;
  bool mbWalk;
  size_t miPos = 0;
};

} // namespace

void XgmSkelPose::ApplyAnimState(XgmAnimState* state) {
  const XgmAnim* anim = state->GetAnim();
  if (anim == nullptr)
    return;
  const float weight = state->mWeight;
  const XgmAnimMask& mask = state->mMask;
  const auto& pose = anim->GetStaticPose();
  const auto& channels = anim->GetJointChannels();

  // The joint's index and mask value for a name; false when the skeleton
  // lacks the joint or the mask leaves it alone.
  using JointLookup = AscendingLookup<vixlut<PoolString, int>>;
  const auto target = [&](JointLookup& joints, const PoolString& name, int& iboneindex, int& value) {
    const auto* joint = joints.Find(name);
    iboneindex = joint == nullptr ? -1 : joint->second;
    if (iboneindex == -1)
      return false;
    VIX_ASSERT(CHECK_BONE(iboneindex));
    value = mask.GetBits(iboneindex);
    return value != 0;
  };
  int iboneindex = 0;
  int value = 0;

  // The static pose supplies the joints no channel of the animation moves.
  JointLookup poseJoints(mSkeleton.GetJointNameMap(), pose.size());
  AscendingLookup<XgmAnim::JointChannelsType> poseChannels(channels, pose.size());
  for (const auto& entry : pose)
    if (target(poseJoints, entry.first, iboneindex, value) && poseChannels.Find(entry.first) == nullptr)
      mBlends[size_t(iboneindex)].AddBlend(entry.second, weight, value);

  const int frame = int(state->mFrame);
  JointLookup channelJoints(mSkeleton.GetJointNameMap(), channels.size());
  for (const auto& entry : channels)
    if (target(channelJoints, entry.first, iboneindex, value))
      mBlends[size_t(iboneindex)].AddBlend(entry.second->GetFrame(frame), weight, value);
}

} // namespace vix::lev2
