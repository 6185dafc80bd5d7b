/*
 * Checks a lookup table of fixed capacity that keeps its entries sorted by key. Lookups, both
 * bounds and erasing work on that order. The key policy decides whether a repeated key stops the
 * program or is placed after its equals.
 */
#include "vix/kernel/fixedlut.h"

#include "testing/death.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using vixtest::AssertCondition;
using vixtest::AssertMessage;

const char* const kSingleKey =
    "lut is a singlekey lut and can not have multiple items with the same key, use "
    "EKEYPOLICY_MULTILUT if you want a multilut";

template <typename K, typename V, int N> std::vector<std::pair<K, V>> Entries(const vix::fixedlut<K, V, N>& lut) {
  std::vector<std::pair<K, V>> out;
  for (const auto& e : lut)
    out.push_back(e);
  return out;
}

TEST(FixedLut, SortsAndFinds) {
  vix::fixedlut<int, int, 8> lut;
  EXPECT_TRUE(lut.find(1) == lut.end());
  for (int k : {5, 1, 3, 7})
    lut.insert(k, k * 10);
  EXPECT_EQ(Entries(lut), (std::vector<std::pair<int, int>>{{1, 10}, {3, 30}, {5, 50}, {7, 70}}));
  EXPECT_EQ(lut.find(5)->second, 50);
  EXPECT_TRUE(lut.find(4) == lut.end());
  EXPECT_TRUE(lut.find(9) == lut.end());
  EXPECT_EQ(lut.lower_bound(4)->first, 5);
  EXPECT_EQ(lut.upper_bound(5)->first, 7);
  EXPECT_TRUE(lut.upper_bound(7) == lut.end());
  lut.erase(lut.find(3));
  EXPECT_EQ(Entries(lut), (std::vector<std::pair<int, int>>{{1, 10}, {5, 50}, {7, 70}}));
  // The index is a position, not a key: position 1 holds {5, 50}, whereas key 1 has the value 10.
  EXPECT_EQ(lut[1].second, 50);
  const auto& clut = lut;
  EXPECT_EQ(clut.find(7)->second, 70);
}

TEST(FixedLut, MultiKeyKeepsInsertionOrder) {
  vix::fixedlut<int, char, 8> lut(vix::EKEYPOLICY_MULTILUT);
  lut.insert(5, 'A');
  lut.insert(5, 'B');
  lut.insert(4, 'C');
  lut.insert(5, 'D');
  EXPECT_EQ(Entries(lut), (std::vector<std::pair<int, char>>{{4, 'C'}, {5, 'A'}, {5, 'B'}, {5, 'D'}}));
  // Among equal keys, find gives the first one inserted.
  EXPECT_EQ(lut.find(5)->second, 'A');
}

TEST(FixedLutDeathTest, BoundsAndDuplicates) {
  vix::fixedlut<int, int, 7> lut;
  for (int k = 10; k < 70; k += 10)
    lut.insert(k, k);
  // Six entries: a key before an entry takes the insert path, which never
  // fills the last slot.
  EXPECT_DEATH(lut.insert(5, 0), AssertCondition("(isize+1)<kmax"));
  // The table still has six entries in seven slots, but the duplicate is reported before the room
  // check for inserting.
  EXPECT_DEATH(lut.insert(20, 0), AssertMessage(kSingleKey));
  lut.insert(70, 70); // after every key: appended
  EXPECT_EQ(lut.size(), 7);
  // Appending may use the last slot (6+1 <= 7), but the eighth entry fails with 7+1 > 7.
  EXPECT_DEATH(lut.insert(80, 0), AssertCondition("(misize+1)<=kmax"));
  EXPECT_TRUE(lut.find(35) == lut.end());
}

} // namespace
