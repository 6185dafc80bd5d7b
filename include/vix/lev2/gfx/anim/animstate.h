// Bone masks and animation states: which animation plays, at which frame,
// with which weight, on which joints.
#pragma once

#include "vix/kernel/string_pool.h"

#include <cstdint>

namespace vix::lev2 {

class XgmAnim;
class XgmSkeleton;

// Two bits per joint for 160 joints: bit 0 lets an animation set the joint's
// position, bit 1 its rotation and scale. Joint j's bits sit in byte j / 4 at
// bit 2 * (j % 4). A new mask has every bit set.
class XgmAnimMask {
public:
  static constexpr int kmaxbones = 160;

  XgmAnimMask() { EnableAll(); }

  void EnableAll();
  void DisableAll();

  // By joint index; an index outside 0..159 stops the program.
  void Enable(int iboneindex, int value);
  void Disable(int iboneindex, int value);
  bool Check(int iboneindex, int value) const;
  int GetBits(int iboneindex) const;

  // By joint name on a skeleton; an unknown name prints "Bone does not
  // exist: <name>!" and changes nothing.
  void Enable(const XgmSkeleton& skeleton, const PoolString& name, int value);
  void Disable(const XgmSkeleton& skeleton, const PoolString& name, int value);
  bool Check(const XgmSkeleton& skeleton, const PoolString& name, int value) const;
  int GetBits(const XgmSkeleton& skeleton, const PoolString& name) const;

  const uint8_t* GetBytes() const { return mMaskBits; }

private:
  static int FindBone(const XgmSkeleton& skeleton, const PoolString& name);

  uint8_t mMaskBits[kmaxbones / 4];
};
static_assert(sizeof(XgmAnimMask) == 40);

// One animation being played. The owner advances the frame and keeps it inside
// the animation; samples are taken at the frame truncated toward zero.
class XgmAnimState {
public:
  XgmAnimState() = default;

  // Sets the animation and rewinds to frame 0; mask and weight stay.
  void BindAnim(XgmAnim* anim) {
    mpAnim = anim;
    mFrame = 0.0f;
  }
  XgmAnim* GetAnim() const { return mpAnim; }
  // The animation's frame count (an animation must be bound).
  int GetNumFrames() const;

  XgmAnim* mpAnim = nullptr; // not owned
  XgmAnimMask mMask;
  float mFrame = 0.0f;
  float mWeight = 1.0f;
};

} // namespace vix::lev2
