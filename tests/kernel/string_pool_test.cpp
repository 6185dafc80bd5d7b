/*
 * Tests the pool that keeps one copy of each text, so that equal texts added to a pool share a
 * pointer. Texts are held sorted, which gives them indices, and a child pool looks in its parents
 * before it adds anything. Several tests are about lifetime: the pointers must stay good when the
 * pool grows, when an allocation context is popped and while a child application context hands out
 * blocks. The last test covers comparison of the returned strings, including unset ones.
 */
#include "vix/application/app_context.h"
#include "vix/kernel/string_pool.h"
#include "vix/mem/memmanager.h"
#include "vix/mem/vixmem.h"

#include "testing/death.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using vixtest::AssertCondition;

TEST(StringPool, EqualTextsShareOnePointer) {
  vix::StringPool pool;
  std::string first = "abc";
  std::string second = "abcdef";
  vix::PoolString a = pool.Add(vix::PieceString(first.data(), 3));
  // A piece is a pointer and a length with no terminator after it: this one is the first three
  // characters of a longer text. The pool's copy has to add the terminator.
  vix::PoolString b = pool.Add(vix::PieceString(second.data(), 3));
  EXPECT_EQ(a.c_str(), b.c_str());
  EXPECT_STREQ(a.c_str(), "abc");
  EXPECT_NE(a.c_str(), first.c_str()); // a copy
  EXPECT_EQ(pool.Size(), 1);
}

TEST(StringPool, TextsOutliveTheAllocationContextTheyWereAddedIn) {
  vix::StringPool pool;
  vix::CMemoryManager* manager = vix::GetCurrentMemoryManager();
  manager->PushContext(vix::EPUSHWHAT_MEMORY, __FILE__, __LINE__);
  vix::PoolString inside = pool.Add("added-inside-a-context");
  manager->PopContext();
  // Frame memory handed out after the pop reuses what the context had.
  manager->PushContext(vix::EPUSHWHAT_MEMORY, __FILE__, __LINE__);
  // Overwrites 1024 bytes of the new context's memory, so a text kept there would be damaged. The
  // arrays are not deleted; popping the context releases them.
  for (int i = 0; i < 16; ++i)
    std::memset(new (vix::MemNewArray) char[64], 'x', 64);
  manager->PopContext();
  EXPECT_STREQ(inside.c_str(), "added-inside-a-context");
  EXPECT_EQ(pool.FindInChain("added-inside-a-context").c_str(), inside.c_str());
  EXPECT_EQ(pool.Add("added-inside-a-context").c_str(), inside.c_str());
}

TEST(StringPool, ChildFindsItsParentsTexts) {
  vix::StringPool parent;
  vix::PoolString p = parent.Add("abc");
  vix::StringPool child(&parent);
  EXPECT_EQ(child.Add("abc").c_str(), p.c_str());
  // The text was found in the parent, so the child stored nothing of its own.
  EXPECT_EQ(child.Size(), 0);
  vix::PoolString own = child.Add("xyz");
  EXPECT_EQ(child.Size(), 1);
  EXPECT_EQ(child.FindInChain("xyz").c_str(), own.c_str());
  EXPECT_EQ(child.FindInChain("abc").c_str(), p.c_str());
  // Lookup goes from child to parent, never down.
  EXPECT_FALSE(parent.FindInChain("xyz").IsSet());
  int insertion = -1;
  // The position refers to the child's own list, which holds just xyz: aaa would go in at 0 and
  // zzz at 1. The parent's texts do not count.
  EXPECT_FALSE(child.Find("aaa", insertion).IsSet());
  EXPECT_EQ(insertion, 0);
  EXPECT_FALSE(child.Find("zzz", insertion).IsSet());
  EXPECT_EQ(insertion, 1);
}

TEST(StringPool, KeepsTextsSortedAndIndexed) {
  vix::StringPool pool;
  for (const char* text : {"delta", "alpha", "charlie", "bravo", "", "alph"})
    pool.Add(text);
  ASSERT_EQ(pool.Size(), 6);
  const char* expected[] = {"", "alph", "alpha", "bravo", "charlie", "delta"};
  for (int i = 0; i < 6; ++i) {
    EXPECT_STREQ(pool.GetByIndex(i).c_str(), expected[i]);
    EXPECT_EQ(pool.FindIndex(expected[i]), i);
  }
  EXPECT_EQ(pool.FindIndex("echo"), -1);
  EXPECT_FALSE(pool.GetByIndex(-1).IsSet());
  EXPECT_FALSE(pool.GetByIndex(6).IsSet());
  bool found = true;
  // For a missing text the result is the place where it would be inserted: b sorts after alpha at
  // 2 and before bravo at 3. The flag alone tells this apart from a hit on bravo, which gives the
  // same number.
  EXPECT_EQ(pool.BinarySearch("b", found), 3);
  EXPECT_FALSE(found);
  EXPECT_EQ(pool.BinarySearch("bravo", found), 3);
  EXPECT_TRUE(found);
  // Indices follow the sorted order, so adding a text that sorts earlier moves those behind it. An
  // index is good only until the next new text.
  EXPECT_EQ(pool.AddAndIndex("echo"), 6);
  EXPECT_EQ(pool.AddAndIndex("bravo"), 3);
}

TEST(StringPool, LiteralsAreNotCopied) {
  static const char kLiteral[] = "literal text";
  vix::StringPool pool;
  vix::PoolString lit = pool.AddLiteral(kLiteral);
  EXPECT_EQ(lit.c_str(), kLiteral);
  // Later adds of the same text return the literal's own address, so a literal has to live as long
  // as the pool and its strings.
  EXPECT_EQ(pool.Add("literal text").c_str(), kLiteral);
  // The new text sorts before the one already there and takes index 0.
  EXPECT_EQ(pool.AddLiteralAndIndex("another"), 0);
  std::string copy = "another";
  EXPECT_NE(pool.AddLiteral(copy.c_str()).c_str(), copy.c_str()); // already there
}

TEST(StringPool, LongTextsAndManyEntries) {
  vix::StringPool pool;
  std::string big(40000, 'x');
  vix::PoolString b = pool.Add(vix::PieceString(big.data(), big.size()));
  EXPECT_EQ(std::string(b.c_str()), big);
  // 7919 and 3000 share no factor, so the loop produces each number from 0 to 2999 once, in
  // scattered order. With the long text that makes 3001 entries.
  for (int i = 0; i < 3000; ++i)
    pool.Add(vix::PieceString(std::to_string(i * 7919 % 3000).c_str()));
  EXPECT_EQ(pool.Size(), 3001);
  for (int i = 1; i < pool.Size(); ++i)
    EXPECT_LT(std::strcmp(pool.GetByIndex(i - 1).c_str(), pool.GetByIndex(i).c_str()), 0);
  EXPECT_EQ(std::string(b.c_str()), big);
}

// A child context's manager works in the root list zone's gap, so the copies
// of the child pool's texts must not come from the root manager: blocks the
// child then takes would lie over them.
TEST(StringPool, ChildContextTextsStayClearOfTheChildsBlocks) {
  vix::AppContextStack& stack = vix::AppContextStack::GetRef();
  stack.Push();
  std::vector<std::string> expected;
  std::vector<vix::PoolString> texts;
  for (int i = 0; i < 40; ++i) {
    // Fill lengths run from 20 to 1463 characters, so the copies vary widely in size, and the
    // changing letter tells neighbours apart.
    expected.push_back("string-pool-test/child/" + std::string(size_t(20 + 37 * i), char('a' + i % 26)));
    texts.push_back(vix::AddPooledString(vix::PieceString(expected.back().data(), expected.back().size())));
  }
  std::vector<char*> blocks;
  // Takes about 100 KB from the child context and fills it with x, so any text lying under these
  // blocks would show the damage.
  for (int i = 0; i < 400; ++i) {
    blocks.push_back(new char[256]);
    std::memset(blocks.back(), 'x', 256);
  }
  for (size_t i = 0; i < texts.size(); ++i)
    EXPECT_EQ(texts[i].c_str(), expected[i]) << i;
  for (char* block : blocks)
    delete[] block;
  // The texts are compared and the blocks deleted before this, while the child context they came
  // from is still in place.
  stack.Pop();
}

TEST(StringPoolDeathTest, IndicesNeedARootPool) {
  vix::StringPool parent;
  vix::StringPool child(&parent);
  // A child's texts are spread over its parents as well, so an index into the child alone is not
  // offered.
  EXPECT_DEATH(child.FindIndex("a"), AssertCondition("mParent == NULL"));
  EXPECT_DEATH(child.GetByIndex(0), AssertCondition("mParent == NULL"));
}

TEST(PoolString, OrdersByTextWithNullFirst) {
  vix::StringPool one, two;
  vix::PoolString none, none2;
  vix::PoolString empty = one.Add("");
  vix::PoolString a1 = one.Add("abc"), a2 = two.Add("abc");
  vix::PoolString b = one.Add("abd");
  // As a signed char this byte would be negative and sort before the letters.
  vix::PoolString high = one.Add("\xff");
  EXPECT_TRUE(none == none2);
  EXPECT_TRUE(none < empty);
  EXPECT_TRUE(empty > none);
  EXPECT_TRUE(a1 == a2); // different pools, same text
  EXPECT_NE(a1.c_str(), a2.c_str());
  EXPECT_TRUE(a1 < b);
  EXPECT_TRUE(b < high); // unsigned bytes
  EXPECT_EQ(a1.compare(b), -1);
  EXPECT_EQ(b.compare(a1), 1);
  EXPECT_TRUE(a1 <= a2 && a1 >= a2 && a1 != b);
  // Unset and empty are different states: both answer true to empty(), but only the unset string
  // fails IsSet() and sorts before the empty text.
  EXPECT_FALSE(none.IsSet());
  EXPECT_TRUE(none.empty());
  EXPECT_TRUE(empty.IsSet());
  EXPECT_TRUE(empty.empty());
  EXPECT_FALSE(a1.empty());
  // Converting an unset string to a piece keeps the null pointer, while ConstString turns it into
  // an empty text that can be read.
  EXPECT_EQ(vix::PieceString(none).data(), nullptr);
  EXPECT_STREQ(vix::ConstString(none).c_str(), "");
  EXPECT_EQ(vix::ConstString(a1).length(), 3u);
}

} // namespace
