// The radix sorter against std::stable_sort, with its shortcuts.
#include "vix/gfx/renderer/radixsort.h"
#include "vix/kernel/random.h"
#include "vix/mem/vixmem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

using vix::lev2::RadixSort;

// Sorts inside a pushed temporary state and copies the ranks out.
std::vector<uint32_t> Ranks(RadixSort& sorter, const std::vector<uint32_t>& keys, bool isSigned) {
  vix::CMemoryManager* memory = vix::GetCurrentMemoryManager();
  // Sort takes its rank arrays from temporary frame memory, so they last only as long as the state
  // pushed here.
  memory->PushTemp(__FILE__, __LINE__);
  sorter.Sort(keys.data(), static_cast<uint32_t>(keys.size()), isSigned);
  // The copy has to come before PopTemp, which gives the ranks' memory back.
  std::vector<uint32_t> out(sorter.GetRanks(), sorter.GetRanks() + keys.size());
  memory->PopTemp();
  return out;
}

// The reference sorts indices rather than keys. Stability leaves equal keys in input order, so {5,
// 3, 5, 1} gives {3, 1, 0, 2}.
std::vector<uint32_t> Expected(const std::vector<uint32_t>& keys, bool isSigned) {
  std::vector<uint32_t> idx(keys.size());
  std::iota(idx.begin(), idx.end(), 0u);
  std::stable_sort(idx.begin(), idx.end(), [&](uint32_t a, uint32_t b) {
    // The same bits order differently here: 0x80000000 is the lowest signed value but lies above
    // 0x7fffffff as unsigned.
    if (isSigned)
      return static_cast<int32_t>(keys[a]) < static_cast<int32_t>(keys[b]);
    return keys[a] < keys[b];
  });
  return idx;
}

uint32_t Random32() {
  return (uint32_t(vix::Rand()) << 17) ^ (uint32_t(vix::Rand()) << 2) ^ uint32_t(vix::Rand());
}

// make is a function pointer, so the keys are drawn inside the test, after SRand, and not when the
// suite is registered.
struct KeySet {
  const char* name;
  std::vector<uint32_t> (*make)();
};

std::vector<uint32_t> RandomKeys() {
  std::vector<uint32_t> k(5000);
  for (auto& v : k)
    v = Random32();
  return k;
}
// With 5000 keys from 7 values, some value occurs at least 715 times, so a sort that is not stable
// would show in the ranks.
std::vector<uint32_t> ManyEqualKeys() {
  std::vector<uint32_t> k(5000);
  const uint32_t pool[] = {0u, 4u, 0x1ffffffeu, 0x7fffff00u, 0x7ffffffeu, 0x80000000u, 0xFFFFFFFFu};
  for (auto& v : k)
    v = pool[vix::Rand() % 7];
  return k;
}
// Keys up to 299 (0x12B) leave the two upper bytes zero, so only the two lower bytes decide the
// order.
std::vector<uint32_t> SmallKeys() {
  std::vector<uint32_t> k(5000);
  for (auto& v : k)
    v = uint32_t(vix::Rand() % 300);
  return k;
}
// In order for the unsigned run only: read as signed, the keys from 0x80000000 up are negative and
// belong in front.
std::vector<uint32_t> SortedKeys() {
  auto k = RandomKeys();
  std::sort(k.begin(), k.end());
  return k;
}
std::vector<uint32_t> SignedSortedKeys() {
  auto k = RandomKeys();
  std::sort(k.begin(), k.end(), [](uint32_t a, uint32_t b) { return int32_t(a) < int32_t(b); });
  return k;
}
std::vector<uint32_t> ReversedKeys() {
  auto k = SortedKeys();
  std::reverse(k.begin(), k.end());
  return k;
}

class RadixSortAgainstStableSort : public ::testing::TestWithParam<KeySet> {};

TEST_P(RadixSortAgainstStableSort, SignedAndUnsignedOrdersMatch) {
  vix::SRand(1234);
  const std::vector<uint32_t> keys = GetParam().make();
  RadixSort sorter;
  EXPECT_EQ(Ranks(sorter, keys, false), Expected(keys, false));
  EXPECT_EQ(Ranks(sorter, keys, true), Expected(keys, true));
}

INSTANTIATE_TEST_SUITE_P(KeySets, RadixSortAgainstStableSort,
                         ::testing::Values(KeySet{"Random", RandomKeys}, KeySet{"ManyEqual", ManyEqualKeys},
                                           KeySet{"Small", SmallKeys}, KeySet{"Sorted", SortedKeys},
                                           KeySet{"SignedSorted", SignedSortedKeys},
                                           KeySet{"Reversed", ReversedKeys}),
                         [](const auto& info) { return std::string(info.param.name); });

struct RankCase {
  std::vector<uint32_t> keys;
  bool isSigned;
  std::vector<uint32_t> ranks;
  uint32_t passes;
};

TEST(RadixSort, DocumentedCases) {
  const uint32_t m1 = 0xFFFFFFFFu, mmin = 0x80000000u;
  // The expected counts follow the bytes in which the keys differ, with 0 for keys already in
  // order. {5, 3, 5, 1} differs in the low byte only, giving 1; {m1, 0} is ordered as -1, 0 but
  // needs 4 passes as unsigned.
  const RankCase cases[] = {
      {{7}, false, {0}, 0},
      {{5, 3, 5, 1}, false, {3, 1, 0, 2}, 1},
      {{1, m1, mmin, 0}, true, {2, 1, 3, 0}, 4},
      {{1, m1, mmin, 0}, false, {3, 0, 2, 1}, 4},
      {{0x12345605, 0x12345601, 0x12345603}, false, {1, 2, 0}, 1},
      {{9, 9, 9, 9}, true, {0, 1, 2, 3}, 0},
      {{m1, 0}, true, {0, 1}, 0},
      {{m1, 0}, false, {1, 0}, 4},
  };
  for (const RankCase& c : cases) {
    RadixSort sorter;
    EXPECT_EQ(Ranks(sorter, c.keys, c.isSigned), c.ranks) << c.keys.size() << " keys";
    EXPECT_EQ(sorter.GetPassCount(), c.passes) << c.keys.size() << " keys";
  }
}

TEST(RadixSort, NullOrEmptyInputChangesNothing) {
  RadixSort sorter;
  const uint32_t key = 3;
  sorter.Sort(nullptr, 4, true);
  EXPECT_EQ(sorter.GetRanks(), nullptr);
  sorter.Sort(&key, 0, true);
  EXPECT_EQ(sorter.GetRanks(), nullptr);
}

TEST(RadixSort, RankArraysComeFromTemporaryFrameMemory) {
  vix::CMemoryManager* memory = vix::GetCurrentMemoryManager();
  // Temporary memory grows downwards: after the sort TemporaryEnd lies below this value, the ranks
  // sit between the two, and PopTemp moves the end back.
  const uintptr_t before = memory->GetFrameZone().TemporaryEnd();
  memory->PushTemp(__FILE__, __LINE__);
  RadixSort sorter;
  const std::vector<uint32_t> keys = {3, 2, 1};
  sorter.Sort(keys.data(), 3, false);
  const uintptr_t ranks = reinterpret_cast<uintptr_t>(sorter.GetRanks());
  EXPECT_GE(ranks, memory->GetFrameZone().TemporaryEnd());
  EXPECT_LT(ranks, before);
  memory->PopTemp();
  EXPECT_EQ(memory->GetFrameZone().TemporaryEnd(), before);
}

} // namespace
