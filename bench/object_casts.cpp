// Run-time class checks: the parent walk behind every checked downcast, and
// the registry lookup by name behind every object read from data.
#include "vix/object/Object.h"
#include "vix/rtti/RTTI.h"

#include <benchmark/benchmark.h>

namespace {

class Level1 : public vix::rtti::RTTI<Level1, vix::Object> {};
class Level2 : public vix::rtti::RTTI<Level2, Level1> {};
class Level3 : public vix::rtti::RTTI<Level3, Level2> {};
class Level4 : public vix::rtti::RTTI<Level4, Level3> {};
class Unrelated : public vix::rtti::RTTI<Unrelated, vix::Object> {};

} // namespace

VIX_RTTI_IMPLEMENT(Level1, "BenchLevel1");
VIX_RTTI_IMPLEMENT(Level2, "BenchLevel2");
VIX_RTTI_IMPLEMENT(Level3, "BenchLevel3");
VIX_RTTI_IMPLEMENT(Level4, "BenchLevel4");
VIX_RTTI_IMPLEMENT(Unrelated, "BenchUnrelated");

namespace {

void InitializeOnce() {
  static bool sDone = (vix::rtti::Class::InitializeClasses(), true);
  (void)sDone;
}

void BM_DowncastFourLevels(benchmark::State& state) {
  InitializeOnce();
  Level4 object;
  vix::Object* base = &object;
  for (auto _ : state)
    {
      benchmark::DoNotOptimize(base);
      benchmark::DoNotOptimize(vix::rtti::downcast<Level1*>(base));
    }
}
BENCHMARK(BM_DowncastFourLevels);

void BM_CastMiss(benchmark::State& state) {
  InitializeOnce();
  Level4 object;
  vix::rtti::ICastable* castable = &object;
  for (auto _ : state) {
    benchmark::DoNotOptimize(castable);
    benchmark::DoNotOptimize(Unrelated::GetClassStatic()->Cast(castable));
  }
}
BENCHMARK(BM_CastMiss);

void BM_FindClass(benchmark::State& state) {
  InitializeOnce();
  for (auto _ : state)
    benchmark::DoNotOptimize(vix::rtti::Class::FindClass("BenchLevel3"));
}
BENCHMARK(BM_FindClass);

} // namespace

BENCHMARK_MAIN();
