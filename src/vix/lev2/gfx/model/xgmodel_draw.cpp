// Drawing models: the rigid draw of a sub-mesh, the skinned draw of one
// cluster and the skinned draw of a sub-mesh at several placements, each
// through the material's pass protocol.
#include "vix/gfx/renderer/rendercontext.h"
#include "vix/kernel/assert.h"
#include "vix/lev2/gfx/gfxmaterial.h"
#include "vix/lev2/gfx/gfxtarget.h"
#include "vix/lev2/gfx/gfxvtxbuf.h"
#include "vix/lev2/gfx/materialinst.h"
#include "vix/lev2/gfx/model/xgmodel.h"
#include "vix/lev2/gfx/model/xgmodelinst.h"

namespace vix::lev2 {

namespace {

// Shared by the skinned draws: a block is filled, handed to the material and
// drawn before the next cluster fills it.
TMatrix4<float> gXgmSkinBlock[XgmModel::kMatrixBlockSize];
// Both blocks are shared by all models, so two skinned draws of the same kind must not run at the
// same time: one would overwrite matrices the other has yet to use.
TMatrix4<float> gXgmMultiSkinBlock[XgmModel::kMatrixBlockSize];

// Issues one draw per primitive group, all from the cluster's single vertex buffer. That buffer is
// dereferenced here, so a cluster with groups must have one.
void XgmDrawClusterGroups(GfxTarget* target, const XgmCluster& cluster) {
  VertexBufferBase* vb = cluster.GetVertexBuffer();
  for (int ipg = 0; ipg < cluster.GetNumPrimGroups(); ++ipg) {
    const XgmPrimGroup& group = cluster.RefPrimGroup(ipg);
    // The cast is needed because the group hands out a const index buffer while the draw call
    // takes a non-const one.
    target->DrawIndexedPrimitiveEML(*vb, *const_cast<IndexBufferBase*>(group.GetIndexBuffer()),
                                    group.GetPrimType(), 0, 0);
  }
}

// The binding count must fit the block: a larger cluster would write past it.
int XgmSkinBindingCount(const XgmCluster& cluster) {
  const int inumbindings = cluster.GetNumJointBindings();
  constexpr int kMatrixBlockSize = XgmModel::kMatrixBlockSize;
  VIX_ASSERT(inumbindings<=kMatrixBlockSize);
  return inumbindings;
}

// The sub-mesh of the selected mesh that the context's material index names.
const XgmSubMesh& XgmContextSubMesh(const RenderDrawContext* ctx, const XgmClusterSelection* sel) {
  // The index is checked only against the upper end and only by the assert, so the context must
  // supply one that is valid for the selected mesh.
  const int imat = ctx->imat;
  const int inumclusset = sel->mpMesh->GetNumSubMeshes();
  VIX_ASSERT(imat<inumclusset);
  return *sel->mpMesh->GetSubMesh(imat);
}

} // namespace

// Draws all clusters of one sub-mesh in a single material pass. The world matrix and colour are
// pushed before the pass starts, so that they are current when the material sets itself up.
void XgmModel::RenderRigid(const TVector4<float>& color, const TMatrix4<float>& world, GfxTarget* target,
                           const RenderDrawContext* ctx, const XgmClusterSelection* sel) const {
  target->PushMMatrix(world);
  target->PushModColor(color);
  const int ipass = ctx->ipass;
  const XgmSubMesh& submesh = XgmContextSubMesh(ctx, sel);
  // A sub-mesh without a material draws nothing, but the pops below still run, which keeps the
  // target's stacks balanced.
  if (GfxMaterial* material = submesh.GetMaterial()) {
    target->BindMaterial(material);
    material->DrawPass(target, *ctx, ipass, [&] {
      for (int ic = 0; ic < submesh.GetNumClusters(); ++ic)
        XgmDrawClusterGroups(target, submesh.RefCluster(ic));
    });
  }
  target->PopModColor();
  target->PopMMatrix();
}

// Takes the material and the cluster straight from the selection, where the other two draws find
// their sub-mesh through the context's material index. Only the one selected cluster is drawn.
void XgmModel::RenderSkinned(const XgmModelInst* inst, const TVector4<float>& color, const TMatrix4<float>& world,
                             GfxTarget* target, const RenderDrawContext* ctx,
                             const XgmClusterSelection* sel) const {
  target->PushMMatrix(world);
  target->PushModColor(color);
  const int ipass = ctx->ipass;
  if (GfxMaterial* material = sel->mpSubMesh->GetMaterial()) {
    target->BindMaterial(material);
    material->DrawPass(target, *ctx, ipass, [&] {
      VIX_ASSERT(miBonesPerCluster<=kMatrixBlockSize);
      const XgmCluster& cluster = *sel->mpCluster;
      const int inumbindings = XgmSkinBindingCount(cluster);
      const XgmSkelPose& pose = inst->RefLocalPose();
      for (int i = 0; i < inumbindings; ++i) {
        // The position i in the block is local to the cluster, while j is the joint's number in
        // the whole skeleton. With joint indices {4, 9}, entry 0 is built from joint 4 and entry 1
        // from joint 9, so a cluster needs room only for the joints it uses.
        const int j = cluster.mJointSkelIndices[size_t(i)];
        // The inverse bind matrix takes a vertex from its bind position into the joint's space,
        // and the pose matrix then moves it to where the joint is now.
        mSkeleton.RefInverseBindMatrix(j).Mul(pose.RefJointMatrix(j), gXgmSkinBlock[i]);
      }
      XgmMaterialInstItemMatrixBlock item;
      item.SetNumMatrices(inumbindings);
      item.SetMatrices(gXgmSkinBlock);
      material->BindMaterialInstItem(&item);
      if (XgmMaterialInstApplicator* applicator = item.GetApplicator())
        applicator->ApplyToTarget(target);
      // The matrices have been applied to the target by now, so the item can be unbound before the
      // draw. It lives on the stack and must not stay bound after this function object returns.
      material->UnBindMaterialInstItem(&item);
      if (cluster.GetVertexBuffer() != nullptr)
        XgmDrawClusterGroups(target, cluster);
    });
  }
  target->PopModColor();
  target->PopMMatrix();
}

// Draws a sub-mesh in one pose at several placements, so the joint matrices are calculated once
// per cluster and not once per placement. With 3 clusters and 10 placements the block is filled 3
// times and drawn from 30 times. A count of 0 draws nothing.
void XgmModel::RenderMultipleSkinned(const XgmModelInst* inst, const TVector4<float>& color,
                                     const TMatrix4<float>* worlds, int count, GfxTarget* target,
                                     const RenderDrawContext* ctx, const XgmClusterSelection* sel) const {
  target->PushModColor(color);
  const int ipass = ctx->ipass;
  const XgmSubMesh& submesh = XgmContextSubMesh(ctx, sel);
  if (GfxMaterial* material = submesh.GetMaterial()) {
    target->BindMaterial(material);
    material->DrawPass(target, *ctx, ipass, [&] {
      XgmMaterialInstItemMatrixBlock item;
      // One item stays bound for the whole sub-mesh; its matrix count and block are set again for
      // each cluster.
      material->BindMaterialInstItem(&item);
      const XgmSkelPose& pose = inst->RefLocalPose();
      for (int ic = 0; ic < submesh.GetNumClusters(); ++ic) {
        const XgmCluster& cluster = submesh.RefCluster(ic);
        const int inumbindings = XgmSkinBindingCount(cluster);
        for (int i = 0; i < inumbindings; ++i) {
          const int j = cluster.mJointSkelIndices[size_t(i)];
          // The output comes first in this call, unlike Mul in RenderSkinned, where it is the
          // second argument.
          mSkeleton.RefInverseBindMatrix(j).Concat43(gXgmMultiSkinBlock[i], pose.RefJointMatrix(j));
        }
        item.SetNumMatrices(inumbindings);
        item.SetMatrices(gXgmMultiSkinBlock);
        for (int iw = 0; iw < count; ++iw) {
          // The world matrix is pushed before the applicator runs, so the matrices are applied
          // with this placement current. The pop after the draw keeps one placement from being
          // combined with the next.
          target->PushMMatrix(worlds[iw]);
          if (XgmMaterialInstApplicator* applicator = item.GetApplicator())
            applicator->ApplyToTarget(target);
          if (cluster.GetVertexBuffer() != nullptr)
            XgmDrawClusterGroups(target, cluster);
          target->PopMMatrix();
        }
      }
      // Unlike in RenderSkinned, the item has to stay bound through the loops, because it is
      // applied again for each placement.
      material->UnBindMaterialInstItem(&item);
    });
  }
  target->PopModColor();
}

} // namespace vix::lev2
