// Run-time class checks: the parent walk behind every checked downcast, and
// the registry lookup by name behind every object read from data.
// Baselines in the same run: the same walk over plain records (each holding
// its parent, as many as the class chain of the cast has, an object holding
// its record), so that a cast's figure is the engine's own cost over the walk
// it has to make; and a std::unordered_map from names to classes holding as
// many names as the registry, looked up by the same text.
// The language's dynamic_cast on the same classes (a hit four levels up and a
// miss) is timed too, for reference only: on this machine's virtual
// processors its cost moves by up to twice from one stretch of seconds to the
// next (a standalone program shows the same; turning address randomisation
// off does not change it), much more than the walks', so a ratio against it
// measured the processor's state. The engine's walk and the plain one are
// the same kind of work and move together.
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

// The class chain of `Level4` as plain records: record i holds record i + 1 as
// its parent, the last one none, one record per class the engine's walk visits.
struct PlainClass {
  const PlainClass* parent = nullptr;
};
struct PlainObject {
  const PlainClass* clazz = nullptr;
};

std::vector<PlainClass> PlainChain() {
  InitializeOnce();
  size_t depth = 0;
  for (const vix::rtti::Class* c = Level4::GetClassStatic(); c != nullptr; c = c->Parent())
    ++depth;
  std::vector<PlainClass> chain(depth);
  for (size_t i = 0; i + 1 < depth; ++i)
    chain[i].parent = &chain[i + 1];
  return chain;
}

// The record at the place of `cls` in the chain of `Level4`.
const PlainClass* PlainCounterpart(const std::vector<PlainClass>& chain, const vix::rtti::Class* cls) {
  size_t i = 0;
  for (const vix::rtti::Class* c = Level4::GetClassStatic(); c != cls; c = c->Parent())
    ++i;
  return &chain[i];
}

const PlainObject* PlainCast(const PlainClass* target, const PlainObject* object) {
  for (const PlainClass* c = object->clazz; c != nullptr; c = c->parent)
    if (c == target)
      return object;
  return nullptr;
}

// The plain walk from the record of Level4 towards `target`.
void TimePlainCast(benchmark::State& state, const std::vector<PlainClass>& chain, const PlainClass* target) {
  PlainObject object{&chain[0]};
  const PlainObject* base = &object;
  for (auto _ : state) {
    benchmark::DoNotOptimize(base);
    benchmark::DoNotOptimize(target);
    benchmark::DoNotOptimize(PlainCast(target, base));
  }
}

void BM_DowncastFourLevels_Baseline(benchmark::State& state) {
  const std::vector<PlainClass> chain = PlainChain();
  TimePlainCast(state, chain, PlainCounterpart(chain, Level1::GetClassStatic()));
}
BENCHMARK(BM_DowncastFourLevels_Baseline);

void BM_CastMiss_Baseline(benchmark::State& state) {
  const std::vector<PlainClass> chain = PlainChain();
  const PlainClass unrelated; // a record outside the chain
  TimePlainCast(state, chain, &unrelated);
}
BENCHMARK(BM_CastMiss_Baseline);

// dynamic_cast from an object of class Level4, seen as a vix::Object, to Target.
template <typename Target> void TimeDynamicCast(benchmark::State& state) {
  Level4 object;
  vix::Object* base = &object;
  for (auto _ : state) {
    benchmark::DoNotOptimize(base);
    benchmark::DoNotOptimize(dynamic_cast<Target*>(base));
  }
}

void BM_DowncastFourLevels_DynamicCast(benchmark::State& state) { TimeDynamicCast<Level1>(state); }
BENCHMARK(BM_DowncastFourLevels_DynamicCast);

void BM_CastMiss_DynamicCast(benchmark::State& state) { TimeDynamicCast<Unrelated>(state); }
BENCHMARK(BM_CastMiss_DynamicCast);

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
