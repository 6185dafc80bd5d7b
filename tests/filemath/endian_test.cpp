/*
 * Checks byte swapping that depends on the innermost live EndianContext: contexts form a stack
 * through mpPrevious, the newest one decides whether values are swapped, and each must be
 * destroyed before the one it was opened over.
 */
#include "vix/file/endian.h"

#include "testing/death.h"

#include <gtest/gtest.h>

using vix::EndianContext;

namespace {

TEST(EndianContext, NoContextLeavesValuesUnchanged) {
  ASSERT_EQ(EndianContext::GetContext(), nullptr);
  uint32_t v = 0x01020304u;
  vix::SwapIfNeeded32(v);
  EXPECT_EQ(v, 0x01020304u);
}

TEST(EndianContext, SwapContextReversesBytes) {
  EndianContext context;
  context.mbSwap = true;
  uint32_t u = 0x01020304u;
  vix::SwapIfNeeded32(u);
  EXPECT_EQ(u, 0x04030201u);
  int32_t i = 0x01020304;
  vix::SwapIfNeeded32(i);
  EXPECT_EQ(i, 0x04030201);
  uint16_t s = 0x0102;
  vix::SwapIfNeeded16(s);
  EXPECT_EQ(s, 0x0201);
  float f = 1.0f; // 0x3f800000
  // The float is swapped twice and compared only afterwards, since the reversed bytes are not
  // meant to be used as a number.
  vix::SwapIfNeeded32(f);
  vix::SwapIfNeeded32(f);
  EXPECT_EQ(f, 1.0f);
}

TEST(EndianContext, ContextsNestAndRestore) {
  EndianContext a;
  a.mbSwap = true;
  {
    EndianContext b;
    EXPECT_EQ(EndianContext::GetContext(), &b);
    EXPECT_EQ(b.mpPrevious, &a);
    uint32_t v = 0x01020304u;
    vix::SwapIfNeeded32(v); // the innermost context asks for no swapping
    EXPECT_EQ(v, 0x01020304u);
  }
  EXPECT_EQ(EndianContext::GetContext(), &a);
  uint32_t v = 0x01020304u;
  vix::SwapIfNeeded32(v);
  EXPECT_EQ(v, 0x04030201u);
}

TEST(EndianContextDeathTest, ClosingOutOfOrderStops) {
  // The contexts are made with new because scoped objects would be destroyed in the right order;
  // here the outer one goes first.
  EXPECT_DEATH(
      {
        auto* a = new EndianContext;
        new EndianContext;
        delete a;
      },
      vixtest::AssertCondition("this == sCurrentContext"));
}

} // namespace
