// Fixtures of the animation component tests: a small model whose skeleton
// lists children before their parents, animations whose samples tell the
// joint and frame they came from, and an entity carrying the component.
#pragma once

#include "common/components/animate/AnimSeqTable.h"
#include "common/components/animate/SimpleAnimatable.h"
#include "component_harness.h"
#include "vix/lev2/gfx/anim/animation.h"
#include "vix/lev2/gfx/model/xgmodel.h"
#include "vix/lev2/gfx/model/xgmodelinst.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace animfix {

// Joints in index order: 0 "hand" (parent 2), 1 "hips" (root), 2 "arm"
// (parent 3), 3 "chest" (parent 1), 4 "leg" (parent 1), 5 "foot" (parent 4).
// Every bind matrix is a translation by (10 * index, 0, 0).
class Rig {
public:
  Rig();
  vix::lev2::XgmModel& Model() { return mModel; }
  const vix::lev2::XgmSkeleton& Skeleton() const { return mModel.RefSkel(); }

private:
  vix::lev2::XgmModel mModel;
};

// An animation of the given frame count with a channel for every joint of
// the rig: at frame f, joint j sits at (tag + j, f, 0), unrotated, scale 1.
std::unique_ptr<vix::lev2::XgmAnim> MakeAnim(const Rig& rig, int frames, float tag);

// A sequence table whose events are timer expiries named as given.
tolv::ent::AnimSeqTable* MakeTable(std::initializer_list<std::pair<float, const char*>> entries);

// The joints whose fields in the mask are set, as "j0 j2 ...".
std::string Joints(const vix::lev2::XgmAnimMask& mask, int count = vix::lev2::XgmAnimMask::kmaxbones);

// An entity with an event recorder and the animation component made from
// the data, given the model instance of the rig, and started.
class Actor {
public:
  Actor(Rig& rig, const tolv::ent::SimpleAnimatableData& data, bool withModel = true);

  tolv::ent::SimpleAnimatableInst& Anim() { return *mpAnim; }
  vix::lev2::XgmModelInst* ModelInst() { return mModelInst.get(); }
  std::vector<std::string>& Events() { return mHarness.Recorder().mEvents; }
  comptest::EntityHarness& Harness() { return mHarness; }

private:
  std::unique_ptr<vix::lev2::XgmModelInst> mModelInst;
  comptest::EntityHarness mHarness;
  tolv::ent::SimpleAnimatableInst* mpAnim;
};

} // namespace animfix
