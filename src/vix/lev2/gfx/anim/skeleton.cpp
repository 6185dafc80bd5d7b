/*
 * Holds a joint hierarchy and turns blended animation samples into joint matrices. A skeleton is
 * sized with SetNumJoints and then filled joint by joint. For each new pose, BindPose resets
 * matrices and blend counts, ApplyAnimState adds samples per joint, and ApplyBlends composes them
 * into local matrices, then walks the bones to chain each child to its parent and measure the
 * bounds. XgmWorldPose takes the finished matrices and multiplies them by a world matrix.
 */
#include "vix/lev2/gfx/anim/skeleton.h"

#include "vix/kernel/debug.h"

#include <cfloat>
#include <cstdint>

namespace vix::lev2 {

XgmSkeleton::~XgmSkeleton() {
  delete[] mpInverseBindMatrices;
  delete[] mpBindMatrices;
  delete[] mpJointFlags;
}

// Names and parents below the new count survive a resize, but matrices and flags are reallocated
// and their old contents lost, so set the count before filling those. Flags start at zero. The
// name map is not touched here, which is why Clear replaces it itself.
void XgmSkeleton::SetNumJoints(int count) {
  VIX_ASSERT(count >= 0);
  miNumJoints = count;
  mJointNames.resize(size_t(count));
  mJointParents.resize(size_t(count), 0);
  delete[] mpInverseBindMatrices;
  delete[] mpBindMatrices;
  delete[] mpJointFlags;
  mpInverseBindMatrices = count > 0 ? new TMatrix4<float>[size_t(count)] : nullptr;
  mpBindMatrices = count > 0 ? new TMatrix4<float>[size_t(count)] : nullptr;
  mpJointFlags = count > 0 ? new int[size_t(count)]() : nullptr;
}

// Everything goes, storage included: a model emptied after a failed load may
// be loaded again while another memory context is current, and must not
// then free blocks of the context it was first read in.
void XgmSkeleton::Clear() {
  SetNumJoints(0);
  mJointNames = vector<PoolString>();
  mJointParents = vector<int>();
  mBones = vector<XgmBone>();
  // The new map takes over the old one's key policy, so names are still compared by the same rule
  // after a reload.
  mJointNameMap = vixlut<PoolString, int>(mJointNameMap.GetKeyPolicy());
  miRootNode = -1;
}

void XgmSkeleton::AddJoint(int index, int parent, const PoolString& name) {
  VIX_ASSERT(index >= 0 && index < miNumJoints);
  mJointNames[size_t(index)] = name;
  mJointNameMap.insert(name, index);
  mJointParents[size_t(index)] = parent;
}

// Yields -1 for an unknown name; XgmAnimMask::FindBone relies on that to reject it.
int XgmSkeleton::GetJointIndex(const PoolString& name) const {
  auto it = mJointNameMap.find(name);
  return it == mJointNameMap.end() ? -1 : (*it).second;
}

namespace {

void DumpMatrix(const char* label, const TMatrix4<float>& m) {
  vixprintf("%s< ", label);
  for (int iy = 0; iy < 4; ++iy)
    for (int ix = 0; ix < 4; ++ix)
      vixprintf("%g ", double(m.GetElemYX(iy, ix)));
  vixprintf(">\n");
}

} // namespace

void XgmSkeleton::Dump() const {
  vixprintf("SkelDump this<%08x>\n", unsigned(reinterpret_cast<uintptr_t>(this)));
  vixprintf(" numjoints<%d>\n", miNumJoints);
  vixprintf(" rootindex<%d>\n", miRootNode);
  int position = 0;
  for (const auto& entry : mJointNameMap)
    vixprintf(" jointnamemap<%d> <%s>:<%d>\n", position++, entry.first.c_str() ? entry.first.c_str() : "",
              entry.second);
  for (size_t i = 0; i < mJointNames.size(); ++i)
    vixprintf(" jointnamevect<%d> <%s>\n", int(i), mJointNames[i].c_str() ? mJointNames[i].c_str() : "");
  for (size_t i = 0; i < mBones.size(); ++i)
    vixprintf(" bone<%d> p<%d> c<%d>\n", int(i), mBones[i].miParent, mBones[i].miChild);
  DumpMatrix("   topmat", mTopNodesMatrix);
  DumpMatrix("   bindmat", mBindMatrix);
  for (int i = 0; i < miNumJoints; ++i) {
    vixprintf("  joint<%d>\n", i);
    vixprintf("   parent<%d>\n", mJointParents[size_t(i)]);
    vixprintf("   flags<%08x>\n", unsigned(mpJointFlags[i]));
    DumpMatrix("   mat", mpBindMatrices[i]);
    DumpMatrix("   irmat", mpInverseBindMatrices[i]);
  }
}

XgmSkelPose::XgmSkelPose(const XgmSkeleton& skeleton) : mSkeleton(skeleton) {
  // A skeleton without joints still gets one matrix and one blend slot, so neither array starts
  // out empty.
  const int count = skeleton.GetNumJoints() > 1 ? skeleton.GetNumJoints() : 1;
  mMatrices.resize(size_t(count));
  mBlends.resize(size_t(count));
}

// Has to run before samples are added for a new pose. Joints that no sample touches keep the bind
// matrix set here. ApplyBlends overwrites the matrices with chained ones, so running it again
// without this reset would apply the parents twice to such joints.
void XgmSkelPose::BindPose() {
  const int count = mSkeleton.GetNumJoints();
  for (int i = 0; i < count; ++i)
    mMatrices[size_t(i)] = mSkeleton.RefBindMatrix(i);
  for (size_t i = 0; i < mBlends.size(); ++i)
    mBlends[i].miNumAnims = 0;
}

namespace {

// S(s) * R(q) * T(p), written out: the rotation matrix of q as
// TQuaternion::ToMatrix builds it, its rows scaled by s, and the position as
// the fourth row (the same values as the three matrices' products).
void SetScaleRotateTranslate(TMatrix4<float>& out, float s, const TQuaternion<float>& q, const TVector3<float>& p) {
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  const float n = x * x + y * y + z * z + w * w;
  // Dividing by the squared length lets q be of other than unit length: doubling q makes both n
  // and the products four times as large, which cancels. Near zero length the division is avoided,
  // and a zero quaternion gives unrotated axes times s.
  const float f = (Abs(n) < 0.0001f) ? 1.0f : 2.0f / n;
  float* e = out.GetArray();
  e[0] = (1.0f - f * (z * z + y * y)) * s;
  e[1] = (f * (x * y - w * z)) * s;
  e[2] = (f * (x * z + w * y)) * s;
  e[3] = 0.0f;
  e[4] = (f * (x * y + w * z)) * s;
  e[5] = (1.0f - f * (z * z + x * x)) * s;
  e[6] = (f * (y * z - w * x)) * s;
  e[7] = 0.0f;
  e[8] = (f * (x * z - w * y)) * s;
  e[9] = (f * (y * z + w * x)) * s;
  e[10] = (1.0f - f * (y * y + x * x)) * s;
  e[11] = 0.0f;
  e[12] = p.x;
  e[13] = p.y;
  e[14] = p.z;
  e[15] = 1.0f;
}

} // namespace

// Mask bit 2 selects rotation together with scale, bit 1 selects position. Position alone resets
// the matrix first, so nothing of the bind rotation remains; mask 0 leaves the matrix as it was.
void XgmSkelPose::ComposeSample(TMatrix4<float>& out, const DecompMatrix& sample, int mask) {
  switch (mask) {
  case 3: SetScaleRotateTranslate(out, sample.mScale, sample.mRot, sample.mTrans); break;
  case 2: SetScaleRotateTranslate(out, sample.mScale, sample.mRot, TVector3<float>(0.0f, 0.0f, 0.0f)); break;
  case 1: out.SetToIdentity(); out.SetTranslation(sample.mTrans); break;
  default: break;
  }
}

// A single sample is taken whole, whatever its weight. Two samples are mixed, each part according
// to which masks carry it.
void XgmSkelPose::ComposeBlend(TMatrix4<float>& out, const XgmJointBlend& blend) {
  if (blend.miNumAnims == 1) {
    ComposeSample(out, blend.mPoses[0], blend.mMasks[0]);
    return;
  }
  if (blend.miNumAnims != 2) {
    VIX_ASSERT(false);
    return;
  }
  const float* AnimWeight = blend.AnimWeight;
  using CReal = float;
  VIX_ASSERT(std::fabs(AnimWeight[0]+AnimWeight[1]-1.0f) < CReal(0.01f));
  // The weights sum to about one, so the second alone describes the mix: 0.25 and 0.75 give t =
  // 0.75.
  const float t = AnimWeight[1];
  const float tc = ClampUnit(t);
  const DecompMatrix& p0 = blend.mPoses[0];
  const DecompMatrix& p1 = blend.mPoses[1];
  const bool rot0 = (blend.mMasks[0] & 2) != 0;
  const bool rot1 = (blend.mMasks[1] & 2) != 0;
  const bool pos0 = (blend.mMasks[0] & 1) != 0;
  const bool pos1 = (blend.mMasks[1] & 1) != 0;

  // Rotation and scale: the quaternion blend (TQuaternion::Lerp, written
  // out) and the clamped lerp of the scales, or one pose's own.
  TQuaternion<float> rotation;
  float scale = 1.0f;
  if (rot0 && rot1) {
    const TQuaternion<float>& a = p0.mRot;
    const TQuaternion<float>& b = p1.mRot;
    const float c = a.Dot(b);
    // A quaternion and its negative are the same rotation, so flipping the sign on a negative dot
    // product blends along the shorter arc. The result needs no normalising, because the matrix
    // builder divides by its squared length.
    const float tb = c < 0.0f ? -t : t;
    const float ta = 1.0f - t;
    rotation = TQuaternion<float>(ta * a.x + tb * b.x, ta * a.y + tb * b.y, ta * a.z + tb * b.z,
                                  ta * a.w + tb * b.w);
    scale = (1.0f - tc) * p0.mScale + tc * p1.mScale;
  } else if (rot0 || rot1) {
    // With only one pose supplying rotation, it counts in full and the weights play no part.
    rotation = rot0 ? p0.mRot : p1.mRot;
    scale = rot0 ? p0.mScale : p1.mScale;
  }

  // Position: the clamped lerp (TVector4::Lerp, written out), or one pose's own.
  TVector3<float> position(0.0f, 0.0f, 0.0f);
  // With tc = 0.75, x values of 0 and 4 give 0 * 0.25 + 4 * 0.75 = 3.
  if (pos0 && pos1) {
    const float u = 1.0f - tc;
    position = TVector3<float>(p0.mTrans.x * u + p1.mTrans.x * tc, p0.mTrans.y * u + p1.mTrans.y * tc,
                               p0.mTrans.z * u + p1.mTrans.z * tc);
  } else if (pos0 || pos1) {
    position = pos0 ? p0.mTrans : p1.mTrans;
  }
  SetScaleRotateTranslate(out, scale, rotation, position);
}

void XgmSkelPose::ApplyBlends() {
  const int count = mSkeleton.GetNumJoints();
  for (int i = 0; i < count; ++i) {
    const XgmJointBlend& blend = mBlends[size_t(i)];
    if (blend.miNumAnims != 0)
      ComposeBlend(mMatrices[size_t(i)], blend);
  }

  const float M = FLT_MAX;
  TVector3<float> vmin(M, M, M);
  TVector3<float> vmax(-M, -M, -M);
  const int root = mSkeleton.GetRootIndex();
  if (root >= 0) {
    TMatrix4<float>& rootmat = mMatrices[size_t(root)];
    // Copied first because the product is written back into the same matrix it is read from.
    const TMatrix4<float> local = rootmat;
    local.Concat43(rootmat, mSkeleton.RefTopMatrix());
    // Bones must be listed with parents ahead of their children: the parent's matrix read here has
    // to be chained already, or the child would miss the transforms further up.
    for (int ib = 0; ib < mSkeleton.GetNumBones(); ++ib) {
      const XgmBone& bone = mSkeleton.GetBone(ib);
      TMatrix4<float>& child = mMatrices[size_t(bone.miChild)];
      const TMatrix4<float> childlocal = child;
      childlocal.Concat43(child, mMatrices[size_t(bone.miParent)]);
      const TVector3<float> p = child.GetTranslation();
      vmin = TVector3<float>(std::fmin(vmin.x, p.x), std::fmin(vmin.y, p.y), std::fmin(vmin.z, p.z));
      vmax = TVector3<float>(std::fmax(vmax.x, p.x), std::fmax(vmax.y, p.y), std::fmax(vmax.z, p.z));
    }
  }
  const TVector3<float> centre((vmin.x + vmax.x) * 0.5f, (vmin.y + vmax.y) * 0.5f, (vmin.z + vmax.z) * 0.5f);
  // Half the box diagonal, so the sphere reaches the corners: a 2 by 4 by 4 box has diagonal 6 and
  // radius 3.
  const float radius = (vmax - vmin).Mag() * 0.5f;
  mBoundingSphere = TVector4<float>(centre.x, centre.y, centre.z, radius);
  mBoundingBox.mMin = vmin;
  mBoundingBox.mMax = vmax;
  mBoundingBox.ComputePlanes();
}

XgmWorldPose::XgmWorldPose(const XgmSkeleton& skeleton, const XgmSkelPose& pose, const TMatrix4<float>& world)
    : mSkeleton(skeleton) {
  // The count comes from the pose's own skeleton, since it is the pose's matrices that are read.
  const int count = pose.GetSkeleton().GetNumJoints();
  mWorldMatrices.resize(size_t(count));
  for (int i = 0; i < count; ++i)
    mWorldMatrices[size_t(i)] = pose.RefJointMatrix(i) * world;
}

} // namespace vix::lev2
