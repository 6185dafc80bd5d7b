// One pose update of a 128-joint skeleton (BindPose, two animation states on
// every joint, ApplyBlends) against a plain loop that computes the same local
// matrices, blends and chain on flat arrays.
#include "vix/lev2/gfx/anim/animation.h"
#include "vix/lev2/gfx/anim/animstate.h"
#include "vix/lev2/gfx/anim/skeleton.h"
#include "vix/rtti/Class.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace vix::lev2;
using vix::TMatrix4;

// The flat arrays index by these too, so one animation holds 32 * 128 = 4096 samples in either
// form.
constexpr int kJoints = 128;
constexpr int kFrames = 32;

// The engine's 15-bit generator, for repeatable inputs.
struct Random15 {
  uint32_t state = 1;
  float Next(float lo, float hi) {
    // The product wraps modulo 2^32, which unsigned arithmetic allows. Bits 16 to 30 give 0 to
    // 32767, so both lo and hi can be returned. From state 1 the next state is 2745024, the bits
    // give 41, and Next(-1, 1) returns about -0.9975.
    state = state * 214013u + 2531011u;
    return lo + (hi - lo) * float((state >> 16) & 0x7FFF) / 32767.0f;
  }
};

DecompMatrix RandomSample(Random15& rnd) {
  DecompMatrix d;
  d.mRot = vix::TQuaternion<float>(rnd.Next(-1, 1), rnd.Next(-1, 1), rnd.Next(-1, 1), rnd.Next(-1, 1));
  // Four independent draws rarely have length 1, and the blend in FlatPoseUpdate counts on unit
  // inputs to keep its divisor away from zero.
  d.mRot.Normalize();
  d.mTrans = vix::TVector3<float>(rnd.Next(-1, 1), rnd.Next(-1, 1), rnd.Next(-1, 1));
  d.mScale = rnd.Next(0.5f, 1.5f);
  return d;
}

// Two animations with a channel for every joint; the same samples in flat arrays.
struct Scene {
  XgmSkeleton skeleton;
  XgmAnim anims[2];
  // One frame's joints lie side by side, so a pose update reads a single run of 128 samples: frame
  // 2, joint 5 is at 261.
  std::vector<DecompMatrix> flat[2]; // [frame * kJoints + joint]
  std::vector<int> parents;

  Scene() {
    vix::rtti::Class::InitializeClasses();
    Random15 rnd;
    skeleton.SetNumJoints(kJoints);
    parents.resize(kJoints);
    for (int j = 0; j < kJoints; ++j) {
      // A binary tree: joints 1 and 2 hang from 0, and 127 from 63. A parent's index is below its
      // child's, so one forward pass can chain the matrices; joint 127 ends seven levels below the
      // root.
      parents[size_t(j)] = j == 0 ? -1 : (j - 1) / 2;
      skeleton.AddJoint(j, parents[size_t(j)], vix::AddPooledString(("joint" + std::to_string(j)).c_str()));
      if (j > 0)
        skeleton.AddBone({parents[size_t(j)], j});
    }
    skeleton.SetRootIndex(0);
    for (int a = 0; a < 2; ++a) {
      anims[a].SetNumFrames(kFrames);
      flat[a].resize(size_t(kFrames * kJoints));
      for (int j = 0; j < kJoints; ++j) {
        auto* channel = new XgmDecompAnimChannel(vix::PoolString(), skeleton.GetJointName(j),
                                                 vix::AddPooledLiteral("Joint"));
        XgmAnim::KeepChannel(channel);
        channel->ReserveFrames(kFrames);
        for (int f = 0; f < kFrames; ++f) {
          const DecompMatrix d = RandomSample(rnd);
          channel->AddFrame(d);
          // The very sample given to the channel is stored here, so both benchmarks work on equal
          // input.
          flat[a][size_t(f * kJoints + j)] = d;
        }
        anims[a].AddChannel(channel->GetChannelName(), channel);
      }
    }
  }
};

// Built at the first call, which both benchmarks make before their timed loops, and shared from
// then on.
Scene& TheScene() {
  static Scene sScene;
  return sScene;
}

void PoseUpdate(benchmark::State& state) {
  Scene& scene = TheScene();
  XgmSkelPose pose(scene.skeleton);
  XgmAnimState states[2];
  for (int a = 0; a < 2; ++a) {
    states[a].BindAnim(&scene.anims[a]);
    // The weights sum to 1 and must agree with w1 in FlatPoseUpdate, which derives the other as 1
    // - w1.
    states[a].mWeight = a == 0 ? 0.3f : 0.7f;
  }
  int frame = 0;
  for (auto _ : state) {
    // Whole frame numbers, so that the flat loop can pick the same samples by index. After frame
    // 31 the count returns to 0.
    states[0].mFrame = states[1].mFrame = float(frame);
    frame = (frame + 1) % kFrames;
    // The order matters: both states must be accumulated on the bind pose before ApplyBlends turns
    // them into the final pose.
    pose.BindPose();
    pose.ApplyAnimState(&states[0]);
    pose.ApplyAnimState(&states[1]);
    pose.ApplyBlends();
    benchmark::DoNotOptimize(pose.RefJointMatrix(kJoints - 1));
  }
}
BENCHMARK(PoseUpdate);

// The same update on flat arrays: blend, local matrix, chain.
void FlatPoseUpdate(benchmark::State& state) {
  Scene& scene = TheScene();
  std::vector<TMatrix4<float>> matrices(kJoints);
  const float w1 = 0.7f;
  int frame = 0;
  for (auto _ : state) {
    const DecompMatrix* s0 = &scene.flat[0][size_t(frame * kJoints)];
    const DecompMatrix* s1 = &scene.flat[1][size_t(frame * kJoints)];
    frame = (frame + 1) % kFrames;
    for (int j = 0; j < kJoints; ++j) {
      const auto& a = s0[j];
      const auto& b = s1[j];
      const float dot = a.mRot.x * b.mRot.x + a.mRot.y * b.mRot.y + a.mRot.z * b.mRot.z + a.mRot.w * b.mRot.w;
      // q and -q are the same rotation, so a negative dot flips b to blend along the shorter arc:
      // a dot of -0.5 gives tb = -0.7 while ta stays 0.3.
      const float tb = dot < 0.0f ? -w1 : w1, ta = 1.0f - w1;
      const float x = ta * a.mRot.x + tb * b.mRot.x, y = ta * a.mRot.y + tb * b.mRot.y;
      const float z = ta * a.mRot.z + tb * b.mRot.z, w = ta * a.mRot.w + tb * b.mRot.w;
      const float n = x * x + y * y + z * z + w * w;
      // The blended quaternion is not unit length; dividing by its squared length here saves a
      // square root. After the sign flip n is at least 0.09 + 0.49 = 0.58, reached when the inputs
      // are perpendicular, so the division is well defined.
      const float f = 2.0f / n;
      // Scale and translation use w1, not tb, because the sign flip concerns the rotation alone.
      const float s = ta * a.mScale + w1 * b.mScale;
      float* e = matrices[size_t(j)].GetArray();
      e[0] = s * (1 - f * (z * z + y * y)); e[1] = s * f * (x * y - w * z); e[2] = s * f * (x * z + w * y); e[3] = 0;
      e[4] = s * f * (x * y + w * z); e[5] = s * (1 - f * (z * z + x * x)); e[6] = s * f * (y * z - w * x); e[7] = 0;
      e[8] = s * f * (x * z - w * y); e[9] = s * f * (y * z + w * x); e[10] = s * (1 - f * (y * y + x * x)); e[11] = 0;
      e[12] = ta * a.mTrans.x + w1 * b.mTrans.x;
      e[13] = ta * a.mTrans.y + w1 * b.mTrans.y;
      e[14] = ta * a.mTrans.z + w1 * b.mTrans.z;
      e[15] = 1;
    }
    // Inverted limits, so the first joint visited replaces both. The loop starts at 1 because the
    // root has no parent, which leaves joint 0 out of the bounds.
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (int j = 1; j < kJoints; ++j) {
      // A copy, because the product is written to the slot its left operand came from. The
      // parent's slot already holds its chained matrix, as its index is lower.
      const TMatrix4<float> local = matrices[size_t(j)];
      local.Concat43(matrices[size_t(j)], matrices[size_t(scene.parents[size_t(j)])]);
      const float* t = matrices[size_t(j)].GetArray() + 12;
      for (int k = 0; k < 3; ++k) {
        lo[k] = std::fmin(lo[k], t[k]);
        hi[k] = std::fmax(hi[k], t[k]);
      }
    }
    benchmark::DoNotOptimize(lo);
    benchmark::DoNotOptimize(hi);
    benchmark::DoNotOptimize(matrices[kJoints - 1]);
  }
}
BENCHMARK(FlatPoseUpdate);

} // namespace

BENCHMARK_MAIN();
