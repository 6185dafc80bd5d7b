// Simple animatable playback: requests, priorities, blending, the per-frame
// advance of the channels and the animation queue.
#include "common/components/animate/SimpleAnimatable.h"

#include "common/components/animate/AnimSeqTable.h"
#include "common/components/control/GroundControllable.h"
#include "common/events/animation_events.h"
#include "pkg/ent/entity.h"
#include "pkg/ent/scene.h"
#include "vix/kernel/assert.h"
#include "vix/kernel/debug.h"
#include "vix/lev2/gfx/anim/animation.h"
#include "vix/lev2/gfx/model/xgmodelinst.h"
#include "vix/reflect/ObjectFunctor.h"

#include <algorithm>
#include <cmath>

namespace tolv::ent {

using vix::PoolString;
using vix::lev2::XgmAnim;
using vix::lev2::XgmModelInst;

namespace {
// Gives printf a real string even for a name that is not set.
const char* AnimText(const PoolString& s) { return s.IsSet() ? s.c_str() : ""; }
} // namespace

const PoolString& SimpleAnimatableInst::DefaultMaskName() {
  static const PoolString name = vix::AddPooledString("");
  return name;
}

void SimpleAnimatableInst::Describe() {
  using vix::reflect::MakeObjectFunctor;
  using Self = SimpleAnimatableInst;
  // The result is dropped: the call is made so that the static name is interned here and not at
  // some later first use.
  DefaultMaskName();
  auto& d = GetClassStatic()->Description();
  d.AddFunctor("FlushQueue", MakeObjectFunctor(&Self::FlushQueue));
  d.AddFunctor("QueueAnimation", MakeObjectFunctor(&Self::QueueAnimation));
  d.AddFunctor("PlayAnimation",
               MakeObjectFunctor(static_cast<void (Self::*)(PoolString, float, float, bool)>(&Self::PlayAnimation)));
  d.AddFunctor("PlayAnimationEx", MakeObjectFunctor(&Self::PlayAnimationEx));
  d.AddFunctor("ChangeAnimationSpeed", MakeObjectFunctor(&Self::ChangeAnimationSpeed));
  d.AddFunctor("ChangeAnimationSpeedEx", MakeObjectFunctor(&Self::ChangeAnimationSpeedEx));
  d.AddFunctor("ChangeAnimationFrameToFirst", MakeObjectFunctor(&Self::ChangeAnimationFrameToFirst));
  d.AddFunctor("ChangeAnimationFrameToFirstEx", MakeObjectFunctor(&Self::ChangeAnimationFrameToFirstEx));
  d.AddFunctor("ChangeAnimationFrameToLast", MakeObjectFunctor(&Self::ChangeAnimationFrameToLast));
  d.AddFunctor("ChangeAnimationFrameToLastEx", MakeObjectFunctor(&Self::ChangeAnimationFrameToLastEx));
  d.AddFunctor("ChangeAnimationFrameToMiddle", MakeObjectFunctor(&Self::ChangeAnimationFrameToMiddle));
  d.AddFunctor("ChangeAnimationFrameToMiddleEx", MakeObjectFunctor(&Self::ChangeAnimationFrameToMiddleEx));
  d.AddFunctor("ChangeAnimationPriority", MakeObjectFunctor(&Self::ChangeAnimationPriority));
  d.AddFunctor("ChangeMaskPriority", MakeObjectFunctor(&Self::ChangeMaskPriority));
  d.AddFunctor("ChangePriority", MakeObjectFunctor(&Self::ChangePriority));
}

// ---------------------------------------------------------------------------
// Channels

void SimpleAnimatableInst::AnimChannel::BindAnim(XgmAnim* anim) {
  // Without a model instance nothing is bound and the channel keeps what it had.
  XgmModelInst* model = mpOwner != nullptr ? mpOwner->mpModelInst : nullptr;
  if (model == nullptr)
    return;
  // The material state lets go of the channel while it still holds the old animation, and takes it
  // again below only once the new one is in place.
  model->RefMaterialState().UnbindAnimState(this);
  XgmAnimState::BindAnim(anim);
  // Counts a null bind too. AdvanceChannel compares this number to notice that an event receiver
  // has rebound the channel in the middle of its step.
  ++muBinds;
  if (anim != nullptr)
    model->RefMaterialState().BindAnimState(this);
}

// Assigns field by field, so this channel keeps its own owner and its own bind count.
void SimpleAnimatableInst::AnimChannel::CopyFrom(const AnimChannel& other) {
  mfSpeed = other.mfSpeed;
  mbLoop = other.mbLoop;
  mName = other.mName;
  mpEventTable = other.mpEventTable;
  mpAnim = other.mpAnim;
  mMask = other.mMask;
  mFrame = other.mFrame;
  mWeight = other.mWeight;
}

// The loop flag is left alone: it is read only while an animation is bound, and StartAnimation
// sets it with each new one.
void SimpleAnimatableInst::AnimChannel::Reset() {
  mpAnim = nullptr;
  mMask.EnableAll();
  mFrame = 0.0f;
  mWeight = 1.0f;
  mfSpeed = 1.0f;
  mName = PoolString();
  mpEventTable = nullptr;
}

// ---------------------------------------------------------------------------
// Construction and start

SimpleAnimatableInst::SimpleAnimatableInst(const SimpleAnimatableData* data, vix::ent::Entity* entity)
    : RTTIType(data, entity), mpData(data), mSlots(vix::EKEYPOLICY_LUT), mPlayingLists(vix::EKEYPOLICY_LUT) {
  // There is one slot for each mask of the data, or a single slot under the default name when
  // there are no masks, so a request always has somewhere to play.
  if (data == nullptr || data->GetAnimMaskMap().size() == 0) {
    mSlots.insert(DefaultMaskName(), new MaskSlot(this));
  } else {
    mSlots.reserve(data->GetAnimMaskMap().size());
    for (const auto& entry : data->GetAnimMaskMap())
      mSlots.insert(entry.first, new MaskSlot(this));
  }
  if (data != nullptr) {
    // One empty list for each animation name, made up front. RegisterPlaying only looks names up
    // and never adds one. The lists point at slots that mSlots owns.
    mPlayingLists.reserve(data->GetAnimationMap().size());
    for (const auto& entry : data->GetAnimationMap())
      mPlayingLists.insert(entry.first, std::vector<MaskSlot*>());
  }
}

SimpleAnimatableInst::~SimpleAnimatableInst() {
  for (auto& entry : mSlots)
    delete entry.second;
}

void SimpleAnimatableInst::ResetSlots() {
  for (auto& entry : mSlots) {
    MaskSlot& slot = *entry.second;
    slot.mCurrent.Reset();
    slot.mPrevious.Reset();
    slot.mfBlendRate = 0.0f;
    slot.miPriority = 0;
  }
}

void SimpleAnimatableInst::DoStart(vix::ent::SceneInst*, const vix::TMatrix4<float>&) { ResetSlots(); }

// Answers null for an unknown mask; the fallback to the default slot belongs to PlayAnimationEx
// alone.
const SimpleAnimatableInst::MaskSlot* SimpleAnimatableInst::FindSlot(const PoolString& mask) const {
  auto it = mSlots.find(mask);
  return it != mSlots.end() ? it->second : nullptr;
}

// ---------------------------------------------------------------------------
// Requests

void SimpleAnimatableInst::PlayAnimationEx(PoolString mask, PoolString name, int32_t priority, float speed,
                                           float blendDuration, bool loop) {
  // The slot is chosen in three steps: the mask asked for, else the default slot, else every slot.
  // With data that has only the masks "upper" and "lower", a request for an unknown mask therefore
  // plays on both.
  auto slot = mSlots.find(mask);
  if (slot == mSlots.end()) {
    mask = DefaultMaskName();
    slot = mSlots.find(mask);
  }
  if (mpData == nullptr)
    return;
  // A name the data does not know is dropped without a word. A known name whose animation is null
  // goes on to StartAnimation, which warns.
  auto entry = mpData->GetAnimationMap().find(name);
  if (entry == mpData->GetAnimationMap().end())
    return;
  if (slot != mSlots.end()) {
    StartAnimation(slot->first, *slot->second, name, entry->second, priority, speed, blendDuration, loop);
    return;
  }
  for (auto& each : mSlots)
    StartAnimation(each.first, *each.second, name, entry->second, priority, speed, blendDuration, loop);
}

void SimpleAnimatableInst::PlayAnimation(PoolString name, float speed, float blendDuration, bool loop) {
  if (mpData == nullptr)
    return;
  auto entry = mpData->GetAnimationMap().find(name);
  if (entry == mpData->GetAnimationMap().end())
    return;
  // Asks with priority 0, so a slot holding a higher priority keeps what it is playing while the
  // others change.
  for (auto& each : mSlots)
    StartAnimation(each.first, *each.second, name, entry->second, 0, speed, blendDuration, loop);
}

void SimpleAnimatableInst::StartAnimation(const PoolString& mask, MaskSlot& slot, const PoolString& name,
                                          XgmAnim* anim, int32_t priority, float speed, float blendDuration,
                                          bool loop) {
  if (mpModelInst == nullptr)
    return;
  AnimChannel& current = slot.mCurrent;
  AnimChannel& previous = slot.mPrevious;
  // This comes before the priority test, so an animation that is not loaded empties the slot
  // whatever its priority.
  if (anim == nullptr) {
    previous.BindAnim(nullptr);
    current.BindAnim(nullptr);
    vixprintf("WARNING: Anim is not loaded: %s\n", AnimText(name));
    return;
  }
  auto begin = [&](float weight) {
    current.BindAnim(anim);
    current.mWeight = weight;
    current.mfSpeed = speed;
    current.mbLoop = loop;
    current.mName = name;
    // Cleared because the old table belongs to the old name; RegisterPlaying sets the new one if
    // the name has any.
    current.mpEventTable = nullptr;
    slot.miPriority = priority;
    // Only a named mask is worked out, from its expression in the data. Under an empty name the
    // channel's mask is left as it is.
    if (mask.IsSet() && mask.c_str()[0] != '\0') {
      auto expression = mpData->GetAnimMaskMap().find(mask);
      ParseBoneMaskExpression(current.mMask, mpModelInst->RefLocalPose().GetSkeleton(), *mpData,
                              expression != mpData->GetAnimMaskMap().end() ? expression->second : PoolString());
    }
  };
  const bool blend = blendDuration > 0.0f;
  if (current.GetAnim() != nullptr) {
    // The same animation is not started over: it takes the new priority, even a lower one, while
    // its speed, loop flag and frame stay. To replay it, move it with
    // ChangeAnimationFrameToFirstEx.
    if (current.mName == name) {
      slot.miPriority = priority;
      return;
    }
    // An equal priority takes over: against a slot at 2, a request with 2 replaces the animation
    // and one with 1 is refused.
    if (priority < slot.miPriority)
      return;
    // Must come before begin, which overwrites the name that the slot is listed under.
    UnregisterPlaying(slot, current.mName);
    if (blend) {
      // A third animation may arrive while two are still blending. If the outgoing one still
      // weighs kBlendThreshold or more it remains the outgoing one, and the current one, not yet
      // far in, is dropped. Otherwise the current one is copied over to fade out, which has to
      // happen before begin replaces it.
      if (previous.GetAnim() == nullptr || previous.mWeight < kBlendThreshold)
        previous.CopyFrom(current);
      // Weight per second: a blend of 0.25 seconds gives a rate of 4. Update adds it to the
      // current channel and takes it from the previous one.
      slot.mfBlendRate = 1.0f / blendDuration;
      begin(0.0f);
      previous.mWeight = 1.0f;
      // The outgoing animation fades without firing any more of its events.
      previous.mpEventTable = nullptr;
    } else {
      begin(1.0f);
      // At weight 0 Update no longer advances the previous channel. The old blend rate may stay,
      // since the current weight is already full.
      previous.mWeight = 0.0f;
      previous.mpEventTable = nullptr;
    }
  } else {
    // With nothing to blend from, the blend duration is ignored and the animation starts at full
    // weight.
    begin(1.0f);
    previous.mWeight = 0.0f;
    previous.mpEventTable = nullptr;
  }
  // Comes after begin, which clears the event table that this call may set.
  RegisterPlaying(slot, name);
}

void SimpleAnimatableInst::RegisterPlaying(MaskSlot& slot, const PoolString& name) {
  auto list = mPlayingLists.find(name);
  if (list == mPlayingLists.end())
    return;
  list->second.push_back(&slot);
  auto table = mpData->GetAnimSeqTableMap().find(name);
  if (table == mpData->GetAnimSeqTableMap().end())
    return;
  // Gives the table to every slot playing the name, so each of them fires the events from its own
  // frame.
  for (MaskSlot* playing : list->second)
    playing->mCurrent.mpEventTable = table->second;
}

void SimpleAnimatableInst::UnregisterPlaying(MaskSlot& slot, const PoolString& name) {
  auto list = mPlayingLists.find(name);
  if (list == mPlayingLists.end())
    return;
  auto it = std::find(list->second.begin(), list->second.end(), &slot);
  if (it != list->second.end())
    list->second.erase(it);
}

// ---------------------------------------------------------------------------
// Speeds, frames and priorities

template <typename F> void SimpleAnimatableInst::ForNamed(const PoolString& name, F&& apply) {
  // Looks at current channels only; an animation fading out under this name is not touched.
  for (auto& entry : mSlots)
    if (entry.second->mCurrent.mName == name)
      apply(*entry.second);
}

namespace {

// Frames count from 0, so an animation of 31 frames ends at 30.
float AnimLastFrame(const vix::lev2::XgmAnimState& state) {
  const float frames = state.GetAnim() != nullptr ? float(state.GetAnim()->GetNumFrames()) : 0.0f;
  return frames - 1.0f;
}

// Any fraction will do, not only a half: with 31 frames 0.5 gives frame 15. Results outside the
// animation are held to its ends, so 1.5 gives 30 and -1 gives 0.
float AnimMiddleFrame(const vix::lev2::XgmAnimState& state, float fraction) {
  const float last = AnimLastFrame(state);
  const float value = last * fraction;
  if (value >= last)
    return last;
  if (value <= 0.0f)
    return 0.0f;
  return value;
}

} // namespace

// Speed is a factor on kFrameRate, and a negative one plays backwards. A channel that is fading
// out keeps its old speed.
void SimpleAnimatableInst::ChangeAnimationSpeed(float speed) {
  for (auto& entry : mSlots)
    entry.second->mCurrent.mfSpeed = speed;
}
void SimpleAnimatableInst::ChangeAnimationSpeedEx(PoolString name, float speed) {
  ForNamed(name, [&](MaskSlot& slot) { slot.mCurrent.mfSpeed = speed; });
}
void SimpleAnimatableInst::ChangeAnimationFrameToFirst() {
  for (auto& entry : mSlots)
    entry.second->mCurrent.mFrame = 0.0f;
}
void SimpleAnimatableInst::ChangeAnimationFrameToFirstEx(PoolString name) {
  ForNamed(name, [](MaskSlot& slot) { slot.mCurrent.mFrame = 0.0f; });
}
void SimpleAnimatableInst::ChangeAnimationFrameToLast() {
  for (auto& entry : mSlots)
    entry.second->mCurrent.mFrame = AnimLastFrame(entry.second->mCurrent);
}
void SimpleAnimatableInst::ChangeAnimationFrameToLastEx(PoolString name) {
  ForNamed(name, [](MaskSlot& slot) { slot.mCurrent.mFrame = AnimLastFrame(slot.mCurrent); });
}
void SimpleAnimatableInst::ChangeAnimationFrameToMiddle(float fraction) {
  for (auto& entry : mSlots)
    entry.second->mCurrent.mFrame = AnimMiddleFrame(entry.second->mCurrent, fraction);
}
void SimpleAnimatableInst::ChangeAnimationFrameToMiddleEx(PoolString name, float fraction) {
  ForNamed(name, [&](MaskSlot& slot) { slot.mCurrent.mFrame = AnimMiddleFrame(slot.mCurrent, fraction); });
}
// Changes nothing that is playing; the priority only decides whether the slot's next request is
// let in.
void SimpleAnimatableInst::ChangeAnimationPriority(PoolString name, int32_t priority) {
  ForNamed(name, [&](MaskSlot& slot) { slot.miPriority = priority; });
}
void SimpleAnimatableInst::ChangeMaskPriority(PoolString mask, int32_t priority) {
  auto it = mSlots.find(mask);
  // An unknown mask is ignored here, with no fallback to the default slot as in PlayAnimationEx.
  if (it != mSlots.end())
    it->second->miPriority = priority;
}
void SimpleAnimatableInst::ChangePriority(int32_t priority) {
  for (auto& entry : mSlots)
    entry.second->miPriority = priority;
}

// ---------------------------------------------------------------------------
// Events

bool SimpleAnimatableInst::Notify(const vix::event::Event* event) {
  using namespace event;
  // Cast gives null for an event of another class, so the tests run in turn and the first match
  // handles the event. The result tells the caller whether it was handled.
  if (const auto* play = static_cast<const PlayAnimationEvent*>(PlayAnimationEvent::GetClassStatic()->Cast(event))) {
    PoolString mask = play->GetMaskName();
    if (!mask.IsSet() || mask.c_str()[0] == '\0')
      mask = DefaultMaskName();
    PlayAnimationEx(mask, play->GetName(), play->GetPriority(), play->GetSpeed(), play->GetInterpDuration(),
                    play->GetLoop());
    return true;
  }
  if (const auto* speed = static_cast<const ChangeAnimationSpeedEvent*>(
          ChangeAnimationSpeedEvent::GetClassStatic()->Cast(event))) {
    ChangeAnimationSpeed(speed->GetSpeed());
    return true;
  }
  if (const auto* named = static_cast<const AnimationPriority*>(AnimationPriority::GetClassStatic()->Cast(event))) {
    ChangeAnimationPriority(named->GetName(), named->GetPriority());
    return true;
  }
  if (const auto* masked = static_cast<const MaskPriority*>(MaskPriority::GetClassStatic()->Cast(event))) {
    ChangeMaskPriority(masked->GetMaskName(), masked->GetPriority());
    return true;
  }
  if (const auto* all = static_cast<const PriorityEvent*>(PriorityEvent::GetClassStatic()->Cast(event))) {
    ChangePriority(all->GetPriority());
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Per frame

void SimpleAnimatableInst::DoUpdate(vix::ent::SceneInst* scene) { Update(scene->mfDeltaTime); }

void SimpleAnimatableInst::Update(float dt) {
  if (mpModelInst == nullptr)
    return;
  vix::lev2::XgmSkelPose& pose = mpModelInst->RefLocalPose();
  // The pose is rebuilt from the bind pose in every update: the channels are applied to it one
  // after another and ApplyBlends then joins them. So even an animation that stands still must be
  // applied again each time.
  pose.BindPose();
  vix::ent::Entity* entity = GetEntity();
  bool any_finished = false;
  for (auto& entry : mSlots) {
    MaskSlot& slot = *entry.second;
    bool finished = false;
    // A step that is not a number (a blend rate without end over no time,
    // or a damaged time step) leaves the weights as they are.
    const float step = slot.mfBlendRate * dt;
    const bool stepping = !std::isnan(step);
    AnimChannel& current = slot.mCurrent;
    // Passes over an empty channel or an animation without frames, either of which would fail
    // AdvanceChannel's asserts.
    if (current.GetAnim() != nullptr && current.GetNumFrames() != 0) {
      // With a rate of 4 and a time step of 0.1 the weight climbs 0, 0.4, 0.8, 1, while the
      // previous channel falls 1, 0.6, 0.2, 0.
      if (current.mWeight < 1.0f && stepping) {
        const float weight = step + current.mWeight;
        current.mWeight = weight >= 1.0f ? 1.0f : weight;
      }
      finished = AdvanceChannel(current, dt, mpModelInst, entity);
    }
    AnimChannel& previous = slot.mPrevious;
    if (previous.GetAnim() != nullptr && previous.GetNumFrames() != 0) {
      if (previous.mWeight > 0.0f && stepping) {
        const float weight = previous.mWeight - step;
        previous.mWeight = weight <= 0.0f ? 0.0f : weight;
      }
      // Tested again after the step, so a channel that has just reached 0 is not applied any more.
      // It gets no listener and its result is dropped: a fading animation neither fires events nor
      // reports a finish.
      if (previous.mWeight > 0.0f)
        AdvanceChannel(previous, dt, mpModelInst, nullptr);
    }
    // Sent when both channels are done for this update, so an animation that a receiver starts on
    // this slot first moves in the next one.
    if (finished) {
      any_finished = true;
      event::AnimFinishEvent finish(current.mName);
      if (entity != nullptr)
        entity->Notify(&finish);
    }
  }
  pose.ApplyBlends();
  // A finish on any slot moves the queue on, but by one entry at most in an update, however many
  // slots finished.
  if (!any_finished || mQueue.empty())
    return;
  // Read before pop_front destroys the entry.
  const bool removed_loops = mQueue.front().mbLoop;
  mQueue.pop_front();
  // The front entry stands for the animation playing, so the next one is started but stays in the
  // queue until it finishes. When none is left, the ground control that QueueAnimation switched
  // off comes back, unless the last entry was a looping one.
  if (!mQueue.empty()) {
    const QueuedAnimation next = mQueue.front();
    PlayAnimationEx(DefaultMaskName(), next.mName, 0, next.mfSpeed, next.mfBlendDuration, next.mbLoop);
  } else if (!removed_loops) {
    EnableGroundControl();
  }
}

// Moves one channel by the time step, fires the events it passes, applies it to pose and
// materials, and answers whether it reached an end. A looping animation answers true at each wrap,
// so it also sends finish events and moves the queue on.
bool SimpleAnimatableInst::AdvanceChannel(AnimChannel& channel, float dt, XgmModelInst* modelInst,
                                          vix::event::EventListener* listener) {
  VIX_ASSERT_MSG(modelInst != nullptr, "modelInst");
  VIX_ASSERT_MSG(channel.GetAnim() != nullptr, "data.AnimInst().GetAnim()");
  VIX_ASSERT_MSG(channel.GetNumFrames() != 0, "data.AnimInst().GetNumFrames()");
  const float frames = float(channel.GetNumFrames());
  const float old_frame = channel.mFrame;
  const float advance = channel.mfSpeed * dt * kFrameRate;
  float new_frame = old_frame;
  bool finished = false;
  // Noted before any event is fired, for the comparison at the end.
  const uint32_t binds = channel.muBinds;
  // A step that is not finite moves nothing and reports nothing.
  if (std::isfinite(advance)) {
    new_frame = old_frame + advance;
    const AnimSeqTable* table = listener != nullptr ? channel.mpEventTable : nullptr;
    if (channel.mbLoop) {
      // Both crossings are noted now, because wrapping changes new_frame and the events are fired
      // afterwards.
      const bool crossed_end = new_frame >= frames;
      const bool crossed_start = new_frame < 0.0f;
      // The remainder, so that no advance loops for long.
      if (crossed_end) {
        // With 30 frames, 28 plus an advance of 5 is 33 and wraps to 3. The events are then fired
        // in two stretches, 28 to 30 and 0 to 3.
        new_frame = std::fmod(new_frame, frames);
        finished = true;
      }
      if (new_frame < 0.0f) {
        // fmod keeps the sign: going back 5 from frame 2 of 30 gives -3, which becomes 27.
        new_frame = std::fmod(new_frame, frames) + frames;
        // A tiny negative remainder plus the frame count can round up to the count itself, which
        // is past the last frame.
        if (new_frame >= frames)
          new_frame = 0.0f;
        finished = true;
      }
      if (table != nullptr) {
        if (crossed_end) {
          table->FireEvents(old_frame, frames, listener);
          table->FireEvents(0.0f, new_frame, listener);
        } else if (crossed_start) {
          table->FireEvents(0.0f, old_frame, listener);
          table->FireEvents(new_frame, frames, listener);
        } else {
          table->FireEvents(old_frame, new_frame, listener);
        }
      }
    } else {
      // The limit is the frame count, but the animation is held at the last frame: with 30 frames,
      // 33 becomes 29. It stays bound there, so it reports a finish again whenever an advance
      // takes it over the limit once more.
      if (new_frame >= frames) {
        new_frame = frames - 1.0f;
        finished = true;
      }
      if (new_frame < 0.0f) {
        new_frame = 0.0f;
        finished = true;
      }
      if (table != nullptr)
        table->FireEvents(old_frame, new_frame, listener);
    }
  }
  // A receiver of the events that started another animation on this
  // channel keeps its start: the frame belongs to the animation it replaced.
  if (channel.muBinds == binds)
    channel.mFrame = new_frame;
  // Applied even when the step moved nothing, since Update has put the pose back to the bind pose.
  modelInst->RefLocalPose().ApplyAnimState(&channel);
  modelInst->RefMaterialState().ApplyAnimState(&channel);
  return finished;
}

// ---------------------------------------------------------------------------
// Queue

void SimpleAnimatableInst::QueueAnimation(PoolString name, float speed, float blendDuration, bool loop) {
  // A queued sequence takes the character off ground control until Update has played it out.
  DisableGroundControl();
  // Queued animations are asked for with priority 0, which a slot at a higher priority would
  // refuse.
  ChangePriority(0);
  // Only the first entry starts at once. It is put in the queue as well, because Update removes
  // the front entry when an animation finishes.
  if (mQueue.empty())
    PlayAnimationEx(DefaultMaskName(), name, 0, speed, blendDuration, loop);
  mQueue.push_back(QueuedAnimation{name, speed, blendDuration, loop});
}

void SimpleAnimatableInst::DisableGroundControl() {
  auto* ground = GetEntity() != nullptr ? GetEntity()->GetTypedComponent<GroundControllableInst>() : nullptr;
  if (ground != nullptr)
    ground->Disable();
}

void SimpleAnimatableInst::EnableGroundControl() {
  auto* ground = GetEntity() != nullptr ? GetEntity()->GetTypedComponent<GroundControllableInst>() : nullptr;
  if (ground != nullptr)
    ground->Enable();
}

void SimpleAnimatableInst::FlushQueue() {
  // Drops the entries only: the animation playing goes on and ground control stays as it is. With
  // the priorities at 0, any request of priority 0 or more can replace it.
  mQueue.clear();
  ChangePriority(0);
}

} // namespace tolv::ent

VIX_RTTI_IMPLEMENT(tolv::ent::SimpleAnimatableInst, "SimpleAnimatableInst");
