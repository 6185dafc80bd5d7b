// The boss's footfalls (see boss_steps.h).
#include "boss_steps.h"

#include "../e2e/e2e_driver.h"

#include "common/components/animate/SimpleAnimatable.h"
#include "common/scene/tolvsceneinst.h"
#include "pkg/ent/entity.h"

#include <cstring>

namespace bosssteps {

namespace {

bool gArmed = false;
Seen gSeen;
// The walk's frame at the last look, per mask slot (-1: not walking then).
float gLastFrame[8];

// The foot frames in (from, to], the half-open step a sequence table fires.
int FootsIn(float from, float to) {
  int count = 0;
  for (float foot : kFootFrames)
    count += (foot > from && foot <= to) ? 1 : 0;
  return count;
}

} // namespace

void Watch() {
  gArmed = true;
  gSeen = Seen();
  for (float& frame : gLastFrame)
    frame = -1.0f;
}

void StopWatching() { gArmed = false; }

Seen Counted() { return gSeen; }

void Look(double time) {
  if (!gArmed)
    return;
  tolv::TolvSceneInst* scene = gametest::Driver().GetScene();
  const vix::ent::Entity* boss = scene != nullptr ? scene->FindEntity(vix::AddPooledString("boss")) : nullptr;
  const auto* anim = boss != nullptr ? boss->GetTypedComponent<tolv::ent::SimpleAnimatableInst>() : nullptr;
  if (anim == nullptr)
    return;
  size_t slot = 0;
  for (const auto& entry : anim->GetSlots()) {
    if (slot >= std::size(gLastFrame))
      break;
    const tolv::ent::SimpleAnimatableInst::AnimChannel& channel = entry.second->mCurrent;
    const bool walking = channel.mName.c_str() != nullptr && std::strcmp(channel.mName.c_str(), "walk") == 0 &&
                         channel.mbLoop && channel.GetNumFrames() > 0;
    float& last = gLastFrame[slot++];
    if (!walking) {
      last = -1.0f;
      continue;
    }
    const float frame = channel.mFrame;
    int footfalls = 0;
    if (last >= 0.0f) {
      if (frame >= last) {
        footfalls = FootsIn(last, frame);
      } else {
        // Round the loop's end: the rest of the clip, then its start.
        footfalls = FootsIn(last, float(channel.GetNumFrames())) + FootsIn(0.0f, frame);
        ++gSeen.wraps;
      }
    }
    if (footfalls > 0) {
      gSeen.footfalls += footfalls;
      if (gSeen.first < 0.0)
        gSeen.first = time;
      gSeen.last = time;
    }
    last = frame;
  }
}

} // namespace bosssteps
