// Shared pieces of the effect and texture tests: the Direct3D target on a
// hidden window, shader folders under the test data or a scratch folder,
// a material that drives one shader technique through the target's FX
// operations, and back-buffer reads.
#pragma once

#include "vix/lev2/gfx/dummy/gfxtarget_dummy.h"
#include "vix/lev2/gfx/dx/gfxtarget_dx.h"
#include "vix/lev2/gfx/fxshader.h"
#include "vix/lev2/gfx/gfxmaterial.h"
#include "vix/lev2/gfx/gfxvtxbuf.h"

#include <cstdint>
#include <string>

namespace vixtest {

// The Direct3D target of the tests' hidden 64 × 48 window (one device per
// process).
vix::lev2::GfxTargetDX* FxDxTarget();
vix::lev2::GfxWindow* FxDxWindow();

// "lev2://" at `root`, then "tessorshader://" at its folder `folder`
// ("shaders\dx9\fx\" or "shaders\dummy\").
void UseShaderRoot(const std::string& root, const char* folder);
// The same with the test data folder as root.
void UseTestDataShaders(const char* folder);

// A scratch folder that lives until the program ends: effect records are
// never freed and a device reset compiles their files again.
const std::string& FxScratchFolder();
// Writes shaders/dx9/fx/<name>.fx in the scratch folder.
void WriteScratchEffect(const std::string& name, const std::string& text);

// The back buffer's pixel as 0xAARRGGBB.
uint32_t FxBackBufferPixel(int x, int y);

// Fills `vb` with a quad from (x0, y0) to (x1, y1) (z 0), texture
// coordinates (0, 0) at the top left to (1, 1) at the bottom right.
void FxFillQuad(vix::lev2::GfxTarget* target, vix::lev2::DynamicVertexBuffer<vix::lev2::SVtxV12C4T8>& vb,
                float x0, float y0, float x1, float y1);
// The quad from (x0, y0) to (x1, y1) in model space drawn with the material
// through a buffer of its own, released afterwards.
void FxDrawQuad(vix::lev2::GfxTarget* target, vix::lev2::GfxMaterial& material, float x0, float y0,
                float x1, float y1);

// A null target that counts the shader and texture loads it is given and
// records the lock and memory tag they run under.
class CountingNullTarget : public vix::lev2::GfxTargetDummy {
public:
  bool FxLoadShaderAsset(vix::lev2::FxShader* shader) override;
  bool LoadTexture(const vix::file::Path& path, vix::lev2::CTexture* texture) override;

  int loads = 0;
  bool locked = false;
  std::string memoryTag;
  std::string path; // of the last texture load

private:
  void Record();
};

// Makes a counting null target (one per program) the loading target, its
// counts cleared.
CountingNullTarget* UseCountingNullLoader();

// Draws one technique of a shader: binds the technique and begins the effect
// in BeginBlock, begins each pass and commits the values in BeginPass.
class FxTestMaterial : public vix::lev2::GfxMaterial {
public:
  FxTestMaterial(vix::lev2::FxShader* shader, const char* technique);
  void ReservedHook() override {}
  void Init(vix::lev2::GfxTarget* target) override;
  int BeginBlock(vix::lev2::GfxTarget* target, const vix::lev2::RenderDrawContext& ctx) override;
  bool BeginPass(vix::lev2::GfxTarget* target, int ipass) override;
  void EndPass(vix::lev2::GfxTarget* target) override;
  void EndBlock(vix::lev2::GfxTarget* target) override;

  vix::lev2::FxShader* shader;
  const vix::lev2::FxShaderTechnique* technique = nullptr;
  std::string techniqueName;
  int passesBegun = 0;
};

} // namespace vixtest
