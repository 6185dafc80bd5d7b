// The engine's sorted lookup table: a vix::vector of key/value pairs kept in
// key order, searched by bisection, with a policy that decides whether a key
// may occur more than once. Equal keys keep their insertion order.
#pragma once

#include "vix/kernel/assert.h"
#include "vix/kernel/lut_policy.h"
#include "vix/kernel/vixvector.h"

#include <utility>

namespace vix {

template <typename K, typename V, typename A = allocator<std::pair<K, V>>>
class vixlut : private vector<std::pair<K, V>, A> {
  using base = vector<std::pair<K, V>, A>;

public:
  using key_type = K;
  using mapped_type = V;
  using value_type = std::pair<K, V>;
  using typename base::const_iterator;
  using typename base::iterator;

  explicit vixlut(EKeyPolicy policy = EKEYPOLICY_LUT) : mKeyPolicy(policy) {}

  EKeyPolicy GetKeyPolicy() const { return mKeyPolicy; }
  // Existing entries are not re-examined.
  void SetKeyPolicy(EKeyPolicy policy) { mKeyPolicy = policy; }

  using base::begin;
  using base::capacity;
  using base::reserve;
  using base::empty;
  using base::end;
  using base::size;
  using base::operator[];
  using base::clear;

  iterator lower_bound(const K& key) { return detail::LutLowerBound(begin(), ptrdiff_t(size()), key); }
  const_iterator lower_bound(const K& key) const {
    return detail::LutLowerBound(begin(), ptrdiff_t(size()), key);
  }
  iterator upper_bound(const K& key) { return detail::LutUpperBound(begin(), ptrdiff_t(size()), key); }
  const_iterator upper_bound(const K& key) const {
    return detail::LutUpperBound(begin(), ptrdiff_t(size()), key);
  }

  // The earliest inserted entry with this key, or end().
  iterator find(const K& key) { return Find(*this, key); }
  const_iterator find(const K& key) const { return Find(*this, key); }

  // Inserts after every entry with an equal key; under the single-key policy
  // an existing key stops the program.
  iterator insert(const K& key, const V& value) { return insert(value_type(key, value)); }
  iterator insert(const value_type& item) {
    // A table that takes a key more than once needs no search for it.
    VIX_ASSERT_MSG(mKeyPolicy == EKEYPOLICY_MULTILUT || find(item.first) == end(),
                   detail::kSingleKeyLutMessage);
    // A key no less than the last one goes to the end without a search: a
    // table filled in key order (an entity's components from its archetype's
    // table, a file's sorted items) takes its entries one compare each.
    if (empty() || !(item.first < base::back().first)) {
      base::push_back(item);
      return begin() + ptrdiff_t(size() - 1);
    }
    return base::insert(upper_bound(item.first), item);
  }

  void erase(const_iterator it) { base::erase(it); }

private:
  template <typename Self> static auto Find(Self& self, const K& key) {
    auto pos = self.lower_bound(key);
    if (pos == self.end())
      return pos;
    if ((*pos).first != key)
      return self.end();
    return pos;
  }

  EKeyPolicy mKeyPolicy;
};

} // namespace vix
