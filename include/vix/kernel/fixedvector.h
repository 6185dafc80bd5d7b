// The engine's array with inline storage: N slots and a count, no heap
// storage, every access and every iterator step checked.
#pragma once

#include "vix/kernel/assert.h"

#include <cstdint>
#include <type_traits>

namespace vix {

template <typename T, int N> class fixedvector {
public:
  static constexpr int kmax = N;
  using value_type = T;

  // A logical position (-1 is the end) in a given array; a direction of 0 or
  // less makes dereferencing count from the back.
  template <bool Const> class basic_iterator {
    using Array = std::conditional_t<Const, const fixedvector, fixedvector>;

  public:
    using value_type = T;
    using reference = std::conditional_t<Const, const T&, T&>;
    using pointer = std::conditional_t<Const, const T*, T*>;

    basic_iterator() : mindex(-1), mdirection(1), mpfixedary(nullptr) {}
    basic_iterator(int32_t index, int32_t direction, Array* array)
        : mindex(index), mdirection(direction), mpfixedary(array) {}
    template <bool C = Const, typename = std::enable_if_t<C>>
    basic_iterator(const basic_iterator<false>& other)
        : mindex(other.mindex), mdirection(other.mdirection), mpfixedary(other.mpfixedary) {}

    bool operator==(const basic_iterator& oth) const {
      CheckSameWalk(oth);
      return mindex == oth.mindex;
    }
    bool operator!=(const basic_iterator& oth) const { return !(*this == oth); }
    bool operator>(const basic_iterator& oth) const {
      CheckSameWalk(oth);
      return mindex > oth.mindex;
    }

    reference operator*() const {
      VIX_ASSERT(mpfixedary != 0);
      const int32_t isize = mpfixedary->misize;
      VIX_ASSERT(mindex >= 0);
      VIX_ASSERT(mindex < isize);
      return mpfixedary->mSlots[mdirection > 0 ? mindex : isize - 1 - mindex];
    }
    pointer operator->() const { return &**this; }

    basic_iterator& operator++() {
      VIX_ASSERT(mpfixedary);
      mindex = Clamp(mindex + 1);
      return *this;
    }
    basic_iterator operator++(int) {
      basic_iterator old = *this;
      ++*this;
      return old;
    }
    basic_iterator& operator--() {
      VIX_ASSERT(mpfixedary);
      mindex = mindex - 1 < 0 ? -1 : mindex - 1;
      return *this;
    }
    basic_iterator operator--(int) {
      basic_iterator old = *this;
      --*this;
      return old;
    }
    basic_iterator operator+(int n) const {
      VIX_ASSERT(mpfixedary);
      return basic_iterator(Clamp(mindex + n), mdirection, mpfixedary);
    }
    basic_iterator operator-(int n) const {
      VIX_ASSERT(mpfixedary);
      int32_t index = mindex - n;
      return basic_iterator(index < 0 ? -1 : Clamp(index), mdirection, mpfixedary);
    }
    basic_iterator operator+=(int n) { return *this = *this + n; }
    basic_iterator operator-=(int n) { return *this = *this - n; }

    // Elements from oth to this; the end position counts as one past the last.
    int operator-(const basic_iterator& oth) const {
      VIX_ASSERT(mpfixedary);
      VIX_ASSERT(oth.mpfixedary);
      VIX_ASSERT(mpfixedary==oth.mpfixedary);
      VIX_ASSERT(oth.mdirection == mdirection);
      VIX_ASSERT(mindex < mpfixedary->misize);
      VIX_ASSERT(oth.mindex < oth.mpfixedary->misize);
      if (mindex == -1 && oth.mindex != -1)
        return mpfixedary->misize - oth.mindex;
      return mindex - oth.mindex;
    }

    int32_t mindex;
    int32_t mdirection;
    Array* mpfixedary;

  private:
    void CheckSameWalk(const basic_iterator& oth) const {
      VIX_ASSERT(oth.mpfixedary == mpfixedary);
      VIX_ASSERT(oth.mdirection == mdirection);
    }
    // A position at or past the count becomes the end position.
    int32_t Clamp(int32_t index) const { return index >= mpfixedary->misize ? -1 : index; }
  };

  using iterator = basic_iterator<false>;
  using const_iterator = basic_iterator<true>;

  fixedvector() : mSlots(), misize(0) {}
  explicit fixedvector(int iinitialsize) : mSlots(), misize(iinitialsize) {
    VIX_ASSERT(iinitialsize<=kmax);
  }

  int size() const { return misize; }

  T& operator[](int index) {
    CheckIndex(index);
    return mSlots[index];
  }
  const T& operator[](int index) const {
    CheckIndex(index);
    return mSlots[index];
  }

  void push_back(const T& value) {
    VIX_ASSERT((misize+1)<=kmax);
    mSlots[misize] = value;
    ++misize;
  }

  // The slot keeps its value.
  void pop_back() {
    VIX_ASSERT(misize>0);
    --misize;
  }

  // Inserts before an element; the array never fills its last slot this way.
  iterator insert(const_iterator it, const T& value) {
    const int32_t index = it.mindex;
    const int32_t isize = misize;
    VIX_ASSERT(index>=0);
    VIX_ASSERT(index<isize);
    VIX_ASSERT((isize+1)<kmax);
    for (int32_t i = isize; i > index; --i)
      mSlots[i] = mSlots[i - 1];
    mSlots[index] = value;
    ++misize;
    return iterator(it.mindex, it.mdirection, this);
  }

  void erase(const_iterator it) {
    VIX_ASSERT(it.mindex != -1);
    VIX_ASSERT(it.mindex < misize);
    VIX_ASSERT(it.mpfixedary == this);
    --misize;
    // misize never exceeds kmax; the second bound says so to the compiler,
    // which otherwise sees a read past the array (of one slot, say).
    for (int32_t i = it.mindex; i < misize && i + 1 < kmax; ++i)
      mSlots[i] = mSlots[i + 1];
    mSlots[misize] = T();
  }

  // The capacity is fixed: only N is accepted.
  void reserve(int icount) { VIX_ASSERT(kmax==icount); }
  void clear() { misize = 0; }

  iterator begin() { return iterator(misize > 0 ? 0 : -1, 1, this); }
  iterator end() { return iterator(-1, 1, this); }
  const_iterator begin() const { return const_iterator(misize > 0 ? 0 : -1, 1, this); }
  const_iterator end() const { return const_iterator(-1, 1, this); }

private:
  void CheckIndex(int index) const {
    VIX_ASSERT(index>=0);
    VIX_ASSERT(index<misize);
  }

  T mSlots[N];
  int32_t misize;
};

} // namespace vix
