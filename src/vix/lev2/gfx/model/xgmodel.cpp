/*
 * Manages the life of model data, from loading through lookup to release. Ownership runs
 * downwards: a model deletes its meshes, a mesh its sub-meshes, a sub-mesh the clusters it owns,
 * and a cluster its primitive groups. Index and vertex buffers are handed back to the loader
 * target before their objects are deleted. XgmModelLoader fills a model while holding the global
 * graphics lock, and Empty brings a model back to a blank state that can be loaded again.
 */
#include "vix/lev2/gfx/model/xgmodel.h"

#include "vix/kernel/assert.h"
#include "vix/kernel/debug.h"
#include "vix/lev2/gfx/gfxenv.h"
#include "vix/lev2/gfx/gfxmaterial.h"
#include "vix/lev2/gfx/gfxmaterial_fxparam.h"
#include "vix/lev2/gfx/gfxtarget.h"
#include "vix/lev2/gfx/gfxvtxbuf.h"
#include "vix/rtti/RTTI.h"

#include <cmath>
#include <cstdint>

namespace vix::lev2 {

namespace {

// Device storage goes back through the target that made it.
GfxTarget* XgmModelBufferTarget() { return GfxEnv::GetRef()->GetLoaderTarget(); }

// The address is cut to its low 32 bits to match the %08x format, so on a 64-bit build it helps to
// tell objects apart in a dump but is no usable pointer.
uint32_t XgmDumpAddress(const void* p) { return uint32_t(reinterpret_cast<uintptr_t>(p)); }

void XgmDumpCluster(const XgmCluster& cluster) {
  vixprintf("   XgmCluster this<%08x>\n", XgmDumpAddress(&cluster));
  vixprintf("    NumPrimGroups<%d>\n", cluster.GetNumPrimGroups());
  vixprintf("    NumJointSkelIndices<%d>\n", int(cluster.mJointSkelIndices.size()));
  for (size_t i = 0; i < cluster.mJointSkelIndices.size(); ++i)
    vixprintf("     JointSkelIndices<%d>=<%d>\n", int(i), cluster.mJointSkelIndices[i]);
  vixprintf("    NumJointNames<%d>\n", int(cluster.mJoints.size()));
  for (size_t i = 0; i < cluster.mJoints.size(); ++i)
    vixprintf("     JointName<%d>=<%s>\n", int(i), cluster.mJoints[i].c_str());
}

} // namespace

// Builds a new index buffer of the same length from the source's data pointer, so the two groups
// can be deleted independently. If the source has a count but no buffer, the new one is made
// without data; with a count of 0 none is made.
XgmPrimGroup::XgmPrimGroup(const XgmPrimGroup* other)
    : miNumIndices(other->miNumIndices), mePrimType(other->mePrimType) {
  if (miNumIndices != 0)
    mpIndices = new StaticIndexBuffer<unsigned short>(
        miNumIndices, other->mpIndices != nullptr ? other->mpIndices->GetDataPointer() : nullptr);
}

XgmPrimGroup::~XgmPrimGroup() {
  // A buffer without a handle has nothing on the device to give back. The release must come before
  // the delete because it works on the buffer object, and it is skipped once the loader target is
  // gone.
  if (mpIndices != nullptr && mpIndices->GetHandle() != nullptr && XgmModelBufferTarget() != nullptr)
    XgmModelBufferTarget()->IdxBuf_Release(*mpIndices);
  delete mpIndices;
}

// Deleting the group array runs each group's destructor, which releases the index buffers; the
// vertex buffer shared by those groups follows.
XgmCluster::~XgmCluster() {
  delete[] mpPrimGroups;
  if (mpVertexBuffer != nullptr && XgmModelBufferTarget() != nullptr)
    XgmModelBufferTarget()->VtxBuf_Release(*mpVertexBuffer);
  delete mpVertexBuffer;
}

// Valid indices run from 0 to the group count minus 1. The asserts are the only check, so callers
// have to stay in range themselves.
XgmPrimGroup& XgmCluster::RefPrimGroup(int idx) {
  VIX_ASSERT(idx >= 0);
  VIX_ASSERT(idx < miNumPrimGroups);
  return mpPrimGroups[idx];
}

const XgmPrimGroup& XgmCluster::RefPrimGroup(int idx) const {
  VIX_ASSERT(idx >= 0);
  VIX_ASSERT(idx < miNumPrimGroups);
  return mpPrimGroups[idx];
}

XgmSubMesh::~XgmSubMesh() {
  // Clusters can also belong to someone else; without the flag the array is left alone, as
  // deleting it here would free storage the sub-mesh does not own.
  if (mbOwnsClusters)
    delete[] mpClusters;
}

XgmCluster& XgmSubMesh::RefCluster(int idx) {
  VIX_ASSERT(idx >= 0);
  VIX_ASSERT(idx < miNumClusters);
  return mpClusters[idx];
}

const XgmCluster& XgmSubMesh::RefCluster(int idx) const {
  VIX_ASSERT(idx >= 0);
  VIX_ASSERT(idx < miNumClusters);
  return mpClusters[idx];
}

// May be called only while there is no cluster array, since a second call would lose the first
// one. A count of 0 is allowed and leaves the pointer null, which fits the loops that run up to
// miNumClusters.
void XgmSubMesh::MakeClusters(int count) {
  VIX_ASSERT(mpClusters == nullptr && count >= 0);
  miNumClusters = count;
  mpClusters = count > 0 ? new XgmCluster[size_t(count)] : nullptr;
}

void XgmSubMesh::Dump() const {
  vixprintf("  XgmSubMesh this<%08x>\n", XgmDumpAddress(this));
  vixprintf("   NumClusters<%d>\n", miNumClusters);
  for (int i = 0; i < miNumClusters; ++i)
    XgmDumpCluster(mpClusters[i]);
}

XgmMesh::~XgmMesh() {
  for (size_t i = 0; i < mSubMeshes.size(); ++i)
    delete mSubMeshes[i];
}

// Connects the class with its loader, its namer and the type name "xgmodel". The statics are
// created on the first call and reused after that.
void XgmModel::Describe() {
  asset::AssetClass* clazz = GetClassStatic();
  // Made when the classes are initialised; they live as long as the class.
  static XgmModelLoader* sLoader = new XgmModelLoader();
  static asset::FileAssetNamer* sNamer = new asset::FileAssetNamer(AddPooledLiteral(""));
  clazz->AddLoader(sLoader);
  clazz->SetAssetNamer(sNamer);
  clazz->RegisterTypeName("xgmodel");
}

XgmModel::XgmModel() : mMeshes(EKEYPOLICY_LUT) {}

XgmModel::~XgmModel() { Empty(); }

// The result is a position in the mesh table, or -1 for an unknown name, so it has to be tested
// before it is used as an index.
int XgmModel::FindMeshIndex(const PoolString& name) const {
  auto it = mMeshes.find(name);
  return it == mMeshes.end() ? -1 : int(it - mMeshes.begin());
}

// The mesh is filed under the name it has now, so the name must be set before. The model takes
// over the mesh and deletes it in Empty.
void XgmModel::AddMesh(XgmMesh* mesh) { mMeshes.insert(mesh->GetMeshName(), mesh); }

// Materials are compared by pointer, so adding the same one twice keeps a single entry. Adding
// does not pass ownership: Empty deletes only what is listed in mOwnedMaterials.
void XgmModel::AddMaterial(GfxMaterial* material) {
  for (size_t i = 0; i < mMaterials.size(); ++i)
    if (mMaterials[i] == material)
      return;
  mMaterials.push_back(material);
  miNumMaterials = int(mMaterials.size());
}

void XgmModel::SetBounds(const TVector3<float>& centre, const TVector3<float>& size) {
  mBoundingCenter = centre;
  mAABoundXYZ = size;
  // Half the box diagonal is the radius of the sphere around the box. A size of (2, 4, 4) has the
  // diagonal 6 and gives 3; the size is the full extent, not the half extent.
  mBoundingRadius = 0.5f * std::sqrt(size.x * size.x + size.y * size.y + size.z * size.z);
}

// The tables' storage goes too (not only their items): a model emptied after
// a failed load is read again at the next load, perhaps in another memory
// context, which must not free the blocks of the context it was first read in.
void XgmModel::Empty() {
  for (size_t i = 0; i < mMeshes.size(); ++i)
    delete mMeshes[i].second;
  mMeshes = decltype(mMeshes)(EKEYPOLICY_LUT);
  mModelData.reset();
  for (size_t i = 0; i < mOwnedMaterials.size(); ++i)
    delete mOwnedMaterials[i];
  mOwnedMaterials = decltype(mOwnedMaterials)();
  for (size_t i = 0; i < mOwnedFxParams.size(); ++i)
    delete mOwnedFxParams[i];
  mOwnedFxParams = decltype(mOwnedFxParams)();
  for (size_t i = 0; i < mOwnedFxInstances.size(); ++i)
    delete mOwnedFxInstances[i];
  mOwnedFxInstances = decltype(mOwnedFxInstances)();
  // This table only refers to materials. Those the model owns were deleted above, so the entries
  // must not be used between that loop and this line.
  mMaterials = decltype(mMaterials)();
  miNumMaterials = 0;
  miBonesPerCluster = 0;
  mSkeleton.Clear();
  mAABoundXYZ = TVector3<float>(0.0f, 0.0f, 0.0f);
  mBoundingCenter = TVector3<float>(0.0f, 0.0f, 0.0f);
  mBoundingRadius = 0.0f;
  mbSkinned = false;
}

void XgmModel::Dump() const {
  vixprintf("CXGMModelDump this<%08x>\n", XgmDumpAddress(this));
  vixprintf(" NumMeshes %d\n", int(mMeshes.size()));
  for (size_t m = 0; m < mMeshes.size(); ++m) {
    const XgmMesh* mesh = mMeshes[m].second;
    vixprintf(" XgmMesh this<%08x>\n", XgmDumpAddress(mesh));
    vixprintf(" NumClusterSets %d\n", mesh->GetNumSubMeshes());
    for (int s = 0; s < mesh->GetNumSubMeshes(); ++s)
      mesh->GetSubMesh(s)->Dump();
  }
}

XgmModelLoader::XgmModelLoader() { AddExtension(AddPooledLiteral(".xgm")); }

namespace {

// Holds "GfxEnvGlobalMutex" for one load, however the load ends.
struct XgmLoadLock {
  XgmLoadLock() : mLock(GfxEnv::GetRef()->GetGlobalLock()) { mLock.Lock(); }
  ~XgmLoadLock() { mLock.UnLock(); }
  // A copy would unlock the same mutex a second time in its destructor.
  XgmLoadLock(const XgmLoadLock&) = delete;
  XgmLoadLock& operator=(const XgmLoadLock&) = delete;
  MutexLock& mLock;
};

} // namespace

bool XgmModelLoader::LoadAsset(asset::Asset* asset, const file::Path& path) {
  // Declared first and so destroyed last: the lock is held until the tag is gone and the result is
  // known, on each way out of the function.
  XgmLoadLock lock;
  MemoryTag tag("xgmodel");
  XgmModel* model = rtti::downcast<XgmModel*>(asset);
  return LoadXgmModel(model, file::Path(path));
}

// Frees nothing itself; a model's storage is released when its destructor calls Empty.
void XgmModelLoader::DestroyAsset(asset::Asset* asset) {
  XgmModel* model = rtti::downcast<XgmModel*>(asset);
  (void)model;
}

} // namespace vix::lev2

VIX_RTTI_IMPLEMENT(vix::lev2::XgmModel, "xgmodel");
