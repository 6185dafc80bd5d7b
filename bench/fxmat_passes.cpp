// FX material passes through the Direct3D target: 1,000 blocks of one pass
// per frame over an effect with five engine and two artist values. One
// material throughout (its material values bind once per frame), two
// materials in turn (their material values bind on every pass), and every
// value bound on every pass.
// Baseline in the same run, for each of the three: the same 1,000 blocks of
// one pass straight on the effect (technique, Begin, BeginPass,
// CommitChanges, EndPass, End) with the values the material binds set
// directly from values at hand: the four per-pass engine values (three
// matrices and the diffuse colour) on every pass, the two per-frame ones on
// the first, the two artist values on the first pass (one material), on
// every pass (two materials in turn) or everything on every pass.
#include <benchmark/benchmark.h>

#include "../tests/gfx/dx_window.h"

#include "vix/file/file_env.h"
#include "vix/gfx/renderer/rendercontext.h"
#include "vix/lev2/gfx/dx/dxeffect.h"
#include "vix/lev2/gfx/dx/gfxtarget_dx.h"
#include "vix/lev2/gfx/gfxbuffer.h"
#include "vix/lev2/gfx/fxshader.h"
#include "vix/lev2/gfx/gfxenv.h"
#include "vix/lev2/gfx/gfxmaterial_fx.h"
#include "vix/rtti/Class.h"

#include "platform/d3dx9/effect.h"

#include <memory>
#include <vector>

namespace {

using namespace vix::lev2;

constexpr int kBlocks = 1000;

struct FxBench {
  GfxWindow* window;
  GfxTargetDX* target;
  GfxMaterialFx materials[2];
  std::vector<std::unique_ptr<FxParamInstance>> instances;
  std::vector<std::unique_ptr<GfxMaterialFxParamBase>> params;

  template <typename T> void Artist(GfxMaterialFx& material, const char* name, const T& value) {
    instances.emplace_back(new FxParamInstance);
    instances.back()->mInstanceName = name;
    auto* param = new GfxMaterialFxParamArtist<T>();
    param->mValue = value;
    param->SetInstance(instances.back().get());
    params.emplace_back(param);
    material.AddParameter(param);
  }

  FxBench() {
    vix::rtti::Class::InitializeClasses();
    const vixtest::DxWindow made = vixtest::MakeDxWindow(64, 64, "fx material bench");
    window = made.window;
    target = made.target;
    // The engine's shaders, so that the loader target makes the default
    // materials every frame starts with.
    vixtest::UseEngineShaders(window, std::string(VIX_SOURCE_DIR) + "/data/");
    vix::SFileDevContext data;
    data.SetFilesystemBase(std::string(VIX_SOURCE_DIR) + "/tests/data/");
    data.mbPrependFilesystemBase = true;
    vix::CFileEnv::RegisterUrlBase("data://", data);
    for (GfxMaterialFx& material : materials) {
      Artist<std::string>(material, "description", "quibshader<fxmat_lambert>");
      Artist<std::string>(material, "technique", "lit");
      Artist(material, "tint", vix::TVector4<float>(0, 0, 1, 1));
      Artist(material, "gloss", 0.5f);
      material.Init(target);
    }
  }

  // One frame of blocks; `alternate` switches materials every block.
  void Frame(bool alternate) {
    static const RenderDrawContext sContext;
    target->BeginFrame();
    for (int i = 0; i < kBlocks; ++i) {
      GfxMaterialFx& material = materials[alternate ? i & 1 : 0];
      target->BindMaterial(&material);
      material.BeginBlock(target, sContext);
      material.BeginPass(target, 0);
      material.EndPass(target);
      material.EndBlock(target);
    }
    target->EndFrame();
  }

  void SetBindModes(int mode) {
    for (GfxMaterialFx& material : materials)
      for (const auto& entry : material.GetParameters())
        if (entry.second->IsEnabled())
          entry.second->GetInstance()->miBindMode = mode;
  }
};

FxBench& Get() {
  static FxBench* sBench = new FxBench;
  return *sBench;
}

// Argument 0: one material; 1: two materials in turn; 2: one material with
// every value bound on every pass, the cost the bind modes avoid (runs last:
// the modes stay changed).
void BM_FxMaterialFrame(benchmark::State& state) {
  FxBench& b = Get();
  static const char* const kLabels[] = {"one material", "two materials in turn",
                                        "every value every pass"};
  state.SetLabel(kLabels[state.range(0)]);
  if (state.range(0) == 2)
    b.SetBindModes(EFXPARAM_BIND_PERPASS);
  for (auto _ : state)
    b.Frame(state.range(0) == 1);
  state.SetItemsProcessed(state.iterations() * kBlocks);
}
BENCHMARK(BM_FxMaterialFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_FxMaterialFrame_Baseline(benchmark::State& state) {
  FxBench& b = Get();
  static const char* const kLabels[] = {"one material", "two materials in turn",
                                        "every value every pass"};
  state.SetLabel(kLabels[state.range(0)]);
  plat::dxx::Effect* effect =
      static_cast<DxEffect*>(b.materials[0].GetEffect()->GetInternalHandle())->GetEffect();
  auto param = [effect](const char* name) { return effect->GetParameterByName(nullptr, name); };
  const plat::dxx::FxHandle technique = effect->GetTechniqueByName("lit");
  const plat::dxx::FxHandle mvp = param("mvp"), viewIT = param("viewIT"), modelView = param("modelView"),
                            diffuse = param("diffuse"), modColor = param("modColor"), time = param("time"),
                            tint = param("tint"), gloss = param("gloss");
  const vix::TMatrix4<float> matrix;
  const float white[4] = {1, 1, 1, 1}, blue[4] = {0, 0, 1, 1};
  const int64_t mode = state.range(0);
  for (auto _ : state) {
    for (int i = 0; i < kBlocks; ++i) {
      effect->SetTechnique(technique);
      uint32_t passes = 0;
      effect->Begin(&passes, 0);
      effect->BeginPass(0);
      effect->SetMatrix(mvp, matrix.GetArray());
      effect->SetMatrix(viewIT, matrix.GetArray());
      effect->SetMatrix(modelView, matrix.GetArray());
      effect->SetFloatArray(diffuse, white, 4);
      if (i == 0 || mode == 2) {
        effect->SetFloatArray(modColor, white, 4);
        effect->SetFloat(time, 0.0f);
      }
      if (i == 0 || mode != 0) {
        effect->SetFloatArray(tint, blue, 4);
        effect->SetFloat(gloss, 0.5f);
      }
      effect->CommitChanges();
      effect->EndPass();
      effect->End();
    }
  }
  state.SetItemsProcessed(state.iterations() * kBlocks);
}
BENCHMARK(BM_FxMaterialFrame_Baseline)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
