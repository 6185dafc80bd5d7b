// Helpers of the drawing tests: the queue read back in queuing order, models
// built in code from a table of meshes, a material with a chosen sort pass and
// a light whose reach the test decides.
#pragma once

#include "../lev2/render_test_support.h"
#include "vix/gfx/renderer/renderer.h"
#include "vix/lev2/gfx/gfxmaterial.h"
#include "vix/lev2/gfx/lighting/light.h"
#include "vix/lev2/gfx/model/xgmodel.h"

#include <memory>
#include <utility>
#include <vector>

namespace enttest {

// The queued renderables, first queued first.
std::vector<vix::lev2::IRenderable*> QueuedInOrder(const vix::lev2::Renderer& renderer);

// The renderables of one kind, first queued first.
template <typename T> std::vector<T*> QueuedOfKind(const vix::lev2::Renderer& renderer) {
  std::vector<T*> out;
  for (vix::lev2::IRenderable* renderable : QueuedInOrder(renderer))
    if (auto* typed = dynamic_cast<T*>(renderable))
      out.push_back(typed);
  return out;
}

// Sorts where its sort pass says.
class SortPassMaterial : public vixtest::PlainMaterial {
public:
  explicit SortPassMaterial(int pass) { mSortingData.miSortingPass = pass; }
};

// One mesh of a model built in code: its name and, per sub-mesh, the cluster
// count and the material (not owned).
struct TestMeshSpec {
  const char* name;
  std::vector<std::pair<int, vix::lev2::GfxMaterial*>> submeshes;
};
inline std::unique_ptr<vix::lev2::XgmModel> MakeTestModel(const std::vector<TestMeshSpec>& meshes) {
  auto model = std::make_unique<vix::lev2::XgmModel>();
  for (const TestMeshSpec& spec : meshes) {
    auto* mesh = new vix::lev2::XgmMesh();
    mesh->SetMeshName(vix::AddPooledString(spec.name));
    for (const auto& [clusters, material] : spec.submeshes) {
      auto* submesh = new vix::lev2::XgmSubMesh();
      submesh->MakeClusters(clusters);
      submesh->SetMaterial(material);
      mesh->AddSubMesh(submesh);
    }
    model->AddMesh(mesh);
  }
  return model;
}

// Reaches a sphere when told to; records the last sphere it was asked about.
class ProbeLight : public vix::lev2::Light {
public:
  ProbeLight(bool reaches, uint32_t bit) : Light(&mWorld, nullptr), mbReaches(reaches) { SetLightBit(bit); }

  bool IsInFrustum(const vix::Frustum&) const override { return true; }
  void QueueDebugShape(vix::lev2::Renderer*) const override {}
  bool AffectsSphere(const vix::TVector3<float>& center, float radius) const override {
    mLastCenter = center;
    mfLastRadius = radius;
    ++miAsked;
    return mbReaches;
  }
  bool AffectsBox(const vix::AABoxShape&) const override { return mbReaches; }
  bool AffectsCircleXZ(const vix::TVector3<float>&) const override { return mbReaches; }
  vix::lev2::ELightType GetLightType() const override { return vix::lev2::ELIGHTTYPE_POINT; }

  mutable vix::TVector3<float> mLastCenter{0, 0, 0};
  mutable float mfLastRadius = 0.0f;
  mutable int miAsked = 0;

private:
  vix::TMatrix4<float> mWorld;
  bool mbReaches;
};

} // namespace enttest
