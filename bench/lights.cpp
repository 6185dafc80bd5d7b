// The light manager's per-frame work: one gathering of eight registered
// point lights against a camera frustum, and the light selection of a
// drawable (one sphere test per active light) for a thousand drawables.
#include "vix/lev2/gfx/lighting/light.h"
#include "vix/lev2/gfx/lighting/lightmanager.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using V3 = vix::TVector3<float>;

struct LightWorld {
  vix::lev2::PointLightData data;
  std::vector<vix::TMatrix4<float>> matrices = std::vector<vix::TMatrix4<float>>(8);
  std::vector<std::unique_ptr<vix::lev2::PointLight>> lights;
  vix::lev2::LightManagerData managerData;
  vix::lev2::LightManager manager{&managerData};
  vix::Frustum frustum;

  LightWorld() {
    data.SetRadius(40.0f);
    for (int i = 0; i < 8; ++i) {
      matrices[size_t(i)].SetTranslation(float(i * 30 - 105), 0.0f, 100.0f + float(i * 20));
      lights.push_back(std::make_unique<vix::lev2::PointLight>(&matrices[size_t(i)], &data));
      manager.GetLightContainer().AddLight(lights.back().get());
    }
    vix::TMatrix4<float> view, projection;
    view.LookAt(V3(0, 50, -100), V3(0, 0, 100), V3(0, 1, 0));
    projection.Perspective(45.0f, 4.0f / 3.0f, 1.0f, 1000.0f);
    frustum.SetFromMatrices(view, projection);
  }
};

void GatherEightLights(benchmark::State& state) {
  LightWorld world;
  for (auto _ : state) {
    world.manager.GatherLights(world.frustum);
    benchmark::DoNotOptimize(world.manager.GetNumActiveLights());
  }
}
BENCHMARK(GatherEightLights);

void SelectLightsForAThousandDrawables(benchmark::State& state) {
  LightWorld world;
  world.manager.GatherLights(world.frustum);
  std::vector<V3> positions;
  for (int i = 0; i < 1000; ++i)
    positions.emplace_back(float(i % 40) * 10.0f - 200.0f, 0.0f, float(i / 40) * 10.0f);
  for (auto _ : state) {
    uint32_t all = 0;
    for (const V3& p : positions) {
      vix::lev2::LightMask mask;
      for (int i = 0; i < world.manager.GetNumActiveLights(); ++i) {
        const vix::lev2::Light* light = world.manager.GetActiveLight(i);
        if (light->AffectsSphere(p, 100.0f))
          mask.AddLight(light);
      }
      all |= mask.GetMask();
    }
    benchmark::DoNotOptimize(all);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(positions.size()));
}
BENCHMARK(SelectLightsForAThousandDrawables);

} // namespace

BENCHMARK_MAIN();
