// The animation component of characters and props: plays the skeletal
// animations of the entity's model by name on mask slots (independent parts
// of the skeleton, such as a lower and an upper body), blends from one
// animation to the next, fires the animations' event tables, reports when an
// animation ends or wraps, and plays a queue of animations in turn.
#pragma once

#include "pkg/ent/component.h"
#include "vix/kernel/string_pool.h"
#include "vix/kernel/vixlut.h"
#include "vix/lev2/gfx/anim/animstate.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace vix::lev2 {
class XgmAnim;
class XgmModelInst;
class XgmSkeleton;
} // namespace vix::lev2

namespace tolv::ent {

class AnimSeqTable;

// Family "animate". "AnimationMap": animation name to animation asset (null
// when the asset did not load); "AnimSeqTableMap": animation name to its
// event table, owned by the data; "AnimMaskMap": mask name to bone-mask
// expression.
class SimpleAnimatableData : public vix::rtti::RTTI<SimpleAnimatableData, vix::ent::ComponentData> {
public:
  using AnimationMap = vix::vixlut<vix::PoolString, vix::lev2::XgmAnim*>;
  using AnimSeqTableMap = vix::vixlut<vix::PoolString, AnimSeqTable*>;
  using AnimMaskMap = vix::vixlut<vix::PoolString, vix::PoolString>;

  static void Describe();
  SimpleAnimatableData();
  ~SimpleAnimatableData() override;
  SimpleAnimatableData(const SimpleAnimatableData&) = delete;
  SimpleAnimatableData& operator=(const SimpleAnimatableData&) = delete;

  vix::ent::ComponentInst* CreateComponent(vix::ent::Entity* entity) const override;

  AnimationMap& GetAnimationMap() { return mAnimationMap; }
  const AnimationMap& GetAnimationMap() const { return mAnimationMap; }
  AnimSeqTableMap& GetAnimSeqTableMap() { return mAnimSeqTableMap; }
  const AnimSeqTableMap& GetAnimSeqTableMap() const { return mAnimSeqTableMap; }
  AnimMaskMap& GetAnimMaskMap() { return mAnimMaskMap; }
  const AnimMaskMap& GetAnimMaskMap() const { return mAnimMaskMap; }

private:
  AnimationMap mAnimationMap;
  AnimSeqTableMap mAnimSeqTableMap;
  AnimMaskMap mAnimMaskMap;
};

// Fills the mask from a bone-mask expression over the skeleton: "*" every
// bone; "~" followed by an expression every joint of the skeleton that the
// expression leaves out; "tree(" joint ")" the joint and all its
// descendants; otherwise the name of another entry of the data's
// "AnimMaskMap", whose expression is parsed in its place (an unknown name
// gives an empty mask). A joint the skeleton lacks, or mask names that
// refer to each other in a cycle, give an empty mask and a "WARNING: " line.
void ParseBoneMaskExpression(vix::lev2::XgmAnimMask& mask, const vix::lev2::XgmSkeleton& skeleton,
                             const SimpleAnimatableData& data, const vix::PoolString& expression);

class SimpleAnimatableInst : public vix::rtti::RTTI<SimpleAnimatableInst, vix::ent::ComponentInst,
                                                    vix::rtti::AbstractPolicy> {
public:
  // Animation frames per second of playback at speed 1.0.
  static constexpr float kFrameRate = 30.0f;
  // A blend moves the current animation to the previous channel only when
  // that channel is free or weighs less than this.
  static constexpr float kBlendThreshold = 0.5f;

  // One animation bound for playback, with the component's own settings.
  class AnimChannel : public vix::lev2::XgmAnimState {
  public:
    explicit AnimChannel(SimpleAnimatableInst* owner) : mpOwner(owner) {}
    AnimChannel(const AnimChannel&) = delete;
    AnimChannel& operator=(const AnimChannel&) = delete;

    // Rebinds the animation (frame 0) and its material items on the
    // owner's model instance; nothing without a model instance.
    void BindAnim(vix::lev2::XgmAnim* anim);
    // Takes every setting of the other channel; material items stay bound
    // to the other channel.
    void CopyFrom(const AnimChannel& other);
    // Back to the idle state: no animation, every joint, frame 0, weight 1,
    // speed 1, no name and no event table (the loop flag stays).
    void Reset();

    SimpleAnimatableInst* mpOwner;
    // Counts the bindings, so that an advance sees a request that rebound
    // the channel while its events were delivered.
    uint32_t muBinds = 0;
    float mfSpeed = 1.0f;
    bool mbLoop = false;
    vix::PoolString mName;
    const AnimSeqTable* mpEventTable = nullptr; // not owned
  };

  struct MaskSlot {
    explicit MaskSlot(SimpleAnimatableInst* owner) : mCurrent(owner), mPrevious(owner) {}
    AnimChannel mCurrent;
    AnimChannel mPrevious;
    float mfBlendRate = 0.0f;
    int32_t miPriority = 0;
  };

  struct QueuedAnimation {
    vix::PoolString mName;
    float mfSpeed = 1.0f;
    float mfBlendDuration = 0.0f;
    bool mbLoop = false;
  };

  using Slots = vix::vixlut<vix::PoolString, MaskSlot*>;
  using PlayingLists = vix::vixlut<vix::PoolString, std::vector<MaskSlot*>>;

  static void Describe();
  SimpleAnimatableInst(const SimpleAnimatableData* data, vix::ent::Entity* entity);
  ~SimpleAnimatableInst() override;
  SimpleAnimatableInst(const SimpleAnimatableInst&) = delete;
  SimpleAnimatableInst& operator=(const SimpleAnimatableInst&) = delete;

  // The name of the default slot, used when the data has no masks.
  static const vix::PoolString& DefaultMaskName();

  // The entity's model instance, set when the entity is linked. Nothing
  // plays while it is null.
  void SetModelInst(vix::lev2::XgmModelInst* inst) { mpModelInst = inst; }
  vix::lev2::XgmModelInst* GetModelInst() const { return mpModelInst; }

  // Script functions.
  void FlushQueue();
  void QueueAnimation(vix::PoolString name, float speed, float blendDuration, bool loop);
  // On every slot, at priority 0.
  void PlayAnimation(vix::PoolString name, float speed, float blendDuration, bool loop);
  void PlayAnimationEx(vix::PoolString mask, vix::PoolString name, int32_t priority, float speed,
                       float blendDuration, bool loop);
  void ChangeAnimationSpeed(float speed);
  void ChangeAnimationSpeedEx(vix::PoolString name, float speed);
  void ChangeAnimationFrameToFirst();
  void ChangeAnimationFrameToFirstEx(vix::PoolString name);
  void ChangeAnimationFrameToLast();
  void ChangeAnimationFrameToLastEx(vix::PoolString name);
  void ChangeAnimationFrameToMiddle(float fraction);
  void ChangeAnimationFrameToMiddleEx(vix::PoolString name, float fraction);
  void ChangeAnimationPriority(vix::PoolString name, int32_t priority);
  void ChangeMaskPriority(vix::PoolString mask, int32_t priority);
  void ChangePriority(int32_t priority);

  // The names other components call.
  void PlayAnimation(vix::PoolString mask, vix::PoolString name, int32_t priority, float speed,
                     float blendDuration, bool loop) {
    PlayAnimationEx(mask, name, priority, speed, blendDuration, loop);
  }
  void SetAllPriorities(int32_t priority) { ChangePriority(priority); }
  void ClearRequests() { FlushQueue(); }

  // The five request events; false for every other event.
  bool Notify(const vix::event::Event* event) override;
  void DoStart(vix::ent::SceneInst* scene, const vix::TMatrix4<float>& start) override;
  void DoUpdate(vix::ent::SceneInst* scene) override;

  // The per-frame work of DoUpdate for a time step of dt seconds.
  void Update(float dt);
  // Every slot back to idle.
  void ResetSlots();
  // Moves the channel's frame on by speed x dt x 30 frames, wrapping or
  // clamping at the ends, fires its event table to the listener when one is
  // given, and adds the channel to the pose and its material items. True
  // when the animation ended or wrapped.
  static bool AdvanceChannel(AnimChannel& channel, float dt, vix::lev2::XgmModelInst* modelInst,
                             vix::event::EventListener* listener);

  const SimpleAnimatableData* GetData() const { return mpData; }
  const Slots& GetSlots() const { return mSlots; }
  const MaskSlot* FindSlot(const vix::PoolString& mask) const;
  const PlayingLists& GetPlayingLists() const { return mPlayingLists; }
  const std::deque<QueuedAnimation>& GetQueue() const { return mQueue; }

private:
  void StartAnimation(const vix::PoolString& mask, MaskSlot& slot, const vix::PoolString& name,
                      vix::lev2::XgmAnim* anim, int32_t priority, float speed, float blendDuration, bool loop);
  void RegisterPlaying(MaskSlot& slot, const vix::PoolString& name);
  void UnregisterPlaying(MaskSlot& slot, const vix::PoolString& name);
  template <typename F> void ForNamed(const vix::PoolString& name, F&& apply);
  // The entity's ground controllable hands its locomotion animations to the
  // queue and takes them back after the queue's last entry.
  void DisableGroundControl();
  void EnableGroundControl();

  const SimpleAnimatableData* mpData;
  std::deque<QueuedAnimation> mQueue;
  Slots mSlots;
  vix::lev2::XgmModelInst* mpModelInst = nullptr;
  PlayingLists mPlayingLists;
};

} // namespace tolv::ent
