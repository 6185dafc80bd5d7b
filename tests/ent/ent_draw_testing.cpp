#include "ent_draw_testing.h"

#include <algorithm>

namespace enttest {

std::vector<vix::lev2::IRenderable*> QueuedInOrder(const vix::lev2::Renderer& renderer) {
  std::vector<vix::lev2::IRenderable*> out;
  for (auto* node = renderer.GetQueueList().GetHead(); node != nullptr; node = node->mpNext)
    out.push_back(node->mpRenderable);
  std::reverse(out.begin(), out.end());
  return out;
}

std::unique_ptr<vix::lev2::XgmModel> MakeTestModel(const std::vector<TestMeshSpec>& meshes) {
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

} // namespace enttest
