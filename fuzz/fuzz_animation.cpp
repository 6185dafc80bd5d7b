// Feeds arbitrary bytes to the animation reader as an ".xga" file, then reads
// every sample of every channel and applies the animation at each frame to a
// pose of a skeleton whose joints carry the channels' names. Inputs whose
// container the chunk-file reader would stop on are skipped (fuzz_chunkfile
// covers the container), so the fuzzing reaches the animation records. The
// documented stops for damaged records end in the engine's orderly stop
// ("crashing...." and the failed check) by design; the other damage gives an
// "ERROR: " line and a failed load. Only sanitizer reports are faults.
#include "fuzz_folder.h"
#include "fuzz_container.h"
#include "fuzz_stop.h"
#include "vix/lev2/gfx/anim/animation.h"
#include "vix/lev2/gfx/anim/animstate.h"
#include "vix/lev2/gfx/anim/skeleton.h"
#include "vix/rtti/Class.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const std::string& FileName() {
  static const std::string name = vixfuzz::OwnFolder("anim") + "/anim.xga";
  return name;
}

using namespace vix::lev2;

template <typename Channel> const Channel* As(const XgmAnimChannel* channel) {
  return static_cast<const Channel*>(Channel::GetClassStatic()->Cast(channel));
}

float TouchSamples(const XgmAnimChannel* channel) {
  float sum = 0.0f;
  if (auto* d = As<XgmDecompAnimChannel>(channel)) {
    for (int i = 0; i < d->GetAddIndex(); ++i)
      sum += d->GetFrame(i).mScale;
  } else if (auto* m = As<XgmMatrixAnimChannel>(channel)) {
    for (int i = 0; i < m->GetAddIndex(); ++i)
      sum += m->GetFrame(i).GetElemYX(3, 3);
  } else if (auto* f = As<XgmFloatAnimChannel>(channel)) {
    for (int i = 0; i < f->GetNumFrames(); ++i)
      sum += f->GetFrame(i);
  } else if (auto* v = As<XgmVect3AnimChannel>(channel)) {
    for (int i = 0; i < v->GetNumFrames(); ++i)
      sum += v->GetFrame(i).x;
  }
  return sum;
}

} // namespace

static int RunOne(const uint8_t* data, size_t size) {
  static const bool sInitialised = [] {
    vix::rtti::Class::InitializeClasses();
    return true;
  }();
  (void)sInitialised;
  if (!vixfuzz::WriteSoundContainer(FileName(), data, size, "xga", "header", "animdata"))
    return 0;

  XgmAnim anim;
  XgmAnimLoader loader;
  if (!loader.LoadAsset(&anim, vix::file::Path(FileName().c_str())))
    return 0;
  float sum = 0.0f;
  for (const auto& entry : anim.GetJointChannels())
    sum += TouchSamples(entry.second);
  for (const auto& entry : anim.GetMaterialChannels())
    sum += TouchSamples(entry.second);

  // A skeleton of the channels' and static pose's joints (at most the mask's
  // width), chained in name order.
  vix::vector<vix::PoolString> names;
  for (const auto& entry : anim.GetJointChannels())
    names.push_back(entry.first);
  for (const auto& entry : anim.GetStaticPose())
    if (anim.FindJointChannel(entry.first) == nullptr)
      names.push_back(entry.first);
  const int count = int(names.size() < 160 ? names.size() : 160);
  XgmSkeleton skeleton;
  skeleton.SetNumJoints(count);
  for (int i = 0; i < count; ++i) {
    skeleton.AddJoint(i, i - 1, names[size_t(i)]);
    if (i > 0)
      skeleton.AddBone({i - 1, i});
  }
  skeleton.SetRootIndex(count > 1 ? 0 : -1);
  XgmSkelPose pose(skeleton);
  XgmAnimState state;
  state.BindAnim(&anim);
  const int frames = anim.GetNumFrames() < 64 ? anim.GetNumFrames() : 64;
  for (int f = 0; f < frames; ++f) {
    state.mFrame = float(f);
    pose.BindPose();
    pose.ApplyAnimState(&state);
    pose.ApplyBlends();
    sum += pose.GetBoundingSphere().w;
  }
  loader.DestroyAsset(&anim);
  (void)sum;
  return 0;
}

// A damaged input that reaches an orderly stop ends that input only.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vixfuzz::RunPastStops([&] { RunOne(data, size); });
  return 0;
}
