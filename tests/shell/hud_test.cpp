// The heads-up display's state: its starting values, the names it interns
// and its fades.
#include "common/menu/hud.h"
#include "vix/kernel/string_pool.h"

#include <gtest/gtest.h>

namespace {

// The fade state put back afterwards: the display is one object.
class HudFadeTest : public ::testing::Test {
protected:
  // gtest runs this even when an assertion in the test failed, so a fade left half-way cannot leak
  // into the next test.
  void TearDown() override {
    HUDManager& hud = HUDManager::GetRef();
    hud.mfFadeTimeLeft = hud.mfFadeTime = 0;
    hud.meFadeMode = HUDManager::EFADE_NONE;
  }
};

// Nothing here resets the display first, so this holds only while tests that ran earlier in the
// same program put the singleton back as they found it.
TEST(Hud, IsOneObjectWithItsStartingValues) {
  HUDManager& hud = HUDManager::GetRef();
  EXPECT_EQ(&HUDManager::GetRef(), &hud);
  EXPECT_EQ(hud.mpFont, nullptr);
  EXPECT_EQ(hud.mpViewport, nullptr);
  EXPECT_EQ(hud.mpSceneInst, nullptr);
  EXPECT_FLOAT_EQ(hud.mfLetterboxFraction, 0.1f);
  EXPECT_FALSE(hud.mbEnabled);
  EXPECT_FALSE(hud.mbLetterbox);
  EXPECT_FALSE(hud.mbShowHud);
  EXPECT_FALSE(hud.mbShowFlowers);
  for (HudCounter* counter : {hud.mpSkullCounter, hud.mpSalvageCounter, hud.mpFlowerCounter})
    EXPECT_EQ(counter, nullptr);
  for (HudIconRow* row : {hud.mpPowerCellRow, hud.mpKeyRow, hud.mpCardRow, hud.mpFleaBoxRow})
    EXPECT_EQ(row, nullptr);
  EXPECT_EQ(hud.mfSkullShowTime, 0.0f);
  EXPECT_EQ(hud.mfSalvageShowTime, 0.0f);
  EXPECT_TRUE(hud.mLifeBars.empty());
  // Empty but with room for four: the check is for at least 4, since a vector may reserve more
  // than it was asked for.
  EXPECT_GE(hud.mLifeBars.capacity(), 4u);
  EXPECT_TRUE(hud.mPortraits.empty());
  EXPECT_GE(hud.mPortraits.capacity(), 4u);
  EXPECT_EQ(hud.mItemIcons.size(), 0);
  EXPECT_EQ(hud.mItemSprings.size(), 0);
  EXPECT_EQ(HUDManager::SpringArray::kmax, 128);
  EXPECT_EQ(hud.mpSkipNoticeSprite, nullptr);
  EXPECT_EQ(hud.mpLetterboxTexture, nullptr);
  EXPECT_EQ(hud.mpFadeTexture, nullptr);
  EXPECT_EQ(hud.mpBossHealth, nullptr);
}

TEST(Hud, InternsTheNamesItDeclares) {
  // The result is dropped on purpose: the call makes sure the display exists before the pool is
  // searched for its names.
  HUDManager::GetRef();
  for (const char* name :
       {"numberpowercells", "key", "cineskip", "letterbox", "bosshealth", "bossmaxhealth", "0", "50", "100"})
    EXPECT_TRUE(vix::FindPooledString(name).IsSet()) << name;
}

TEST_F(HudFadeTest, FadesLastTheGivenSecondsOrOneByDefault) {
  HUDManager& hud = HUDManager::GetRef();
  hud.FadeOut();
  EXPECT_EQ(hud.meFadeMode, HUDManager::EFADE_OUT);
  EXPECT_EQ(hud.mfFadeTime, 1.0f);
  EXPECT_EQ(hud.mfFadeTimeLeft, 1.0f);
  hud.mfFadeTimeLeft = 0.4f; // part-way through: a new fade replaces it
  // The new fade starts with its own full 2 seconds, not with the 0.4 left of the old one.
  hud.FadeIn(2.0f);
  EXPECT_EQ(hud.meFadeMode, HUDManager::EFADE_IN);
  EXPECT_EQ(hud.mfFadeTime, 2.0f);
  EXPECT_EQ(hud.mfFadeTimeLeft, 2.0f);
  // Without an argument the length is 1 second again; the 2 of the previous call is not
  // remembered.
  hud.FadeIn();
  EXPECT_EQ(hud.mfFadeTime, 1.0f);
}

TEST_F(HudFadeTest, AFadeOfNoLengthIsOverAtOnce) {
  HUDManager& hud = HUDManager::GetRef();
  // The negative length must be stored as 0, not as -1. Negative zero compares equal to 0 and has
  // to take the same path.
  for (float seconds : {0.0f, -1.0f, -0.0f}) {
    SCOPED_TRACE(seconds);
    hud.FadeOut(seconds);
    EXPECT_EQ(hud.meFadeMode, HUDManager::EFADE_BLACK);
    EXPECT_EQ(hud.mfFadeTime, 0.0f);
    EXPECT_EQ(hud.mfFadeTimeLeft, 0.0f);
    // Starts from the black state that FadeOut has just left, so EFADE_NONE here proves that the
    // mode changed.
    hud.FadeIn(seconds);
    EXPECT_EQ(hud.meFadeMode, HUDManager::EFADE_NONE);
    EXPECT_EQ(hud.mfFadeTimeLeft, 0.0f);
  }
}

} // namespace
