// Input triggers: every device reports its buttons, keys and axis directions as
// 256 numbered triggers, each with a signed 8-bit value, a down flag and the
// pressed and released edges of the current cycle.
#pragma once

#include <cstdint>
#include <map>

namespace vix::lev2 {

constexpr int KMAX_TRIGGERS = 256;

// A map from trigger number to trigger number, read by every trigger getter.
using TriggerRemapTable = std::map<int, int>;

// The process-wide remap table that the program passes to the getters; empty
// unless entries are set (table[from] = to). Main thread only.
TriggerRemapTable& GetTriggerRemapTable();

class InputState {
public:
  // Every value, flag and edge 0; every threshold kDefaultThreshold.
  InputState();

  static constexpr int8_t kDefaultThreshold = 16;

  // Stores the value's low byte as the trigger's current value and sets its
  // down flag to (value > threshold), both compared as signed 8-bit numbers.
  void SetTrigger(int trigger, int value);
  // Makes the edges of the cycle from the previous values: pressed when the
  // trigger is down and was not, released when it was down and is not; then the
  // current values become the previous ones. Called once per poll. A trigger
  // whose press was held over (HoldOverPresses) has no released edge when it
  // goes up.
  void BeginCycle();
  // Closes a cycle without edges: pressed and released cleared everywhere, the
  // current values kept as the previous ones. For a poll that read nothing.
  void ClearEdges();
  // Clears one down flag, or all of them when the trigger is negative.
  void ClearDown(int trigger);

  // The device stopped being readable in this cycle (a pad unplugged): an
  // edge beside the triggers, cleared by the next BeginCycle or ClearEdges
  // and merged like the pressed edges.
  void MarkLost() { mbLost = true; }
  bool IsLost() const { return mbLost; }

  // Holds over the presses of every trigger that is down now: the press
  // edge of this cycle is cleared, and the trigger reads as it stands (down,
  // with its value) without a press edge while it stays down and without a
  // released edge when it goes up; its next press is a press. A press that
  // ended one screen so never acts in the next, however long it is held,
  // while a held direction or stick moves there from its first frame.
  void HoldOverPresses();
  bool IsHeldOver(int trigger) const { return mHeldOver[Checked(trigger)] != 0; }

  // ORs another state's current values, pressed, released and down flags
  // and its lost edge into this one, byte by byte (previous values and
  // thresholds are kept).
  void MergeFrom(const InputState& other);

  // The getters map the trigger through the table first (a trigger without an
  // entry stands for itself).
  bool GetPressed(int trigger, const TriggerRemapTable& table) const;
  bool GetReleased(int trigger, const TriggerRemapTable& table) const;
  bool GetLatch(int trigger, const TriggerRemapTable& table) const;
  // The current value divided by 127: 1.0 at 127, about -1.0079 at -128.
  float GetAnalog(int trigger, const TriggerRemapTable& table) const;

  static int RemapTrigger(const TriggerRemapTable& table, int trigger);

  // The raw arrays of one trigger, without remapping.
  int8_t PreviousValue(int trigger) const { return mPrevious[Checked(trigger)]; }
  int8_t Value(int trigger) const { return mValues[Checked(trigger)]; }
  int8_t Threshold(int trigger) const { return mThresholds[Checked(trigger)]; }
  bool Pressed(int trigger) const { return mPressed[Checked(trigger)] != 0; }
  bool Released(int trigger) const { return mReleased[Checked(trigger)] != 0; }
  bool Down(int trigger) const { return mDown[Checked(trigger)] != 0; }

private:
  // Stops the program with "index < KMAX_TRIGGERS" for a trigger outside the
  // arrays (negative ones included).
  static unsigned Checked(int trigger);

  int8_t mPrevious[KMAX_TRIGGERS];
  int8_t mValues[KMAX_TRIGGERS];
  int8_t mThresholds[KMAX_TRIGGERS];
  uint8_t mPressed[KMAX_TRIGGERS];
  uint8_t mReleased[KMAX_TRIGGERS];
  uint8_t mDown[KMAX_TRIGGERS];
  uint8_t mHeldOver[KMAX_TRIGGERS];
  bool mbLost = false;
};

} // namespace vix::lev2
