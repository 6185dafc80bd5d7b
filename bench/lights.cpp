// The light manager's per-frame work: one gathering of eight registered
// point lights against a camera frustum, and the light selection of a
// drawable (one sphere test per active light) for a thousand drawables.
// Baselines in the same run: the same frustum-sphere tests over a flat array
// of the eight positions and radii, the hits' bits and indices written to a
// preallocated array; and the same sphere-sphere tests of the thousand
// drawables against flat arrays of the active lights' positions and reaches.
#include "vix/lev2/gfx/lighting/light.h"
#include "vix/lev2/gfx/lighting/lightmanager.h"
#include "vix/math/intersect.h"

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

void GatherEightLights_Baseline(benchmark::State& state) {
  LightWorld world;
  struct Plain {
    V3 position;
    float radius;
    uint32_t bit;
  };
  std::vector<Plain> lights;
  for (const auto& light : world.lights)
    lights.push_back({light->GetWorldPosition(), world.data.GetRadius(), 0});
  std::vector<const Plain*> active;
  active.reserve(lights.size());
  for (auto _ : state) {
    active.clear();
    for (Plain& light : lights) {
      if (vix::FrustumContainsSphere(world.frustum, vix::Sphere(light.position, light.radius))) {
        light.bit = 1u << active.size();
        active.push_back(&light);
      } else {
        light.bit = 0x80000000u;
      }
    }
    benchmark::DoNotOptimize(active.size());
  }
}
BENCHMARK(GatherEightLights_Baseline);

// A thousand drawables on a 40-wide grid, 10 units apart.
std::vector<V3> ThousandDrawablePositions() {
  std::vector<V3> positions;
  for (int i = 0; i < 1000; ++i)
    positions.emplace_back(float(i % 40) * 10.0f - 200.0f, 0.0f, float(i / 40) * 10.0f);
  return positions;
}

void SelectLightsForAThousandDrawables(benchmark::State& state) {
  LightWorld world;
  world.manager.GatherLights(world.frustum);
  const std::vector<V3> positions = ThousandDrawablePositions();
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

void SelectLightsForAThousandDrawables_Baseline(benchmark::State& state) {
  LightWorld world;
  world.manager.GatherLights(world.frustum);
  std::vector<V3> lightPositions;
  std::vector<float> lightRadii;
  for (int i = 0; i < world.manager.GetNumActiveLights(); ++i) {
    lightPositions.push_back(world.manager.GetActiveLight(i)->GetWorldPosition());
    lightRadii.push_back(world.data.GetRadius());
  }
  const std::vector<V3> positions = ThousandDrawablePositions();
  for (auto _ : state) {
    uint32_t all = 0;
    for (const V3& p : positions) {
      uint32_t mask = 0;
      for (size_t i = 0; i < lightPositions.size(); ++i)
        if (lightRadii[i] + 100.0f > (lightPositions[i] - p).Mag())
          mask |= 1u << i;
      all |= mask;
    }
    benchmark::DoNotOptimize(all);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(positions.size()));
}
BENCHMARK(SelectLightsForAThousandDrawables_Baseline);

} // namespace

BENCHMARK_MAIN();
