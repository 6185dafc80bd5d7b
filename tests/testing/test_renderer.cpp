/*
 * Draws boxes, models, glyph quads and callbacks through a graphics target, and runs whole
 * single-model frames on top of that. DrawModelFrame builds a TestRenderer on the stack, fills its
 * frame info with lights and camera, lets a TestModelDrawable queue the instance's clusters, then
 * draws the queue. That frame info is the shared state: queueing reads the light manager from it,
 * and the target holds a pointer to it while the frame runs, so it must be filled before anything
 * is queued.
 */
#include "testing/test_renderer.h"

#include "testing/light_testing.h"
#include "vix/gfx/renderer/rendercontext.h"
#include "vix/lev2/gfx/gfxenv.h"
#include "vix/lev2/gfx/gfxmaterial_ui.h"
#include "vix/lev2/gfx/gfxprimitives.h"
#include "vix/lev2/gfx/gfxtarget.h"
#include "vix/lev2/gfx/lighting/lightmanager.h"
#include "vix/lev2/gfx/model/xgmodel.h"
#include "vix/lev2/gfx/model/xgmodelinst.h"

namespace vixtest {

using namespace vix::lev2;

TestRenderer::TestRenderer(GfxTarget* target)
    : Renderer(target), mGlyphMaterial(std::make_unique<GfxMaterialUITextured>(target, "uitextured")) {}

// Defined here because the header only forward-declares the glyph material, and the unique_ptr
// needs the complete type to delete it.
TestRenderer::~TestRenderer() = default;

void TestRenderer::RenderBox(const CBoxRenderable& renderable) const { DrawBoxAxes(renderable); }

void TestRenderer::RenderModel(const CModelRenderable& renderable) const { DrawLitModel(renderable); }

void TestRenderer::RenderGlyphs(const CGlyphsRenderable& renderable) const {
  GfxTarget* target = GetTarget();
  mGlyphMaterial->SetTexture(ETEXDEST_DIFFUSE, TextureContext(renderable.mpTexture, 1.0f, 1.0f));
  mGlyphMaterial->RefRasterState().SetBlending(static_cast<EBlending>(renderable.meBlendingMode));
  target->BindMaterial(mGlyphMaterial.get());
  target->PushModColor(renderable.GetColor());
  // This buffer belongs to the target and is shared, so it is reset before filling and again after
  // the draw.
  DynamicVertexBuffer<SVtxV12C4T8>& vb = target->RefUIBatchBuffer();
  vb.Reset();
  target->VtxBuf_Lock(vb, 0, renderable.miNumQuads * 6);
  for (int q = 0; q < renderable.miNumQuads; ++q) {
    // Four stored corners become six vertices, two triangles sharing the 0-2 diagonal: quad 1
    // reads mVerts[4] to [7] and fills vertices 6 to 11.
    const SVtxV12C4T8* v = &renderable.mVerts[q * 4];
    for (int corner : {0, 1, 2, 0, 2, 3})
      vb.AddVertex(v[corner]);
  }
  target->VtxBuf_UnLock(vb);
  target->DrawPrimitive(vb, EPRIM_TRIANGLES, 0, renderable.miNumQuads * 6);
  vb.Reset();
  target->PopModColor();
}

void TestRenderer::RenderCallback(const CallbackRenderable& renderable) const {
  RenderDrawContext context;
  // Clearing comes first, so that it cannot wipe the renderer set next.
  context.Clear();
  context.mpRenderer = const_cast<TestRenderer*>(this);
  if (renderable.mRenderCallback != nullptr)
    renderable.mRenderCallback(context, GetTarget(), &renderable);
}

void TestModelDrawable::QueueToRenderer(Renderer* renderer) const {
  const LightManager* manager = renderer->GetFrameInfo().mpLightManager;
  // One mask, taken at mPosition, serves the whole instance; without a light manager it is 0.
  const uint32_t lightMask = manager != nullptr ? lighttest::SelectEntityLights(*manager, mPosition) : 0u;
  const XgmModel* model = mpInstance->GetXgmModel();
  for (int imesh = 0; imesh < model->GetNumMeshes(); ++imesh) {
    if (!mpInstance->IsMeshEnabled(imesh))
      continue;
    XgmMesh* mesh = model->GetMesh(imesh);
    for (int isub = 0; isub < mesh->GetNumSubMeshes(); ++isub) {
      XgmSubMesh* submesh = mesh->GetSubMesh(isub);
      for (int ic = 0; ic < submesh->GetNumClusters(); ++ic) {
        CModelRenderable* renderable = renderer->QueueModelRenderable();
        renderable->mpTransformSource = mpTransformSource;
        renderable->mDrawableData = mDrawableData;
        renderable->mpModelInst = mpInstance;
        renderable->mpSubMesh = submesh;
        // The renderable keeps plain pointers into the model, which must therefore outlive the
        // drawing of the queue.
        renderable->mpCluster = &submesh->RefCluster(ic);
        renderable->mpMesh = mesh;
        renderable->mModColor = renderer->GetTarget()->RefModColor();
        renderable->mLightMask = lightMask;
        const GfxMaterial* material = submesh->GetMaterial();
        renderable->mSortKey = material != nullptr ? uint32_t(material->GetSortingData().miSortingPass) : 0u;
      }
    }
  }
}

void DrawModelFrame(vix::lev2::GfxTarget* target, vix::lev2::XgmModelInst& inst, vix::lev2::CameraData& camera,
                    vix::lev2::LightManager* manager, const vix::TVector4<float>& clear,
                    const std::function<void()>& read_back) {
  TestRenderer renderer(target);
  // Built even when a manager is given, and at function scope, since the frame info may point into
  // it until the frame ends.
  lighttest::FallbackLights lights(camera);
  renderer.GetFrameInfo().mpLightManager = manager != nullptr ? manager : &lights.manager;
  renderer.GetFrameInfo().mpCameraData = &camera;
  target->SetClearColor(clear);
  target->BeginFrame();
  target->SetRenderFrameInfo(&renderer.GetFrameInfo());
  TestModelDrawable drawable;
  drawable.mpInstance = &inst;
  drawable.QueueToRenderer(&renderer);
  renderer.SetCameraData(&camera);
  target->PushVMatrix(camera.GetVMatrix());
  target->PushPMatrix(camera.GetPMatrix());
  renderer.DrawQueue();
  target->PopPMatrix();
  target->PopVMatrix();
  // Called unconditionally: an empty function would throw here, with the frame still open.
  read_back();
  // The frame info lives in the local renderer, so the target must drop its pointer before this
  // function returns.
  target->SetRenderFrameInfo(nullptr);
  target->EndFrame();
}

} // namespace vixtest
