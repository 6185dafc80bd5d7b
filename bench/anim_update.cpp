// One frame of the animation component on 500 entities of a 40-joint
// skeleton with masks "lower" and "upper", every slot blending between two
// 60-frame animations with event tables, against a plain loop that does, on
// the same model instances, the bind pose, the same accumulations with the
// same states and frames, and the blends.
#include "common/components/animate/AnimSeqTable.h"
#include "common/components/animate/SimpleAnimatable.h"
#include "common/events/timer_events.h"
#include "common/triggers/world_classes.h"
#include "pkg/ent/entity.h"
#include "pkg/ent/scene.h"
#include "vix/lev2/gfx/anim/animation.h"
#include "vix/lev2/gfx/model/xgmodel.h"
#include "vix/lev2/gfx/model/xgmodelinst.h"
#include "vix/rtti/Class.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vix::lev2;
using tolv::ent::SimpleAnimatableData;
using tolv::ent::SimpleAnimatableInst;

constexpr int kEntities = 500;
constexpr int kJoints = 40;
constexpr int kFrames = 60;
// PlainPoseLoop multiplies this by 30, so one step moves an animation by half a frame and a full
// lap of 60 frames takes 120 steps.
constexpr float kDt = 1.0f / 60.0f;

vix::PoolString P(const char* text) { return vix::AddPooledString(text); }

// The setup both benchmarks share. Entities are built with pointers to description and scene, and
// model instances with a pointer to model, so those members are declared first and thus destroyed
// last.
struct World {
  XgmModel model;
  XgmAnim walk, run;
  SimpleAnimatableData data;
  vix::ent::SceneInst scene;
  vix::ent::EntData description;
  std::vector<std::unique_ptr<XgmModelInst>> models;
  std::vector<std::unique_ptr<vix::ent::Entity>> entities;
  // Entry e belongs to entities[e] and models[e]; PlainPoseLoop relies on that match to find the
  // pose for an entity's slots.
  std::vector<SimpleAnimatableInst*> anims;

  World() {
    vix::rtti::Class::InitializeClasses();
    tolv::LinkWorldClasses();
    // Joint 0 the hips; 1..19 the legs' chain, 20..39 the upper body under
    // joint 20 (child of the hips).
    XgmSkeleton& skel = model.RefSkel();
    skel.SetNumJoints(kJoints);
    for (int j = 0; j < kJoints; ++j) {
      // Joints 1 and 20 both hang from joint 0 and the others from the joint before, which makes
      // two long chains: joint 19 is 19 levels deep and joint 39 is 20.
      const int parent = j == 0 ? -1 : (j == 20 ? 0 : (j == 1 ? 0 : j - 1));
      skel.AddJoint(j, parent, P(("joint" + std::to_string(j)).c_str()));
      skel.RefBindMatrix(j).SetTranslation(0.0f, float(j), 0.0f);
      if (parent >= 0)
        skel.AddBone({parent, j});
    }
    skel.SetRootIndex(0);
    // Fill takes its channel names from the skeleton, so the joints must have been added by now.
    Fill(walk, 0.0f);
    Fill(run, 1.0f);
    // The map is given the addresses of members, so a World has to stay where it was built.
    data.GetAnimationMap().insert(P("walk"), &walk);
    data.GetAnimationMap().insert(P("run"), &run);
    for (const char* name : {"walk", "run"}) {
      auto* table = new tolv::ent::AnimSeqTable();
      table->GetEventTable().insert(15.0f, new tolv::ent::TimerExpiredEvent("step"));
      table->GetEventTable().insert(45.0f, new tolv::ent::TimerExpiredEvent("step"));
      data.GetAnimSeqTableMap().insert(P(name), table);
    }
    data.GetAnimMaskMap().insert(P("upper"), P("tree(joint20)"));
    // This mask is written in terms of the other one's name, so the two texts have to change
    // together. Between them they split the skeleton into joints 0 to 19 and 20 to 39.
    data.GetAnimMaskMap().insert(P("lower"), P("~upper"));
    description.SetName("actor");
    for (int e = 0; e < kEntities; ++e) {
      models.push_back(std::make_unique<XgmModelInst>(&model));
      entities.push_back(std::make_unique<vix::ent::Entity>(&description, &scene));
      auto* anim = static_cast<SimpleAnimatableInst*>(data.CreateComponent(entities.back().get()));
      entities.back()->GetComponents().AddComponent(anim);
      // The component gets its model instance before DoStart, and animations are played only after
      // the start.
      anim->SetModelInst(models.back().get());
      anim->DoStart(&scene, vix::TMatrix4<float>());
      for (const char* mask : {"lower", "upper"}) {
        // Walk is played first so that run has something to blend from. The fourth argument varies
        // from 1.0 for entity 0 to 1.499 for entity 499, so the entities do not all play alike.
        anim->PlayAnimationEx(P(mask), P("walk"), 0, 1.0f + 0.001f * float(e), 0.0f, true);
        // A blend long enough to last the whole run.
        anim->PlayAnimationEx(P(mask), P("run"), 0, 1.0f, 1.0e6f, true);
      }
      anims.push_back(anim);
    }
  }

  void Fill(XgmAnim& anim, float tag) {
    anim.SetNumFrames(kFrames);
    for (int j = 0; j < kJoints; ++j) {
      auto* channel = new XgmDecompAnimChannel(vix::PoolString(), model.RefSkel().GetJointName(j), P("Joint"));
      XgmAnim::KeepChannel(channel);
      channel->ReserveFrames(kFrames);
      for (int f = 0; f < kFrames; ++f) {
        DecompMatrix d;
        // The tag sets the two animations a whole radian apart, so blending them has real work to
        // do. Frame 10 of joint 5 in run gets 0.01 * 15 + 1 = 1.15.
        const float angle = 0.01f * float(f + j) + tag;
        // A sine and cosine of one angle already have squares summing to 1, so no Normalize is
        // needed.
        d.mRot = vix::TQuaternion<float>(0.0f, std::sin(angle), 0.0f, std::cos(angle));
        d.mTrans = vix::TVector3<float>(tag, float(j), 0.1f * float(f));
        d.mScale = 1.0f;
        channel->AddFrame(d);
      }
      anim.AddChannel(channel->GetChannelName(), channel);
    }
  }
};

// Built once, at the first call. Updates made by one benchmark remain in the world for the next
// one that runs.
World& TheWorld() {
  static World sWorld;
  return sWorld;
}

void AnimUpdate(benchmark::State& state) {
  World& world = TheWorld();
  for (auto _ : state) {
    for (SimpleAnimatableInst* anim : world.anims)
      anim->Update(kDt);
    benchmark::DoNotOptimize(world.models.back()->RefLocalPose().RefJointMatrix(kJoints - 1));
  }
  // Counts entities rather than passes, so the reported rate can be compared directly with
  // PlainPoseLoop's.
  state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(AnimUpdate);

// The same pose work by hand: the states of every slot's two channels at
// their frames and weights, accumulated and blended.
void PlainPoseLoop(benchmark::State& state) {
  World& world = TheWorld();
  struct Pair {
    XgmAnimState current, previous;
  };
  // Private copies of the states, two per entity, so advancing frames below leaves the components
  // untouched.
  std::vector<Pair> pairs(size_t(kEntities) * 2);
  for (int e = 0; e < kEntities; ++e) {
    int s = 0;
    for (const auto& slot : world.anims[size_t(e)]->GetSlots()) {
      // Slot s of entity e lands at e * 2 + s. This holds because the setup plays on exactly two
      // masks; a third slot would run into the next entity's pairs.
      Pair& pair = pairs[size_t(e * 2 + s++)];
      pair.current.BindAnim(slot.second->mCurrent.GetAnim());
      pair.current.mMask = slot.second->mCurrent.mMask;
      // Weights are read once, before timing, and stay fixed for the whole run; only the frames
      // advance.
      pair.current.mWeight = slot.second->mCurrent.mWeight;
      pair.current.mFrame = slot.second->mCurrent.mFrame;
      pair.previous.BindAnim(slot.second->mPrevious.GetAnim());
      pair.previous.mMask = slot.second->mPrevious.mMask;
      pair.previous.mWeight = slot.second->mPrevious.mWeight;
      pair.previous.mFrame = slot.second->mPrevious.mFrame;
    }
  }
  for (auto _ : state) {
    for (int e = 0; e < kEntities; ++e) {
      XgmSkelPose& pose = world.models[size_t(e)]->RefLocalPose();
      // Once per entity, ahead of both slots: all four states accumulate into one pose, and a
      // single ApplyBlends after them finishes it.
      pose.BindPose();
      for (int s = 0; s < 2; ++s) {
        Pair& pair = pairs[size_t(e * 2 + s)];
        pair.current.mFrame += kDt * 30.0f;
        // One subtraction is enough because a step is far shorter than the animation, and it
        // preserves the fraction: 59.75 + 0.5 becomes 0.25.
        if (pair.current.mFrame >= float(kFrames))
          pair.current.mFrame -= float(kFrames);
        pair.previous.mFrame += kDt * 30.0f;
        if (pair.previous.mFrame >= float(kFrames))
          pair.previous.mFrame -= float(kFrames);
        pose.ApplyAnimState(&pair.current);
        pose.ApplyAnimState(&pair.previous);
      }
      pose.ApplyBlends();
    }
    benchmark::DoNotOptimize(world.models.back()->RefLocalPose().RefJointMatrix(kJoints - 1));
  }
  state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(PlainPoseLoop);

} // namespace

BENCHMARK_MAIN();
