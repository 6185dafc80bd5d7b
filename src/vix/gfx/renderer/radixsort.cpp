/*
 * Sorts 32-bit keys without moving them: the result is a list of indices in ascending key order.
 * One run over the keys counts all four byte positions and notices an input already in order.
 * Otherwise up to four stable passes, lowest byte first, move the indices between two rank arrays.
 * These arrays are temporary memory taken anew by each sort, so the ranks must be read before that
 * memory is released.
 */
#include "vix/gfx/renderer/radixsort.h"

#include "vix/kernel/assert.h"
#include "vix/mem/vixmem.h"

#include <cstring>
#include <utility>

namespace vix::lev2 {

namespace {
constexpr uint32_t kHistogramEntries = 1024;
constexpr uint32_t kOffsetEntries = 256;

inline uint32_t ByteOf(uint32_t key, uint32_t j) { return (key >> (8 * j)) & 0xFFu; }
} // namespace

RadixSort::RadixSort() {
  mpHistogram = new (vix::MemNewArrayList) uint32_t[kHistogramEntries];
  mpOffset = new (vix::MemNewArrayList) uint32_t[kOffsetEntries];
}

RadixSort::~RadixSort() {
  vix::MemDeleteArray(mpOffset);
  vix::MemDeleteArray(mpHistogram);
}

// Counts the bytes of every key into the histograms while checking the order;
// answers true when the input already ascends.
bool RadixSort::BuildHistograms(const uint32_t* keys, uint32_t count, bool isSigned) {
  std::memset(mpHistogram, 0, kHistogramEntries * sizeof(uint32_t));
  uint32_t* h0 = mpHistogram;
  uint32_t* h1 = mpHistogram + 256;
  uint32_t* h2 = mpHistogram + 512;
  uint32_t* h3 = mpHistogram + 768;
  auto count4 = [&](uint32_t key) {
    h0[key & 0xFF]++;
    h1[(key >> 8) & 0xFF]++;
    h2[(key >> 16) & 0xFF]++;
    h3[key >> 24]++;
  };
  uint32_t i = 0;
  if (isSigned) {
    // Reads the first key unasked, so the count must be at least 1; Sort sees to that.
    int32_t previous = static_cast<int32_t>(keys[0]);
    for (; i < count; ++i) {
      const int32_t key = static_cast<int32_t>(keys[i]);
      if (key < previous)
        break;
      count4(keys[i]);
      previous = key;
    }
  } else {
    uint32_t previous = keys[0];
    for (; i < count; ++i) {
      if (keys[i] < previous)
        break;
      count4(keys[i]);
      previous = keys[i];
    }
  }
  if (i == count)
    return true;
  // The key that broke the order is not counted yet, so counting goes on at the same i.
  for (; i < count; ++i)
    count4(keys[i]);
  return false;
}

RadixSort& RadixSort::Sort(const uint32_t* keys, uint32_t count, bool isSigned) {
  if (keys == nullptr || count == 0)
    return *this;
  muPasses = 0;
  mpRanks = new (vix::MemNewArrayTemp) uint32_t[count];
  mpRanks2 = new (vix::MemNewArrayTemp) uint32_t[count];
  VIX_ASSERT_MSG(mpRanks != nullptr && mpRanks2 != nullptr, "radix mem prob");
  // The identity order is already the answer when the keys ascend.
  for (uint32_t i = 0; i < count; ++i)
    mpRanks[i] = i;

  if (BuildHistograms(keys, count, isSigned))
    return *this;

  uint32_t negatives = 0;
  // Top bytes from 128 up have the sign bit set, so their counts add up to the number of negative
  // keys.
  if (isSigned)
    for (uint32_t b = 128; b < 256; ++b)
      negatives += mpHistogram[768 + b];

  for (uint32_t j = 0; j < 4; ++j) {
    const uint32_t* histogram = mpHistogram + 256 * j;
    // When all keys share this byte, the pass would change nothing.
    if (histogram[ByteOf(keys[0], j)] == count)
      continue;
    // Negative keys go first: for 5, -1, 3 the bucket of -1 starts at 0 and the others start at 1.
    if (j == 3 && isSigned) {
      mpOffset[0] = negatives;
      for (uint32_t b = 1; b < 128; ++b)
        mpOffset[b] = mpOffset[b - 1] + histogram[b - 1];
      mpOffset[128] = 0;
      for (uint32_t b = 129; b < 256; ++b)
        mpOffset[b] = mpOffset[b - 1] + histogram[b - 1];
    } else {
      mpOffset[0] = 0;
      for (uint32_t b = 1; b < 256; ++b)
        mpOffset[b] = mpOffset[b - 1] + histogram[b - 1];
    }
    const uint32_t shift = 8 * j;
    for (uint32_t r = 0; r < count; ++r) {
      const uint32_t index = mpRanks[r];
      // Taking indices in their present order keeps equal bytes in the order of the earlier
      // passes, on which the whole sort depends.
      mpRanks2[mpOffset[(keys[index] >> shift) & 0xFF]++] = index;
    }
    std::swap(mpRanks, mpRanks2);
    ++muPasses;
  }
  return *this;
}

} // namespace vix::lev2
