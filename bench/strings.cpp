// String pool interning against std::unordered_set<std::string>, and the
// two-register CRC hash against the memory bandwidth of memcpy.
#include "vix/kernel/string_crc.h"

#include <benchmark/benchmark.h>

#include <cstring>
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

BENCHMARK(BM_CrcHashMemory64MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy64MiB)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
