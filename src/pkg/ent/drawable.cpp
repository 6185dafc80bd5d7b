/*
 * Turns drawables into renderables on a renderer's queue. A callback drawable queues one
 * renderable that carries its function and user data; a model drawable queues one for each cluster
 * of its enabled meshes, with light mask, colour and sort key filled in. Both take their placement
 * from GetDrawTransform and hand it over through a slot in queue memory that points at the node,
 * so the node has to stay valid while the renderables are in use. Mesh events switch single meshes
 * of a model on or off.
 */
#include "pkg/ent/drawable.h"

#include "pkg/ent/archetype.h"
#include "pkg/ent/entity.h"
#include "pkg/ent/event.h"
#include "pkg/ent/scene.h"
#include "vix/gfx/renderer/renderer.h"
#include "vix/kernel/debug.h"
#include "vix/lev2/gfx/gfxmaterial.h"
#include "vix/lev2/gfx/gfxtarget.h"
#include "vix/lev2/gfx/lighting/light.h"
#include "vix/lev2/gfx/lighting/lightmanager.h"
#include "vix/lev2/gfx/model/xgmodel.h"
#include "vix/lev2/gfx/model/xgmodelinst.h"
#include "vix/math/transform.h"

namespace vix::ent {

Drawable::Drawable(Entity* entity) : mpOwner(nullptr), mEntity(entity) { VIX_ASSERT(mEntity); }

// In scene mode 2 this is the entity's own node, which can move apart from its description. In
// other modes, or with no scene, it is the description's node.
TransformNode* Drawable::GetDrawTransform() const {
  const SceneInst* scene = mEntity->GetSceneInst();
  if (scene != nullptr && scene->GetMode() == 2)
    return &mEntity->GetDagNode().GetTransformNode();
  // The description is shared, but a renderable only reads the node.
  const EntData* description = mEntity->GetEntData();
  return const_cast<TransformNode*>(&description->GetDagNode().GetTransformNode());
}

void CallbackDrawable::QueueToRenderer(lev2::Renderer* renderer) {
  lev2::CallbackRenderable* renderable = renderer->QueueCallbackRenderable();
  BindRenderableTransform(renderer, renderable, GetDrawTransform());
  renderable->mDrawableData = reinterpret_cast<uintptr_t>(GetOwner());
  renderable->mUserData = mUserData;
  renderable->mRenderCallback = mRenderCallback;
  renderable->mSortKey = muSortKey;
}

// Collects the active lights that reach a sphere of kLightRadius around the position. The caller
// passes the model's translation, so all its meshes share one mask whatever their extent. No
// manager or no active light gives 0.
uint32_t ModelDrawable::SelectLights(const lev2::Renderer* renderer, const TVector3<float>& position) {
  lev2::LightManager* manager = renderer->GetFrameInfo().mpLightManager;
  if (manager == nullptr)
    return 0;
  lev2::LightMask mask(0, manager);
  const int count = manager->GetNumActiveLights();
  // Leaves before element 0 is addressed below, which needs at least one light.
  if (count == 0)
    return 0;
  lev2::Light* const* active = &manager->RefActiveLights()[0];
  for (int i = 0; i < count; ++i) {
    const lev2::Light* plight = active[i];
    VIX_ASSERT(plight);
    if (plight->AffectsSphere(position, kLightRadius))
      mask.AddLight(plight);
  }
  return mask.GetMask();
}

void ModelDrawable::QueueToRenderer(lev2::Renderer* renderer) {
  TransformNode* node = GetDrawTransform();
  const lev2::XgmModel* model = mpModelInst->GetXgmModel();
  TMatrix4<float> world;
  node->GetMatrix(world);
  const uint32_t lightmask = SelectLights(renderer, world.GetTranslation());
  const TVector4<float> modcolor = renderer->GetTarget()->RefModColor();
  const uintptr_t owner = reinterpret_cast<uintptr_t>(GetOwner());
  // Every renderable of the call reads the one node through one slot.
  TransformNode* const* slot = nullptr;

  const int inummeshes = model->GetNumMeshes();
  for (int imesh = 0; imesh < inummeshes; ++imesh) {
    if (!mpModelInst->IsMeshEnabled(imesh))
      continue;
    lev2::XgmMesh* mesh = model->GetMesh(imesh);
    const int inumsubs = mesh->GetNumSubMeshes();
    for (int isub = 0; isub < inumsubs; ++isub) {
      lev2::XgmSubMesh* submesh = mesh->GetSubMesh(isub);
      const lev2::GfxMaterial* material = submesh->GetMaterial();
      // A submesh without a material sorts with key 0.
      const uint32_t sortkey = material != nullptr ? uint32_t(material->GetSortingData().miSortingPass) : 0u;
      const int inumclus = submesh->GetNumClusters();
      // An empty submesh has no cluster 0 to refer to, so it is passed over before RefCluster.
      if (inumclus <= 0)
        continue;
      lev2::XgmCluster* clusters = &submesh->RefCluster(0);
      for (int iclus = 0; iclus < inumclus; ++iclus) {
        lev2::CModelRenderable* renderable = renderer->QueueModelRenderable();
        // Made with the first renderable, so a model with nothing to draw takes no queue memory
        // for a slot. Two enabled meshes of three submeshes with four clusters each queue 24
        // renderables and still one slot.
        if (slot == nullptr)
          slot = MakeRenderableTransformSlot(renderer, node);
        renderable->mpTransformSource = slot;
        renderable->mDrawableData = owner;
        renderable->mpModelInst = mpModelInst;
        renderable->mpMesh = mesh;
        renderable->mpSubMesh = submesh;
        // Stepping from the first cluster relies on the submesh keeping its clusters side by side
        // in memory.
        renderable->mpCluster = clusters + iclus;
        renderable->mModColor = modcolor;
        renderable->mLightMask = lightmask;
        renderable->mSortKey = sortkey;
      }
    }
  }
}

// The result says that the event was a mesh event and a model instance was there to take it, not
// that a mesh of that name was found.
bool ModelDrawable::Notify(const vix::event::Event* event) {
  const auto* meshevent = static_cast<const event::MeshEnableEvent*>(
      event::MeshEnableEvent::GetClassStatic()->CastConst(event));
  if (meshevent == nullptr || mpModelInst == nullptr)
    return false;
  if (meshevent->IsEnable())
    mpModelInst->EnableMeshByName(meshevent->GetName());
  else
    mpModelInst->DisableMeshByName(meshevent->GetName());
  return true;
}

// A renderable wants the address of a node pointer, and that of a local variable would dangle once
// the queuing call returns; hence a copy of the pointer in the queue list's memory. A plain
// pointer needs no destructor, so nothing has to be undone.
TransformNode* const* MakeRenderableTransformSlot(lev2::Renderer* renderer, TransformNode* node) {
  void* memory = renderer->GetQueueList().Allocate(sizeof(TransformNode*),
                                                   int32_t(alignof(TransformNode*)));
  return new (memory) TransformNode*(node);
}

void BindRenderableTransform(lev2::Renderer* renderer, lev2::IRenderableDag* renderable,
                             TransformNode* node) {
  renderable->mpTransformSource = MakeRenderableTransformSlot(renderer, node);
}

} // namespace vix::ent

VIX_RTTI_IMPLEMENT(vix::ent::Drawable, "Drawable");
VIX_RTTI_IMPLEMENT(vix::ent::ModelDrawable, "ModelDrawable");
VIX_RTTI_IMPLEMENT(vix::ent::CallbackDrawable, "CallbackDrawable");
