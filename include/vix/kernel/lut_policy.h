// What the sorted lookup tables share: the key policy and the bisection over
// entries kept sorted by key (equal keys in insertion order).
#pragma once

#include <cstddef>

namespace vix {

enum EKeyPolicy : int {
  EKEYPOLICY_LUT = 0,      // each key at most once
  EKEYPOLICY_MULTILUT = 1, // equal keys coexist
};

namespace detail {

inline constexpr const char* kSingleKeyLutMessage =
    "lut is a singlekey lut and can not have multiple items with the same key, use "
    "EKEYPOLICY_MULTILUT if you want a multilut";

// Bisection over the n entries from `first`: the first entry for which
// before(entry key) is false (all entries for which it is true come first).
// The window halves on every probe and the step taken depends on the probe by
// arithmetic only, so the loop has no data-dependent branch. Every probe goes
// through the iterator's own checks.
template <typename It, typename Before> It LutPartitionPoint(It first, ptrdiff_t n, Before before) {
  if (n <= 0)
    return first;
  while (n > 1) {
    ptrdiff_t half = n / 2;
    It mid = first;
    mid += half;
    first += half * ptrdiff_t(before((*mid).first));
    n -= half;
  }
  if (before((*first).first))
    ++first;
  return first;
}

// The first entry whose key is not less than key.
template <typename It, typename K> It LutLowerBound(It first, ptrdiff_t n, const K& key) {
  return LutPartitionPoint(first, n, [&](const K& entry) { return entry < key; });
}

// The first entry whose key is greater than key.
template <typename It, typename K> It LutUpperBound(It first, ptrdiff_t n, const K& key) {
  return LutPartitionPoint(first, n, [&](const K& entry) { return !(key < entry); });
}

} // namespace detail

} // namespace vix
