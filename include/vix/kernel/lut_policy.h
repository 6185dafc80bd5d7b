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

// The first of the n entries from `first` whose key is not less than key. Every
// probe goes through the iterator's own checks.
template <typename It, typename K> It LutLowerBound(It first, ptrdiff_t n, const K& key) {
  while (n > 0) {
    ptrdiff_t half = n / 2;
    It mid = first;
    mid += half;
    // Dereferencing checks mid, which also covers stepping past it; the
    // choice is made without a branch.
    const bool less = (*mid).first < key;
    first = less ? mid + 1 : first;
    n = less ? n - half - 1 : half;
  }
  return first;
}

// The first of the n entries from `first` whose key is greater than key.
template <typename It, typename K> It LutUpperBound(It first, ptrdiff_t n, const K& key) {
  while (n > 0) {
    ptrdiff_t half = n / 2;
    It mid = first;
    mid += half;
    const bool greater = key < (*mid).first;
    first = greater ? first : mid + 1;
    n = greater ? half : n - half - 1;
  }
  return first;
}

} // namespace detail

} // namespace vix
