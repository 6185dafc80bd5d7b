// The cost per entity of a benchmark that updates a given number of entities
// each iteration: items processed and the counter "per_entity" (seconds), so
// that the sizes of one benchmark show how that cost grows.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

namespace vixbench {

inline void ReportPerEntity(benchmark::State& state, int entities) {
  const double updates = double(state.iterations()) * double(entities);
  state.SetItemsProcessed(int64_t(updates));
    // An inverted rate is the (CPU) time per unit, shown in seconds with a
  // prefix: "312n" is 312 ns.
  state.counters["per_entity"] =
      benchmark::Counter(updates, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// 1,000, 10,000 and 100,000 entities, smallest first: the smoke run takes
// only the first.
inline void EntitySizes(benchmark::internal::Benchmark* b) { b->Arg(1000)->Arg(10000)->Arg(100000); }

} // namespace vixbench
