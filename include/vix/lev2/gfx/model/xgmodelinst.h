// A drawn copy of a shared model: which of its meshes are shown (a 128-bit
// mask over the mesh table's name order), the skeleton pose and the material
// state its draws hand to the materials.
#pragma once

#include "vix/kernel/string_pool.h"
#include "vix/lev2/gfx/anim/skeleton.h"
#include "vix/lev2/gfx/materialstate.h"

#include <cstdint>

namespace vix::lev2 {

class XgmModel;

class XgmModelInst {
public:
  static constexpr int knummaskbytes = 16;

  // Every mesh shown; the pose is the skeleton's bind pose.
  explicit XgmModelInst(const XgmModel* Model);
  // Unbinds and frees the material-state items still held.
  ~XgmModelInst();
  XgmModelInst(const XgmModelInst&) = delete;
  XgmModelInst& operator=(const XgmModelInst&) = delete;

  // Mesh indices 0 to 127; any other index stops the program.
  void EnableMesh(int index);
  void DisableMesh(int index);
  void EnableAllMeshes();
  void DisableAllMeshes();
  // False for an index that is not one of the model's meshes.
  bool IsMeshEnabled(int index) const;
  // A name the model lacks changes nothing.
  void EnableMeshByName(const PoolString& name);
  void DisableMeshByName(const PoolString& name);
  bool IsMeshEnabledByName(const PoolString& name) const;
  // True for a model of exactly one mesh, or when any mask bit is set.
  bool IsAnyMeshEnabled() const;

  const XgmModel* GetXgmModel() const { return mXgmModel; }
  XgmSkelPose& RefLocalPose() { return mLocalPose; }
  const XgmSkelPose& RefLocalPose() const { return mLocalPose; }
  XgmMaterialStateInst& RefMaterialState() { return mMaterialState; }
  const XgmMaterialStateInst& RefMaterialState() const { return mMaterialState; }
  int GetNumJoints() const { return miNumJoints; }

private:
  uint8_t mMaskBits[knummaskbytes];
  const XgmModel* mXgmModel;
  XgmSkelPose mLocalPose;
  XgmMaterialStateInst mMaterialState;
  int miNumJoints;
};

} // namespace vix::lev2
