// Feeds arbitrary bytes to the model reader as an ".xgm" file, then walks
// every mesh, sub-mesh, cluster and primitive group, reading the copied
// vertex and index data, and dumps the model. Materials of the FX class
// "FuzzMaterial" (registered here, it loads no shader) and basic materials
// are made by the reader; textures are looked for beside the model, where
// the one the seed names lies. Inputs whose
// container the chunk-file reader would stop on are skipped (fuzz_chunkfile
// covers the container). The documented stops end in the engine's orderly
// stop by design; the other damage gives an "ERROR: " line and a failed load.
// Only sanitizer reports are faults.
#include "fuzz_folder.h"
#include "fuzz_container.h"
#include "fuzz_stop.h"
#include "vix/file/file_env.h"
#include "vix/lev2/gfx/dummy/gfxtarget_dummy.h"
#include "vix/lev2/gfx/fxshader.h"
#include "vix/lev2/gfx/gfxbuffer.h"
#include "vix/lev2/gfx/gfxenv.h"
#include "vix/lev2/gfx/gfxmaterial_fx.h"
#include "vix/lev2/gfx/gfxmaterial_wiibasic.h"
#include "vix/lev2/gfx/gfxvtxbuf.h"
#include "vix/lev2/gfx/model/xgmodel.h"
#include "vix/rtti/Class.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace vix::lev2;

class FuzzMaterial : public vix::rtti::RTTI<FuzzMaterial, GfxMaterialFx> {
public:
  void ReservedHook() override {}
  void Init(GfxTarget*) override {}
  bool BeginPass(GfxTarget*, int) override { return true; }
  void EndPass(GfxTarget*) override {}
  int BeginBlock(GfxTarget*, const RenderDrawContext&) override { return 1; }
  void EndBlock(GfxTarget*) override {}
};

const std::string& FileName() {
  static const std::string name = [] {
    const std::string& folder = vixfuzz::OwnFolder("model");
    // The texture the seed names, beside the model: the null target reads
    // none of its bytes.
    if (std::FILE* texture = std::fopen((folder + "/glass.tga").c_str(), "wb"))
      std::fclose(texture);
    return folder + "/model.xgm";
  }();
  return name;
}

unsigned TouchModel(const XgmModel& model) {
  unsigned sum = 0;
  for (int m = 0; m < model.GetNumMeshes(); ++m) {
    const XgmMesh* mesh = model.GetMesh(m);
    for (int s = 0; s < mesh->GetNumSubMeshes(); ++s) {
      const XgmSubMesh* submesh = mesh->GetSubMesh(s);
      for (int c = 0; c < submesh->GetNumClusters(); ++c) {
        const XgmCluster& cluster = submesh->RefCluster(c);
        const VertexBufferBase* vb = cluster.GetVertexBuffer();
        const auto* bytes = static_cast<const unsigned char*>(vb->GetVertexPointer());
        for (int i = 0; bytes != nullptr && i < vb->GetNumVertices() * vb->GetVtxSize(); ++i)
          sum += bytes[i];
        for (int g = 0; g < cluster.GetNumPrimGroups(); ++g) {
          const XgmPrimGroup& group = cluster.RefPrimGroup(g);
          const auto* indices = static_cast<const unsigned short*>(group.GetIndexBuffer()->GetHandle());
          for (int i = 0; indices != nullptr && i < group.GetNumIndices(); ++i)
            sum += bytes[size_t(indices[i]) * size_t(vb->GetVtxSize())];
        }
        for (int j = 0; j < cluster.GetNumJointBindings(); ++j)
          sum += unsigned(model.RefSkel().GetJointParent(cluster.mJointSkelIndices[size_t(j)]));
      }
    }
  }
  return sum;
}

} // namespace

static int RunOne(const uint8_t* data, size_t size) {
  static const bool sInitialised = [] {
    vix::rtti::Class::InitializeClasses();
    GfxMaterialWiiBasic::InitTechniqueMap();
    // The null target's shaders, which the loading target's default
    // materials and the basic material load.
    vix::SFileDevContext lev2;
    lev2.SetFilesystemBase(std::string(VIX_TEST_DATA_DIR) + "/../../data/");
    lev2.mbPrependFilesystemBase = true;
    vix::CFileEnv::RegisterUrlBase("lev2://", lev2);
    RegisterShaderUrlBase("shaders\\dummy\\", "fxml");
    GfxEnv::SetTargetClass(GfxTargetDummy::GetClassStatic());
    static GfxBuffer* sBuffer = new GfxBuffer(nullptr, 0, 0, 8, 8, EBUFFMT_RGBA32, ETGTTYPE_MRT0, "fuzz");
    GfxEnv::GetRef()->SetLoaderTarget(sBuffer);
    return true;
  }();
  (void)sInitialised;
  if (!vixfuzz::WriteSoundContainer(FileName(), data, size, "xgm", "header", "modeldata"))
    return 0;

  XgmModel model;
  XgmModelLoader loader;
  if (!loader.LoadAsset(&model, vix::file::Path(FileName().c_str())))
    return 0;
  (void)TouchModel(model);
  model.Dump();
  return 0;
}

// A damaged input that reaches an orderly stop ends that input only.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vixfuzz::RunPastStops([&] { RunOne(data, size); });
  return 0;
}

VIX_RTTI_IMPLEMENT(FuzzMaterial, "FuzzMaterial");
