/*
 * Keeps the state that one instance adds to its model: a mask with one bit per mesh, a local pose
 * and a material state. A new instance has all mask bits set and its pose put in the bind pose.
 * The calls by name look up the index in the model and go through the calls by index; an unknown
 * name changes nothing and reads as disabled.
 */
#include "vix/lev2/gfx/model/xgmodelinst.h"

#include "vix/kernel/assert.h"
#include "vix/lev2/gfx/model/xgmodel.h"

#include <cstring>

namespace vix::lev2 {

namespace {

// The model's skeleton, once the model is known to exist.
const XgmSkeleton& XgmInstSkeleton(const XgmModel* Model) {
  VIX_ASSERT(Model!=0);
  return Model->RefSkel();
}

// The mask byte of a mesh index; a negative index converts to a large
// unsigned value and stops like an index of 128 or more.
unsigned XgmInstMaskByte(int index) {
  const unsigned icharindex = unsigned(index) >> 3;
  constexpr unsigned knummaskbytes = XgmModelInst::knummaskbytes;
  VIX_ASSERT(icharindex<knummaskbytes);
  return icharindex;
}

} // namespace

// The joint count is at least 1, even when the skeleton has no joints.
XgmModelInst::XgmModelInst(const XgmModel* Model)
    : mXgmModel(Model), mLocalPose(XgmInstSkeleton(Model)), mMaterialState(this, Model),
      miNumJoints(Model->RefSkel().GetNumJoints() > 0 ? Model->RefSkel().GetNumJoints() : 1) {
  EnableAllMeshes();
  mLocalPose.BindPose();
  mLocalPose.ApplyBlends();
}

// The model's materials point to this instance's items, so these are unbound and deleted before
// the instance goes.
XgmModelInst::~XgmModelInst() { mMaterialState.UnbindAll(); }

// Mesh 10 has bit 2 of byte 1: 10 >> 3 is 1 and 10 & 7 is 2.
void XgmModelInst::EnableMesh(int index) { mMaskBits[XgmInstMaskByte(index)] |= uint8_t(1u << (index & 7)); }

void XgmModelInst::DisableMesh(int index) {
  mMaskBits[XgmInstMaskByte(index)] &= uint8_t(~(1u << (index & 7)));
}

void XgmModelInst::EnableAllMeshes() { std::memset(mMaskBits, 0xff, sizeof(mMaskBits)); }

void XgmModelInst::DisableAllMeshes() { std::memset(mMaskBits, 0, sizeof(mMaskBits)); }

// Unlike the setters, a query with an index out of range answers false and does not assert.
bool XgmModelInst::IsMeshEnabled(int index) const {
  if (index < 0 || index >= mXgmModel->GetNumMeshes())
    return false;
  if (index >= knummaskbytes * 8)
    return false;
  return (mMaskBits[index >> 3] >> (index & 7)) & 1u;
}

void XgmModelInst::EnableMeshByName(const PoolString& name) {
  const int index = mXgmModel->FindMeshIndex(name);
  if (index >= 0)
    EnableMesh(index);
}

void XgmModelInst::DisableMeshByName(const PoolString& name) {
  const int index = mXgmModel->FindMeshIndex(name);
  if (index >= 0)
    DisableMesh(index);
}

bool XgmModelInst::IsMeshEnabledByName(const PoolString& name) const {
  const int index = mXgmModel->FindMeshIndex(name);
  return index >= 0 && IsMeshEnabled(index);
}

bool XgmModelInst::IsAnyMeshEnabled() const {
  // A model with a single mesh answers true whatever its mask holds.
  if (mXgmModel->GetNumMeshes() == 1)
    return true;
  for (uint8_t byte : mMaskBits)
    if (byte != 0)
      return true;
  return false;
}

} // namespace vix::lev2
