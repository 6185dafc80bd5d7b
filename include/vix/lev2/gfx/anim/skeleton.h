// Skeletons (joint names, parents, bind matrices and the bone list that
// orders the chaining), poses (per-instance joint matrices with up to two
// pending samples per joint) and world-space poses.
#pragma once

#include "vix/kernel/assert.h"
#include "vix/kernel/string_pool.h"
#include "vix/kernel/vixlut.h"
#include "vix/kernel/vixvector.h"
#include "vix/lev2/gfx/anim/animchannel.h"
#include "vix/math/matrix4.h"
#include "vix/object/AABox.h"

#include <cstdint>

namespace vix::lev2 {

class XgmAnimState;

struct XgmBone {
  int32_t miParent;
  int32_t miChild;
};

class XgmSkeleton {
public:
  XgmSkeleton() = default;
  virtual ~XgmSkeleton();
  XgmSkeleton(const XgmSkeleton&) = delete;
  XgmSkeleton& operator=(const XgmSkeleton&) = delete;

  // n joints with empty names, parent 0, identity matrices and zero flags.
  void SetNumJoints(int count);
  // No joints, no bones, no names and no root.
  void Clear();
  // A second joint of the same name stops the program.
  void AddJoint(int index, int parent, const PoolString& name);
  void AddBone(const XgmBone& bone) { mBones.push_back(bone); }
  // The joint's index, or -1.
  int GetJointIndex(const PoolString& name) const;

  int GetNumJoints() const { return miNumJoints; }
  const PoolString& GetJointName(int index) const { return mJointNames[size_t(index)]; }
  int GetJointParent(int index) const { return mJointParents[size_t(index)]; }
  int GetNumBones() const { return int(mBones.size()); }
  const XgmBone& GetBone(int index) const { return mBones[size_t(index)]; }
  int GetRootIndex() const { return miRootNode; }
  void SetRootIndex(int index) { miRootNode = index; }
  TMatrix4<float>& RefBindMatrix(int index) { return mpBindMatrices[index]; }
  const TMatrix4<float>& RefBindMatrix(int index) const { return mpBindMatrices[index]; }
  TMatrix4<float>& RefInverseBindMatrix(int index) { return mpInverseBindMatrices[index]; }
  const TMatrix4<float>& RefInverseBindMatrix(int index) const { return mpInverseBindMatrices[index]; }
  TMatrix4<float>& RefTopMatrix() { return mTopNodesMatrix; }
  const TMatrix4<float>& RefTopMatrix() const { return mTopNodesMatrix; }
  const vixlut<PoolString, int>& GetJointNameMap() const { return mJointNameMap; }

  // Prints the skeleton: counts, names, bones, the top and bind matrices and
  // every joint's parent, flags and matrices.
  void Dump() const;

private:
  TMatrix4<float>* mpInverseBindMatrices = nullptr;
  TMatrix4<float>* mpBindMatrices = nullptr;
  int miNumJoints = 0;
  vector<PoolString> mJointNames;
  vector<XgmBone> mBones;
  vector<int> mJointParents;
  int miRootNode = -1;
  vixlut<PoolString, int> mJointNameMap;
  int* mpJointFlags = nullptr;
  TMatrix4<float> mBindMatrix;
  TMatrix4<float> mTopNodesMatrix;
};

// The samples waiting to be composed into one joint's matrix.
struct XgmJointBlend {
  static constexpr int kmaxblendanims = 2;

  // Stops the program when two samples are pending already.
  void AddBlend(const DecompMatrix& pose, float weight, int mask) {
    VIX_ASSERT(miNumAnims < kmaxblendanims);
    mPoses[miNumAnims] = pose;
    AnimWeight[miNumAnims] = weight;
    mMasks[miNumAnims] = mask;
    ++miNumAnims;
  }

  int miNumAnims = 0;
  DecompMatrix mPoses[kmaxblendanims];
  float AnimWeight[kmaxblendanims] = {0.0f, 0.0f};
  int32_t mMasks[kmaxblendanims] = {0, 0};
};

class XgmSkelPose {
public:
  explicit XgmSkelPose(const XgmSkeleton& skeleton);

  // Local matrices back to the bind matrices; pending samples cleared.
  void BindPose();
  // Adds the samples of one animation state as pending samples.
  void ApplyAnimState(XgmAnimState* state);
  void BindAnimState(XgmAnimState*) {}
  void UnbindAnimState(XgmAnimState*) {}
  // Composes the pending samples, chains the joints along the bones and
  // computes the bounds.
  void ApplyBlends();

  const XgmSkeleton& GetSkeleton() const { return mSkeleton; }
  int GetNumMatrices() const { return int(mMatrices.size()); }
  TMatrix4<float>& RefJointMatrix(int index) { return mMatrices[size_t(index)]; }
  const TMatrix4<float>& RefJointMatrix(int index) const { return mMatrices[size_t(index)]; }
  XgmJointBlend& RefBlend(int index) { return mBlends[size_t(index)]; }
  const TVector4<float>& GetBoundingSphere() const { return mBoundingSphere; }
  const AABox& GetBoundingBox() const { return mBoundingBox; }

  // Composes one sample with its mask value into a matrix: 3 all, 2 scale and
  // rotation, 1 position, 0 the matrix unchanged.
  static void ComposeSample(TMatrix4<float>& out, const DecompMatrix& sample, int mask);
  // Composes a joint's pending samples (one, or a blend of two).
  static void ComposeBlend(TMatrix4<float>& out, const XgmJointBlend& blend);

private:
  const XgmSkeleton& mSkeleton;
  vector<TMatrix4<float>> mMatrices;
  vector<XgmJointBlend> mBlends;
  TVector4<float> mBoundingSphere{0.0f, 0.0f, 0.0f, 1.0f};
  AABox mBoundingBox;
};

// Model-space joint matrices of a pose moved into world space.
class XgmWorldPose {
public:
  XgmWorldPose(const XgmSkeleton& skeleton, const XgmSkelPose& pose, const TMatrix4<float>& world);

  const XgmSkeleton& GetSkeleton() const { return mSkeleton; }
  const TMatrix4<float>& RefMatrix(int index) const { return mWorldMatrices[size_t(index)]; }
  int GetNumMatrices() const { return int(mWorldMatrices.size()); }

private:
  const XgmSkeleton& mSkeleton;
  vector<TMatrix4<float>> mWorldMatrices;
};

} // namespace vix::lev2
