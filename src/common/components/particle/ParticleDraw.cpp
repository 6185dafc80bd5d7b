// Drawing a particle system: each live particle becomes a tinted, textured
// quad of six vertices in the target's shared vertex buffer, drawn in one call
// with the solid shader's "particle" technique.
#include "common/components/particle/ParticleItem.h"

#include "pkg/ent/entity.h"
#include "vix/gfx/renderer/renderer.h"
#include "vix/lev2/gfx/camera/cameradata.h"
#include "vix/lev2/gfx/gfxmaterial_solid.h"
#include "vix/lev2/gfx/gfxtarget.h"
#include "vix/math/transform.h"

#include <algorithm>
#include <cmath>

namespace tolv::ent {

namespace {

using V3 = vix::TVector3<float>;

constexpr int kMaxDrawnParticles = 40;
constexpr const char* kParticleTechnique = "particle";

// Texture coordinate of an angle on the circle of radius 0.707 about the
// middle of the texture.
vix::TVector2<float> CircleUV(float angle) {
  const float radius = 0.707f;
  return vix::TVector2<float>(float(0.5 + double(radius * std::sin(angle))),
                              float(0.5 - double(radius * std::cos(angle))));
}

const vix::lev2::CameraData* CurrentCamera(const vix::lev2::RenderDrawContext& context) {
  if (context.mpRenderer == nullptr)
    return nullptr;
  if (const vix::lev2::CameraData* camera = context.mpRenderer->GetCameraData())
    return camera;
  return context.mpRenderer->GetFrameInfo().mpCameraData;
}

void CornerDirections(ParticleItemAlignment alignment, const vix::lev2::CameraData* camera,
                      const vix::TMatrix4<float>& world, V3 corners[4]) {
  switch (alignment) {
  case EPIA_BILLBOARD: {
    V3 x, y;
    if (camera != nullptr) {
      // The camera's screen axes brought into the entity's frame, so that
      // the world matrix applied later turns them back toward the camera.
      vix::TMatrix4<float> rotation = world;
      rotation.SetTranslation(0.0f, 0.0f, 0.0f);
      rotation.Transpose();
      const vix::TVector4<float> tx = camera->GetXNormal().Transform(rotation);
      const vix::TVector4<float> ty = camera->GetYNormal().Transform(rotation);
      x = V3(tx.x, tx.y, tx.z);
      y = V3(ty.x, ty.y, ty.z);
    }
    corners[0] = V3() - x - y;
    corners[1] = x - y;
    corners[2] = x + y;
    corners[3] = V3() - x + y;
    break;
  }
  case EPIA_XZ:
    corners[0] = V3(-1, 0, -1), corners[1] = V3(1, 0, -1), corners[2] = V3(1, 0, 1), corners[3] = V3(-1, 0, 1);
    break;
  case EPIA_XY:
    corners[0] = V3(-1, -1, 0), corners[1] = V3(1, -1, 0), corners[2] = V3(1, 1, 0), corners[3] = V3(-1, 1, 0);
    break;
  case EPIA_YZ:
    corners[0] = V3(0, -1, -1), corners[1] = V3(0, 1, -1), corners[2] = V3(0, 1, 1), corners[3] = V3(0, -1, 1);
    break;
  default:
    corners[0] = corners[1] = corners[2] = corners[3] = V3(0, 0, 0);
    break;
  }
}

// The grey level as a byte repeated in all four channels; outside 0..1 the
// level is clamped first.
uint32_t GreyColor(float grey) {
  double level = double(grey) * 255.0;
  if (!(level > 0.0))
    level = 0.0;
  else if (level > 255.0)
    level = 255.0;
  const uint32_t c = uint32_t(int(level));
  return c | (c << 8) | (c << 16) | (c << 24);
}

bool DrawsPrimitive(vix::lev2::EPrimitiveType type) {
  using namespace vix::lev2;
  switch (type) {
  case EPRIM_LINES:
  case EPRIM_LINESTRIP:
  case EPRIM_TRIANGLES:
  case EPRIM_TRIANGLESTRIP:
  case EPRIM_TRIANGLEFAN:
  case EPRIM_POINTSPRITES:
    return true;
  default:
    return false;
  }
}

} // namespace

void ParticleDrawCallback(vix::lev2::RenderDrawContext& context, vix::lev2::GfxTarget* target,
                          const vix::lev2::CallbackRenderable* renderable) {
  using namespace vix::lev2;
  auto* record = reinterpret_cast<ParticleDrawRecord*>(renderable->mUserData);
  if (target->GetPickState() > 0)
    return;
  const ParticleItem& item = *record->mpItem;
  TestSystem& system = *record->mpSystem;
  if (item.GetStartTime() > system.GetTime())
    return;
  if (record->mpMaterial == nullptr)
    record->mpMaterial = new GfxMaterial3DSolid(target, kSolidShaderName, kParticleTechnique);
  GfxMaterial3DSolid* material = record->mpMaterial;

  // A lifespan of 0 or less (or not a number) gives every particle the age
  // fraction 0 rather than an infinite one.
  const float lifespan = item.GetEmitter().mfLifespan;
  const float inverse_lifespan = lifespan > 0.0f ? 1.0f / lifespan : 0.0f;

  vix::TMatrix4<float> scale;
  scale.SetScale(item.GetScale());
  vix::TMatrix4<float> world;
  record->mpEntity->GetDagNode().GetTransformNode().GetMatrix(world);

  const auto& active = system.GetPool().mActive;
  const int count = std::min(int(active.size()), kMaxDrawnParticles);
  if (count == 0)
    return;

  DynamicVertexBuffer<SVtxV12C4T8>& buffer = target->RefUIBatchBuffer();
  const int vertex_count = 6 * count;
  int start = buffer.GetNumVertices();
  if (start + vertex_count > buffer.GetMax()) {
    start = 0;
    buffer.Reset();
  }
  // The lock gives the first vertex of the range; the six vertices of each
  // particle are stored there directly and counted once.
  auto* out = static_cast<SVtxV12C4T8*>(target->VtxBuf_Lock(buffer, start, vertex_count));

  V3 corners[4];
  CornerDirections(item.GetAlignment(), CurrentCamera(context), world, corners);
  const TestControllerData& look = item.GetController();
  const float pi = 3.1415927f;
  const float half_pi = 1.5707964f;
  for (int i = 0; i < count; ++i) {
    const BasicParticle& particle = *active[size_t(i)];
    const float age = particle.mfAge;
    float t = age * inverse_lifespan;
    t = t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;
    const float u = 1.0f - t;
    const float size = t * look.mfPointSizeEnd + u * look.mfPointSizeStart;
    const float grey = t * look.mfColorScaleEnd + u * look.mfColorScaleStart;
    const uint32_t color = GreyColor(grey);
    const float angle = age * look.mfSpinRate + look.mfSpinBase;
    const V3& p = particle.mPosition;
    const V3 p0 = p + corners[0] * size;
    const V3 p1 = p + corners[1] * size;
    const V3 p2 = p + corners[2] * size;
    const V3 p3 = p + corners[3] * size;
    const vix::TVector2<float> uv0 = CircleUV(angle - pi);
    const vix::TVector2<float> uv1 = CircleUV(angle - half_pi);
    const vix::TVector2<float> uv2 = CircleUV(angle);
    const vix::TVector2<float> uv3 = CircleUV(angle + half_pi);
    // Triangles P0 P3 P1 and P3 P2 P1.
    *out++ = SVtxV12C4T8(p0, uv0, color);
    *out++ = SVtxV12C4T8(p3, uv3, color);
    *out++ = SVtxV12C4T8(p1, uv1, color);
    *out++ = SVtxV12C4T8(p3, uv3, color);
    *out++ = SVtxV12C4T8(p2, uv2, color);
    *out++ = SVtxV12C4T8(p1, uv1, color);
  }
  buffer.miWriteIndex += vertex_count;
  buffer.SetNumVertices(buffer.GetNumVertices() + vertex_count);
  target->VtxBuf_UnLock(buffer);

  target->BindMaterial(material);
  material->SetColorMode(GfxMaterial3DSolid::EMODE_USER);
  SRasterState& raster = material->RefRasterState();
  raster.SetAlphaTest(EALPHATEST_GREATER, 0.0f);
  raster.SetDepthTest(EDEPTHTEST_LEQUALS);
  raster.SetZWriteMask(false);
  raster.SetBlending(item.GetBlendMode());
  raster.SetCullTest(ECULLTEST_OFF);
  raster.SetPointSize(32.0f);
  material->SetTexture(item.GetTexture());

  target->PushMMatrix(scale * world);
  const EPrimitiveType type = look.mePrimType;
  if (DrawsPrimitive(type))
    target->DrawPrimitive(buffer, type, start, vertex_count);
  target->PopMMatrix();
  target->BindMaterial(nullptr);
}

} // namespace tolv::ent
