// A model instance's material state under animation: one texture-coordinate
// item per matrix channel and basic material of the channel's object name,
// refreshed from the state's frame and released when the state is unbound.
#include "anim_testing.h"
#include "model_testing.h"
#include "vix/lev2/gfx/anim/animstate.h"
#include "vix/lev2/gfx/gfxmaterial_wiibasic.h"
#include "vix/lev2/gfx/model/xgmodelinst.h"

#include <gtest/gtest.h>

namespace {

using namespace vix::lev2;

// Two basic materials and an FX material that shares the first one's name.
const char* const kMaterials = R"(
material skin MaterialBasic
technique /lambert/tex EBLENDING_OFF
material cloth MaterialBasic
technique /lambert/tex EBLENDING_OFF
material skin ModelTestMaterial
)";

// Matrix channels for "skin" and for a material the model lacks, and a
// float channel for "skin" (not a texture-coordinate channel).
const char* const kUvAnim = R"(
frames 2
channel XgmMatrixAnimChannel skin uv UvTransform
sample 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1
sample 1 0 0 0  0 1 0 0  0 0 1 0  0.5 0.25 0 1
channel XgmMatrixAnimChannel hair uvhair UvTransform
sample 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1
sample 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1
channel XgmFloatAnimChannel skin glow FxParam
sample 0.5 0.75
)";

class ModelMaterialState : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(modeltest::LoadBytes(model, modeltest::BuildFromText(kMaterials)));
    ASSERT_TRUE(animtest::LoadBytes(anim, animtest::BuildFromText(kUvAnim)));
    inst = std::make_unique<XgmModelInst>(&model);
    state.BindAnim(&anim);
    freeApplicators = GfxMaterialWiiBasic::FreeMatrixApplicators();
  }

  XgmModel model;
  XgmAnim anim;
  std::unique_ptr<XgmModelInst> inst;
  XgmAnimState state;
  int freeApplicators = 0;
};

TEST_F(ModelMaterialState, BindingMakesOneItemPerMatchingBasicMaterial) {
  XgmMaterialStateInst& matstate = inst->RefMaterialState();
  EXPECT_EQ(matstate.GetOwner(), inst.get());
  EXPECT_EQ(matstate.GetModel(), &model);
  matstate.BindAnimState(&state);
  ASSERT_EQ(matstate.GetItems().size(), 1u);
  const auto& entry = matstate.GetItems()[0];
  EXPECT_EQ(entry.first, &state);
  auto* item = dynamic_cast<XgmMaterialInstItem_UvXf*>(entry.second);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetMaterial(), model.GetMaterial(0));
  EXPECT_EQ(item->GetObjectName(), vix::AddPooledString("skin"));
  EXPECT_EQ(item->GetChannelName(), vix::AddPooledString("uv"));
  EXPECT_EQ(item->GetAnimState(), &state);
  // The basic material gave the item an applicator from its pool.
  EXPECT_NE(item->GetApplicator(), nullptr);
  EXPECT_EQ(GfxMaterialWiiBasic::FreeMatrixApplicators(), freeApplicators - 1);
}

TEST_F(ModelMaterialState, ApplyingCopiesTheMatrixOfTheStatesFrame) {
  XgmMaterialStateInst& matstate = inst->RefMaterialState();
  matstate.BindAnimState(&state);
  auto* item = static_cast<XgmMaterialInstItemMatrix*>(matstate.GetItems()[0].second);
  state.mFrame = 1.7f; // sampled at frame 1
  matstate.ApplyAnimState(&state);
  EXPECT_FLOAT_EQ(item->GetMatrix().GetElemYX(3, 0), 0.5f);
  EXPECT_FLOAT_EQ(item->GetMatrix().GetElemYX(3, 1), 0.25f);
  state.mFrame = 0.0f;
  matstate.ApplyAnimState(&state);
  EXPECT_EQ(item->GetMatrix(), vix::TMatrix4<float>());
}

TEST_F(ModelMaterialState, UnbindingReleasesOnlyThatStatesItems) {
  XgmMaterialStateInst& matstate = inst->RefMaterialState();
  XgmAnimState other;
  other.BindAnim(&anim);
  matstate.BindAnimState(&state);
  matstate.BindAnimState(&other);
  ASSERT_EQ(matstate.GetItems().size(), 2u);
  matstate.UnbindAnimState(&state);
  ASSERT_EQ(matstate.GetItems().size(), 1u);
  EXPECT_EQ(matstate.GetItems()[0].first, &other);
  EXPECT_EQ(GfxMaterialWiiBasic::FreeMatrixApplicators(), freeApplicators - 1);
  matstate.UnbindAnimState(&state); // nothing left for it
  EXPECT_EQ(matstate.GetItems().size(), 1u);
  // The instance's end releases what is still bound.
  inst.reset();
  EXPECT_EQ(GfxMaterialWiiBasic::FreeMatrixApplicators(), freeApplicators);
}

TEST_F(ModelMaterialState, AStateWithoutAnimationBindsNothing) {
  XgmAnimState empty;
  inst->RefMaterialState().BindAnimState(&empty);
  EXPECT_EQ(inst->RefMaterialState().GetItems().size(), 0u);
}

} // namespace
