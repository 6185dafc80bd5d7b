/*
 * Checks a table that keeps key-value pairs sorted by key, whatever the order of insertion.
 * Lookups by key, bounds, positions and iteration are compared with expected contents for integer,
 * float and string keys. Under the single-key policy a repeated key ends the process, which is
 * tested as a death with a set message; under the multi-key policy equal keys stay in the order
 * they were inserted.
 */
#include "vix/kernel/vixlut.h"

#include "testing/death.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vixtest::AssertMessage;

const char* const kSingleKey =
    "lut is a singlekey lut and can not have multiple items with the same key, use "
    "EKEYPOLICY_MULTILUT if you want a multilut";

// Copies the pairs out in iteration order, so that contents and order are compared in one check.
template <typename K, typename V> std::vector<std::pair<K, V>> Entries(const vix::vixlut<K, V>& lut) {
  std::vector<std::pair<K, V>> out;
  for (const auto& e : lut)
    out.push_back(e);
  return out;
}

TEST(Lut, EmptyTableFindsNothing) {
  vix::vixlut<int, int> lut;
  EXPECT_TRUE(lut.find(3) == lut.end());
  EXPECT_TRUE(lut.lower_bound(3) == lut.end());
  EXPECT_EQ(lut.capacity(), 0u);
  EXPECT_EQ(lut.GetKeyPolicy(), vix::EKEYPOLICY_LUT);
}

TEST(Lut, SingleKeyTableSortsAndRefusesDuplicates) {
  vix::vixlut<int, char> lut;
  lut.insert(3, 'c');
  lut.insert(1, 'a');
  auto it = lut.insert(std::make_pair(2, 'b'));
  EXPECT_EQ(it->second, 'b');
  EXPECT_EQ(Entries(lut), (std::vector<std::pair<int, char>>{{1, 'a'}, {2, 'b'}, {3, 'c'}}));
  EXPECT_EQ(lut.find(2)->second, 'b');
  EXPECT_TRUE(lut.find(4) == lut.end());
  EXPECT_TRUE(lut.find(0) == lut.end());
  EXPECT_EQ(lut[0].first, 1);
  // The death statement runs in a child process, so the table here still has its three entries for
  // the next check.
  EXPECT_DEATH(lut.insert(2, 'x'), AssertMessage(kSingleKey));
  // The last key again: an insert at the end is refused as well.
  EXPECT_DEATH(lut.insert(3, 'x'), AssertMessage(kSingleKey));
}

TEST(Lut, MultiKeyTableKeepsInsertionOrder) {
  vix::vixlut<int, char> lut(vix::EKEYPOLICY_MULTILUT);
  lut.insert(5, 'A');
  lut.insert(5, 'B');
  lut.insert(4, 'C');
  lut.insert(5, 'D');
  // A new pair goes behind its equals: 5A, 5B, 4C, 5D ends as 4C, 5A, 5B, 5D, and find returns the
  // first of the equal keys.
  EXPECT_EQ(Entries(lut),
            (std::vector<std::pair<int, char>>{{4, 'C'}, {5, 'A'}, {5, 'B'}, {5, 'D'}}));
  EXPECT_EQ(lut.find(5)->second, 'A');
  EXPECT_EQ(lut.lower_bound(5)->second, 'A');
  EXPECT_TRUE(lut.upper_bound(5) == lut.end());
  EXPECT_EQ(lut.upper_bound(4)->second, 'A');
}

TEST(Lut, FloatKeysBound) {
  // Filling the table inside a lambda lets the result be const, so the lookups below run on a
  // const table.
  const vix::vixlut<float, int> lut = [] {
    vix::vixlut<float, int> t;
    t.insert(0.75f, 3);
    t.insert(0.25f, 1);
    t.insert(0.5f, 2);
    return t;
  }();
  EXPECT_EQ(lut.lower_bound(0.5f)->second, 2);
  EXPECT_EQ(lut.upper_bound(0.5f)->second, 3);
  // 0.3 is not a key, so the bound lands on the next larger one, 0.5.
  EXPECT_EQ(lut.lower_bound(0.3f)->second, 2);
  EXPECT_TRUE(lut.lower_bound(0.8f) == lut.end());
  EXPECT_EQ(lut.find(0.25f)->second, 1);
}

TEST(Lut, StringKeysAndErase) {
  vix::vixlut<std::string, std::string> lut;
  for (const char* k : {"pear", "apple", "fig", "banana", "cherry"})
    lut.insert(k, std::string(k) + " value long enough to need the heap");
  lut.erase(lut.find("fig"));
  // Read after the first erase, so the check shows that the second one gives no room back.
  size_t capacity = lut.capacity();
  lut.erase(lut.find("apple"));
  EXPECT_EQ(lut.capacity(), capacity);
  std::vector<std::string> keys;
  for (const auto& e : lut)
    keys.push_back(e.first);
  EXPECT_EQ(keys, (std::vector<std::string>{"banana", "cherry", "pear"}));
  EXPECT_EQ(lut.find("pear")->second, "pear value long enough to need the heap");
}

TEST(Lut, PolicyChangeKeepsEntriesButGuardsNewOnes) {
  vix::vixlut<int, int> lut(vix::EKEYPOLICY_MULTILUT);
  lut.insert(1, 1);
  lut.insert(1, 2);
  // The change does not look at existing entries: both pairs with key 1 stay, and only later
  // inserts are held to the new policy.
  lut.SetKeyPolicy(vix::EKEYPOLICY_LUT);
  EXPECT_EQ(lut.size(), 2u);
  lut.insert(2, 3);
  EXPECT_DEATH(lut.insert(1, 4), AssertMessage(kSingleKey));
}

TEST(Lut, ManyKeysStaySorted) {
  vix::vixlut<int, int> lut;
  for (int i = 0; i < 1000; ++i) {
    // 7919 and 1000 share no factor, so the keys 0 to 999 each come up once in scattered order: 0,
    // 919, 838 and so on. A repeat would stop the test.
    int key = (i * 7919) % 1000;
    lut.insert(key, -key);
  }
  ASSERT_EQ(lut.size(), 1000u);
  for (int i = 0; i < 1000; ++i) {
    EXPECT_EQ(lut[i].first, i);
    EXPECT_EQ(lut.find(i)->second, -i);
  }
}

} // namespace

#include "vix/kernel/string_pool.h"

namespace {

TEST(Lut, PoolStringKeysCompareByText) {
  // Two pools give separate copies of the same text, so a match between them must come from the
  // characters.
  vix::StringPool one, two;
  vix::vixlut<vix::PoolString, int> lut;
  lut.insert(one.Add("walk"), 1);
  lut.insert(one.Add("idle"), 2);
  lut.insert(vix::PoolString(), 0);
  EXPECT_EQ(lut[0].second, 0); // the null string first
  EXPECT_EQ(lut[1].second, 2);
  EXPECT_EQ(lut.find(two.Add("walk"))->second, 1);
  EXPECT_DEATH(lut.insert(two.Add("idle"), 3), AssertMessage(kSingleKey));
}

} // namespace
