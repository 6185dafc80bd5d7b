// The world archetype's debug drawing: the navigation mesh ("-draw_navmesh")
// and the world camera's frustum, drawn after everything else.
#include "common/archetypes/WorldArchetype.h"

#include "common/archetypes/WorldShell.h"
#include "common/components/camera/CameraComponent.h"
#include "common/components/collide/NavMesh.h"

#include "pkg/ent/entity.h"
#include "vix/kernel/assert.h"
#include "vix/kernel/random.h"
#include "vix/lev2/gfx/gfxmaterial_solid.h"
#include "vix/lev2/gfx/gfxtarget.h"
#include "vix/math/frustum.h"
#include "vix/mem/system_heap.h"

#include <memory>

namespace tolv {

namespace {

using vix::TVector3;
using vix::TVector4;
using vix::lev2::GfxTarget;

// The vertex array of the mesh drawing, made on first use and kept for the
// program's life: program memory, since the level current at the first use
// drops its memory when it ends.
TVector4<float>* DebugVertices() {
  static const std::unique_ptr<TVector4<float>[]> sVertices([] {
    vix::SystemHeapScope programMemory;
    return new TVector4<float>[WorldArchetype::kvbmax];
  }());
  return sVertices.get();
}

TolvApplication* CurrentApplication() {
  WorldShell& shell = WorldShell::Get();
  return shell.mCurrentApplication != nullptr ? shell.mCurrentApplication() : nullptr;
}

const TVector4<float> kFrustumColor(1.0f, 1.0f, 0.0f, 0.3f);

} // namespace

void WorldArchetype::DebugDraw(GfxTarget* target, vix::ent::Entity* entity) const {
  if (target->GetPickState() > 0)
    return;
  TolvApplication* application = CurrentApplication();
  if (application == nullptr)
    return;
  // The materials below live for one drawing only: the target must not keep
  // one of them current, so the material current before is bound again.
  vix::lev2::GfxMaterial* previous = target->GetCurMaterial();
  const WorldShell& shell = WorldShell::Get();
  if (shell.mDrawWorldDebug != nullptr && shell.mDrawWorldDebug(*application))
    DrawFrustum(target, entity);
  if (shell.mDrawNavMesh != nullptr && shell.mDrawNavMesh(*application)) {
    if (const auto* mesh = GetComponentDataTable().GetTypedData<ent::NavMeshData>())
      DrawNavMesh(target, *mesh);
  }
  if (previous != nullptr)
    target->BindMaterial(previous);
}

void WorldArchetype::DrawNavMesh(GfxTarget* target, const ent::NavMeshData& mesh) const {
  target->ImmQueFlush(true);
  vix::lev2::GfxMaterial3DSolid material(target, vix::lev2::kSolidShaderName, "checker3d");
  target->BindMaterial(&material);

  // Every vertex must fit before the first is written.
  const int ivbi = mesh.GetNumTris() * 3;
  // clang-format off
  VIX_ASSERT(ivbi<kvbmax);
  // clang-format on
  TVector4<float>* vertices = DebugVertices();
  int written = 0;
  for (int tri = 0; tri < mesh.GetNumTris(); ++tri) {
    for (int32_t index : mesh.GetTri(tri).miVerts) {
      TVector3<float> p(0.0f, 0.0f, 0.0f);
      if (index >= 0 && index < mesh.GetNumVerts())
        p = mesh.GetVert(index);
      vertices[written++] = TVector4<float>(p.x, p.y, p.z, float(vix::Rand()) * (1.0f / 65536.0f));
    }
  }
  if (written > 0)
    target->ImmDrawPrimUP(vertices, written, vix::lev2::EPRIM_TRIANGLES);
  target->ImmQueFlush(true);
}

void WorldArchetype::DrawFrustum(GfxTarget* target, vix::ent::Entity* entity) {
  const auto* camera = entity != nullptr ? entity->GetTypedComponent<ent::CameraComponentInst>() : nullptr;
  if (camera == nullptr)
    return;
  const vix::Frustum& frustum = camera->GetCameraData().GetFrustum();

  target->ImmQueFlush();
  vix::lev2::GfxMaterial3DSolid material(target);
  material.SetColorMode(vix::lev2::GfxMaterial3DSolid::EMODE_MOD_COLOR);
  material.RefRasterState().SetBlending(vix::lev2::EBLENDING_ALPHA);
  material.RefRasterState().SetZWriteMask(false);
  material.RefRasterState().SetCullTest(vix::lev2::ECULLTEST_OFF);
  target->PushMMatrix(vix::TMatrix4<float>());
  target->PushModColor(TVector4<float>::White());
  target->BindMaterial(&material);

  for (int i = 0; i < 4; ++i) {
    target->ImmDrawLine3D(frustum.mNearCorners[i], frustum.mFarCorners[i]);
    target->ImmQueFlush();
  }
  for (int i = 0; i < 4; ++i) {
    const int j = (i + 1) % 4;
    target->ImmDrawLine3D(frustum.mNearCorners[i], frustum.mNearCorners[j]);
    target->ImmDrawLine3D(frustum.mFarCorners[i], frustum.mFarCorners[j]);
    target->ImmQueFlush();
  }
  target->PopModColor();
  target->PushModColor(kFrustumColor);

  // The six faces, two triangles each.
  const TVector3<float>* n = frustum.mNearCorners;
  const TVector3<float>* f = frustum.mFarCorners;
  const TVector3<float> quads[6][4] = {
      {n[0], n[1], n[2], n[3]}, {f[0], f[1], f[2], f[3]}, {n[0], n[1], f[1], f[0]},
      {n[1], n[2], f[2], f[1]}, {n[2], n[3], f[3], f[2]}, {n[3], n[0], f[0], f[3]},
  };
  TVector4<float> faces[36];
  int k = 0;
  for (const auto& quad : quads) {
    for (int corner : {0, 1, 2, 0, 2, 3})
      faces[k++] = TVector4<float>(quad[corner].x, quad[corner].y, quad[corner].z, 1.0f);
  }
  target->ImmDrawPrimUP(faces, 36, vix::lev2::EPRIM_TRIANGLES);
  target->ImmQueFlush();
  target->PopModColor();
  target->PopMMatrix();
}

} // namespace tolv
