// Models: the asset "xgmodel" (named meshes, each cut into one sub-mesh per
// material, each sub-mesh into clusters with a vertex buffer, primitive
// groups and the joints that skin them; the materials; an embedded skeleton;
// the bounds) and its loader of ".xgm" chunk files.
#pragma once

#include "vix/asset/Asset.h"
#include "vix/asset/FileAsset.h"
#include "vix/file/path.h"
#include "vix/kernel/string_pool.h"
#include "vix/kernel/vixlut.h"
#include "vix/kernel/vixvector.h"
#include "vix/lev2/gfx/anim/skeleton.h"
#include "vix/lev2/gfx/gfxenums.h"
#include "vix/math/vector.h"

#include <cstdint>
#include <memory>
#include <utility>

namespace vix::lev2 {

class GfxMaterial;
class GfxMaterialFxParamBase;
struct FxParamInstance;
class GfxTarget;
class XgmModelInst;
struct RenderDrawContext;
class VertexBufferBase;
class IndexBufferBase;

// One draw call: 16-bit indices into its cluster's vertex buffer.
class XgmPrimGroup {
public:
  XgmPrimGroup() = default;
  // Copies the count and type; a non-empty source gives a new buffer over the
  // same index storage.
  explicit XgmPrimGroup(const XgmPrimGroup* other);
  virtual ~XgmPrimGroup();
  XgmPrimGroup(const XgmPrimGroup&) = delete;
  XgmPrimGroup& operator=(const XgmPrimGroup&) = delete;

  int GetNumIndices() const { return miNumIndices; }
  const IndexBufferBase* GetIndexBuffer() const { return mpIndices; }
  IndexBufferBase* GetIndexBuffer() { return mpIndices; }
  EPrimitiveType GetPrimType() const { return mePrimType; }

  // Filled by the reader; the group owns the buffer.
  void Set(int numindices, IndexBufferBase* indices, EPrimitiveType type) {
    miNumIndices = numindices;
    mpIndices = indices;
    mePrimType = type;
  }

private:
  int32_t miNumIndices = 0;
  IndexBufferBase* mpIndices = nullptr;
  EPrimitiveType mePrimType = EPRIM_NONE;
};

// A piece of a sub-mesh small enough to skin in one go.
class XgmCluster {
public:
  XgmCluster() = default;
  virtual ~XgmCluster();
  XgmCluster(const XgmCluster&) = delete;
  XgmCluster& operator=(const XgmCluster&) = delete;

  int GetNumPrimGroups() const { return miNumPrimGroups; }
  XgmPrimGroup& RefPrimGroup(int idx);
  const XgmPrimGroup& RefPrimGroup(int idx) const;
  VertexBufferBase* GetVertexBuffer() const { return mpVertexBuffer; }
  int GetNumJointBindings() const { return int(mJoints.size()); }
  const PoolString& GetJointBinding(int i) const { return mJoints[size_t(i)]; }
  // Prints nothing: the sub-mesh and mesh dumps print a cluster's lines.
  void Dump() const {}

  // Filled by the reader; the cluster owns the groups and the buffer.
  void SetPrimGroups(int count, XgmPrimGroup* groups) {
    miNumPrimGroups = count;
    mpPrimGroups = groups;
  }
  void SetVertexBuffer(VertexBufferBase* buffer) { mpVertexBuffer = buffer; }

  vector<PoolString> mJoints;      // one name per joint binding
  vector<int32_t> mJointSkelIndices; // the skeleton joint of each binding

private:
  int32_t miNumPrimGroups = 0;
  XgmPrimGroup* mpPrimGroups = nullptr;
  VertexBufferBase* mpVertexBuffer = nullptr;
};

// The part of a mesh drawn with one material.
class XgmSubMesh {
public:
  XgmSubMesh() = default;
  // Shares the source's clusters.
  XgmSubMesh(const XgmSubMesh& other)
      : mpMaterial(other.mpMaterial), miNumClusters(other.miNumClusters), mpClusters(other.mpClusters),
        mbOwnsClusters(false) {}
  XgmSubMesh& operator=(const XgmSubMesh&) = delete;
  virtual ~XgmSubMesh();

  GfxMaterial* GetMaterial() const { return mpMaterial; }
  void SetMaterial(GfxMaterial* material) { mpMaterial = material; }
  int GetNumClusters() const { return miNumClusters; }
  XgmCluster& RefCluster(int idx);
  const XgmCluster& RefCluster(int idx) const;
  // `count` default clusters, owned by the sub-mesh.
  void MakeClusters(int count);
  // The sub-mesh and cluster lines of the model dump.
  void Dump() const;

private:
  GfxMaterial* mpMaterial = nullptr; // one of the model's materials
  int32_t miNumClusters = 0;
  XgmCluster* mpClusters = nullptr;
  bool mbOwnsClusters = true;
};

// A named part of the model that can be switched on and off.
class XgmMesh {
public:
  XgmMesh() = default;
  ~XgmMesh();
  XgmMesh(const XgmMesh&) = delete;
  XgmMesh& operator=(const XgmMesh&) = delete;

  int GetNumSubMeshes() const { return int(mSubMeshes.size()); }
  XgmSubMesh* GetSubMesh(int index) const { return mSubMeshes[size_t(index)]; }
  void AddSubMesh(XgmSubMesh* submesh) { mSubMeshes.push_back(submesh); }
  void ReserveSubMeshes(int count) { mSubMeshes.reserve(size_t(count)); }
  const PoolString& GetMeshName() const { return mMeshName; }
  void SetMeshName(const PoolString& name) { mMeshName = name; }

  vector<XgmSubMesh*> mSubMeshes; // owned
  TVector4<float> mBoundingBoxMin{0.0f, 0.0f, 0.0f, 1.0f};
  TVector4<float> mBoundingBoxMax{0.0f, 0.0f, 0.0f, 1.0f};
  int32_t miUnused0 = 0;
  int32_t miUnused1 = 0;
  float mfUnused = 0.0f;
  TVector4<float> mBoundingSphere{0.0f, 0.0f, 0.0f, 1.0f};
  PoolString mMeshName;
};

// The cluster a model draw works on, filled by the caller.
struct XgmClusterSelection {
  int32_t miUnused = 0;
  XgmMesh* mpMesh = nullptr;
  XgmSubMesh* mpSubMesh = nullptr;
  XgmCluster* mpCluster = nullptr;
  bool mbSkinned = false;
};

class XgmModel : public rtti::RTTI<XgmModel, asset::Asset> {
public:
  // Skinning matrices one cluster may use.
  static constexpr int kMatrixBlockSize = 32;

  using MeshTable = vixlut<PoolString, XgmMesh*>;

  static void Describe();

  XgmModel();
  ~XgmModel() override;

  int GetNumMeshes() const { return int(mMeshes.size()); }
  const PoolString& GetMeshName(int index) const { return mMeshes[size_t(index)].first; }
  XgmMesh* GetMesh(int index) const { return mMeshes[size_t(index)].second; }
  // The mesh's place in name order, or -1.
  int FindMeshIndex(const PoolString& name) const;
  // Enters the mesh under its name; a second mesh of one name stops the program.
  void AddMesh(XgmMesh* mesh);

  // Appends the material unless the list holds it already.
  void AddMaterial(GfxMaterial* material);
  // A material the load made: the model frees it with its meshes.
  void AdoptMaterial(GfxMaterial* material) { mOwnedMaterials.push_back(material); }
  // An FX parameter of one of those materials and its instance record.
  void AdoptFxParam(GfxMaterialFxParamBase* param, FxParamInstance* instance) {
    mOwnedFxParams.push_back(param);
    mOwnedFxInstances.push_back(instance);
  }
  int GetNumMaterials() const { return miNumMaterials; }
  GfxMaterial* GetMaterial(int index) const { return mMaterials[size_t(index)]; }

  int GetBonesPerCluster() const { return miBonesPerCluster; }
  void SetBonesPerCluster(int count) { miBonesPerCluster = count; }
  XgmSkeleton& RefSkel() { return mSkeleton; }
  const XgmSkeleton& RefSkel() const { return mSkeleton; }
  const TVector3<float>& GetBoundingCenter() const { return mBoundingCenter; }
  const TVector3<float>& GetBoundingAA_XYZ() const { return mAABoundXYZ; }
  float GetBoundingRadius() const { return mBoundingRadius; }
  // Sets the centre and size; the radius becomes half the size's length.
  void SetBounds(const TVector3<float>& centre, const TVector3<float>& size);
  bool IsSkinned() const { return mbSkinned; }
  void SetSkinned(bool skinned) { mbSkinned = skinned; }
  const PoolString& GetModelName() const { return msModelName; }
  void SetModelName(const PoolString& name) { msModelName = name; }

  // The file's "modeldata" block, which the clusters' buffers may share as
  // their system copy; the model keeps a share until it is emptied.
  void KeepModelData(std::shared_ptr<const uint8_t> data) { mModelData = std::move(data); }
  bool HoldsModelData() const { return mModelData != nullptr; }

  // After a load; does nothing.
  void PostLoad(GfxTarget*) {}
  // Frees the meshes and the materials the load made and leaves the model
  // as a fresh one (a load that failed, or the model's end).
  void Empty();

  // The diagnostic print of meshes, sub-meshes and clusters.
  void Dump() const;

  // Draws, through the material's pass `ctx->ipass`: every cluster of
  // sub-mesh `ctx->imat` of the selected mesh, placed by `world`.
  void RenderRigid(const TVector4<float>& color, const TMatrix4<float>& world, GfxTarget* target,
                   const RenderDrawContext* ctx, const XgmClusterSelection* sel) const;
  // The selected cluster skinned by the instance's pose.
  void RenderSkinned(const XgmModelInst* inst, const TVector4<float>& color, const TMatrix4<float>& world,
                     GfxTarget* target, const RenderDrawContext* ctx, const XgmClusterSelection* sel) const;
  // Every cluster of sub-mesh `ctx->imat`, skinned by the instance's pose,
  // once per placement.
  void RenderMultipleSkinned(const XgmModelInst* inst, const TVector4<float>& color,
                             const TMatrix4<float>* worlds, int count, GfxTarget* target,
                             const RenderDrawContext* ctx, const XgmClusterSelection* sel) const;

private:
  MeshTable mMeshes;
  vector<GfxMaterial*> mMaterials;
  vector<GfxMaterial*> mOwnedMaterials;
  vector<GfxMaterialFxParamBase*> mOwnedFxParams;
  vector<FxParamInstance*> mOwnedFxInstances;
  int32_t miBonesPerCluster = 0;
  XgmSkeleton mSkeleton;
  int32_t miNumMaterials = 0;
  PoolString msModelName;
  TVector3<float> mAABoundXYZ{0.0f, 0.0f, 0.0f};
  TVector3<float> mBoundingCenter{0.0f, 0.0f, 0.0f};
  float mBoundingRadius = 0.0f;
  bool mbSkinned = false;
  std::shared_ptr<const uint8_t> mModelData;
};

// Reads ".xgm" files under "GfxEnvGlobalMutex" and the memory tag "xgmodel".
class XgmModelLoader : public asset::FileAssetLoader {
public:
  XgmModelLoader();

  // True when the file is read or missing (the model stays empty); false,
  // after an "ERROR: " line, when the file is damaged in a way the reader
  // reports instead of stopping.
  bool LoadAsset(asset::Asset* asset, const file::Path& path) override;
  void DestroyAsset(asset::Asset* asset) override;
};

// Fills the empty model from the ".xgm" file at `path`; false after an
// "ERROR: " line naming the file and the defect (the model is empty again).
bool LoadXgmModel(XgmModel* model, const file::Path& path);

} // namespace vix::lev2
