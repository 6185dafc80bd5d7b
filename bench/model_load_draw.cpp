// Models: loading a model of 16 meshes x 4 clusters x 1,000 vertices through
// the loader (its "vert mem2 size" lines included), against one read of the
// same file into unfilled memory from the C heap and uploading its vertex and
// index bytes straight to OpenGL buffers (both end with the buffers gone and
// the driver finished); and a frame of 64 skinned cluster
// draws (32 bindings each) against the rigid draws of the same clusters.
#include <benchmark/benchmark.h>

#include "../tests/gfx/dx_window.h"

#include "model_description.h"
#include "vix/file/file_env.h"
#include "vix/gfx/renderer/rendercontext.h"
#include "vix/lev2/gfx/fxshader.h"
#include "vix/lev2/gfx/model/xgmodel.h"
#include "vix/lev2/gfx/model/xgmodelinst.h"
#include "vix/rtti/Class.h"

#include "platform/d3d9/gl.h"
#include "../tests/testing/process_folder.h"

#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <unistd.h>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vix::lev2;

constexpr int kMeshes = 16, kClusters = 4, kVertices = 1000, kIndices = 3000, kJoints = 32;

// "j0", "j1", ...
std::string JointName(int j) {
  std::string name = "j";
  name += std::to_string(j);
  return name;
}

// The model file's folder, removed when the program ends (the fixture
// itself lives to the end).
vixtest::ProcessFolder& Folder() {
  static vixtest::ProcessFolder folder("vixbench-model");
  return folder;
}

struct Fixture {
  std::string path;
  vixtools::XgmModelDesc desc;
  vixtest::OnePassRasterMaterial material;
  XgmModel model;
  XgmModelInst* inst = nullptr;
  GfxTargetDX* target = nullptr;

  Fixture() {
    // The driver's buffer storage comes from the C heap: with its thresholds
    // left to adapt, some runs hand the heap's top back to the kernel after
    // every iteration and fault it in again on the next, slowing both sides
    // several times over. Fixed thresholds keep every run in the same mode.
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    vix::rtti::Class::InitializeClasses();
    const vixtest::DxWindow made = vixtest::MakeDxWindow(64, 64, "bench");
    target = made.target;
    // The engine's shaders, so that the loader target makes the default
    // materials the frame binds.
    vixtest::UseEngineShaders(made.window, std::string(VIX_SOURCE_DIR) + "/data/");
    for (int j = 0; j < kJoints; ++j)
      desc.joints.push_back({JointName(j), j - 1});
    for (int j = 1; j < kJoints; ++j)
      desc.bones.push_back({j - 1, j});
    desc.bonesPerCluster = kJoints;
    for (int m = 0; m < kMeshes; ++m) {
      vixtools::XgmMeshDesc mesh;
      mesh.name = "mesh" + std::to_string(m);
      vixtools::XgmSubMeshDesc submesh;
      submesh.material = "none";
      for (int c = 0; c < kClusters; ++c) {
        vixtools::XgmClusterDesc cluster;
        cluster.format = "EVTXSTREAMFMT_V12I4N12T8";
        cluster.numVertices = kVertices;
        cluster.vertices.assign(size_t(kVertices) * 36, 0);
        vixtools::XgmGroup group;
        group.primType = "EPRIM_TRIANGLES";
        for (int i = 0; i < kIndices; ++i)
          group.indices.push_back(uint16_t((i * 7) % kVertices));
        cluster.groups.push_back(group);
        for (int j = 0; j < kJoints; ++j)
          cluster.joints.push_back(JointName(j));
        submesh.clusters.push_back(cluster);
      }
      mesh.submeshes.push_back(submesh);
      desc.meshes.push_back(mesh);
    }
    path = Folder().Path() + "/model.xgm";
    const auto bytes = vixtools::BuildModel(desc);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                std::streamsize(bytes.size()));
    XgmModelLoader loader;
    if (!loader.LoadAsset(&model, vix::file::Path(path.c_str())) || model.GetNumMeshes() != kMeshes) {
      std::fprintf(stderr, "the benchmark model did not load\n");
      std::abort();
    }
    for (int m = 0; m < model.GetNumMeshes(); ++m)
      model.GetMesh(m)->GetSubMesh(0)->SetMaterial(&material);
    inst = new XgmModelInst(&model);
  }
};

Fixture& Get() {
  static Fixture* sFixture = new Fixture;
  return *sFixture;
}

void BM_LoadModel(benchmark::State& state) {
  Fixture& f = Get();
  XgmModelLoader loader;
  for (auto _ : state) {
    {
      XgmModel model;
      loader.LoadAsset(&model, vix::file::Path(f.path.c_str()));
      benchmark::DoNotOptimize(model.GetNumMeshes());
    }
    // The same end as the direct upload below: the buffers are gone and the
    // driver has done its work.
    glFinish();
  }
}
BENCHMARK(BM_LoadModel)->Unit(benchmark::kMillisecond);

// One read of the whole file into unfilled memory from the C heap and one
// buffer per cluster and group, filled from the bytes where the file keeps
// them ("modeldata" is the last payload).
void BM_ReadAndUploadToGl(benchmark::State& state) {
  Fixture& f = Get();
  const size_t vbytes = size_t(kVertices) * 36, ibytes = size_t(kIndices) * 2;
  const size_t total = size_t(kMeshes) * kClusters * (vbytes + ibytes);
  std::vector<GLuint> names(size_t(kMeshes) * kClusters * 2);
  for (auto _ : state) {
    std::ifstream in(f.path, std::ios::binary | std::ios::ate);
    const size_t size = size_t(in.tellg());
    // Unfilled memory from the C heap, as the loader reads into.
    const std::unique_ptr<char, decltype(&std::free)> file(static_cast<char*>(std::malloc(size)), &std::free);
    in.seekg(0);
    in.read(file.get(), std::streamsize(size));
    const char* data = file.get() + size - total;
    glGenBuffers(GLsizei(names.size()), names.data());
    for (size_t c = 0; c < names.size() / 2; ++c) {
      glBindBuffer(GL_COPY_WRITE_BUFFER, names[2 * c]);
      glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(vbytes), data, GL_STATIC_DRAW);
      glBindBuffer(GL_COPY_WRITE_BUFFER, names[2 * c + 1]);
      glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(ibytes), data + vbytes, GL_STATIC_DRAW);
      data += vbytes + ibytes;
    }
    glFinish();
    glDeleteBuffers(GLsizei(names.size()), names.data());
  }
}
BENCHMARK(BM_ReadAndUploadToGl)->Unit(benchmark::kMillisecond);

void BM_SkinnedFrame(benchmark::State& state) {
  Fixture& f = Get();
  RenderDrawContext ctx;
  const vix::TVector4<float> white(1, 1, 1, 1);
  const vix::TMatrix4<float> world;
  for (auto _ : state) {
    f.target->BeginFrame();
    for (int m = 0; m < kMeshes; ++m) {
      XgmClusterSelection sel;
      sel.mpMesh = f.model.GetMesh(m);
      sel.mpSubMesh = sel.mpMesh->GetSubMesh(0);
      for (int c = 0; c < kClusters; ++c) {
        sel.mpCluster = &sel.mpSubMesh->RefCluster(c);
        f.model.RenderSkinned(f.inst, white, world, f.target, &ctx, &sel);
      }
    }
    f.target->EndFrame();
  }
  state.SetItemsProcessed(state.iterations() * kMeshes * kClusters);
}
BENCHMARK(BM_SkinnedFrame)->Unit(benchmark::kMillisecond);

void BM_RigidFrame(benchmark::State& state) {
  Fixture& f = Get();
  RenderDrawContext ctx;
  const vix::TVector4<float> white(1, 1, 1, 1);
  const vix::TMatrix4<float> world;
  for (auto _ : state) {
    f.target->BeginFrame();
    for (int m = 0; m < kMeshes; ++m) {
      XgmClusterSelection sel;
      sel.mpMesh = f.model.GetMesh(m);
      f.model.RenderRigid(white, world, f.target, &ctx, &sel);
    }
    f.target->EndFrame();
  }
  state.SetItemsProcessed(state.iterations() * kMeshes * kClusters);
}
BENCHMARK(BM_RigidFrame)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
