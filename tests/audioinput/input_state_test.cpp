#include "vix/lev2/input/input_state.h"

#include <gtest/gtest.h>

#include "testing/death.h"

using vix::lev2::GetTriggerRemapTable;
using vix::lev2::InputState;
using vix::lev2::KMAX_TRIGGERS;
using vix::lev2::TriggerRemapTable;

namespace {

const TriggerRemapTable kNoRemap;

TEST(InputStateTest, StartsAtZeroWithThresholdSixteen) {
  InputState state;
  for (int t = 0; t < KMAX_TRIGGERS; ++t) {
    EXPECT_EQ(state.PreviousValue(t), 0);
    EXPECT_EQ(state.Value(t), 0);
    EXPECT_EQ(state.Threshold(t), 16);
    EXPECT_FALSE(state.Pressed(t));
    EXPECT_FALSE(state.Released(t));
    EXPECT_FALSE(state.Down(t));
  }
}

TEST(InputStateTest, SetTriggerKeepsTheLowByteAndComparesSigned) {
  struct Case {
    int value;
    int8_t stored;
    bool down;
  };
  const Case cases[] = {
      {0, 0, false},      {16, 16, false},     {17, 17, true},       {127, 127, true},
      {-1, -1, false},    {-128, -128, false}, {128, -128, false},   {255, -1, false},
      {0x111, 17, true},  {0x190, -112, false}, {-129, 127, true},
  };
  for (const Case& c : cases) {
    InputState state;
    state.SetTrigger(42, c.value);
    EXPECT_EQ(state.Value(42), c.stored) << c.value;
    EXPECT_EQ(state.Down(42), c.down) << c.value;
    EXPECT_EQ(state.PreviousValue(42), 0) << c.value;
  }
}

TEST(InputStateTest, HeldForThreePollsThenLetGo) {
  InputState state;
  const TriggerRemapTable& table = kNoRemap;
  // pressed, released, down per cycle: held three cycles, then let go twice.
  const bool held[] = {true, true, true, false, false};
  const bool pressed[] = {true, false, false, false, false};
  const bool released[] = {false, false, false, true, false};
  for (int cycle = 0; cycle < 5; ++cycle) {
    state.SetTrigger(7, held[cycle] ? 127 : 0);
    state.BeginCycle();
    EXPECT_EQ(state.GetPressed(7, table), pressed[cycle]) << cycle;
    EXPECT_EQ(state.GetReleased(7, table), released[cycle]) << cycle;
    EXPECT_EQ(state.GetLatch(7, table), held[cycle]) << cycle;
    EXPECT_EQ(state.PreviousValue(7), held[cycle] ? 127 : 0) << cycle;
  }
}

TEST(InputStateTest, EdgesFollowTheThresholdNotTheValue) {
  InputState state;
  state.SetTrigger(3, 16);
  state.BeginCycle();
  EXPECT_FALSE(state.Pressed(3));
  state.SetTrigger(3, 17);
  state.BeginCycle();
  EXPECT_TRUE(state.Pressed(3));
  state.SetTrigger(3, 100);
  state.BeginCycle();
  EXPECT_FALSE(state.Pressed(3));
  EXPECT_FALSE(state.Released(3));
  state.SetTrigger(3, -50);
  state.BeginCycle();
  EXPECT_TRUE(state.Released(3));
}

TEST(InputStateTest, AnalogIsTheValueOver127) {
  InputState state;
  state.SetTrigger(1, 127);
  state.SetTrigger(2, -128);
  state.SetTrigger(3, 0);
  state.SetTrigger(4, 64);
  EXPECT_FLOAT_EQ(state.GetAnalog(1, kNoRemap), 1.0f);
  EXPECT_NEAR(state.GetAnalog(2, kNoRemap), -1.0079f, 1e-4);
  EXPECT_FLOAT_EQ(state.GetAnalog(3, kNoRemap), 0.0f);
  EXPECT_FLOAT_EQ(state.GetAnalog(4, kNoRemap), 64.0f / 127.0f);
}

TEST(InputStateTest, GettersReadThroughTheRemapTable) {
  InputState state;
  state.SetTrigger(9, 127);
  state.BeginCycle();
  TriggerRemapTable table;
  table[5] = 9;
  EXPECT_EQ(InputState::RemapTrigger(table, 5), 9);
  EXPECT_EQ(InputState::RemapTrigger(table, 9), 9);
  EXPECT_TRUE(state.GetLatch(5, table));
  EXPECT_TRUE(state.GetPressed(5, table));
  EXPECT_FLOAT_EQ(state.GetAnalog(5, table), 1.0f);
  EXPECT_FALSE(state.GetLatch(5, kNoRemap));
  state.SetTrigger(9, 0);
  state.BeginCycle();
  EXPECT_TRUE(state.GetReleased(5, table));
}

TEST(InputStateTest, ProcessRemapTableStartsEmptyAndKeepsEntries) {
  TriggerRemapTable& table = GetTriggerRemapTable();
  EXPECT_TRUE(table.empty());
  table[200] = 201;
  EXPECT_EQ(&GetTriggerRemapTable(), &table);
  EXPECT_EQ(InputState::RemapTrigger(GetTriggerRemapTable(), 200), 201);
  table.clear();
}

TEST(InputStateTest, ClearDownClearsOneOrAll) {
  InputState state;
  state.SetTrigger(10, 127);
  state.SetTrigger(11, 127);
  state.ClearDown(10);
  EXPECT_FALSE(state.Down(10));
  EXPECT_TRUE(state.Down(11));
  EXPECT_EQ(state.Value(10), 127);
  state.SetTrigger(255, 127);
  state.ClearDown(-1);
  for (int t = 0; t < KMAX_TRIGGERS; ++t)
    EXPECT_FALSE(state.Down(t)) << t;
}

TEST(InputStateTest, ClearEdgesClosesTheCycleWithoutEdges) {
  InputState state;
  state.SetTrigger(20, 127);
  state.SetTrigger(21, 0);
  state.BeginCycle();
  ASSERT_TRUE(state.Pressed(20));
  state.SetTrigger(20, 0);
  state.SetTrigger(21, 127);
  state.ClearEdges();
  EXPECT_FALSE(state.Pressed(20));
  EXPECT_FALSE(state.Released(20));
  EXPECT_FALSE(state.Pressed(21));
  EXPECT_EQ(state.PreviousValue(20), 0);
  EXPECT_EQ(state.PreviousValue(21), 127);
  // The next cycle starts from the closed one: 21 stays down without an edge.
  state.BeginCycle();
  EXPECT_FALSE(state.Pressed(21));
  EXPECT_FALSE(state.Released(20));
}

TEST(InputStateTest, MergeOrsValuesAndFlagsButNotPreviousOrThresholds) {
  InputState into, from;
  into.SetTrigger(5, 0x0F);
  from.SetTrigger(5, 0x30);
  from.SetTrigger(6, 127);
  from.BeginCycle();
  from.SetTrigger(8, 127);
  into.MergeFrom(from);
  EXPECT_EQ(into.Value(5), 0x3F);
  EXPECT_TRUE(into.Down(5));
  EXPECT_EQ(into.Value(6), 127);
  EXPECT_TRUE(into.Pressed(6));
  EXPECT_TRUE(into.Down(6));
  EXPECT_EQ(into.PreviousValue(6), 0);
  EXPECT_EQ(into.Value(8), 127);
  EXPECT_FALSE(into.Pressed(8));
  EXPECT_EQ(into.Threshold(6), 16);
}

// The lost edge lasts one cycle, whichever way the cycle closes, and
// reaches the state it is merged into.
TEST(InputStateTest, TheLostEdgeLastsOneCycleAndIsMerged) {
  for (bool read : {true, false}) {
    InputState pad, merged;
    EXPECT_FALSE(pad.IsLost());
    pad.MarkLost();
    merged.MergeFrom(pad);
    EXPECT_TRUE(pad.IsLost());
    EXPECT_TRUE(merged.IsLost());
    if (read)
      pad.BeginCycle();
    else
      pad.ClearEdges();
    merged.BeginCycle();
    merged.MergeFrom(pad);
    EXPECT_FALSE(pad.IsLost()) << read;
    EXPECT_FALSE(merged.IsLost()) << read;
  }
}

using InputStateDeathTest = ::testing::Test;

TEST(InputStateDeathTest, TriggersOutsideTheArraysStop) {
  const std::string message = vixtest::AssertCondition("index < KMAX_TRIGGERS");
  InputState state;
  EXPECT_DEATH(state.SetTrigger(KMAX_TRIGGERS, 1), message);
  EXPECT_DEATH(state.SetTrigger(-1, 1), message);
  EXPECT_DEATH(state.ClearDown(KMAX_TRIGGERS), message);
  EXPECT_DEATH(state.GetLatch(KMAX_TRIGGERS, kNoRemap), message);
  TriggerRemapTable table;
  table[3] = 300;
  EXPECT_DEATH(state.GetPressed(3, table), message);
  EXPECT_DEATH(state.GetReleased(3, table), message);
  EXPECT_DEATH(state.GetAnalog(3, table), message);
}

} // namespace

namespace {

// A trigger down at a screen's hand-over keeps its value and its down flag
// (a held direction or stick moves in the next screen) but not its press: no
// press edge for as long as it stays down, however long that is, and no
// released edge when it goes up; once up it behaves as usual, and the next
// press is a press. Triggers up at the hand-over are untouched.
TEST(InputStateTest, AHeldOverTriggerReadsAsItStandsWithoutItsPress) {
  for (int heldCycles : {0, 1, 2, 5, 20}) {
    InputState state;
    state.SetTrigger(172, 127);
    state.SetTrigger(136, -128);
    state.SetTrigger(140, 90); // a stick half way
    state.BeginCycle();
    ASSERT_TRUE(state.Pressed(172));
    state.HoldOverPresses();
    EXPECT_FALSE(state.Pressed(172)) << heldCycles;
    EXPECT_FALSE(state.Pressed(140)) << heldCycles;
    EXPECT_TRUE(state.Down(172)) << heldCycles;
    EXPECT_EQ(state.Value(172), 127) << heldCycles;
    EXPECT_TRUE(state.IsHeldOver(172)) << heldCycles;
    EXPECT_FALSE(state.IsHeldOver(136)) << heldCycles;
    for (int cycle = 0; cycle < heldCycles; ++cycle) {
      state.SetTrigger(172, 127);
      state.SetTrigger(136, -128);
      state.SetTrigger(140, 90);
      state.BeginCycle();
      EXPECT_FALSE(state.Pressed(172)) << heldCycles << " " << cycle;
      EXPECT_FALSE(state.Pressed(140)) << heldCycles << " " << cycle;
      EXPECT_FALSE(state.Released(172)) << heldCycles << " " << cycle;
      EXPECT_TRUE(state.GetLatch(172, kNoRemap)) << heldCycles << " " << cycle;
      EXPECT_NEAR(state.GetAnalog(140, kNoRemap), 90.0f / 127.0f, 1e-6f) << heldCycles << " " << cycle;
      EXPECT_EQ(state.Value(136), -128) << heldCycles << " " << cycle;
    }
    // Let go: no released edge for a press the screen never saw.
    state.SetTrigger(172, 0);
    state.SetTrigger(140, 0);
    state.BeginCycle();
    EXPECT_FALSE(state.Released(172)) << heldCycles;
    EXPECT_FALSE(state.Released(140)) << heldCycles;
    EXPECT_FALSE(state.GetLatch(172, kNoRemap)) << heldCycles;
    EXPECT_FALSE(state.IsHeldOver(172)) << heldCycles;
    // The next press acts, and its release is seen.
    state.SetTrigger(172, 127);
    state.BeginCycle();
    EXPECT_TRUE(state.Pressed(172)) << heldCycles;
    EXPECT_TRUE(state.GetLatch(172, kNoRemap)) << heldCycles;
    state.SetTrigger(172, 0);
    state.BeginCycle();
    EXPECT_TRUE(state.Released(172)) << heldCycles;
  }
}

} // namespace
