// Costs of the frame-timing reads: the millisecond tick (read many times per
// frame), the high-resolution clock and a performance item's Enter/Exit pair.
#include "vix/kernel/perf_item.h"
#include "vix/kernel/system.h"
#include "vix/kernel/system_timer.h"

#include <benchmark/benchmark.h>

namespace {

void BM_GetTimerSeconds(benchmark::State& state) {
  vix::GetTimerSeconds(); // starts the timer
  for (auto _ : state)
    benchmark::DoNotOptimize(vix::GetTimerSeconds());
}

void BM_GetHighResSeconds(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(vix::GetHighResSeconds());
}

void BM_PerformanceItemEnterExit(benchmark::State& state) {
  vix::CPerformanceItem item("bench");
  for (auto _ : state) {
    item.Enter();
    item.Exit();
  }
  benchmark::DoNotOptimize(item.Calculate());
}

} // namespace

BENCHMARK(BM_GetTimerSeconds);
BENCHMARK(BM_GetHighResSeconds);
BENCHMARK(BM_PerformanceItemEnterExit);
BENCHMARK_MAIN();
