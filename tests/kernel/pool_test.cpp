/*
 * Tests a fixed-size object pool: it hands out its objects until none is left, then returns null,
 * and takes back only pointers to objects currently handed out.
 */
#include "vix/kernel/vixpool.h"

#include "testing/death.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using vixtest::AssertCondition;

struct Entry {
  float value = 0.0f;
  uint32_t word = 0;
};

TEST(Pool, HandsOutEveryObjectOnce) {
  vix::vixpool<Entry, 8> pool;
  // The count is that of free objects, so it falls to 0 as the pool is used up.
  EXPECT_EQ(pool.count(), 8);
  std::set<Entry*> seen;
  Entry* first = pool.allocate();
  seen.insert(first);
  for (int i = 1; i < 8; ++i)
    seen.insert(pool.allocate());
  EXPECT_EQ(seen.size(), 8u);
  EXPECT_EQ(pool.allocate(), nullptr);
  EXPECT_EQ(pool.count(), 0);
  for (Entry* e : seen) {
    EXPECT_TRUE(pool.owned(e));
    EXPECT_EQ(e->value, 0.0f);
    EXPECT_EQ(e->word, 0u);
  }
  Entry* some = *std::next(seen.begin(), 3);
  pool.deallocate(some);
  EXPECT_EQ(pool.count(), 1);
  EXPECT_EQ(pool.allocate(), some); // the returned object goes out next
}

TEST(Pool, FirstObjectIsItemZero) {
  vix::vixpool<Entry, 4> pool;
  Entry* a = pool.allocate();
  Entry* b = pool.allocate();
  EXPECT_EQ(b, a + 1);
  EXPECT_FALSE(pool.owned(a + 4));
  // An address inside an object is refused too; only the start of an object counts as owned.
  EXPECT_FALSE(pool.owned(reinterpret_cast<Entry*>(reinterpret_cast<char*>(a) + 1)));
}

TEST(PoolDeathTest, ForeignAndRepeatedReturnsStop) {
  vix::vixpool<Entry, 4> pool;
  Entry* a = pool.allocate();
  pool.allocate();
  Entry stranger;
  EXPECT_DEATH(pool.deallocate(&stranger), AssertCondition("owned(p)"));
  EXPECT_DEATH(pool.deallocate(reinterpret_cast<Entry*>(reinterpret_cast<char*>(a) + 4)),
               AssertCondition("owned(p)"));
  pool.deallocate(a);
  // The address still belongs to the pool, so the ownership check passes and the search among the
  // used objects stops it.
  EXPECT_DEATH(pool.deallocate(a), AssertCondition("it!=m_used.end()"));
}

} // namespace
