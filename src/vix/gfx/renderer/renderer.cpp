/*
 * Queues renderables during a frame and draws them in the order of their sort keys.
 * QueueRenderable links a node into a list whose memory comes from a frame zone; DrawQueue exports
 * the nodes, sorts their keys and calls Render on each, which hands the renderable back to the
 * matching Renderer method. Emptying the queue releases the zone's contents as a whole. When the
 * zone is full, its manager moves it to a larger heap buffer and keeps the old ones until the
 * queue is emptied.
 */
#include "vix/gfx/renderer/renderer.h"

#include "vix/gfx/renderer/rendercontext.h"
#include "vix/kernel/assert.h"
#include "vix/kernel/debug.h"
#include "vix/lev2/gfx/gfxenv.h"
#include "vix/lev2/gfx/gfxprimitives.h"
#include "vix/lev2/gfx/gfxtarget.h"
#include "vix/lev2/gfx/lighting/lightmanager.h"
#include "vix/lev2/gfx/model/xgmodel.h"
#include "vix/lev2/gfx/model/xgmodelinst.h"
#include "vix/kernel/perf_item.h"
#include "vix/math/transform.h"

#include <cstdlib>
#include <cstring>

namespace vix::lev2 {

GfxTarget* RenderFrameInfo::GetTarget() const { return mpRenderer->GetTarget(); }

bool QueryDisplayFlag() { return false; }

// The source is a pointer to a pointer, so the transform is looked up anew at each call; if either
// is null, the default-built matrix is returned.
TMatrix4<float> IRenderableDag::GetWorldMatrix() const {
  TMatrix4<float> world;
  if (mpTransformSource != nullptr && *mpTransformSource != nullptr)
    (*mpTransformSource)->GetMatrix(world);
  return world;
}

void Renderer::DrawBoxAxes(const CBoxRenderable& renderable) const {
  GfxTarget* target = GetTarget();
  target->BindMaterial(GfxEnv::GetDefault3DMaterial());
  target->PushModColor(TVector4<float>(1, 1, 1, 1));
  target->PushMMatrix(renderable.GetWorldMatrix());
  CGfxPrimitives::RenderAxis(target);
  // Popped in the reverse order of the pushes, leaving the target's state as it was found.
  target->PopMMatrix();
  target->PopModColor();
}

void Renderer::DrawLitModel(const CModelRenderable& renderable) const {
  XgmModelInst* inst = renderable.mpModelInst;
  const XgmModel* model = inst->GetXgmModel();
  RenderDrawContext context;
  context.Clear();
  context.mpMaterialInstState = &inst->RefMaterialState();
  context.mpRenderer = const_cast<Renderer*>(this);
  // The context keeps only a pointer to this mask, so the mask has to live until the render call
  // below returns.
  LightMask lights(renderable.mLightMask, GetFrameInfo().mpLightManager);
  context.mpLightMask = &lights;
  XgmClusterSelection selection;
  selection.mpMesh = renderable.mpMesh;
  selection.mpSubMesh = renderable.mpSubMesh;
  selection.mpCluster = renderable.mpCluster;
  selection.mbSkinned = model->IsSkinned();
  const TVector4<float> white(1, 1, 1, 1);
  if (model->IsSkinned())
    model->RenderSkinned(inst, white, renderable.GetWorldMatrix(), GetTarget(), &context, &selection);
  else
    model->RenderRigid(white, renderable.GetWorldMatrix(), GetTarget(), &context, &selection);
}

// The queue calls Render without knowing the concrete type; each of these passes itself on, so the
// renderer decides how that type is drawn.
void CBoxRenderable::Render(const Renderer& renderer) const { renderer.RenderBox(*this); }
void CModelRenderable::Render(const Renderer& renderer) const { renderer.RenderModel(*this); }
void FrustumRenderable::Render(const Renderer& renderer) const { renderer.RenderFrustum(*this); }
void SphereRenderable::Render(const Renderer& renderer) const { renderer.RenderSphere(*this); }
void CGlyphsRenderable::Render(const Renderer& renderer) const { renderer.RenderGlyphs(*this); }
void CallbackRenderable::Render(const Renderer& renderer) const { renderer.RenderCallback(*this); }

void CGlyphsRenderable::AddQuad(const SVtxV12C4T8& a, const SVtxV12C4T8& b, const SVtxV12C4T8& c,
                                const SVtxV12C4T8& d) {
  // Four vertices to a quad: the third quad starts at vertex 8.
  const int ivbi = miNumQuads * 4;
  VIX_ASSERT_MSG(ivbi + 4 < CGlyphsRenderable::kmaxverts, "ivbi+4 < CGlyphsRenderable::kmaxverts");
  std::memcpy(&mVerts[ivbi + 0], &a, sizeof(SVtxV12C4T8));
  std::memcpy(&mVerts[ivbi + 1], &b, sizeof(SVtxV12C4T8));
  std::memcpy(&mVerts[ivbi + 2], &c, sizeof(SVtxV12C4T8));
  std::memcpy(&mVerts[ivbi + 3], &d, sizeof(SVtxV12C4T8));
  ++miNumQuads;
}

RenderQueueZoneManager::RenderQueueZoneManager(vix::CFrameZone* zone) : TZoneManager(zone), mpZone(zone) {}

RenderQueueZoneManager::~RenderQueueZoneManager() { FreeChain(mpHeapBuffer); }

// Each buffer begins with a pointer to the one before it, which has to be read before the buffer
// is freed.
void RenderQueueZoneManager::FreeChain(void* buffer) {
  while (buffer != nullptr) {
    void* previous = *static_cast<void**>(buffer);
    std::free(buffer);
    buffer = previous;
  }
}

// Keeps the newest heap buffer, the largest since each growth at least doubles the zone, and frees
// the older ones. A later frame of the same size then needs no new growth.
void RenderQueueZoneManager::Clear() {
  TZoneManager::Clear();
  if (mpHeapBuffer != nullptr) {
    FreeChain(*static_cast<void**>(mpHeapBuffer));
    *static_cast<void**>(mpHeapBuffer) = nullptr;
  }
}

// Moves the zone to a new buffer and serves the request from there. A 1000-byte zone asked for 100
// bytes grows to 2000; asked for 5000 at alignment 16 it grows to 5016. On failure the zone stays
// unchanged and null is returned.
void* RenderQueueZoneManager::Grow(size_t size, int32_t alignment) {
  constexpr size_t kLink = 64; // the chain's link, keeping the zone's start aligned
  // The alignment is added in full to cover the worst padding.
  const size_t need = kLink + size + size_t(alignment > 0 ? alignment : 16);
  const size_t doubled = kLink + 2 * size_t(mpZone->GetSize());
  const size_t bytes = need > doubled ? need : doubled;
  constexpr size_t kLimit = 0xffffffffu;
  void* buffer = bytes - kLink <= kLimit ? std::malloc(bytes) : nullptr;
  if (buffer == nullptr) {
    vixprintf("ERROR: the render queue cannot grow from %u to %zu bytes (%s): fewer renderables must be "
              "queued in one frame\n",
              mpZone->GetSize(), bytes - kLink,
              bytes - kLink > kLimit ? "a frame zone spans at most 4 GiB - 1 bytes" : "out of memory");
    VIX_ASSERT_MSG(false, "the render queue's memory is full");
    return nullptr;
  }
  // The full buffer keeps the frame's earlier renderables until the queue is
  // emptied.
  *static_cast<void**>(buffer) = mpHeapBuffer;
  // The new buffer heads the chain. The zone object is then overwritten in place, so the manager's
  // base, built on the same pointer, sees the new memory.
  mpHeapBuffer = buffer;
  *mpZone = vix::CFrameZone(static_cast<uint8_t*>(buffer) + kLink, static_cast<uint32_t>(bytes - kLink));
  return mpZone->Allocate(static_cast<uint32_t>(size), 0, alignment);
}

Renderer::Renderer(GfxTarget* target)
    : mpTarget(target), mpFrameBuffer(new (vix::MemNewArrayList) uint8_t[kFrameZoneSize]),
      mFrameZone(mpFrameBuffer, kFrameZoneSize) {
  mFrameInfo.mpRenderer = this;
  mpQueueList = std::make_unique<RenderQueueList>(&mFrameZoneManager);
}

Renderer::~Renderer() {
  // The list works on a zone over the frame buffer, so it goes before that buffer.
  mpQueueList.reset();
  vix::MemDeleteArray(mpFrameBuffer);
}

RenderQueueList::Node* Renderer::QueueRenderable(IRenderable* renderable) {
  return mpQueueList->Push(renderable, *this);
}

void Renderer::ResetQueue() {
  mCurrentObject = 0;
  mDrawnObject = 0;
  mpQueueList->Reset();
}

void Renderer::DrawQueue() {
  const int32_t renderQueueSize = mpQueueList->GetCount();
  if (renderQueueSize == 0)
    return;
  if (mpPerformanceItem != nullptr)
    mpPerformanceItem->Enter();

  vix::CMemoryManager* memory = vix::GetCurrentMemoryManager();
  // Keys, nodes and the sorter's rank arrays all come from temporary memory and are released
  // together by PopTemp.
  memory->PushTemp(__FILE__, __LINE__);
  const uint32_t n = static_cast<uint32_t>(renderQueueSize);
  uint32_t* keys = new (vix::MemNewArrayTemp) uint32_t[n];
  RenderQueueList::Node** nodes = new (vix::MemNewArrayTemp) RenderQueueList::Node*[n];
  VIX_ASSERT_MSG(keys != nullptr && nodes != nullptr, "Out of frame zone memory!");

  mpQueueList->ExportToArray(nodes);
  // keys[i] belongs to nodes[i], so a rank from the sorter serves as an index into nodes.
  for (uint32_t i = 0; i < n; ++i)
    keys[i] = nodes[i]->mpRenderable->GetSortKey(*this);
  // Keys are compared as signed: 0xFFFFFFFF counts as -1 and draws before 0. Equal keys keep their
  // exported order.
  const uint32_t* sortedRenderQueueIndices = mRadixSort.Sort(keys, n, true).GetRanks();

  memory->LockTemp();
  for (uint32_t i = 0; i < n; ++i) {
    VIX_ASSERT_MSG(sortedRenderQueueIndices[i] < uint32_t(renderQueueSize),
                   "sortedRenderQueueIndices[i] < U32(renderQueueSize)");
    const RenderQueueList::Node* pnode = nodes[sortedRenderQueueIndices[i]];
    VIX_ASSERT_MSG(pnode != nullptr, "pnode");
    // While a renderable draws, this holds the object tag its node received when it was queued.
    mDrawnObject = pnode->mObjectTag;
    pnode->mpRenderable->Render(*this);
  }
  memory->PopTemp();

  mCurrentObject = 0;
  mDrawnObject = 0;
  // The nodes lie in the zone that this clears, so no node pointer may be used afterwards.
  mpQueueList->Reset();
  mpCameraData = nullptr;
  if (mpPerformanceItem != nullptr)
    mpPerformanceItem->Exit();
}

} // namespace vix::lev2
