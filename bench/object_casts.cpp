// Run-time class checks: the parent walk behind every checked downcast, and
// the registry lookup by name behind every object read from data.
// Baselines in the same run: the language's dynamic_cast on the same classes
// (a hit four levels up and a miss), and a std::unordered_map from names to
// classes holding as many names as the registry, looked up by the same text.
#include "vix/object/Object.h"
#include "vix/rtti/RTTI.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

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

void BM_DowncastFourLevels_Baseline(benchmark::State& state) {
  Level4 object;
  vix::Object* base = &object;
  for (auto _ : state) {
    benchmark::DoNotOptimize(base);
    benchmark::DoNotOptimize(dynamic_cast<Level1*>(base));
  }
}
BENCHMARK(BM_DowncastFourLevels_Baseline);

void BM_CastMiss_Baseline(benchmark::State& state) {
  Level4 object;
  vix::Object* base = &object;
  for (auto _ : state) {
    benchmark::DoNotOptimize(base);
    benchmark::DoNotOptimize(dynamic_cast<Unrelated*>(base));
  }
}
BENCHMARK(BM_CastMiss_Baseline);

void BM_FindClass_Baseline(benchmark::State& state) {
  InitializeOnce();
  std::unordered_map<std::string, vix::rtti::Class*> classes;
  // The registered classes: the whole tree under the root of the classes'
  // parents (every sibling ring walked once).
  vix::rtti::Class* root = Level3::GetClassStatic();
  while (root->Parent() != nullptr)
    root = root->Parent();
  size_t registered = 0;
  std::vector<vix::rtti::Class*> pending = {root};
  while (!pending.empty()) {
    vix::rtti::Class* c = pending.back();
    pending.pop_back();
    ++registered;
    if (vix::rtti::Class* first = c->FirstChild()) {
      vix::rtti::Class* child = first;
      do {
        pending.push_back(child);
        child = child->NextSibling();
      } while (child != first);
    }
  }
  for (size_t i = 0; i + 1 < registered; ++i)
    classes.emplace("Filler" + std::to_string(i), nullptr);
  classes.emplace("BenchLevel3", Level3::GetClassStatic());
  const char* name = "BenchLevel3";
  for (auto _ : state) {
    benchmark::DoNotOptimize(name);
    benchmark::DoNotOptimize(classes.find(name)->second);
  }
  state.counters["classes"] = double(classes.size());
}
BENCHMARK(BM_FindClass_Baseline);

} // namespace

BENCHMARK_MAIN();
