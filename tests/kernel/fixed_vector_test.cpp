/*
 * Checks an array of fixed capacity and its index-based iterators. An iterator holds an index, a
 * direction and its array; the end is index -1, not the item count, and arithmetic and comparison
 * treat an index equal to the count as the end too. Misuse stops the program through assertions,
 * which the death tests match by their condition text.
 */
#include "vix/kernel/fixedvector.h"

#include "testing/death.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using vixtest::AssertCondition;

template <typename T, int N> std::vector<T> Items(const vix::fixedvector<T, N>& a) {
  std::vector<T> out;
  for (const T& x : a)
    out.push_back(x);
  return out;
}

TEST(FixedVector, EmptyArrayIteration) {
  vix::fixedvector<int, 4> a;
  EXPECT_TRUE(a.begin() == a.end());
  EXPECT_TRUE(Items(a).empty());
  auto it = a.end();
  ++it; // -1 + 1 reaches the count 0: still the end
  EXPECT_TRUE(it == a.end());
  a.push_back(5);
  // With one item stored, stepping forward from the end's -1 gives index 0, the first item,
  // instead of an end position.
  it = a.end();
  ++it;
  EXPECT_EQ(it.mindex, 0);
  it = a.end();
  // Stepping back from the end stays at -1.
  --it;
  EXPECT_EQ(it.mindex, -1);
}

TEST(FixedVector, PushPopAndErase) {
  vix::fixedvector<int, 4> a;
  a.push_back(1);
  a.push_back(2);
  a.push_back(3);
  a.erase(a.begin() + 1);
  EXPECT_EQ(Items(a), (std::vector<int>{1, 3}));
  a.pop_back();
  EXPECT_EQ(a.size(), 1);
  EXPECT_EQ(a[0], 1);
  a.erase(a.begin());
  EXPECT_EQ(a.size(), 0);
  a.push_back(9);
  a.pop_back();
  // pop_back leaves the slot as it was; erase resets the vacated slot.
  vix::fixedvector<int, 4> b;
  b.push_back(7);
  b.erase(b.begin());
  b.push_back(0);
  EXPECT_EQ(b[0], 0);
  vix::fixedvector<int, 4> sized(3);
  EXPECT_EQ(sized.size(), 3);
  // The capacity is fixed, so reserve accepts just that number; the death test below passes 3 and
  // stops.
  sized.reserve(4);
  sized.clear();
  EXPECT_EQ(sized.size(), 0);
}

TEST(FixedVector, InsertAndIteratorArithmetic) {
  vix::fixedvector<int, 8> a;
  for (int x : {10, 20, 30})
    a.push_back(x);
  auto it = a.insert(a.begin() + 1, 15);
  EXPECT_EQ(*it, 15);
  EXPECT_EQ(Items(a), (std::vector<int>{10, 15, 20, 30}));
  // The end counts as position 4 here although its index is -1; a plain difference of the indices
  // would be negative.
  EXPECT_EQ(a.end() - a.begin(), 4);
  EXPECT_EQ((a.begin() + 3) - (a.begin() + 1), 2);
  EXPECT_TRUE(a.begin() + 4 == a.end());
  // Stepping back from index 0 gives -1, which is the end.
  EXPECT_TRUE(a.begin() - 1 == a.end());
  EXPECT_TRUE((a.begin() + 2) > a.begin());
  auto walk = a.begin();
  walk += 2;
  EXPECT_EQ(*walk, 20);
  walk -= 1;
  // The postfix steps yield the item before moving: 15 at index 1, then 20 at index 2, and back to
  // 15.
  EXPECT_EQ(*walk++, 15);
  EXPECT_EQ(*walk--, 20);
  EXPECT_EQ(*walk, 15);
  // A direction of 0 or less reads from the back.
  vix::fixedvector<int, 8>::iterator back(0, -1, &a);
  // Index 0 counted from the back is the last item.
  EXPECT_EQ(*back, 30);
  const auto& ca = a;
  vix::fixedvector<int, 8>::const_iterator cit = ca.begin();
  EXPECT_EQ(*cit, 10);
}

TEST(FixedVectorDeathTest, EveryBoundIsChecked) {
  vix::fixedvector<int, 32> a;
  for (int i = 0; i < 32; ++i)
    a.push_back(i);
  EXPECT_DEATH(a.push_back(32), AssertCondition("(misize+1)<=kmax"));

  vix::fixedvector<int, 32> b;
  // insert requires its count before the call plus one to be below the capacity. With 30 items 31
  // < 32 holds, but with 31 the check fails, so insert cannot fill the last slot as push_back
  // does.
  for (int i = 0; i < 30; ++i)
    b.push_back(i);
  b.insert(b.begin(), -1); // 30 before the call: allowed
  EXPECT_EQ(b.size(), 31);
  EXPECT_DEATH(b.insert(b.begin(), -2), AssertCondition("(isize+1)<kmax"));

  using Four = vix::fixedvector<int, 4>;
  Four c;
  EXPECT_DEATH(c.pop_back(), AssertCondition("misize>0"));
  EXPECT_DEATH(c[0], AssertCondition("index<misize"));
  EXPECT_DEATH(c[-1], AssertCondition("index>=0"));
  EXPECT_DEATH(c.insert(c.end(), 1), AssertCondition("index>=0"));
  EXPECT_DEATH(*c.begin(), AssertCondition("mindex >= 0"));
  c.push_back(1);
  // One item is stored, so index 1 lies just past it, and insert does not accept that as a place
  // to append.
  EXPECT_DEATH(c.insert(Four::iterator(1, 1, &c), 1), AssertCondition("index<isize"));
  EXPECT_DEATH(c.erase(c.end()), AssertCondition("it.mindex != -1"));
  EXPECT_DEATH(c.erase(Four::iterator(1, 1, &c)), AssertCondition("it.mindex < misize"));
  vix::fixedvector<int, 4> other;
  other.push_back(1);
  // The index would be valid here; the iterator is refused because it belongs to another array.
  EXPECT_DEATH(c.erase(other.begin()), AssertCondition("it.mpfixedary == this"));
  EXPECT_DEATH(c.reserve(3), AssertCondition("kmax==icount"));
  EXPECT_DEATH(Four(5), AssertCondition("iinitialsize<=kmax"));
}

TEST(FixedVectorDeathTest, IteratorChecks) {
  vix::fixedvector<int, 4> a, b;
  a.push_back(1);
  b.push_back(1);
  // A default iterator has no array, so reading, stepping and arithmetic all stop.
  vix::fixedvector<int, 4>::iterator unbound;
  EXPECT_DEATH(*unbound, AssertCondition("mpfixedary != 0"));
  EXPECT_DEATH(++unbound, AssertCondition("mpfixedary"));
  EXPECT_DEATH(unbound + 1, AssertCondition("mpfixedary"));
  EXPECT_DEATH((void)(a.begin() == b.begin()), AssertCondition("oth.mpfixedary == mpfixedary"));
  vix::fixedvector<int, 4>::iterator backwards(0, -1, &a);
  EXPECT_DEATH((void)(a.begin() == backwards), AssertCondition("oth.mdirection == mdirection"));
  EXPECT_DEATH((void)(a.begin() - unbound), AssertCondition("oth.mpfixedary"));
  EXPECT_DEATH((void)(a.begin() - b.begin()), AssertCondition("mpfixedary==oth.mpfixedary"));
  // An index beyond the single item can be constructed; it is caught when used. The two
  // subtractions show that each operand's index is checked.
  vix::fixedvector<int, 4>::iterator past(3, 1, &a);
  EXPECT_DEATH(*past, AssertCondition("mindex < isize"));
  EXPECT_DEATH((void)(past - a.begin()), AssertCondition("mindex < mpfixedary->misize"));
  EXPECT_DEATH((void)(a.begin() - past), AssertCondition("oth.mindex < oth.mpfixedary->misize"));
}

} // namespace
