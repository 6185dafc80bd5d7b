/*
 * Checks a vector whose iterators know its bounds, together with its growth, its element lifetimes
 * and its stops on misuse. Contents are copied into std::vector by Items and compared with literal
 * lists, while the death tests match the text of the condition that failed. Tracked counts live
 * instances and copies and stores its own address, so a leak, a needless copy or an element moved
 * as raw bytes becomes visible.
 */
#include "vix/kernel/vixvector.h"

#include "testing/death.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vixtest::AssertCondition;

std::vector<int> Items(const vix::vector<int>& v) {
  std::vector<int> out;
  for (int x : v)
    out.push_back(x);
  return out;
}

// Counts constructions, copies and destructions of live instances.
struct Tracked {
  static inline int live = 0;
  static inline int copies = 0;
  explicit Tracked(int v = 0) : value(v), self(this) { ++live; }
  Tracked(const Tracked& o) : value(o.value), self(this) {
    ++live;
    ++copies;
  }
  // A move adds a live instance but no copy, and self takes the new address instead of the
  // source's. The source stays counted until it is destroyed.
  Tracked(Tracked&& o) noexcept : value(o.value), self(this) { ++live; }
  ~Tracked() { --live; }
  int value;
  Tracked* self; // points into itself: must not be moved as bytes
};

TEST(Vector, EmptyVectorHasNoStorage) {
  vix::vector<int> v;
  EXPECT_EQ(v.size(), 0u);
  EXPECT_EQ(v.capacity(), 0u);
  EXPECT_TRUE(v.begin() == v.end());
  vix::vector<int> none(0, 5);
  EXPECT_EQ(none.capacity(), 0u);
}

TEST(VectorDeathTest, EmptyVectorRefusesAccess) {
  vix::vector<int> v;
  EXPECT_DEATH(*v.begin(), AssertCondition("a <= f && s <= a"));
  EXPECT_DEATH(v.pop_back(), AssertCondition("m_size > 0"));
  // back() stops on the same condition as dereferencing rend(), not on the one for begin().
  EXPECT_DEATH(v.back(), AssertCondition("a >= f && s >= a"));
  v.push_back(1);
  v.pop_back();
  // Storage exists now, but there is still no element.
  EXPECT_DEATH(*v.begin(), AssertCondition("a <= f && s <= a"));
  EXPECT_DEATH(v.back(), AssertCondition("a >= f && s >= a"));
}

TEST(Vector, GrowthDoublesAndZeroFills) {
  vix::vector<int> v;
  std::vector<size_t> capacities;
  for (int i = 1; i <= 5; ++i) {
    v.push_back(i);
    capacities.push_back(v.capacity());
  }
  // Capacity doubles when the vector is full: the third element takes it from 2 to 4, the fourth
  // still fits, and the fifth makes it 8.
  EXPECT_EQ(capacities, (std::vector<size_t>{1, 2, 4, 4, 8}));
  EXPECT_EQ(Items(v), (std::vector<int>{1, 2, 3, 4, 5}));
  // Slots 5 to 7 lie beyond the size but inside the capacity, where the unchecked index can reach
  // them.
  for (int i = 5; i < 8; ++i)
    EXPECT_EQ(v[i], 0) << i;

  vix::vector<int> three(3, 7);
  EXPECT_EQ(three.capacity(), 3u);
  EXPECT_EQ(Items(three), (std::vector<int>{7, 7, 7}));
}

TEST(Vector, ReserveRule) {
  struct Case {
    size_t initial, request, expected;
  } cases[] = {{3, 10, 12}, {0, 5, 5}, {4, 2, 4}, {4, 4, 4}, {1, 9, 16}};
  // Capacity doubles until the request fits: 3 becomes 6, then 12 for a request of 10. Doubling
  // zero would lead nowhere, so an empty vector takes the request as it is. A request within the
  // capacity changes nothing.
  for (const Case& c : cases) {
    vix::vector<int> v;
    if (c.initial)
      v.reserve(c.initial);
    v.reserve(c.request);
    EXPECT_EQ(v.capacity(), c.expected) << c.initial << " " << c.request;
  }
}

TEST(Vector, InsertAndEraseKeepOrder) {
  vix::vector<int> v;
  for (int x : {1, 2, 3})
    v.push_back(x);
  auto it = v.insert(v.begin(), 0);
  EXPECT_EQ(*it, 0);
  v.insert(v.end(), 4);
  EXPECT_EQ(Items(v), (std::vector<int>{0, 1, 2, 3, 4}));
  it = v.insert(v.begin() + 2, 9);
  EXPECT_EQ(it - v.begin(), 2);
  v.erase(v.begin() + 2);
  v.erase(v.begin());
  EXPECT_EQ(Items(v), (std::vector<int>{1, 2, 3, 4}));

  vix::vector<int> letters;
  for (int x : {'A', 'B', 'C', 'D', 'E'})
    letters.push_back(x);
  // The end is exclusive, so B and C go and D stays.
  letters.erase(letters.begin() + 1, letters.begin() + 3);
  EXPECT_EQ(Items(letters), (std::vector<int>{'A', 'D', 'E'}));

  size_t capacity = letters.capacity();
  letters.erase(letters.begin(), letters.end());
  EXPECT_EQ(letters.size(), 0u);
  EXPECT_EQ(letters.capacity(), capacity);
}

TEST(Vector, InsertingAnOwnElementWhileGrowing) {
  // The arguments refer to elements inside the vector's own block. Pushes grow it at sizes 1, 2
  // and 4, so the value must be taken before the old block goes. The insert finds seven elements
  // in eight slots and shifts them without growing, which moves v[3] while it is being inserted.
  vix::vector<std::string> v;
  v.push_back("first element, long enough to live on the heap");
  for (int i = 0; i < 6; ++i)
    v.push_back(v[0]);
  v.insert(v.begin(), v[3]);
  for (size_t i = 0; i < v.size(); ++i)
    EXPECT_EQ(v[i], "first element, long enough to live on the heap");
}

TEST(Vector, IteratorsWalkToEnd) {
  vix::vector<int> v(3, 1);
  auto it = v.begin();
  ++it;
  ++it;
  EXPECT_EQ(*it, 1);
  ++it;
  EXPECT_TRUE(it == v.end());
  // A single step is checked at once, unlike += below.
  EXPECT_DEATH(++it, AssertCondition("a <= f && s <= a"));
  auto far = v.begin();
  far += 100; // moving is not checked...
  EXPECT_DEATH(*far, AssertCondition("a <= f && s <= a")); // ...using is
  EXPECT_EQ(v.end() - v.begin(), 3);
  EXPECT_EQ(*(v.end() - 1), 1);
}

TEST(Vector, ReverseIteration) {
  vix::vector<int> v;
  for (int x : {1, 2, 3})
    v.push_back(x);
  std::vector<int> seen;
  for (auto r = v.rbegin(); r != v.rend(); ++r)
    seen.push_back(*r);
  EXPECT_EQ(seen, (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(v.back(), 3);
  EXPECT_DEATH(*v.rend(), AssertCondition("a >= f && s >= a"));
}

TEST(VectorDeathTest, CheckedOperations) {
  vix::vector<int> v(2, 1);
  EXPECT_DEATH(v.at(2), AssertCondition("i < m_size"));
  EXPECT_EQ(v.at(1), 1);
  (void)v[2]; // indexed access is not checked
  // An empty range stops the program, whereas std::vector::erase accepts one, so callers must rule
  // it out first.
  EXPECT_DEATH(v.erase(v.begin(), v.begin()), AssertCondition("first < last"));
  EXPECT_DEATH(v.erase(v.end()), AssertCondition("a <= f && s <= a"));
  EXPECT_DEATH(v.insert(v.end() + 1, 3), AssertCondition("a <= f && s <= a"));
}

// Replaces allocation alone and inherits the rest, so the vector meets a null block on its first
// growth and has to notice before storing an element.
template <typename T> struct NullAllocator : vix::allocator<T> {
  T* allocate(size_t) { return nullptr; }
};

TEST(VectorDeathTest, ExhaustedStorageStops) {
  vix::vector<int, NullAllocator<int>> v;
  EXPECT_DEATH(v.push_back(1), AssertCondition("newdata"));
}

TEST(Vector, ResizeGrowsAndShrinks) {
  vix::vector<int> v;
  v.push_back(7);
  v.push_back(8);
  v.resize(5, 0);
  EXPECT_EQ(Items(v), (std::vector<int>{7, 8, 0, 0, 0}));
  size_t capacity = v.capacity();
  v.resize(1, 0);
  EXPECT_EQ(Items(v), (std::vector<int>{7}));
  EXPECT_EQ(v.capacity(), capacity);
}

TEST(Vector, ElementsWithDestructorsAreMovedAndDestroyed) {
  Tracked::live = 0;
  {
    vix::vector<Tracked> v;
    for (int i = 0; i < 9; ++i)
      v.push_back(Tracked(i));
    // Reset after filling, so that the relocation alone is counted. Nine pushes leave 16 slots, so
    // reserving 64 has to move the elements.
    Tracked::copies = 0;
    v.reserve(64); // relocation moves, never copies
    EXPECT_EQ(Tracked::copies, 0);
    for (int i = 0; i < 9; ++i) {
      EXPECT_EQ(v[i].value, i);
      EXPECT_EQ(v[i].self, &v[i]);
    }
    // Index 2 goes first, leaving 0, 1, 3 to 8. The range then removes 1, 3 and 4, and pop_back
    // removes 8, so 0, 5, 6 and 7 remain.
    v.erase(v.begin() + 2);
    v.erase(v.begin() + 1, v.begin() + 4);
    v.pop_back();
    EXPECT_EQ(Tracked::live, 4);
    EXPECT_EQ(v[0].value, 0);
    EXPECT_EQ(v[1].value, 5);
    EXPECT_EQ(v[1].self, &v[1]);
  }
  EXPECT_EQ(Tracked::live, 0);

  vix::vector<std::string> strings;
  // Odd numbers give strings of at least 41 characters and even ones stay very short, so strings
  // with and without heap storage both pass through each growth.
  for (int i = 0; i < 40; ++i)
    strings.push_back(std::to_string(i) + (i % 2 ? std::string(40, 'x') : ""));
  for (int i = 0; i < 40; ++i)
    EXPECT_EQ(strings[i], std::to_string(i) + (i % 2 ? std::string(40, 'x') : ""));
}

TEST(Vector, CopiesAreDeepAndMovesTakeTheBlock) {
  vix::vector<std::string> a;
  a.push_back("one");
  a.push_back("two");
  vix::vector<std::string> b(a);
  b[0] = "changed";
  EXPECT_EQ(a[0], "one");
  vix::vector<std::string> c(std::move(b));
  // Zero capacity shows that the block itself changed hands; copied elements would have left b
  // with its storage.
  EXPECT_EQ(b.capacity(), 0u);
  EXPECT_EQ(c.size(), 2u);
  a = c;
  EXPECT_EQ(a[0], "changed");
  // c already holds two strings here, so move assignment has to give up its old elements as well
  // as take over a's block.
  c = std::move(a);
  EXPECT_EQ(a.size(), 0u);
  EXPECT_EQ(c[1], "two");
}

} // namespace
