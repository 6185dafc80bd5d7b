// The renderer's radix sort against std::sort and std::stable_sort of the same
// (key, index) pairs. Each iteration sorts the same keys three ways; the
// counters give the cost per sort of each and the ratios "vs_sort" and
// "vs_stable" (the standard sort's time over the radix sort's: above 1 when
// the radix sort is faster). Rank arrays come from temporary frame memory,
// pushed and popped around each radix sort as the renderer does.
//
// Sizes: 1,000 keys (a frame's queue) and 16,384. Both sides then work inside
// one core's own cache (the radix sort's keys and two rank arrays, 12 bytes a
// key, and the standard sorts' pairs, 8 bytes a key, within 512 KiB). Larger
// sorts straddle the processor's shared cache: at 65,536 keys the radix
// sort's scattered rank writes and key reads (768 KiB) spill from the core's
// cache into the shared one, at 1,000,000 (12 MB) they live there, while the
// standard sorts sweep their pairs in order, which the processor fetches
// ahead; the radix side then moved by up to 1.8 times with the other
// programs' use of that cache (585 to 1,056 us at 65,536 in one hour) and the
// standard sort's by 1.1 times, so the ratio measured the neighbours.
#include "vix/gfx/renderer/radixsort.h"
#include "vix/mem/memmanager.h"

#include "bench_main.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace {

using Clock = vixbench::ThreadCpuClock;

enum class Keys { Random, Sorted, Small };

std::vector<uint32_t> MakeKeys(Keys kind, size_t count) {
  std::mt19937 generator(12345);
  std::vector<uint32_t> keys(count);
  for (auto& k : keys)
    k = kind == Keys::Small ? generator() % 256 : generator();
  if (kind == Keys::Sorted)
    std::sort(keys.begin(), keys.end());
  return keys;
}

double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

void RadixAgainstStandardSorts(benchmark::State& state, Keys kind) {
  const std::vector<uint32_t> keys = MakeKeys(kind, size_t(state.range(0)));
  const uint32_t count = static_cast<uint32_t>(keys.size());
  std::vector<std::pair<uint32_t, uint32_t>> pairs(count);
  vix::lev2::RadixSort sorter;
  vix::CMemoryManager* memory = vix::GetCurrentMemoryManager();
  double radix = 0, sorted = 0, stable = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    memory->PushTemp(__FILE__, __LINE__);
    sorter.Sort(keys.data(), count, false);
    benchmark::DoNotOptimize(sorter.GetRanks()[count / 2]);
    memory->PopTemp();
    auto t1 = Clock::now();
    radix += Seconds(t0, t1);

    for (uint32_t i = 0; i < count; ++i)
      pairs[i] = {keys[i], i};
    t0 = Clock::now();
    std::sort(pairs.begin(), pairs.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    benchmark::DoNotOptimize(pairs[count / 2]);
    t1 = Clock::now();
    sorted += Seconds(t0, t1);

    for (uint32_t i = 0; i < count; ++i)
      pairs[i] = {keys[i], i};
    t0 = Clock::now();
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    benchmark::DoNotOptimize(pairs[count / 2]);
    t1 = Clock::now();
    stable += Seconds(t0, t1);
  }
  const double n = double(state.iterations());
  state.counters["radix_us"] = radix / n * 1e6;
  state.counters["sort_us"] = sorted / n * 1e6;
  state.counters["stable_us"] = stable / n * 1e6;
  state.counters["vs_sort"] = sorted / radix;
  state.counters["vs_stable"] = stable / radix;
}

void BM_RadixRandom(benchmark::State& state) { RadixAgainstStandardSorts(state, Keys::Random); }
void BM_RadixSorted(benchmark::State& state) { RadixAgainstStandardSorts(state, Keys::Sorted); }
void BM_RadixSmallKeys(benchmark::State& state) { RadixAgainstStandardSorts(state, Keys::Small); }

BENCHMARK(BM_RadixRandom)->Arg(1000)->Arg(16384)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RadixSorted)->Arg(16384)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RadixSmallKeys)->Arg(16384)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
