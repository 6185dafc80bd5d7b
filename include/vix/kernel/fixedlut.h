// A sorted key/value table stored inline in a fixedvector, with the key
// policies and the search order of vix::vixlut.
#pragma once

#include "vix/kernel/assert.h"
#include "vix/kernel/fixedvector.h"
#include "vix/kernel/lut_policy.h"

#include <utility>

namespace vix {

// Keeps key/value pairs in ascending key order in inline slots, so lookups bisect instead of
// scanning. Insertion finds its place with the same search, which is what keeps the order. Writing
// through an iterator or operator[] can change a key without re-sorting, and the searches rely on
// the order.
template <typename K, typename V, int N> class fixedlut {
  using Entries = fixedvector<std::pair<K, V>, N>;

public:
  using key_type = K;
  using mapped_type = V;
  using value_type = std::pair<K, V>;
  using iterator = typename Entries::iterator;
  using const_iterator = typename Entries::const_iterator;

  fixedlut() : mKeyPolicy(EKEYPOLICY_LUT) {}
  explicit fixedlut(EKeyPolicy policy) : mKeyPolicy(policy) {}

  EKeyPolicy GetKeyPolicy() const { return mKeyPolicy; }
  // Only insert consults the policy; entries already stored are not checked again.
  void SetKeyPolicy(EKeyPolicy policy) { mKeyPolicy = policy; }

  int size() const { return mEntries.size(); }
  iterator begin() { return mEntries.begin(); }
  iterator end() { return mEntries.end(); }
  const_iterator begin() const { return mEntries.begin(); }
  const_iterator end() const { return mEntries.end(); }
  value_type& operator[](int index) { return mEntries[index]; }
  const value_type& operator[](int index) const { return mEntries[index]; }
  void erase(const_iterator it) { mEntries.erase(it); }

  // When no entry qualifies, the iterator's step past the last entry becomes -1, which equals
  // end().
  iterator lower_bound(const K& key) { return detail::LutLowerBound(begin(), size(), key); }
  const_iterator lower_bound(const K& key) const { return detail::LutLowerBound(begin(), size(), key); }
  iterator upper_bound(const K& key) { return detail::LutUpperBound(begin(), size(), key); }
  const_iterator upper_bound(const K& key) const { return detail::LutUpperBound(begin(), size(), key); }

  iterator find(const K& key) { return Find(*this, key); }
  const_iterator find(const K& key) const { return Find(*this, key); }

  // Inserts after every entry with an equal key; a full table, or an existing
  // key under the single-key policy, stops the program.
  iterator insert(const K& key, const V& value) {
    VIX_ASSERT_MSG(find(key) == end() || mKeyPolicy == EKEYPOLICY_MULTILUT,
                   detail::kSingleKeyLutMessage);
    iterator pos = upper_bound(key);
    // The end position is index -1, which the vector's insert rejects, so a new last entry is
    // appended instead. With keys 1, 3, 3, 5, inserting 3 gives position 3 and moves 5 to index 4.
    if (pos != end()) {
      mEntries.insert(pos, value_type(key, value));
      // Still valid after the shift, because the iterator holds an index, not an address.
      return pos;
    }
    mEntries.push_back(value_type(key, value));
    return iterator(mEntries.size() - 1, 1, &mEntries);
  }

private:
  template <typename Self> static auto Find(Self& self, const K& key) {
    auto pos = self.lower_bound(key);
    // The end test comes first because dereferencing the end position asserts.
    if (pos == self.end() || (*pos).first != key)
      return self.end();
    return pos;
  }

  Entries mEntries;
  EKeyPolicy mKeyPolicy;
};

} // namespace vix
