// Frame-zone and list-zone allocation against the C heap. Each benchmark runs
// the same requests through the zone and through malloc/free and reports both
// costs per request and their ratio ("speedup": malloc time over zone time,
// above 1 when the zone is faster). Batches take 1024 blocks and release them
// in a random order (the frame zone releases its batch with one reset).
#include "vix/mem/framezone.h"
#include "vix/mem/listzone.h"
#include "vix/mem/zonemanager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr int kBatch = 1024;
constexpr uint32_t kZoneBytes = 64u << 20;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// The same random release order for the zone and for malloc.
std::vector<int> ReleaseOrder() {
  std::vector<int> order(kBatch);
  for (int i = 0; i < kBatch; ++i)
    order[i] = i;
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  return order;
}

double MallocBatch(size_t size, std::vector<void*>& blocks, const std::vector<int>& order) {
  const auto t0 = Clock::now();
  for (int i = 0; i < kBatch; ++i)
    blocks[i] = std::malloc(size);
  benchmark::DoNotOptimize(blocks.data());
  benchmark::ClobberMemory();
  for (int i : order)
    std::free(blocks[i]);
  return Seconds(t0, Clock::now());
}

void Report(benchmark::State& state, double zoneSeconds, double mallocSeconds) {
  const double requests = double(state.iterations()) * kBatch;
  state.counters["zone_ns"] = zoneSeconds * 1e9 / requests;
  state.counters["malloc_ns"] = mallocSeconds * 1e9 / requests;
  state.counters["speedup"] = mallocSeconds / zoneSeconds;
}

void BM_FrameZoneVsMalloc(benchmark::State& state) {
  const auto size = static_cast<uint32_t>(state.range(0));
  void* memory = std::aligned_alloc(64, kZoneBytes);
  vix::CFrameZone zone(memory, kZoneBytes);
  std::vector<void*> blocks(kBatch);
  const std::vector<int> order = ReleaseOrder();
  double zoneSeconds = 0;
  double mallocSeconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (int i = 0; i < kBatch; ++i)
      blocks[i] = zone.Allocate(size, 0, 16);
    benchmark::DoNotOptimize(blocks.data());
    benchmark::ClobberMemory();
    zone.Clear(); // one reset releases the whole batch
    const auto t1 = Clock::now();
    zoneSeconds += Seconds(t0, t1);
    mallocSeconds += MallocBatch(size, blocks, order);
  }
  Report(state, zoneSeconds, mallocSeconds);
  std::free(memory);
}

// A list zone with its plain manager over memory of its own.
struct ListZoneSetup {
  ListZoneSetup() : mMemory(std::aligned_alloc(64, kZoneBytes)), mZone(mMemory, kZoneBytes), mManager(&mZone) {}
  ~ListZoneSetup() { std::free(mMemory); }
  void* mMemory;
  vix::CListZone mZone;
  vix::TTempZoneManager<vix::CListZone, vix::CPlainZoneManagerTraits> mManager;
};

void BM_ListZoneVsMalloc(benchmark::State& state) {
  const auto size = static_cast<size_t>(state.range(0));
  ListZoneSetup setup;
  auto& manager = setup.mManager;
  std::vector<void*> blocks(kBatch);
  const std::vector<int> order = ReleaseOrder();
  double zoneSeconds = 0;
  double mallocSeconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (int i = 0; i < kBatch; ++i)
      blocks[i] = manager.Allocate(size, 16);
    benchmark::DoNotOptimize(blocks.data());
    benchmark::ClobberMemory();
    for (int i : order)
      manager.Deallocate(blocks[i]);
    const auto t1 = Clock::now();
    zoneSeconds += Seconds(t0, t1);
    mallocSeconds += MallocBatch(size, blocks, order);
  }
  Report(state, zoneSeconds, mallocSeconds);
}

// Each block released right after it was taken (short-lived objects).
void BM_ListZonePairVsMalloc(benchmark::State& state) {
  const auto size = static_cast<size_t>(state.range(0));
  ListZoneSetup setup;
  auto& manager = setup.mManager;
  void* keep = manager.Allocate(64, 16); // the gap does not start at the base
  double zoneSeconds = 0;
  double mallocSeconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (int i = 0; i < kBatch; ++i) {
      void* p = manager.Allocate(size, 16);
      benchmark::DoNotOptimize(p);
      manager.Deallocate(p);
    }
    const auto t1 = Clock::now();
    for (int i = 0; i < kBatch; ++i) {
      void* p = std::malloc(size);
      benchmark::DoNotOptimize(p);
      std::free(p);
    }
    zoneSeconds += Seconds(t0, t1);
    mallocSeconds += Seconds(t1, Clock::now());
  }
  Report(state, zoneSeconds, mallocSeconds);
  manager.Deallocate(keep);
}

BENCHMARK(BM_FrameZoneVsMalloc)->Arg(16)->Arg(64)->Arg(256)->Arg(4096);
BENCHMARK(BM_ListZoneVsMalloc)->Arg(16)->Arg(64)->Arg(256)->Arg(4096);
BENCHMARK(BM_ListZonePairVsMalloc)->Arg(16)->Arg(64)->Arg(256)->Arg(4096);

} // namespace

BENCHMARK_MAIN();
