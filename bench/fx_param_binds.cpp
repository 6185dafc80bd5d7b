// The per-draw values of an FX material: 1,000 draws' worth of parameter
// binds (a matrix, a colour, a float) and commits inside one pass, through
// the Direct3D target's FX operations against the same calls on the effect.
#include <benchmark/benchmark.h>

#include "../tests/gfx/dx_window.h"

#include "vix/file/file_env.h"
#include "vix/gfx/renderer/rendercontext.h"
#include "vix/lev2/gfx/dx/dxeffect.h"
#include "vix/lev2/gfx/dx/gfxtarget_dx.h"
#include "vix/lev2/gfx/fxshader.h"
#include "vix/lev2/gfx/gfxbuffer.h"
#include "vix/rtti/Class.h"

#include "platform/d3dx9/effect.h"

namespace {

using namespace vix::lev2;

// Times the same binds and commits twice, once through the target's Fx calls and once on the
// effect object held behind the shader's internal handle, so the gap between the two results is
// the cost of the target's layer. Both benchmarks share one fixture, which loads the shader and
// finds its parameters before either loop starts. Each counts kDraws items per iteration, so their
// per-item rates compare directly.
constexpr int kDraws = 1000;

struct FxFixture {
  GfxTargetDX* target;
  FxShader* shader;
  const FxShaderParam* mvp;
  const FxShaderParam* colour;
  const FxShaderParam* fade;

  FxFixture() {
    vix::rtti::Class::InitializeClasses();
    target = vixtest::MakeDxWindow(64, 64, "fx bench").target;
    vix::SFileDevContext lev2;
    lev2.SetFilesystemBase(std::string(VIX_SOURCE_DIR) + "/tests/data/");
    lev2.mbPrependFilesystemBase = true;
    vix::CFileEnv::RegisterUrlBase("lev2://", lev2);
    RegisterShaderUrlBase("shaders/dx9/fx/", "fx");
    shader = target->FxLoadShader("tessorshader://fxtest");
    // Bound once here; neither benchmark selects a technique before it begins its block.
    target->FxBindTechnique(shader, target->FxTechnique(shader, "colour"));
    mvp = target->FxParameter(shader, "mvp");
    colour = target->FxParameter(shader, "ModColor");
    fade = target->FxParameter(shader, "Fade");
  }
};

FxFixture& Get() {
  // Made on the first call and never deleted, so the benchmarks share one window and no teardown
  // runs at exit.
  static FxFixture* sFixture = new FxFixture;
  return *sFixture;
}

void BM_BindsThroughTarget(benchmark::State& state) {
  FxFixture& f = Get();
  RenderDrawContext ctx;
  vix::TMatrix4<float> m;
  for (auto _ : state) {
    f.target->FxBeginBlock(f.shader, &ctx);
    f.target->FxBeginPass(f.shader, 0);
    for (int i = 0; i < kDraws; ++i) {
      // The translation differs on each draw, so the matrix is a new value every time, while the
      // colour and fade repeat.
      m.SetTranslation(float(i), 0, 0);
      f.target->FxBindParamMatrix(f.shader, f.mvp, m);
      f.target->FxBindParamVect4(f.shader, f.colour, vix::TVector4<float>(1, 0, 0, 1));
      f.target->FxBindParamFloat(f.shader, f.fade, 0.5f);
      f.target->FxCommitParams();
    }
    f.target->FxEndPass(f.shader);
    f.target->FxEndBlock(f.shader);
  }
  state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_BindsThroughTarget)->Unit(benchmark::kMicrosecond);

void BM_BindsOnTheEffect(benchmark::State& state) {
  FxFixture& f = Get();
  plat::dxx::Effect* effect = static_cast<DxEffect*>(f.shader->GetInternalHandle())->GetEffect();
  // The parameters already carry the effect's own handles, so the loop below needs no lookup by
  // name.
  const auto mvp = static_cast<plat::dxx::FxHandle>(f.mvp->mPlatformParam);
  const auto colour = static_cast<plat::dxx::FxHandle>(f.colour->mPlatformParam);
  const auto fade = static_cast<plat::dxx::FxHandle>(f.fade->mPlatformParam);
  vix::TMatrix4<float> m;
  const float red[4] = {1, 0, 0, 1};
  for (auto _ : state) {
    uint32_t passes = 0;
    effect->Begin(&passes, 0);
    effect->BeginPass(0);
    for (int i = 0; i < kDraws; ++i) {
      m.SetTranslation(float(i), 0, 0);
      effect->SetMatrix(mvp, m.GetArray());
      effect->SetFloatArray(colour, red, 4);
      effect->SetFloat(fade, 0.5f);
      // Values set inside an open D3DX pass reach the device only on a commit, hence one for each
      // draw.
      effect->CommitChanges();
    }
    effect->EndPass();
    effect->End();
  }
  state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_BindsOnTheEffect)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
