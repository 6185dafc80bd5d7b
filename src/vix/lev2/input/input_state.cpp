/*
 * Holds the trigger values of one device and derives presses and releases from them. A device
 * first writes its values with SetTrigger and then calls BeginCycle, which compares them with the
 * previous cycle. The getters pass the trigger through a remap table before they read.
 */
#include "vix/lev2/input/input_state.h"

#include "vix/kernel/assert.h"

#include <cstring>

namespace vix::lev2 {

TriggerRemapTable& GetTriggerRemapTable() {
  static TriggerRemapTable sTable;
  return sTable;
}

InputState::InputState() {
  std::memset(mPrevious, 0, sizeof mPrevious);
  std::memset(mValues, 0, sizeof mValues);
  std::memset(mThresholds, kDefaultThreshold, sizeof mThresholds);
  std::memset(mPressed, 0, sizeof mPressed);
  std::memset(mReleased, 0, sizeof mReleased);
  std::memset(mDown, 0, sizeof mDown);
  std::memset(mHeldOver, 0, sizeof mHeldOver);
}

unsigned InputState::Checked(int trigger) {
  // A negative trigger becomes a large unsigned number and fails the same range check.
  const unsigned index = unsigned(trigger);
  VIX_ASSERT(index < KMAX_TRIGGERS);
  return index;
}

void InputState::SetTrigger(int trigger, int value) {
  const unsigned index = Checked(trigger);
  // Only the low eight bits count, read as signed: 127 stays 127, but 200 becomes -56.
  const int8_t v = int8_t(uint8_t(value & 0xFF));
  mValues[index] = v;
  mDown[index] = v > mThresholds[index] ? 1 : 0;
}

void InputState::BeginCycle() {
  mbLost = false;
  for (int i = 0; i < KMAX_TRIGGERS; ++i) {
    const bool wasDown = mPrevious[i] > mThresholds[i];
    const bool down = mDown[i] != 0;
    // A press shows for one cycle: going from 0 to 127 sets it, and the next cycle already finds
    // 127 as the previous value.
    mPressed[i] = down && !wasDown ? 1 : 0;
    // The release of a press that was held over is swallowed; once the trigger is up, the mark
    // goes and later presses count normally.
    mReleased[i] = wasDown && !down && mHeldOver[i] == 0 ? 1 : 0;
    if (!down)
      mHeldOver[i] = 0;
    mPrevious[i] = mValues[i];
  }
}

void InputState::HoldOverPresses() {
  for (int i = 0; i < KMAX_TRIGGERS; ++i) {
    if (mDown[i] == 0)
      continue;
    mHeldOver[i] = 1;
    mPressed[i] = 0;
    mPrevious[i] = mValues[i]; // the next cycle finds it down already
  }
}

void InputState::ClearEdges() {
  mbLost = false;
  std::memset(mPressed, 0, sizeof mPressed);
  std::memset(mReleased, 0, sizeof mReleased);
  // With equal previous and present values, the next cycle sees only changes made after this call.
  std::memcpy(mPrevious, mValues, sizeof mPrevious);
}

void InputState::ClearDown(int trigger) {
  // A negative trigger stands for all of them.
  if (trigger < 0) {
    std::memset(mDown, 0, sizeof mDown);
    return;
  }
  mDown[Checked(trigger)] = 0;
}

void InputState::MergeFrom(const InputState& other) {
  for (int i = 0; i < KMAX_TRIGGERS; ++i) {
    // An idle device's 0 leaves the other value as it is, and 127 with 127 stays 127. mPrevious is
    // not merged, so the next cycle does not take another device's value for this one's past.
    mValues[i] = int8_t(uint8_t(mValues[i]) | uint8_t(other.mValues[i]));
    mPressed[i] |= other.mPressed[i];
    mReleased[i] |= other.mReleased[i];
    mDown[i] |= other.mDown[i];
  }
  mbLost = mbLost || other.mbLost;
}

int InputState::RemapTrigger(const TriggerRemapTable& table, int trigger) {
  auto it = table.find(trigger);
  // The table is applied once: the result is not looked up again.
  return it == table.end() ? trigger : it->second;
}

bool InputState::GetPressed(int trigger, const TriggerRemapTable& table) const {
  return mPressed[Checked(RemapTrigger(table, trigger))] != 0;
}

bool InputState::GetReleased(int trigger, const TriggerRemapTable& table) const {
  return mReleased[Checked(RemapTrigger(table, trigger))] != 0;
}

bool InputState::GetLatch(int trigger, const TriggerRemapTable& table) const {
  return mDown[Checked(RemapTrigger(table, trigger))] != 0;
}

float InputState::GetAnalog(int trigger, const TriggerRemapTable& table) const {
  // The range is slightly uneven: 127 gives 1.0 and -128 gives about -1.008.
  return float(mValues[Checked(RemapTrigger(table, trigger))]) / 127.0f;
}

} // namespace vix::lev2
