// The character the build made from tests/data/tools/hero.rig (riggen, then
// modelwrite, texgen and animwrite) read back through the engine: the model
// with its joints, the clips with their frame counts, and the walk clip
// moving the legs on screen.
#include "generated_draw_testing.h"
#include "rig_description.h"

#include "vix/lev2/gfx/anim/animation.h"
#include "vix/lev2/gfx/anim/animstate.h"

#include <gtest/gtest.h>

namespace {

using Vec3 = vix::TVector3<float>;
using namespace vix::lev2;

bool LoadClip(XgmAnim& anim, const std::string& clip) {
  gentest::Window();
  XgmAnimLoader loader;
  return loader.LoadAsset(&anim, vix::file::Path(("data://hero/" + clip + ".xga").c_str()));
}

// The model has the template's sixteen joints by name, parents first, its
// one skinned mesh, and bounds that stand on the ground.
TEST(RiggenReadBack, TheModelLoadsWithTheTemplateJoints) {
  XgmModel model;
  ASSERT_TRUE(gentest::LoadModel(model, "hero"));
  EXPECT_TRUE(model.IsSkinned());
  EXPECT_EQ(model.GetNumMeshes(), 1);
  const XgmSkeleton& skeleton = model.RefSkel();
  ASSERT_EQ(skeleton.GetNumJoints(), vixtools::kRigJoints);
  for (int j = 0; j < vixtools::kRigJoints; ++j)
    EXPECT_EQ(skeleton.GetJointIndex(vix::AddPooledString(vixtools::kRigJointNames[j])), j);
  // Feet on the ground, the head 1.1 x (50 + 10 + 12 + 14 + 4 + 18) high.
  EXPECT_NEAR(model.GetBoundingCenter().y - model.GetBoundingAA_XYZ().y / 2, 0.0f, 1e-3f);
  EXPECT_NEAR(model.GetBoundingAA_XYZ().y, 1.1f * 108.0f, 1e-3f);
}

// Every clip loads with round(seconds x 30) frames and a channel per joint.
TEST(RiggenReadBack, TheClipsLoadWithTheirFrameCounts) {
  const struct {
    const char* clip;
    int frames;
  } clips[] = {{"idle", 60}, {"walk", 30}, {"run", 18},   {"jump", 15},
               {"fall", 30}, {"attack", 15}, {"hurt", 12}, {"die", 36}};
  for (const auto& c : clips) {
    XgmAnim anim;
    ASSERT_TRUE(LoadClip(anim, c.clip)) << c.clip;
    EXPECT_EQ(anim.GetNumFrames(), c.frames) << c.clip;
    EXPECT_EQ(int(anim.GetJointChannels().size()), vixtools::kRigJoints) << c.clip;
  }
}

// Seen from the side, the walk moves the legs between two frames: the feet
// swing apart along z, the pixels below the knees change, and the figure
// shows its colours (the blue chest beside the hanging arm).
TEST(RiggenReadBack, TheWalkClipMovesTheLegsOnScreen) {
  XgmModel model;
  ASSERT_TRUE(gentest::LoadModel(model, "hero"));
  XgmAnim walk;
  ASSERT_TRUE(LoadClip(walk, "walk"));
  XgmModelInst inst(&model);
  XgmAnimState state;
  state.BindAnim(&walk);
  CameraData camera = gentest::Look(Vec3(200, 60, 0), Vec3(0, 60, 0), Vec3(0, 1, 0));

  const auto pose = [&](float frame) {
    state.mFrame = frame;
    inst.RefLocalPose().BindPose();
    inst.RefLocalPose().ApplyAnimState(&state);
    inst.RefLocalPose().ApplyBlends();
  };
  const int footL = model.RefSkel().GetJointIndex(vix::AddPooledString("foot_l"));
  const int footR = model.RefSkel().GetJointIndex(vix::AddPooledString("foot_r"));
  pose(0);
  const gentest::Frame first(inst, camera);
  const Vec3 feet0 = inst.RefLocalPose().RefJointMatrix(footL).GetTranslation();
  pose(7);
  const gentest::Frame second(inst, camera);
  const Vec3 feetL = inst.RefLocalPose().RefJointMatrix(footL).GetTranslation();
  const Vec3 feetR = inst.RefLocalPose().RefJointMatrix(footR).GetTranslation();
  EXPECT_GT(std::fabs(feetL.z - feet0.z), 10.0f);
  EXPECT_GT(std::fabs(feetL.z - feetR.z), 20.0f);

  int changed = 0;
  const int knees = gentest::kH / 2; // everything below the window's middle is below the knees and hips
  for (int y = knees + 4; y < gentest::kH; ++y)
    for (int x = 0; x < gentest::kW; ++x)
      changed += first.Pixels()[size_t(y) * gentest::kW + size_t(x)] !=
                 second.Pixels()[size_t(y) * gentest::kW + size_t(x)];
  EXPECT_GT(changed, 10);
  EXPECT_TRUE(gentest::Blue(first.At(0, 1.1f * 80, 6))) << std::hex << first.At(0, 1.1f * 80, 6);
  EXPECT_EQ(first.At(0, 1.1f * 130, 0), gentest::kClear);
}

} // namespace
