// Scene paths: the world number, leaving a world, the menu scenes, the level
// list and the names that may become a level path.
#include "common/application/levels.h"
#include "common/scene/tolvsceneinst.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using namespace tolv;
using vix::AddPooledString;

// A character that is no digit gives 0, as the 'm' of "levels/menu/menu" at position 7 does. The
// digit is not limited to worlds that exist: "levels/9/1/9_1" gives 9.
TEST(Levels, WorldIndexFromScenePath) {
  struct Case {
    const char* path;
    int world;
  };
  const Case cases[] = {
      {"", 0},
      {"levels/3/2/3_2", 3},
      {"data://levels/3/2/3_2.qsx", 3},
      {"data://levels/7/2/7_2.qsx", 7},
      {"levels/9/1/9_1", 9},
      {"data://levels/menu/menu.qsx", 0},
      {"data://levels/menu_unlock/menu_unlock.qsx", 0},
      {"levels/menu/menu", 0},
      {"levels/", 0},        // too short for position 7
      {"levels/5", 5},       // just long enough
      {"data://levels/", 0}, // too short for position 14
      {"xxdata:xxxxxxx4", 4}, // "data:" anywhere moves the digit to 14
      {"abcdefg4", 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WorldIndexFromScenePath(c.path), c.world) << c.path;
    // The overload for pooled strings must agree with the one for plain characters on each row.
    EXPECT_EQ(WorldIndexFromScenePath(AddPooledString(c.path)), c.world) << c.path;
  }
  // The cast picks the character-pointer overload. Null and an empty pooled string both give world
  // 0 and need no check by the caller.
  EXPECT_EQ(WorldIndexFromScenePath(static_cast<const char*>(nullptr)), 0);
  EXPECT_EQ(WorldIndexFromScenePath(vix::PoolString()), 0);
}

// Between two numbered worlds a change in either direction counts, so 3 to 1 leaves as 2 to 3
// does. Going to 0, the menu's number, counts from world 7 but not from 1 or 6, and starting from
// 0 does not count.
TEST(Levels, LeavesWorld) {
  struct Case {
    int from, to;
    bool leaves;
  };
  const Case cases[] = {
      {2, 3, true},  {1, 2, true},  {7, 0, true},  {6, 0, false}, {1, 0, false},
      {3, 3, false}, {0, 1, false}, {0, 0, false}, {7, 7, false}, {3, 1, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LeavesWorld(c.from, c.to), c.leaves) << c.from << " -> " << c.to;
}

TEST(Levels, ShouldShowLevelEndComparesTheCurrentAndNextPaths) {
  struct Case {
    const char* current;
    const char* next;
    bool show;
  };
  const Case cases[] = {
      {"data://levels/menu/menu.qsx", "data://levels/1/0/1_0.qsx", false},
      {"data://levels/1/7/1_7.qsx", "data://levels/2/1/2_1.qsx", true},
      {"data://levels/1/6/1_6.qsx", "data://levels/1/7/1_7.qsx", false},
      {"data://levels/7/2/7_2.qsx", "data://levels/menu/menu.qsx", true},
      {"data://levels/3/3/3_3.qsx", "data://levels/menu/menu.qsx", false},
  };
  for (const Case& c : cases) {
    // Each row gets a new scene, so no path carries over from the row before. The paths 1_7 and
    // 2_1 give worlds 1 and 2 and show the level end; 1_6 and 1_7 are both in world 1 and do not.
    TolvSceneInst scene(nullptr);
    scene.mCurrentScenePath = AddPooledString(c.current);
    scene.mNextScenePath = AddPooledString(c.next);
    EXPECT_EQ(ShouldShowLevelEnd(scene), c.show) << c.current << " -> " << c.next;
  }
}

TEST(Levels, OnlyTheTwoMenuScenesAreMenuScenes) {
  EXPECT_STREQ(GetMenuScenePath().c_str(), "data://levels/menu/menu.qsx");
  EXPECT_TRUE(IsMenuScenePath(GetMenuScenePath()));
  EXPECT_TRUE(IsMenuScenePath("data://levels/menu_unlock/menu_unlock.qsx"));
  // The whole path has to match: a missing scheme and extension, a capital letter or one trailing
  // space is enough to refuse it.
  for (const char* path : {"levels/menu/menu", "data://levels/Menu/menu.qsx", "data://levels/menu/menu.qsx ",
                           "data://levels/1/0/1_0.qsx", ""})
    EXPECT_FALSE(IsMenuScenePath(path)) << path;
  EXPECT_FALSE(IsMenuScenePath(vix::PoolString()));
}

TEST(Levels, TheLevelListHoldsThe37LevelsInOrder) {
  // This check has to be fatal, because the rows below index the list up to 36.
  ASSERT_EQ(gLevelList.size(), size_t(kNumLevels));
  // Indices 8 and 9 hold the step from world 1 to 2, and 34 and 35 the step from 6 to 7, so a
  // level inserted or dropped before them shows up here.
  const std::pair<size_t, const char*> spots[] = {
      {0, "levels/1/0/1_0"},   {4, "levels/1/2/1_2_b"}, {8, "levels/1/7/1_7"},   {9, "levels/2/1/2_1"},
      {18, "levels/4/1/4_1_b"}, {21, "levels/4/3/4_3_b"}, {25, "levels/4/8/4_8"}, {29, "levels/5/6/5_6"},
      {34, "levels/6/4/6_4_b"}, {35, "levels/7/1/7_1"},   {36, "levels/7/2/7_2"},
  };
  for (auto [index, name] : spots)
    EXPECT_STREQ(gLevelList[index].c_str(), name) << index;
  // A name listed twice is stored once, which leaves the set smaller than kNumLevels.
  std::set<std::string> distinct;
  int world = 1;
  for (const vix::PoolString& level : gLevelList) {
    distinct.insert(level.c_str());
    // Both sides are character pointers, so this compares addresses and not text: pooling the same
    // name again must return the same storage.
    EXPECT_EQ(level.c_str(), AddPooledString(level.c_str()).c_str()) << "pooled";
    // The world may stay or grow along the list. As it starts at 1, a name without a world digit
    // fails too.
    EXPECT_GE(WorldIndexFromScenePath(level), world) << level.c_str() << ": worlds in order";
    world = WorldIndexFromScenePath(level);
    EXPECT_TRUE(IsLevelName(level.c_str())) << level.c_str();
  }
  EXPECT_EQ(distinct.size(), size_t(kNumLevels));
}

TEST(Levels, OnlyLevelNamesMayBecomeScenePaths) {
  // The prefix has 7 characters and 24 more make 31, the longest name accepted. The same name with
  // one more "a" is among the refused ones below.
  const std::string longest = "levels/" + std::string(24, 'a'); // 31 characters
  for (const std::string& name : {std::string("levels/menu/menu"), std::string("levels/menu_unlock/menu_unlock"),
                                  std::string("levels/a"), std::string("levels/A_9/b"), longest})
    EXPECT_TRUE(IsLevelName(name.c_str())) << name;
  // Empty path parts are refused, and so is a dot anywhere, which rules out "..", "." and the
  // ".qsx" extension together. The prefix must be lower case and stand at the very start.
  for (const std::string& name :
       {std::string(""), std::string("levels/"), std::string("levels//1"), std::string("levels/1/"),
        std::string("levels/../../etc/passwd"), std::string("levels/1/./1_0"), std::string("../levels/1/0/1_0"),
        std::string("/levels/1/0/1_0"), std::string("Levels/1/0/1_0"), std::string("levels/1/0/1_0.qsx"),
        std::string("data://levels/1/0/1_0"), std::string("levels/1 0"), std::string("levels\\1\\0"),
        std::string("levels/1/0/1_0\n"), longest + "a", std::string("tools/1/0/1_0")})
    EXPECT_FALSE(IsLevelName(name.c_str())) << name;
  EXPECT_FALSE(IsLevelName(nullptr));
}

} // namespace
