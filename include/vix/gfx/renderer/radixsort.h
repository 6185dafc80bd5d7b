// Least-significant-byte-first radix sort of 32-bit keys answering a rank
// array (a permutation) instead of moving the keys. Stable; sorted input
// costs no pass and passes over a byte shared by every key are skipped.
//
// The rank arrays come from the current memory manager's temporary frame
// memory: push a temporary state before Sort and read the ranks before
// popping it.
#pragma once

#include <cstdint>

namespace vix::lev2 {

class RadixSort {
public:
  RadixSort();
  ~RadixSort();
  RadixSort(const RadixSort&) = delete;
  RadixSort& operator=(const RadixSort&) = delete;

  // After the call keys[GetRanks()[0]], keys[GetRanks()[1]], ... ascend
  // (two's-complement order when isSigned), equal keys in index order.
  // Null keys or a count of 0 change nothing.
  RadixSort& Sort(const uint32_t* keys, uint32_t count, bool isSigned);

  const uint32_t* GetRanks() const { return mpRanks; }
  // Number of scatter passes the last sort ran (0 for sorted input).
  uint32_t GetPassCount() const { return muPasses; }

private:
  bool BuildHistograms(const uint32_t* keys, uint32_t count, bool isSigned);

  uint32_t* mpHistogram = nullptr; // 4 x 256 counters, byte 0 least significant
  uint32_t* mpOffset = nullptr;    // 256 bucket starts
  uint32_t* mpRanks = nullptr;
  uint32_t* mpRanks2 = nullptr;
  uint32_t muPasses = 0;
};

} // namespace vix::lev2
