// Fixtures of the animation component tests.
#include "anim_fixtures.h"

#include "common/events/timer_events.h"

namespace animfix {

using comptest::P;
using vix::lev2::DecompMatrix;
using vix::lev2::XgmAnim;
using vix::lev2::XgmDecompAnimChannel;

// Builds a rig whose animations can be read back from a pose: each sample's translation carries a
// tag, the joint and the frame. The rig comes first, since MakeAnim takes its channel names from
// the skeleton and an actor builds its model instance on the rig's model. An actor then adds the
// component, hands it the instance and starts it.
Rig::Rig() {
  comptest::InitializeOnce();
  vix::lev2::XgmSkeleton& skel = mModel.RefSkel();
  const char* names[] = {"hand", "hips", "arm", "chest", "leg", "foot"};
  const int parents[] = {2, -1, 3, 1, 1, 4};
  skel.SetNumJoints(6);
  for (int j = 0; j < 6; ++j) {
    skel.AddJoint(j, parents[j], P(names[j]));
    skel.RefBindMatrix(j).SetTranslation(10.0f * float(j), 0.0f, 0.0f);
  }
  // Chained parents first.
  for (auto bone : {std::pair{1, 3}, {1, 4}, {3, 2}, {2, 0}, {4, 5}})
    skel.AddBone({bone.first, bone.second});
  skel.SetRootIndex(1);
}

std::unique_ptr<XgmAnim> MakeAnim(const Rig& rig, int frames, float tag) {
  auto anim = std::make_unique<XgmAnim>();
  anim->SetNumFrames(frames);
  for (int j = 0; j < rig.Skeleton().GetNumJoints(); ++j) {
    auto* channel = new XgmDecompAnimChannel(vix::PoolString(), rig.Skeleton().GetJointName(j),
                                             vix::AddPooledLiteral("Joint"));
    XgmAnim::KeepChannel(channel);
    channel->ReserveFrames(frames);
    for (int f = 0; f < frames; ++f) {
      DecompMatrix d;
      d.mRot = vix::TQuaternion<float>(0.0f, 0.0f, 0.0f, 1.0f);
      // With tag 100, joint 1 at frame 6 gets (101, 6, 0). Tags must differ by more than the joint
      // count, or two animations share x values.
      d.mTrans = vix::TVector3<float>(tag + float(j), float(f), 0.0f);
      d.mScale = 1.0f;
      channel->AddFrame(d);
    }
    anim->AddChannel(channel->GetChannelName(), channel);
  }
  return anim;
}

// The caller gets a plain pointer and has to place it, in a unique_ptr or in a sequence table map.
tolv::ent::AnimSeqTable* MakeTable(std::initializer_list<std::pair<float, const char*>> entries) {
  auto* table = new tolv::ent::AnimSeqTable();
  for (const auto& entry : entries)
    table->GetEventTable().insert(entry.first, new tolv::ent::TimerExpiredEvent(entry.second));
  return table;
}

std::string Joints(const vix::lev2::XgmAnimMask& mask, int count) {
  std::string out;
  for (int j = 0; j < count; ++j)
    if (mask.GetBits(j) != 0)
      out += (out.empty() ? "j" : " j") + std::to_string(j);
  return out;
}

Actor::Actor(Rig& rig, const tolv::ent::SimpleAnimatableData& data, bool withModel)
    : mModelInst(withModel ? new vix::lev2::XgmModelInst(&rig.Model()) : nullptr) {
  mpAnim = mHarness.Add<tolv::ent::SimpleAnimatableInst>(data);
  // Set before DoStart, also when null, so that the start already runs with the final model
  // instance.
  mpAnim->SetModelInst(mModelInst.get());
  mpAnim->DoStart(&mHarness.GetScene(), vix::TMatrix4<float>());
}

} // namespace animfix
