// The per-instance material record: its item table keeps several items per
// animation state, in insertion order.
#include "vix/lev2/gfx/materialinst.h"
#include "vix/lev2/gfx/materialstate.h"

#include <gtest/gtest.h>

namespace {

using namespace vix::lev2;

// A bare record is checked for null owner and model and for an empty item table whose key policy
// is the one that allows repeated keys.
TEST(XgmMaterialStateInst, StartsEmptyWithItsOwnerAndModel) {
  XgmMaterialStateInst bare;
  EXPECT_EQ(bare.GetOwner(), nullptr);
  EXPECT_EQ(bare.GetModel(), nullptr);
  EXPECT_EQ(bare.GetItems().size(), 0u);
  EXPECT_EQ(bare.GetItems().GetKeyPolicy(), vix::EKEYPOLICY_MULTILUT);
  // Made-up non-null addresses: the test only compares the pointers it gets back.
  auto* owner = reinterpret_cast<XgmModelInst*>(0x10);
  auto* model = reinterpret_cast<const XgmModel*>(0x20);
  XgmMaterialStateInst owned(owner, model);
  EXPECT_EQ(owned.GetOwner(), owner);
  EXPECT_EQ(owned.GetModel(), model);
}

TEST(XgmMaterialStateInst, ItemsOfOneStateStayInInsertionOrder) {
  XgmMaterialStateInst state;
  auto* walk = reinterpret_cast<XgmAnimState*>(0x100);
  auto* run = reinterpret_cast<XgmAnimState*>(0x200);
  XgmMaterialInstItemMatrix a, b, c;
  state.RefItems().insert(run, &a);
  state.RefItems().insert(walk, &b);
  state.RefItems().insert(run, &c);
  ASSERT_EQ(state.GetItems().size(), 3u);
  // The table sorts by key address, so walk (0x100) comes before run (0x200) although b went in
  // second. The two run items keep their insertion order, a then c, and find gives the first.
  EXPECT_EQ(state.GetItems()[0].second, &b);
  EXPECT_EQ(state.GetItems()[1].second, &a);
  EXPECT_EQ(state.GetItems()[2].second, &c);
  EXPECT_EQ(state.GetItems().find(run)->second, &a);
}

} // namespace
