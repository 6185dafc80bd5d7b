// String pool interning against std::unordered_set<std::string> on the C
// library's heap, and the two-register CRC hash against the memory bandwidth
// of memcpy. BM_InternRatio times both interning runs in each iteration and
// reports pool/set, the pool's time over the set's.
#include "vix/kernel/string_crc.h"
#include "vix/kernel/string_pool.h"
#include "vix/mem/memmanager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <random>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

// Two independent comparisons share this program. The hash and memcpy each go over one buffer of
// this size, so their bytes per second compare directly. For interning, Names prepares a shuffled
// list outside the timed loop, and InternInPool and InternInSet each fill a new, empty container
// from it and destroy it again, so growth, lookup and teardown are all timed. The size must stay
// below 2 GiB because the hash takes its length as int32_t.
constexpr size_t kHashBytes = size_t(64) << 20;

void BM_CrcHashMemory64MiB(benchmark::State& state) {
  std::vector<unsigned char> data(kHashBytes);
  // The product repeats every 256 bytes, and the shift adds one per 512-byte block: byte 0 is 0,
  // byte 1 is 131, byte 512 is 1. Writing the buffer also touches its pages before timing starts.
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
    // Makes the compiler treat memory as read here, so that the copies are not optimised away.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kHashBytes));
}

// The C library's heap, so that the set does not run on the engine's zones
// (the global operator new of the program is the engine's).
template <typename T> struct MallocAllocator {
  using value_type = T;
  MallocAllocator() = default;
  // The set rebinds its allocator to its node and bucket types, which needs this conversion from
  // an allocator of another type.
  template <typename U> MallocAllocator(const MallocAllocator<U>&) {}
  T* allocate(size_t n) {
    if (void* p = std::malloc(n * sizeof(T)))
      return static_cast<T*>(p);
    // Containers expect a failed allocation to throw; they do not test for null.
    throw std::bad_alloc();
  }
  void deallocate(T* p, size_t) { std::free(p); }
  // There is no state, so memory from one instance may be freed through another.
  template <typename U> bool operator==(const MallocAllocator<U>&) const { return true; }
  template <typename U> bool operator!=(const MallocAllocator<U>&) const { return false; }
};
using HeapString = std::basic_string<char, std::char_traits<char>, MallocAllocator<char>>;
// The standard library has no std::hash for strings with a custom allocator; hashing through a
// string_view fills the gap without copying the text.
struct HeapStringHash {
  size_t operator()(const HeapString& s) const { return std::hash<std::string_view>()(s); }
};
using HeapStringSet = std::unordered_set<HeapString, HeapStringHash, std::equal_to<HeapString>,
                                         MallocAllocator<HeapString>>;

// n names, each distinct text twice (50% repeats), in random order.
std::vector<HeapString> Names(int64_t n) {
  std::vector<HeapString> names;
  names.reserve(size_t(n));
  for (int64_t i = 0; i < n; ++i) {
    char text[64];
    // Halving i makes the pairs: 0 and 1 both give actor/0, 2 and 3 give actor/1, so 10,000 names
    // hold 5,000 texts.
    std::snprintf(text, sizeof(text), "actor/%lld", static_cast<long long>(i / 2));
    names.emplace_back(text);
  }
  // The fixed seed gives the pool and the set the same order for the same n.
  std::shuffle(names.begin(), names.end(), std::mt19937(99));
  return names;
}

// The pool frees its copies when it goes.
void InternInPool(const std::vector<HeapString>& names) {
  vix::StringPool pool;
  for (const HeapString& name : names)
    benchmark::DoNotOptimize(pool.Add(vix::PieceString(name.data(), name.size())));
}

void InternInSet(const std::vector<HeapString>& names) {
  HeapStringSet set;
  for (const HeapString& name : names)
    benchmark::DoNotOptimize(set.insert(name).first);
}

void BM_StringPoolIntern(benchmark::State& state) {
  auto names = Names(state.range(0));
  for (auto _ : state)
    InternInPool(names);
  // Counts names offered, repeats included, not distinct texts stored.
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_UnorderedSetIntern(benchmark::State& state) {
  auto names = Names(state.range(0));
  for (auto _ : state)
    InternInSet(names);
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

// Alternating the two within an iteration exposes both to the same drift in machine speed. The
// benchmark's own time column covers the pair together.
void BM_InternRatio(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  auto names = Names(state.range(0));
  Clock::duration pool{}, set{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    InternInPool(names);
    const auto t1 = Clock::now();
    InternInSet(names);
    pool += t1 - t0;
    set += Clock::now() - t1;
  }
  const double runs = double(state.iterations());
  state.counters["pool_ms"] = std::chrono::duration<double, std::milli>(pool).count() / runs;
  state.counters["set_ms"] = std::chrono::duration<double, std::milli>(set).count() / runs;
  // Made from the totals, so the iteration count cancels out; 30 ms against 60 ms gives 0.5, the
  // pool taking half the set's time.
  state.counters["pool/set"] = double(pool.count()) / double(set.count());
}

BENCHMARK(BM_StringPoolIntern)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnorderedSetIntern)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InternRatio)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_CrcHashMemory64MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy64MiB)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
