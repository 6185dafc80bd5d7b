// String pool interning against std::unordered_set<std::string>, and the
// two-register CRC hash against the memory bandwidth of memcpy.
#include "vix/kernel/string_crc.h"
#include "vix/kernel/string_pool.h"
#include "vix/mem/memmanager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

constexpr size_t kHashBytes = size_t(64) << 20;

void BM_CrcHashMemory64MiB(benchmark::State& state) {
  std::vector<unsigned char> data(kHashBytes);
  for (size_t i = 0; i < data.size(); ++i)
    data[i] = static_cast<unsigned char>(i * 131 + (i >> 9));
  for (auto _ : state)
    benchmark::DoNotOptimize(vix::CrcHashMemory(data.data(), int32_t(data.size())));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kHashBytes));
}

void BM_Memcpy64MiB(benchmark::State& state) {
  std::vector<unsigned char> from(kHashBytes, 1), to(kHashBytes, 0);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), kHashBytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kHashBytes));
}

// n names, each distinct text twice (50% repeats), in random order. Names
// stay below 16 characters, so that half a million pooled copies fit in the
// root frame zone.
std::vector<std::string> Names(int64_t n) {
  std::vector<std::string> names;
  names.reserve(size_t(n));
  for (int64_t i = 0; i < n; ++i) {
    char text[64];
    std::snprintf(text, sizeof(text), "actor/%lld", static_cast<long long>(i / 2));
    names.emplace_back(text);
  }
  std::shuffle(names.begin(), names.end(), std::mt19937(99));
  return names;
}

void BM_StringPoolIntern(benchmark::State& state) {
  auto names = Names(state.range(0));
  vix::CMemoryManager* manager = vix::GetCurrentMemoryManager();
  for (auto _ : state) {
    // The pooled copies go with this allocation context.
    manager->PushContext(vix::EPUSHWHAT_MEMORY, __FILE__, __LINE__);
    {
      vix::StringPool pool;
      for (const std::string& name : names)
        benchmark::DoNotOptimize(pool.Add(vix::PieceString(name.data(), name.size())));
    }
    manager->PopContext();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_UnorderedSetIntern(benchmark::State& state) {
  auto names = Names(state.range(0));
  for (auto _ : state) {
    std::unordered_set<std::string> set;
    for (const std::string& name : names)
      benchmark::DoNotOptimize(set.insert(name).first);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

BENCHMARK(BM_StringPoolIntern)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnorderedSetIntern)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_CrcHashMemory64MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy64MiB)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
