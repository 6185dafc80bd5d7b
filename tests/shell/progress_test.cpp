// A profile's progress: the running counts read from and written to the
// scene, the bests banked when a world is left, the totals and completion.
#include "common/application/gameprofile.h"
#include "common/application/levels.h"
#include "common/scene/tolvsceneinst.h"
#include "testing/death.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using namespace tolv;
using vix::AddPooledString;

std::string Full(const char* bare) { return std::string("data://") + bare + ".qsx"; }

// A scene started from the level, with its count variables.
struct CountScene {
  // The scene is built from a null pointer, so its path has to be set by hand here.
  explicit CountScene(const char* bare) : scene(nullptr) {
    scene.mCurrentScenePath = AddPooledString(Full(bare).c_str());
  }
  void Set(const char* name, const char* value) { scene.SetVariable(AddPooledString(name), AddPooledString(value)); }
  // An unset variable gives a null c_str(), which must not reach std::string. The marker also lets
  // a test tell a variable never written from one holding "0".
  std::string Get(const char* name) const {
    const char* value = scene.GetVariable(AddPooledString(name)).c_str();
    return value != nullptr ? value : "(absent)";
  }
  TolvSceneInst scene;
};

// A used profile whose last scene is the level.
void PutOn(TolvGameProfile& profile, const char* bare) {
  // InUse has to be set for the totals to count: the Totals test gets 0 from the same profile once
  // it is false.
  profile.InUse = true;
  std::snprintf(profile.LastSceneLoaded, sizeof(profile.LastSceneLoaded), "%s", bare);
}

TEST(Progress, LeavingAWorldBanksItsBestsAndClearsTheRunningCounts) {
  struct Case {
    const char* from;
    const char* to;
    int skulls;       // the running count, also in the scene
    int best;         // the best of the world left, before
    int bestAfter;    // the best of the world left, after
    int lastWorldMax; // LastWorldMaxSkulls
    int currAfter;    // CurrSkulls afterwards
    int highest;      // HighestLevel afterwards (starts at 1)
    int beaten;       // TimesBeaten afterwards (starts at 0)
  };
  // In the first row a running 12 beats the best of 9, so 12 is banked and the count cleared; in
  // the second the best of 14 stands. Going to the menu leaves a world only from 7/2, which also
  // adds to TimesBeaten. HighestLevel follows the world arrived in, so going from world 4 to world
  // 2 raises it from 1 to 2 only.
  const Case cases[] = {
      {"levels/1/7/1_7", "levels/2/1/2_1", 12, 9, 12, 12, 0, 2, 0},
      {"levels/1/7/1_7", "levels/2/1/2_1", 12, 14, 14, 14, 0, 2, 0},
      {"levels/7/2/7_2", "levels/menu/menu", 5, 3, 5, 5, 0, 1, 1},
      {"levels/3/3/3_3", "levels/menu/menu", 6, 2, 2, 0, 6, 1, 0}, // no world left
      {"levels/1/1/1_1", "levels/1/2/1_2", 4, 1, 1, 0, 4, 1, 0},
      {"levels/4/1/4_1", "levels/2/1/2_1", 3, 0, 3, 3, 0, 2, 0}, // back to a lower world
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    TolvGameProfile profile;
    PutOn(profile, c.from);
    // Worlds are numbered from 1 and the best arrays from 0, hence the world - 1 below. Every
    // starting level in the table lies in worlds 1 to 7, which keeps that index in range.
    const int world = WorldIndexFromScenePath(c.from);
    profile.MaxSkulls[world - 1] = c.best;
    profile.MaxSalvage[world - 1] = 100;
    profile.CurrSkulls = c.skulls;
    profile.CurrSalvage = 40;
    CountScene level(c.from);
    level.Set("skulls", std::to_string(c.skulls).c_str());
    // Finding 41 instead of 40 afterwards proves that the scene's counts are read before they are
    // banked or kept.
    level.Set("salvage", "41"); // more than the profile knew
    profile.OnSceneChange(AddPooledString(c.to), &level.scene);
    EXPECT_EQ(profile.MaxSkulls[world - 1], c.bestAfter);
    EXPECT_EQ(profile.LastWorldMaxSkulls, c.lastWorldMax);
    EXPECT_EQ(profile.CurrSkulls, c.currAfter);
    EXPECT_EQ(profile.HighestLevel, c.highest);
    EXPECT_EQ(profile.TimesBeaten, c.beaten);
    EXPECT_STREQ(profile.LastSceneLoaded, c.to);
    // When no world is left, the LastWorld fields keep their initial 0 and the running counts
    // carry on into the next scene.
    const bool left = LeavesWorld(world, WorldIndexFromScenePath(c.to));
    EXPECT_EQ(profile.LastWorldSkulls, left ? c.skulls : 0);
    EXPECT_EQ(profile.CurrSalvage, left ? 0 : 41);
    EXPECT_EQ(profile.MaxSalvage[world - 1], 100); // 41 is no new best
    EXPECT_EQ(profile.LastWorldSalvage, left ? 41 : 0);
    EXPECT_EQ(profile.LastWorldMaxSalvage, left ? 100 : 0);
    EXPECT_EQ(level.Get("skulls"), left ? "0" : std::to_string(c.skulls));
    // The flowers were never set in this scene, so "0" shows that leaving a world writes that
    // variable too, and "(absent)" that staying does not.
    EXPECT_EQ(level.Get("numberflowers"), left ? "0" : "(absent)");
  }
}

TEST(Progress, WorldsWithoutEntriesBankNothing) {
  // A profile file can name a level of world 8 or 9: no entry of the seven
  // is touched and the totals count the last world instead.
  for (const char* from : {"levels/8/1/8_1", "levels/9/1/9_1"}) {
    SCOPED_TRACE(from);
    TolvGameProfile profile;
    PutOn(profile, from);
    // Each entry gets a different value, so a write to a wrong one would show.
    for (int i = 0; i < TolvGameProfile::kNumWorlds; ++i)
      profile.MaxSkulls[i] = profile.MaxSalvage[i] = i + 1;
    profile.CurrSkulls = 50;
    profile.CurrSalvage = 60;
    // The seventh entry, 7, gives way to the larger running 50: 21 + 50 = 71.
    EXPECT_EQ(profile.GetTotalSkulls(), 1 + 2 + 3 + 4 + 5 + 6 + 50);
    // All seven bests lie below world 8 or 9 and are added whole: 1 to 7 make 28, plus the running
    // 60.
    EXPECT_EQ(profile.GetTotalSalvage(), 60 + 28);
    // With a null scene the profile's own counts are used, and they are still recorded as the last
    // world's and cleared.
    profile.OnSceneChange(AddPooledString("levels/2/1/2_1"), nullptr);
    for (int i = 0; i < TolvGameProfile::kNumWorlds; ++i) {
      EXPECT_EQ(profile.MaxSkulls[i], i + 1);
      EXPECT_EQ(profile.MaxSalvage[i], i + 1);
    }
    EXPECT_EQ(profile.LastWorldSkulls, 50);
    EXPECT_EQ(profile.CurrSkulls, 0);
    EXPECT_STREQ(profile.LastSceneLoaded, "levels/2/1/2_1");
  }
}

TEST(Progress, UpdateCollectiblesRaisesTheCountsToTheScenes) {
  struct Case {
    const char* level;
    const char* skulls;  // scene value, or null for none
    const char* flowers; // scene value, or null for none
    int skullsAfter;     // from 5
    int flowersAfter;    // from 2
  };
  // A scene value loses its fraction and replaces the count only if larger: "7.9" turns 5 into 7,
  // while "-7.9" leaves 5. In world 2 the flowers drop from 2 to 0, although the scene says 4.
  const Case cases[] = {
      {"levels/1/2/1_2", "7.9", "4", 7, 4},
      {"levels/1/2/1_2", "3", "1", 5, 2}, // never lowered
      {"levels/2/1/2_1", "6", "4", 6, 0}, // flowers only count in world 1
      {"levels/1/2/1_2", "-7.9", nullptr, 5, 2},
      {"levels/1/2/1_2", nullptr, nullptr, 5, 2},
      {"levels/menu/menu", "9", "9", 5, 2}, // world 0: nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.level) + " " + (c.skulls ? c.skulls : "-"));
    TolvGameProfile profile;
    PutOn(profile, c.level);
    profile.CurrSkulls = 5;
    profile.CurrFlowers = 2;
    CountScene level(c.level);
    // A null leaves the variable unset, which is a different case from a value of "0".
    if (c.skulls != nullptr)
      level.Set("skulls", c.skulls);
    if (c.flowers != nullptr)
      level.Set("numberflowers", c.flowers);
    profile.UpdateCollectibles(&level.scene);
    EXPECT_EQ(profile.CurrSkulls, c.skullsAfter);
    EXPECT_EQ(profile.CurrFlowers, c.flowersAfter);
  }
}

TEST(Progress, CountsTravelBetweenTheProfileAndTheScene) {
  TolvGameProfile profile;
    PutOn(profile, "levels/1/3/1_3");
  profile.CurrFlowers = 3;
  // A negative count and the largest int must reach the scene as plain decimal text, neither
  // clamped nor wrapped.
  profile.CurrSalvage = -4;
  profile.CurrSkulls = 2147483647;
  CountScene level("levels/1/3/1_3");
  profile.PushCollectiblesToScene(&level.scene);
  EXPECT_EQ(level.Get("numberflowers"), "3");
  EXPECT_EQ(level.Get("salvage"), "-4");
  EXPECT_EQ(level.Get("skulls"), "2147483647");

  profile.ResetCollectibles(&level.scene);
  for (const char* name : {"numberflowers", "salvage", "skulls"})
    EXPECT_EQ(level.Get(name), "0") << name;
  EXPECT_EQ(profile.CurrFlowers + profile.CurrSalvage + profile.CurrSkulls, 0);

  profile.CurrSkulls = 1;
  // Without a scene the reset still clears the profile's own counts.
  profile.ResetCollectibles(nullptr);
  EXPECT_EQ(profile.CurrSkulls, 0);
}

TEST(Progress, StartingANewGameAndALevel) {
  TolvGameProfile used;
    PutOn(used, "levels/5/1/5_1");
  // This is world 4's best; it and the two values below differ from a fresh profile's, so the
  // reset can be seen.
  used.MaxSkulls[3] = 9;
  used.TimesBeaten = 2;
  used.HighestLevel = 5;
  used.StartNewGame(AddPooledString("levels/1/0/1_0"));
  EXPECT_TRUE(used.InUse);
  EXPECT_EQ(used.MaxSkulls[3], 0); // reset first
  EXPECT_EQ(used.TimesBeaten, 0);
  EXPECT_EQ(used.HighestLevel, 1);
  EXPECT_STREQ(used.LastSceneLoaded, "levels/1/0/1_0");

  TolvGameProfile playing;
    PutOn(playing, "levels/3/2/3_2");
  // The running 8 is above the best of 4, so banking it before the clear would raise the best to
  // 8.
  playing.CurrSkulls = 8;
  playing.MaxSkulls[2] = 4;
  playing.StartLevel(AddPooledString("levels/5/1/5_1"));
  EXPECT_EQ(playing.MaxSkulls[2], 4); // the counts were cleared before leaving
  EXPECT_EQ(playing.CurrSkulls, 0);
  // Starting a level raises HighestLevel straight to its world, even with world 4 skipped.
  EXPECT_EQ(playing.HighestLevel, 5);
  EXPECT_EQ(playing.GetLastWorld(), 5);
}

TEST(Progress, ALongNameIsKeptTo31Characters) {
  TolvGameProfile profile;
    PutOn(profile, "levels/1/0/1_0");
  // The name is 11 + 40 = 51 characters long, so the cut at 31 keeps the world and level numbers
  // and 20 of the x's.
  const std::string name = "levels/1/1/" + std::string(40, 'x');
  profile.OnSceneChange(AddPooledString(name.c_str()), nullptr);
  EXPECT_EQ(std::string(profile.LastSceneLoaded), name.substr(0, 31));
}

TEST(Progress, Totals) {
  TolvGameProfile profile;
    PutOn(profile, "levels/3/1/3_1");
  for (int i = 0; i < TolvGameProfile::kNumWorlds; ++i) {
    profile.MaxSkulls[i] = 10 + i;
    profile.MaxSalvage[i] = 100 * (i + 1);
  }
  profile.CurrSkulls = 20; // above world 3's best of 12
  profile.CurrSalvage = 7;
  // The skull total takes the larger of world 3's best and the running count, beside the bests of
  // all the other worlds: 91 - 12 + 20 = 99.
  EXPECT_EQ(profile.GetTotalSkulls(), (10 + 11 + 12 + 13 + 14 + 15 + 16) - 12 + 20);
  // Salvage differs from skulls: the running count is added on top of the bests, and only worlds
  // up to the current one count, here 1 to 3, which gives 607.
  EXPECT_EQ(profile.GetTotalSalvage(), 7 + 100 + 200 + 300);
  profile.CurrSkulls = 5; // below it
  EXPECT_EQ(profile.GetTotalSkulls(), 10 + 11 + 12 + 13 + 14 + 15 + 16);
  std::snprintf(profile.LastSceneLoaded, sizeof(profile.LastSceneLoaded), "levels/menu/menu");
  EXPECT_EQ(profile.GetTotalSalvage(), 7); // world 0: no world's best
  profile.InUse = false;
  EXPECT_EQ(profile.GetTotalSalvage(), 0);
}

TEST(Progress, CompletionPercent) {
  struct Case {
    const char* last;
    int beaten;
    float percent;
  };
  // The expected values are 100 * n / 37, with n 0, 4 and 36 in the first three rows, so even 7/2
  // stays below 100. A last scene in world 8 or in the menu gives 100, and so does having beaten
  // the game once, even back at the first level.
  const Case cases[] = {
      {"levels/1/0/1_0", 0, 0.0f},
      {"levels/1/2/1_2_b", 0, 400.0f / 37.0f},
      {"levels/7/2/7_2", 0, 3600.0f / 37.0f},
      {"levels/8/1/8_1", 0, 100.0f},
      {"levels/menu/menu", 0, 100.0f},
      {"levels/1/0/1_0", 1, 100.0f},
  };
  for (const Case& c : cases) {
    TolvGameProfile profile;
    PutOn(profile, c.last);
    profile.TimesBeaten = c.beaten;
    EXPECT_FLOAT_EQ(profile.GetCompletionPercent(), c.percent) << c.last;
  }
  TolvGameProfile last;
  PutOn(last, "levels/7/2/7_2");
  // The same level as in the table, checked against a decimal written out: 3600 / 37 is about
  // 97.297.
  EXPECT_NEAR(last.GetCompletionPercent(), 97.297f, 0.001f);
}

} // namespace
