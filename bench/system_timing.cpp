// Costs of the frame-timing reads: the millisecond tick (read many times per
// frame), the high-resolution clock and a performance item's Enter/Exit pair.
// Baselines in the same run: the millisecond tick against a relaxed load of
// an atomic counter turned into seconds (what a tick read has to do at
// least); the high-resolution clock against std::chrono::steady_clock::now();
// the performance item against two loads of such a counter and one
// accumulation into a plain struct.
#include "vix/kernel/perf_item.h"
#include "vix/kernel/system.h"
#include "vix/kernel/system_timer.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>

namespace {

std::atomic<int64_t> gTicks{12345};

float PlainTickSeconds() { return float(double(gTicks.load(std::memory_order_relaxed)) * 0.001); }

void BM_GetTimerSeconds(benchmark::State& state) {
  vix::GetTimerSeconds(); // starts the timer
  for (auto _ : state)
    benchmark::DoNotOptimize(vix::GetTimerSeconds());
}

void BM_GetTimerSeconds_Baseline(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(PlainTickSeconds());
}

void BM_GetHighResSeconds(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(vix::GetHighResSeconds());
}

void BM_GetHighResSeconds_Baseline(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(std::chrono::steady_clock::now());
}

void BM_PerformanceItemEnterExit(benchmark::State& state) {
  vix::CPerformanceItem item("bench");
  for (auto _ : state) {
    item.Enter();
    item.Exit();
  }
  benchmark::DoNotOptimize(item.Calculate());
}

void BM_PerformanceItemEnterExit_Baseline(benchmark::State& state) {
  struct {
    int64_t enter = 0, exit = 0, accumulated = 0;
  } item;
  const double rate = vix::CSystem::GetClockRate();
  for (auto _ : state) {
    item.enter = int64_t(double(PlainTickSeconds()) * rate);
    benchmark::ClobberMemory();
    item.exit = int64_t(double(PlainTickSeconds()) * rate);
    item.accumulated += item.exit - item.enter;
    benchmark::DoNotOptimize(item);
  }
}

} // namespace

BENCHMARK(BM_GetTimerSeconds);
BENCHMARK(BM_GetTimerSeconds_Baseline);
BENCHMARK(BM_GetHighResSeconds);
BENCHMARK(BM_GetHighResSeconds_Baseline);
BENCHMARK(BM_PerformanceItemEnterExit);
BENCHMARK(BM_PerformanceItemEnterExit_Baseline);
BENCHMARK_MAIN();
