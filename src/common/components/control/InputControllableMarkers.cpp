// The player markers an input controllable draws through its entity's
// callback drawable: the prompt icon bobbing above the character's head and,
// while a pad drives it, a ring in the pad's colour over a soft shadow on the
// ground under it. One material serves the three quads; each quad is written
// into its own small vertex buffer every drawn frame.
#include "common/components/collide/DynamicCollision.h"
#include "common/components/collide/Navigatable.h"
#include "common/components/control/InputControllable.h"

#include "pkg/ent/entity.h"
#include "vix/gfx/renderer/rendercontext.h"
#include "vix/gfx/renderer/renderer.h"
#include "vix/lev2/gfx/camera/cameradata.h"
#include "vix/lev2/gfx/gfxtarget.h"
#include "vix/lev2/input/input_device.h"
#include "vix/math/transform.h"

#include <algorithm>

namespace tolv::ent {

namespace {

using V2 = vix::TVector2<float>;
using V3 = vix::TVector3<float>;
using V4 = vix::TVector4<float>;

// The prompt's height above the origin without a "body" capsule.
constexpr float kPromptHeight = 80.0f;
// Above the capsule's top.
constexpr float kPromptClearance = 5.0f;
// The icon's side in pixels.
constexpr float kPromptPixels = 40.0f;
constexpr float kBobTop = 30.0f;
// The height at which the shadow has faded away.
constexpr float kShadowFade = 250.0f;
constexpr float kRingHalfSize = 60.0f;
constexpr float kRingAlpha = 0.707f;

const vix::lev2::CameraData* DrawCamera(const vix::lev2::RenderDrawContext& context) {
  if (context.mpRenderer == nullptr)
    return nullptr;
  if (const vix::lev2::CameraData* camera = context.mpRenderer->GetCameraData())
    return camera;
  return context.mpRenderer->GetFrameInfo().mpCameraData;
}

// The ring's colour for a port; ports without a colour of their own get
// white.
V4 PortColor(int port) {
  V4 color = V4::White();
  switch (port) {
  case 0:
    color = V4::Red();
    break;
  case 1:
    color = V4::Blue();
    break;
  case 2:
    color = V4::Yellow();
    break;
  case 3:
    color = V4::Green();
    break;
  default:
    break;
  }
  color.w = kRingAlpha;
  return color;
}

// Writes the quad (a, b, c, d) as the triangles (a, b, c) and (c, d, a) and
// draws them.
void DrawQuad(vix::lev2::GfxTarget* target, InputControllableInst::QuadBuffer& buffer,
              const InputControllableInst::Vertex (&corners)[4]) {
  buffer.Reset();
  target->VtxBuf_Lock(buffer, 0, 6);
  for (int i : {0, 1, 2, 2, 3, 0})
    buffer.AddVertex(corners[i]);
  target->VtxBuf_UnLock(buffer);
  target->DrawPrimitive(buffer, vix::lev2::EPRIM_TRIANGLES, 0, 6);
}

// A quad of half size e about c in the plane of side and front: corners
// c - e side - e front, c + e side - e front, c + e side + e front and
// c - e side + e front with texture coordinates (0,0), (1,0), (1,1), (0,1).
void GroundQuad(const V3& c, const V3& side, const V3& front, float e, uint32_t color,
                InputControllableInst::Vertex (&out)[4]) {
  const V3 s = side * e;
  const V3 f = front * e;
  out[0] = InputControllableInst::Vertex(c - s - f, V2(0.0f, 0.0f), color);
  out[1] = InputControllableInst::Vertex(c + s - f, V2(1.0f, 0.0f), color);
  out[2] = InputControllableInst::Vertex(c + s + f, V2(1.0f, 1.0f), color);
  out[3] = InputControllableInst::Vertex(c - s + f, V2(0.0f, 1.0f), color);
}

} // namespace

InputControllableInst::~InputControllableInst() { ReleaseBuffers(); }

void InputControllableInst::ReleaseBuffers() {
  if (mpBufferTarget == nullptr)
    return;
  for (QuadBuffer* buffer : {&mRingBuffer, &mShadowBuffer, &mPromptBuffer})
    mpBufferTarget->VtxBuf_Release(*buffer);
  mpBufferTarget = nullptr;
}

void InputControllableInst::SetupMaterial(vix::lev2::GfxTarget* target) {
  // The buffers belong to the target that first locked them.
  if (mpBufferTarget != target) {
    ReleaseBuffers();
    mpBufferTarget = target;
  }
  if (!mbMaterialInit)
    return;
  if (mpMaterial == nullptr)
    mpMaterial = std::make_unique<vix::lev2::GfxMaterial3DSolid>();
  mpMaterial->Init(target);
  mbMaterialInit = false;
}

void InputControllableInst::DrawMarkers(vix::lev2::RenderDrawContext& context, vix::lev2::GfxTarget* target,
                                        const vix::lev2::CallbackRenderable* renderable) {
  if (target->GetPickState() > 0)
    return;
  const auto* owner = reinterpret_cast<const MarkerOwner*>(renderable->mUserData);
  InputControllableInst* self = owner->mpComponent;
  self->DrawPrompt(target, DrawCamera(context));
  self->DrawRing(target);
}

void InputControllableInst::DrawPrompt(vix::lev2::GfxTarget* target, const vix::lev2::CameraData* camera) {
  using namespace vix::lev2;
  SetupMaterial(target);
  if (!mbEnabled || !(mbQuestionMark || mbExclamationPoint))
    return;

  vix::TMatrix4<float> world;
  mMarkerDrawable.GetDrawTransform()->GetMatrix(world);
  target->BindMaterial(mpMaterial.get());
  mpMaterial->SetColorMode(GfxMaterial3DSolid::EMODE_TEX_COLOR);
  SRasterState& raster = mpMaterial->RefRasterState();
  raster.SetAlphaTest(EALPHATEST_GREATER, 0.5f);
  raster.SetBlending(EBLENDING_OFF);
  mpMaterial->SetTexture(mbQuestionMark ? mpData->GetQuestionMarkTexture() : mpData->GetExclamationTexture());
  const uint32_t color = target->CColor4ToU32(V4(0.0f, 0.0f, 0.0f, 1.0f));

  float height = kPromptHeight;
  if (const auto* collision = GetEntity()->GetTypedComponent<DynamicCollisionInst>()) {
    const vix::PoolString body = vix::AddPooledLiteral("body");
    if (const CollisionPrimitiveEntry* entry = collision->FindPrimitive(body)) {
      if (const auto* capsule = static_cast<const Capsule*>(Capsule::GetClassStatic()->Cast(entry->primitive)))
        height = capsule->mfHeight + capsule->mfRadius + kPromptClearance;
    }
  }
  V3 p = world.GetTranslation();
  p.y += height + mfBobOffset;

  V3 u, r;
  if (camera != nullptr)
    camera->GetPixelLengthVectors(p, V2(float(target->GetW()), float(target->GetH())), u, r);

  mfBobOffset += mfBobStep;
  if (mfBobOffset > kBobTop)
    mfBobStep = -1.0f;
  else if (mfBobOffset < 0.0f)
    mfBobStep = 1.0f;

  const V3 a = p + u * (kPromptPixels / 2.0f);
  const V3 b = a + r * kPromptPixels;
  const V3 c = a + r * kPromptPixels - u * kPromptPixels;
  const V3 d = a - u * kPromptPixels;
  const Vertex corners[4] = {Vertex(a, V2(0.0f, 1.0f), color), Vertex(b, V2(0.0f, 0.0f), color),
                             Vertex(c, V2(1.0f, 0.0f), color), Vertex(d, V2(1.0f, 1.0f), color)};
  // The corners are in world space.
  target->PushMMatrix(vix::TMatrix4<float>());
  DrawQuad(target, mPromptBuffer, corners);
  target->PopMMatrix();
  target->BindMaterial(nullptr);
}

void InputControllableInst::DrawRing(vix::lev2::GfxTarget* target) {
  using namespace vix::lev2;
  SetupMaterial(target);
  if (mpInputDevice == nullptr || !mbEnabled)
    return;

  target->BindMaterial(mpMaterial.get());
  mpMaterial->SetColorMode(GfxMaterial3DSolid::EMODE_TEX_VERTEX_COLOR);
  SRasterState& raster = mpMaterial->RefRasterState();
  raster.SetCullTest(ECULLTEST_OFF);
  raster.SetAlphaTest(EALPHATEST_OFF, 0.0f);
  target->PushModColor(V4::White());
  target->PushMMatrix(vix::TMatrix4<float>());

  vix::TMatrix4<float> world;
  mMarkerDrawable.GetDrawTransform()->GetMatrix(world);
  V3 s = world.GetTranslation();
  V3 n(0.0f, 1.0f, 0.0f);
  if (const auto* navigatable = GetEntity()->GetTypedComponent<NavigatableInst>()) {
    s = navigatable->GetWalkState().mSurfacePosition;
    n = navigatable->GetSurfaceNormal();
  }
  const V3 f = world.GetZNormal();
  const V3 side = f.Cross(n);
  const V3 front = n.Cross(side);

  // The shadow: smaller and fainter with the height above the ground.
  const float h = world.GetTranslation().y - s.y;
  float w = std::clamp((kShadowFade - h) / kShadowFade, 0.0f, 1.0f);
  w = w * w;
  const float e = 60.0f - 15.0f * w;
  const float shade = 0.7f * w;
  Vertex corners[4];
  GroundQuad(s + V3(0.0f, 5.0f, 0.0f), side, front, e, target->CColor4ToU32(V4(shade, shade, shade, 1.0f)), corners);
  mpMaterial->SetTexture(mpData->GetRingShadowTexture());
  raster.SetBlending(EBLENDING_SUBTRACTIVE);
  DrawQuad(target, mShadowBuffer, corners);

  // The ring in the pad's colour.
  GroundQuad(s + V3(0.0f, 10.0f, 0.0f), side, front, kRingHalfSize,
             target->CColor4ToU32(PortColor(mpInputDevice->GetIndex())), corners);
  mpMaterial->SetTexture(mpData->GetRingTexture());
  raster.SetBlending(EBLENDING_ALPHA_ADDITIVE);
  DrawQuad(target, mRingBuffer, corners);

  target->PopModColor();
  target->PopMMatrix();
  target->BindMaterial(nullptr);
}

} // namespace tolv::ent
