// The engine's growable array and its allocator.
//
// vix::vector keeps its storage in one block from the global array allocation
// functions (so from the current memory manager), doubles its capacity when it
// grows and never shrinks. Indexed access is unchecked; every iterator carries
// the bounds of the vector at the moment it was made and checks them when it is
// dereferenced or incremented. Misuse stops the program.
#pragma once

#include "vix/kernel/assert.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>
#include <type_traits>
#include <utility>

namespace vix {

// Stateless allocator over the global array allocation functions.
template <typename T> class allocator {
public:
  using value_type = T;
  using pointer = T*;
  using const_pointer = const T*;
  using reference = T&;
  using const_reference = const T&;
  using size_type = size_t;
  using difference_type = ptrdiff_t;
  template <typename U> struct rebind {
    using other = allocator<U>;
  };

  allocator() = default;
  template <typename U> allocator(const allocator<U>&) {}

  // n elements' worth of zero-filled bytes, or null when the memory is
  // exhausted.
  T* allocate(size_t n) {
    size_t bytes = n * sizeof(T);
    if constexpr (alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
      return static_cast<T*>(::operator new[](bytes, std::align_val_t(alignof(T)), std::nothrow));
    else
      return static_cast<T*>(::operator new[](bytes, std::nothrow));
  }
  void deallocate(T* p, size_t = 0) {
    if constexpr (alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
      ::operator delete[](p, std::align_val_t(alignof(T)));
    else
      ::operator delete[](p);
  }
  void construct(T* p, const T& value) {
    if (p != nullptr)
      ::new (static_cast<void*>(p)) T(value);
  }
  void destroy(T* p) { p->~T(); }
  T* address(T& x) const { return &x; }
  const T* address(const T& x) const { return &x; }

  template <typename U> bool operator==(const allocator<U>&) const { return true; }
};

namespace detail {

// Types whose bytes can be moved to another address without running a
// constructor; every other type is relocated by move construction.
template <typename T>
inline constexpr bool kRelocatesAsBytes =
    std::is_trivially_copyable_v<T> ||
    (std::is_trivially_copy_constructible_v<T> && std::is_trivially_destructible_v<T>);

// The range check of every iterator use: a is the position, s the first bound
// and f the last one (addresses, so that bounds of an empty vector compare
// without any pointer arithmetic).
inline intptr_t VectorRangeCheck(intptr_t a, intptr_t s, intptr_t f) {
  VIX_ASSERT(a <= f && s <= a);
  return a;
}

// The mirrored check of reverse iterators: s is the start (the last element)
// and f the final bound (the first element).
inline intptr_t VectorReverseRangeCheck(intptr_t a, intptr_t s, intptr_t f) {
  VIX_ASSERT(a >= f && s >= a);
  return a;
}

} // namespace detail

template <typename T, typename A = allocator<T>> class vector {
public:
  using value_type = T;
  using size_type = size_t;
  using difference_type = ptrdiff_t;
  using reference = T&;
  using const_reference = const T&;
  using allocator_type = A;

  // A snapshot of the vector's bounds: the position and the first and last
  // element addresses when the iterator was made.
  template <bool Const> class basic_iterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = ptrdiff_t;
    using pointer = std::conditional_t<Const, const T*, T*>;
    using reference = std::conditional_t<Const, const T&, T&>;

    basic_iterator() : mPos(0), mFirst(0), mLast(0) {}
    basic_iterator(intptr_t pos, intptr_t first, intptr_t last)
        : mPos(pos), mFirst(first), mLast(last) {}
    // Mutable iterators convert to const ones.
    template <bool C = Const, typename = std::enable_if_t<C>>
    basic_iterator(const basic_iterator<false>& other)
        : mPos(other.mPos), mFirst(other.mFirst), mLast(other.mLast) {}

    reference operator*() const {
      return *reinterpret_cast<pointer>(detail::VectorRangeCheck(mPos, mFirst, mLast));
    }
    pointer operator->() const { return &**this; }

    basic_iterator& operator++() {
      mPos = detail::VectorRangeCheck(mPos, mFirst, mLast) + intptr_t(sizeof(T));
      return *this;
    }
    basic_iterator operator++(int) {
      basic_iterator old = *this;
      ++*this;
      return old;
    }
    basic_iterator& operator+=(ptrdiff_t n) {
      mPos += n * intptr_t(sizeof(T));
      return *this;
    }
    basic_iterator operator+(ptrdiff_t n) const { return basic_iterator(*this) += n; }
    basic_iterator operator-(ptrdiff_t n) const { return basic_iterator(*this) += -n; }
    ptrdiff_t operator-(const basic_iterator& other) const {
      return (mPos - other.mPos) / intptr_t(sizeof(T));
    }
    bool operator==(const basic_iterator& other) const { return mPos == other.mPos; }
    bool operator!=(const basic_iterator& other) const { return mPos != other.mPos; }

  private:
    friend class vector;
    friend class basic_iterator<true>;
    intptr_t mPos;
    intptr_t mFirst;
    intptr_t mLast;
  };

  using iterator = basic_iterator<false>;
  using const_iterator = basic_iterator<true>;

  // Reverse iterators start on the last element and end before the first.
  template <bool Const> class basic_reverse_iterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = ptrdiff_t;
    using pointer = std::conditional_t<Const, const T*, T*>;
    using reference = std::conditional_t<Const, const T&, T&>;

    basic_reverse_iterator(intptr_t pos, intptr_t start, intptr_t final)
        : mPos(pos), mStart(start), mFinal(final) {}

    reference operator*() const {
      return *reinterpret_cast<pointer>(detail::VectorReverseRangeCheck(mPos, mStart, mFinal));
    }
    pointer operator->() const { return &**this; }
    basic_reverse_iterator& operator++() {
      mPos = detail::VectorReverseRangeCheck(mPos, mStart, mFinal) - intptr_t(sizeof(T));
      return *this;
    }
    bool operator==(const basic_reverse_iterator& other) const { return mPos == other.mPos; }
    bool operator!=(const basic_reverse_iterator& other) const { return mPos != other.mPos; }

  private:
    intptr_t mPos;
    intptr_t mStart;
    intptr_t mFinal;
  };

  using reverse_iterator = basic_reverse_iterator<false>;
  using const_reverse_iterator = basic_reverse_iterator<true>;

  vector() : m_size(0), mCapacity(0), mpData(nullptr) {}

  // n copies of value in exactly n slots.
  vector(size_t n, const T& value) : vector() {
    if (n > 0) {
      reserve(n);
      for (size_t i = 0; i < n; ++i)
        push_back(value);
    }
  }

  // Deep copies: two vectors never share a block.
  vector(const vector& other) : vector() { CopyFrom(other); }
  vector& operator=(const vector& other) {
    if (this != &other) {
      clear();
      CopyFrom(other);
    }
    return *this;
  }
  vector(vector&& other) noexcept : m_size(other.m_size), mCapacity(other.mCapacity), mpData(other.mpData) {
    other.m_size = 0;
    other.mCapacity = 0;
    other.mpData = nullptr;
  }
  vector& operator=(vector&& other) noexcept {
    if (this != &other) {
      Release();
      std::swap(m_size, other.m_size);
      std::swap(mCapacity, other.mCapacity);
      std::swap(mpData, other.mpData);
    }
    return *this;
  }

  ~vector() { Release(); }

  size_t size() const { return size_t(m_size); }
  size_t capacity() const { return mCapacity; }
  bool empty() const { return m_size == 0; }

  T& operator[](size_t i) { return mpData[i]; }
  const T& operator[](size_t i) const { return mpData[i]; }

  T& at(size_t index) { return mpData[CheckIndex(index)]; }
  const T& at(size_t index) const { return mpData[CheckIndex(index)]; }

  T& back() { return *rbegin(); }
  const T& back() const { return *rbegin(); }

  iterator begin() { return iterator(Address(0), Address(0), Address(m_size - 1)); }
  iterator end() { return iterator(Address(m_size), Address(0), Address(m_size - 1)); }
  const_iterator begin() const { return const_iterator(Address(0), Address(0), Address(m_size - 1)); }
  const_iterator end() const {
    return const_iterator(Address(m_size), Address(0), Address(m_size - 1));
  }
  const_iterator cbegin() const { return begin(); }
  const_iterator cend() const { return end(); }

  reverse_iterator rbegin() {
    return reverse_iterator(Address(m_size - 1), Address(m_size - 1), Address(0));
  }
  reverse_iterator rend() { return reverse_iterator(Address(-1), Address(m_size - 1), Address(0)); }
  const_reverse_iterator rbegin() const {
    return const_reverse_iterator(Address(m_size - 1), Address(m_size - 1), Address(0));
  }
  const_reverse_iterator rend() const {
    return const_reverse_iterator(Address(-1), Address(m_size - 1), Address(0));
  }

  // Grows to at least n slots: the capacity doubles until it holds n (an
  // empty vector gets exactly n). Never shrinks.
  void reserve(size_t n) {
    uint64_t oldcapacity = mCapacity;
    uint64_t capacity = oldcapacity == 0 ? n : oldcapacity;
    while (n > capacity)
      capacity *= 2;
    if (capacity <= oldcapacity)
      return;
    T* newdata = capacity <= UINT32_MAX ? A().allocate(size_t(capacity)) : nullptr;
    VIX_ASSERT(newdata);
    if (mpData != nullptr) {
      if constexpr (detail::kRelocatesAsBytes<T>) {
        std::memcpy(static_cast<void*>(newdata), static_cast<const void*>(mpData),
                    size_t(oldcapacity) * sizeof(T));
      } else {
        for (int32_t i = 0; i < m_size; ++i) {
          ::new (static_cast<void*>(newdata + i)) T(std::move(mpData[i]));
          mpData[i].~T();
        }
      }
      A().deallocate(mpData, size_t(oldcapacity));
    }
    // The new block arrives zero-filled, so slots that hold no element read as
    // zero bytes.
    mpData = newdata;
    mCapacity = uint32_t(capacity);
  }

  void push_back(const T& value) {
    if (size_t(m_size) < mCapacity) {
      // Same as insert(end(), value), whose checks always pass here.
      ::new (static_cast<void*>(mpData + m_size)) T(value);
      ++m_size;
      return;
    }
    if (Holds(&value)) {
      // The value lives in the block that growth releases.
      T copy(value);
      reserve(size_t(m_size) + 1);
      ::new (static_cast<void*>(mpData + m_size)) T(std::move(copy));
    } else {
      reserve(size_t(m_size) + 1);
      ::new (static_cast<void*>(mpData + m_size)) T(value);
    }
    ++m_size;
  }

  void pop_back() {
    VIX_ASSERT(m_size > 0);
    --m_size;
    mpData[m_size].~T();
  }

  // Keeps the first n elements, or appends copies of value up to n.
  void resize(size_t n, const T& value = T()) {
    if (n > size_t(m_size) && Holds(&value)) {
      T copy(value);
      resize(n, copy);
      return;
    }
    reserve(n);
    for (size_t i = size_t(m_size); i < n; ++i)
      ::new (static_cast<void*>(mpData + i)) T(value);
    for (size_t i = n; i < size_t(m_size); ++i)
      mpData[i].~T();
    m_size = int32_t(n);
  }

  // Inserts a copy of value before pos; returns an iterator on it.
  iterator insert(const_iterator pos, const T& value) {
    detail::VectorRangeCheck(pos.mPos, pos.mFirst, pos.mLast + intptr_t(sizeof(T)));
    if (Holds(&value)) {
      T copy(value);
      return insert(pos, copy);
    }
    int32_t index = int32_t((pos.mPos - Address(0)) / intptr_t(sizeof(T)));
    if (size_t(m_size) == mCapacity)
      reserve(size_t(m_size) + 1);
    Shift(index + 1, index, m_size - index);
    ::new (static_cast<void*>(mpData + index)) T(value);
    ++m_size;
    return iterator(Address(index), Address(0), Address(m_size - 1));
  }

  // Removes the element at pos, keeping the order of the others.
  void erase(const_iterator pos) {
    detail::VectorRangeCheck(pos.mPos, pos.mFirst, pos.mLast + intptr_t(sizeof(T)));
    // The end position passes the check above but designates no element.
    detail::VectorRangeCheck(pos.mPos, pos.mFirst, pos.mLast);
    int32_t index = int32_t((pos.mPos - Address(0)) / intptr_t(sizeof(T)));
    mpData[index].~T();
    --m_size;
    Shift(index, index + 1, m_size - index);
  }

  // Removes [itfirst, itlast); an empty range is an error.
  void erase(const_iterator itfirst, const_iterator itlast) {
    intptr_t first = itfirst.mPos;
    intptr_t last = itlast.mPos;
    VIX_ASSERT(first < last);
    detail::VectorRangeCheck(first, itfirst.mFirst, itfirst.mLast + intptr_t(sizeof(T)));
    detail::VectorRangeCheck(last, itlast.mFirst, itlast.mLast + intptr_t(sizeof(T)));
    int32_t from = int32_t((first - Address(0)) / intptr_t(sizeof(T)));
    int32_t to = int32_t((last - Address(0)) / intptr_t(sizeof(T)));
    int32_t n = to - from;
    for (int32_t k = from; k < to; ++k)
      mpData[k].~T();
    Shift(from, to, m_size - to);
    m_size -= n;
  }

  // Destroys every element; the storage stays.
  void clear() {
    for (int32_t i = 0; i < m_size; ++i)
      mpData[i].~T();
    m_size = 0;
  }

private:
  intptr_t Address(int32_t index) const {
    return reinterpret_cast<intptr_t>(mpData) + intptr_t(index) * intptr_t(sizeof(T));
  }

  // Moves count elements from slot src to slot dst (source slots end up
  // destroyed), in an order that never overwrites a source not yet moved.
  void Shift(int32_t dst, int32_t src, int32_t count) {
    if (count <= 0)
      return;
    if constexpr (detail::kRelocatesAsBytes<T>) {
      std::memmove(static_cast<void*>(mpData + dst), static_cast<const void*>(mpData + src),
                   size_t(count) * sizeof(T));
    } else if (dst > src) {
      for (int32_t k = count - 1; k >= 0; --k) {
        ::new (static_cast<void*>(mpData + dst + k)) T(std::move(mpData[src + k]));
        mpData[src + k].~T();
      }
    } else {
      for (int32_t k = 0; k < count; ++k) {
        ::new (static_cast<void*>(mpData + dst + k)) T(std::move(mpData[src + k]));
        mpData[src + k].~T();
      }
    }
  }

  bool Holds(const T* p) const {
    return mpData != nullptr && p >= mpData && p < mpData + mCapacity;
  }

  size_t CheckIndex(size_t index) const {
    const uint64_t i = index;
    const uint64_t m_size = uint32_t(this->m_size);
    VIX_ASSERT(i < m_size);
    return index;
  }

  void CopyFrom(const vector& other) {
    if (other.m_size == 0)
      return;
    reserve(size_t(other.m_size));
    for (int32_t i = 0; i < other.m_size; ++i)
      ::new (static_cast<void*>(mpData + i)) T(other.mpData[i]);
    m_size = other.m_size;
  }

  void Release() {
    clear();
    if (mpData != nullptr)
      A().deallocate(mpData, mCapacity);
    mpData = nullptr;
    mCapacity = 0;
  }

  int32_t m_size;
  uint32_t mCapacity;
  T* mpData;
};

} // namespace vix
