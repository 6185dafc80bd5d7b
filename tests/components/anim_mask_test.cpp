// Bone-mask expressions over a skeleton that lists children before their
// parents: the joint sets they select, and the data errors that select
// nothing with a warning instead of stopping.
#include "anim_fixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using comptest::P;
using tolv::ent::ParseBoneMaskExpression;
using tolv::ent::SimpleAnimatableData;

// hand=0 (parent arm), hips=1 (root), arm=2 (parent chest), chest=3 (parent
// hips), leg=4 (parent hips), foot=5 (parent leg).
TEST(AnimMask, ExpressionsSelectTheirJoints) {
  animfix::Rig rig;
  SimpleAnimatableData data;
  data.GetAnimMaskMap().insert(P("upper"), P("tree(chest)"));
  data.GetAnimMaskMap().insert(P("lower"), P("~upper"));
  data.GetAnimMaskMap().insert(P("all"), P("*"));
  data.GetAnimMaskMap().insert(P("everything"), P("all"));
  data.GetAnimMaskMap().insert(P("via"), P("upper"));
  struct Case {
    const char* expression;
    const char* joints;
  } cases[] = {
      {"tree(chest)", "j0 j2 j3"},
      {"tree(hips)", "j0 j1 j2 j3 j4 j5"},
      {"tree(hand)", "j0"},
      {"tree(leg)", "j4 j5"},
      {"~tree(chest)", "j1 j4 j5"},
      {"upper", "j0 j2 j3"},
      {"lower", "j1 j4 j5"},
      {"via", "j0 j2 j3"},
      {"~lower", "j0 j2 j3"},
      {"missing", ""},
      {"~missing", "j0 j1 j2 j3 j4 j5"},
      {"", ""},
      {"tree(arm", "j0 j2"},
  };
  for (const Case& c : cases) {
    vix::lev2::XgmAnimMask mask;
    ParseBoneMaskExpression(mask, rig.Skeleton(), data, P(c.expression));
    EXPECT_EQ(animfix::Joints(mask), c.joints) << c.expression;
  }
  // "*" sets every bone of the mask, also beyond the skeleton; a name that
  // leads to it does the same.
  for (const char* whole : {"*", "everything"}) {
    vix::lev2::XgmAnimMask mask;
    mask.DisableAll();
    ParseBoneMaskExpression(mask, rig.Skeleton(), data, P(whole));
    for (int j = 0; j < vix::lev2::XgmAnimMask::kmaxbones; ++j)
      ASSERT_EQ(mask.GetBits(j), 3) << whole << " bone " << j;
  }
  // Selected joints get both bits.
  vix::lev2::XgmAnimMask mask;
  ParseBoneMaskExpression(mask, rig.Skeleton(), data, P("lower"));
  EXPECT_EQ(mask.GetBits(4), 3);
}

TEST(AnimMask, DataErrorsGiveAnEmptyMaskAndAWarning) {
  animfix::Rig rig;
  SimpleAnimatableData data;
  data.GetAnimMaskMap().insert(P("a"), P("b"));
  data.GetAnimMaskMap().insert(P("b"), P("~c"));
  data.GetAnimMaskMap().insert(P("c"), P("a"));
  data.GetAnimMaskMap().insert(P("self"), P("self"));
  data.GetAnimMaskMap().insert(P("ghost"), P("tree(tail)"));
  struct Case {
    const char* expression;
    const char* warning;
  } cases[] = {
      {"tree(tail)", "WARNING: bone mask names a joint the skeleton lacks: tail\n"},
      {"~tree(tail)", "WARNING: bone mask names a joint the skeleton lacks: tail\n"},
      {"ghost", "WARNING: bone mask names a joint the skeleton lacks: tail\n"},
      {"tree()", "WARNING: bone mask names a joint the skeleton lacks: \n"},
      {"self", "WARNING: bone masks refer to each other in a cycle: self\n"},
      {"a", "WARNING: bone masks refer to each other in a cycle: c\n"},
      {"~a", "WARNING: bone masks refer to each other in a cycle: c\n"},
  };
  for (const Case& c : cases) {
    vix::lev2::XgmAnimMask mask;
    const std::string printed =
        comptest::CaptureOutput([&] { ParseBoneMaskExpression(mask, rig.Skeleton(), data, P(c.expression)); });
    EXPECT_EQ(printed, c.warning) << c.expression;
    EXPECT_EQ(animfix::Joints(mask), "") << c.expression;
  }
}

} // namespace
