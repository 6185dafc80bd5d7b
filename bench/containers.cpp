// Sorted-table lookups and insertions against std::map and a sorted
// std::vector, and vix::vector push_back against std::vector.
//
// The tables hold 100, 1,000 and 4,096 keys: at each size the sorted table
// (8 bytes a key), the map (a 48-byte node a key: 192 KiB at 4,096) and the
// look-up keys (64 KiB) all stay within one core's own cache (512 KiB), so
// that neither side depends on what other programs leave of the processor's
// shared cache. Tables of 1,000,000 keys straddled it: the sorted table
// (8 MB) fit the shared 32 MiB only while the other programs left room
// (115 to 543 ns a look-up within one process), the map (48 MB) never did,
// and the ratio measured the neighbours; at 10,000 keys the map's 480 KiB
// filled the core's own cache.
#include "vix/kernel/vixlut.h"
#include "vix/kernel/vixvector.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

namespace {

// n distinct even keys in random order (odd keys are never present).
std::vector<uint32_t> Keys(int64_t n) {
  std::vector<uint32_t> keys(static_cast<size_t>(n));
  for (size_t i = 0; i < keys.size(); ++i)
    keys[i] = uint32_t(i * 2);
  std::shuffle(keys.begin(), keys.end(), std::mt19937(1234));
  return keys;
}

// 2^14 keys drawn at random from `keys`: the order of the look-ups does not
// repeat within the branch predictor's reach, even for small tables.
std::vector<uint32_t> Lookups(const std::vector<uint32_t>& keys) {
  std::mt19937 random(4321);
  std::uniform_int_distribution<size_t> pick(0, keys.size() - 1);
  std::vector<uint32_t> lookups(size_t(1) << 14);
  for (uint32_t& k : lookups)
    k = keys[pick(random)];
  return lookups;
}

vix::vixlut<uint32_t, uint32_t> MakeLut(const std::vector<uint32_t>& keys) {
  std::vector<uint32_t> sorted = keys;
  std::sort(sorted.begin(), sorted.end());
  vix::vixlut<uint32_t, uint32_t> lut;
  for (uint32_t k : sorted) // ascending keys append at the end
    lut.insert(k, k);
  return lut;
}

std::vector<std::pair<uint32_t, uint32_t>> MakeSorted(const std::vector<uint32_t>& keys) {
  std::vector<std::pair<uint32_t, uint32_t>> v;
  for (uint32_t k : keys)
    v.emplace_back(k, k);
  std::sort(v.begin(), v.end());
  return v;
}

auto SortedFind(const std::vector<std::pair<uint32_t, uint32_t>>& v, uint32_t key) {
  return std::lower_bound(v.begin(), v.end(), key,
                          [](const std::pair<uint32_t, uint32_t>& e, uint32_t k) { return e.first < k; });
}

void BM_LutFind(benchmark::State& state) {
  auto keys = Keys(state.range(0));
  auto lut = MakeLut(keys);
  auto lookups = Lookups(keys);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(lut.find(lookups[i]));
    i = (i + 1) & (lookups.size() - 1);
  }
}

void BM_MapFind(benchmark::State& state) {
  auto keys = Keys(state.range(0));
  std::map<uint32_t, uint32_t> map;
  for (uint32_t k : keys)
    map.emplace(k, k);
  auto lookups = Lookups(keys);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map.find(lookups[i]));
    i = (i + 1) & (lookups.size() - 1);
  }
}

void BM_SortedVectorFind(benchmark::State& state) {
  auto keys = Keys(state.range(0));
  auto v = MakeSorted(keys);
  auto lookups = Lookups(keys);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(SortedFind(v, lookups[i]));
    i = (i + 1) & (lookups.size() - 1);
  }
}

// One insertion of an absent key into a table of n keys (and its removal,
// which restores the table for the next round).
void BM_LutInsert(benchmark::State& state) {
  auto keys = Keys(state.range(0));
  auto lut = MakeLut(keys);
  size_t i = 0;
  for (auto _ : state) {
    auto it = lut.insert(keys[i] + 1, 0);
    lut.erase(it);
    if (++i == keys.size())
      i = 0;
  }
}

void BM_MapInsert(benchmark::State& state) {
  auto keys = Keys(state.range(0));
  std::map<uint32_t, uint32_t> map;
  for (uint32_t k : keys)
    map.emplace(k, k);
  size_t i = 0;
  for (auto _ : state) {
    auto it = map.emplace(keys[i] + 1, 0).first;
    map.erase(it);
    if (++i == keys.size())
      i = 0;
  }
}

void BM_SortedVectorInsert(benchmark::State& state) {
  auto keys = Keys(state.range(0));
  auto v = MakeSorted(keys);
  size_t i = 0;
  for (auto _ : state) {
    uint32_t key = keys[i] + 1;
    auto it = v.insert(SortedFind(v, key), {key, 0});
    v.erase(it);
    if (++i == keys.size())
      i = 0;
  }
}

BENCHMARK(BM_LutFind)->Arg(100)->Arg(1000)->Arg(4096);
BENCHMARK(BM_MapFind)->Arg(100)->Arg(1000)->Arg(4096);
BENCHMARK(BM_SortedVectorFind)->Arg(100)->Arg(1000)->Arg(4096);
BENCHMARK(BM_LutInsert)->Arg(100)->Arg(1000)->Arg(4096);
BENCHMARK(BM_MapInsert)->Arg(100)->Arg(1000)->Arg(4096);
BENCHMARK(BM_SortedVectorInsert)->Arg(100)->Arg(1000)->Arg(4096);

// n push_backs into a new vector.
void BM_VixVectorPushBack(benchmark::State& state) {
  for (auto _ : state) {
    vix::vector<int> v;
    for (int64_t i = 0; i < state.range(0); ++i)
      v.push_back(int(i));
    benchmark::DoNotOptimize(v[0]);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_StdVectorPushBack(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<int> v;
    for (int64_t i = 0; i < state.range(0); ++i)
      v.push_back(int(i));
    benchmark::DoNotOptimize(v[0]);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_VixVectorPushBack)->Arg(100)->Arg(10000)->Arg(1000000);
BENCHMARK(BM_StdVectorPushBack)->Arg(100)->Arg(10000)->Arg(1000000);

} // namespace

BENCHMARK_MAIN();
