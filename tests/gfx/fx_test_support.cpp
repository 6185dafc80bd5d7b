/*
 * Sets up what the effect and texture tests share: shader folders, quads, pixel reads, a counting
 * loader and a simple material. The URL bases, the scratch folder and the loader target are state
 * of the whole program, so a test chooses its shader root before it loads. Installing the counting
 * loader moves that root as well. A quad is filled into a vertex buffer and drawn through the
 * bound material, whose Init must have found the technique beforehand.
 */
#include "fx_test_support.h"

#include "dx_test_support.h"

#include "testing/temp_folder.h"
#include "vix/file/file_env.h"
#include "vix/lev2/gfx/gfxbuffer.h"
#include "vix/lev2/gfx/gfxenv.h"
#include "vix/mem/memmanager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace vixtest {

using namespace vix::lev2;

GfxTargetDX* FxDxTarget() { return Env().target; }
GfxWindow* FxDxWindow() { return Env().window; }

void UseShaderRoot(const std::string& root, const char* folder) {
  vix::SFileDevContext lev2;
  lev2.SetFilesystemBase(root + "/");
  lev2.mbPrependFilesystemBase = true;
  vix::CFileEnv::RegisterUrlBase("lev2://", lev2);
  RegisterShaderUrlBase(folder, "");
}

void UseTestDataShaders(const char* folder) { UseShaderRoot(VIX_TEST_DATA_DIR, folder); }

const std::string& FxScratchFolder() {
  static TempFolder sFolder; // removed when the program ends
  return sFolder.Path();
}

void WriteScratchEffect(const std::string& name, const std::string& text) {
  const std::string folder = FxScratchFolder() + "/shaders/dx9/fx";
  std::filesystem::create_directories(folder);
  // Opening truncates, so a second write replaces the effect. The temporary stream closes at the
  // end of the statement, and the file is complete before anything compiles it.
  std::ofstream(folder + "/" + name + ".fx", std::ios::binary) << text;
}

uint32_t FxBackBufferPixel(int x, int y) { return BackBufferPixel(x, y); }

void FxFillQuad(GfxTarget* target, DynamicVertexBuffer<SVtxV12C4T8>& vb, float x0, float y0, float x1,
                float y1) {
  // Starts again from the first vertex, so a buffer can be refilled; it needs room for six.
  vb.miNumVerts = 0;
  target->VtxBuf_Lock(vb, 0, 0);
  const struct {
    float x, y, u, v;
  } corners[6] = {{x0, y0, 0, 0}, {x1, y0, 1, 0}, {x1, y1, 1, 1}, {x0, y0, 0, 0}, {x1, y1, 1, 1}, {x0, y1, 0, 1}};
  // White vertices leave the colour to the material.
  for (const auto& c : corners)
    vb.AddVertex(SVtxV12C4T8(vix::TVector3<float>(c.x, c.y, 0), vix::TVector2<float>(c.u, c.v), 0xFFFFFFFFu));
  target->VtxBuf_UnLock(vb);
}

void FxDrawQuad(GfxTarget* target, GfxMaterial& material, float x0, float y0, float x1, float y1) {
  DynamicVertexBuffer<SVtxV12C4T8> vb(6, 0, EPRIM_TRIANGLES);
  FxFillQuad(target, vb, x0, y0, x1, y1);
  target->BindMaterial(&material);
  target->DrawPrimitive(vb, EPRIM_NONE, 0, 0);
  target->VtxBuf_Release(vb);
}

void CountingNullTarget::Record() {
  // Runs before the base class loads, so lock and tag are those the caller holds around the load.
  ++loads;
  locked = GfxEnv::GetRef()->GetGlobalLock().IsLocked();
  const vix::MemoryTag* tag = vix::GetCurrentMemoryManager()->GetTagList();
  memoryTag = tag != nullptr ? tag->mName : "";
}

bool CountingNullTarget::FxLoadShaderAsset(FxShader* shader) {
  Record();
  return GfxTargetDummy::FxLoadShaderAsset(shader);
}

bool CountingNullTarget::LoadTexture(const vix::file::Path& p, CTexture* texture) {
  Record();
  path = p.c_str();
  return GfxTargetDummy::LoadTexture(p, texture);
}

namespace {

// A buffer whose target is a counting null target.
class CountingBuffer : public GfxBuffer {
public:
  CountingBuffer() : GfxBuffer(nullptr, 0, 0, 8, 8, EBufferFormat(0), ETGTTYPE_MRT0, "fxcounting") {}
  void CreateContext() override {
    mpContext = new CountingNullTarget;
    mpContext->InitializeContext(this);
  }
};

} // namespace

CountingNullTarget* UseCountingNullLoader() {
  static CountingBuffer* sBuffer = new CountingBuffer; // the loading target lives on
  // The loader target makes the default materials over the engine's
  // null-target shader files.
  UseShaderRoot(std::string(VIX_TEST_DATA_DIR) + "/../../data", "shaders\\dummy\\");
  GfxEnv::GetRef()->SetLoaderTarget(sBuffer);
  // The cast holds because CountingBuffer creates no other kind of target. The counts are cleared
  // last, so loads made while installing the loader do not show up in a test.
  auto* target = static_cast<CountingNullTarget*>(sBuffer->GetContextIfAny());
  target->loads = 0;
  target->locked = false;
  target->memoryTag.clear();
  target->path.clear();
  return target;
}

FxTestMaterial::FxTestMaterial(FxShader* s, const char* name) : shader(s), techniqueName(name) {
  // Without culling and depth test a quad shows whatever its winding or depth.
  mRasterState.SetCullTest(ECULLTEST_OFF);
  mRasterState.SetDepthTest(EDEPTHTEST_OFF);
}

void FxTestMaterial::Init(GfxTarget* target) { technique = target->FxTechnique(shader, techniqueName); }

// A technique that was not found ends here with zero passes.
int FxTestMaterial::BeginBlock(GfxTarget* target, const RenderDrawContext& ctx) {
  if (!target->FxBindTechnique(shader, technique))
    return 0;
  return target->FxBeginBlock(shader, const_cast<RenderDrawContext*>(&ctx));
}

bool FxTestMaterial::BeginPass(GfxTarget* target, int ipass) {
  target->BindRasterState(mRasterState, false);
  // Counts attempts, including a pass that fails to begin.
  ++passesBegun;
  const bool begun = target->FxBeginPass(shader, ipass);
  // Committed after the pass has begun, so the values set before the draw reach it.
  target->FxCommitParams();
  return begun;
}

void FxTestMaterial::EndPass(GfxTarget* target) { target->FxEndPass(shader); }
void FxTestMaterial::EndBlock(GfxTarget* target) { target->FxEndBlock(shader); }

} // namespace vixtest
