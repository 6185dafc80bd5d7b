// Item kinds: profile slots, world items and their unlock rule, value items
// with enumerations and sliders.
#include "menu_testing.h"

#include "vix/lev2/gfx/font/font.h"
#include "vix/lev2/input/input_state.h"

#include <cstdio>
#include <cstring>

namespace {

using namespace menutest;
using Strings = std::vector<std::string>;

// The item indices used here follow the fixture file. In Level Select, items 0 to 6 are the
// worlds, 7 is a world item without an index and 8 goes back; in Main the items are the profile
// slots. The helpers give null when the item is of another kind.
class MenuItemsTest : public MenuTest {
protected:
  tolv::LevelSelectMenuItem* World(int i) {
    return dynamic_cast<tolv::LevelSelectMenuItem*>(Page("Level Select")->GetItem(i));
  }
  tolv::ProfileMenuItem* Slot(int i) { return dynamic_cast<tolv::ProfileMenuItem*>(Page("Main")->GetItem(i)); }
  // A scene name longer than the field is cut to fit and still ends in a null character.
  void SetLastScene(int profile, const char* scene) {
    std::snprintf(Profile(profile).LastSceneLoaded, sizeof(Profile(profile).LastSceneLoaded), "%s", scene);
  }
  // The level select over the main page, the given world selected.
  void OpenLevelSelect(int world) {
    // The selection is set after both pushes, because a page starts with its first item selected.
    MenuManager::PushMenu(vix::AddPooledString("Main"));
    MenuManager::PushMenu(vix::AddPooledString("Level Select"));
    Page("Level Select")->miSelection = world;
  }
  // Keeps what a frame prints, such as messages from a level change, out of the test output. The
  // capture cannot be nested: a caller must not have one of its own running.
  std::string Quietly(const std::vector<int>& triggers) {
    testing::internal::CaptureStdout();
    Frame(triggers);
    return testing::internal::GetCapturedStdout();
  }
};

// The rule: world index w is open below HighestLevel - 1, or once the game
// has been beaten; only the seven worlds ever open.
TEST_F(MenuItemsTest, TheUnlockRule) {
  struct Case {
    int highest;
    int beaten;
    int item; // item of the level select: worlds 0 to 6, then the item without an index
    bool unlocked;
  };
  // With HighestLevel 4, worlds 0, 1 and 2 are below 3 and open, while world 3 is locked. With 1
  // nothing is below 0, so even the first world is locked until the game has been beaten. The item
  // without an index stays locked in both of its cases.
  for (const Case& c : {Case{1, 0, 0, false}, Case{2, 0, 0, true}, Case{4, 0, 1, true}, Case{4, 0, 2, true},
                        Case{4, 0, 3, false}, Case{8, 0, 6, true}, Case{7, 0, 6, false}, Case{1, 1, 6, true},
                        Case{1, 1, 7, false}, Case{99, 3, 7, false}}) {
    SCOPED_TRACE(testing::Message() << "highest " << c.highest << " beaten " << c.beaten << " item " << c.item);
    Profile(0).HighestLevel = c.highest;
    Profile(0).TimesBeaten = c.beaten;
    EXPECT_EQ(World(c.item)->IsUnlocked(), c.unlocked);
  }
}

TEST_F(MenuItemsTest, SelectOnAnOpenWorldStartsItsFirstSceneTwoPagesDown) {
  // Profile 0 is the current one here, so its fields decide the lock and receive the new game's
  // state.
  Profile(0).InUse = true;
  Profile(0).HighestLevel = 4;
  Profile(0).CurrSkulls = 9;
  OpenLevelSelect(2);
  Quietly({172});
  EXPECT_TRUE(StackNames().empty());
  EXPECT_EQ(NextScene(), "data://levels/3/1/3_1.qsx");
  EXPECT_STREQ(Profile(0).LastSceneLoaded, "levels/3/1/3_1");
  EXPECT_EQ(Profile(0).CurrSkulls, 0);
  EXPECT_EQ(mpSound->mSounds, (Strings{"cursor_select"}));
}

TEST_F(MenuItemsTest, SelectOnALockedWorldOrOneWithoutIndexDoesNothing) {
  Profile(0).InUse = true;
  Profile(0).HighestLevel = 1;
  Profile(0).TimesBeaten = 1;
  // The game counts as beaten here, so it is the missing index alone that keeps item 7 locked.
  for (int item : {7}) {
    OpenLevelSelect(item);
    Quietly({172});
    EXPECT_EQ(StackNames(), (Strings{"Main", "Level Select"}));
    EXPECT_TRUE(mpSound->mSounds.empty());
    EXPECT_FALSE(mScene.mScene->mbEndScene);
  }
  // Now the rule itself locks world 0, as the game is no longer beaten and HighestLevel is 1. The
  // two pages are still on the stack from above, so only the selection has to change.
  Profile(0).TimesBeaten = 0;
  Page("Level Select")->miSelection = 0;
  Quietly({172});
  EXPECT_EQ(StackNames(), (Strings{"Main", "Level Select"}));
  EXPECT_TRUE(mpSound->mSounds.empty());
}

TEST_F(MenuItemsTest, BackOnAWorldPopsTheLevelSelectWhateverItsState) {
  for (int item : {0, 7}) {
    // Each round needs an empty stack, and the reset drops the pages as well, so they are loaded
    // again.
    MenuManager::Reset();
    MenuManager::LoadMenus(vix::AddPooledString("data://menuhud/menu"));
    OpenLevelSelect(item);
    Frame({173});
    EXPECT_EQ(StackNames(), (Strings{"Main"}));
  }
}

TEST_F(MenuItemsTest, WorldLabelsAndCountsFollowTheCurrentProfile) {
  Profile(1).InUse = true;
  Profile(1).TimesBeaten = 1;
  Profile(1).MaxSkulls[6] = 12;
  OpenLevelSelect(0);
  // Drawing is what writes the label from the current profile's state, so the text is checked
  // after Draw.
  World(6)->Draw(&mRenderer);
  EXPECT_STREQ(World(6)->mText.c_str(), "Locked");
  EXPECT_EQ(mRenderer.Flush().size(), 2u); // frame and label
  World(7)->Draw(&mRenderer);
  EXPECT_STREQ(World(7)->mText.c_str(), "Locked");
  // Empties the renderer, so that the next count starts from zero.
  mRenderer.Flush();

  // The same item now draws as open: profile 1 has beaten the game, and the label, the scale and
  // the count all come from that profile.
  mApp.SetCurrentProfile(1);
  World(6)->Draw(&mRenderer);
  EXPECT_STREQ(World(6)->mText.c_str(), "World 7");
  EXPECT_FLOAT_EQ(World(6)->mfTextScale, 0.75f);
  auto& drawn = mRenderer.Flush();
  ASSERT_EQ(drawn.size(), 4u); // icon, count, frame, label
  EXPECT_EQ(drawn[0].mpTexture, MenuManager::GetSkullIcon()->mpTexture);
  // The icon starts 120 pixels left of the screen's middle, at 200, and the count begins 40 pixels
  // after that, at 240.
  EXPECT_FLOAT_EQ(Corner(drawn[0], 0, 0).mX, 320.0f - 120.0f);
  EXPECT_EQ(drawn[1].miNumQuads, 5); // "12/15"
  EXPECT_FLOAT_EQ(Corner(drawn[1], 0, 1).mX, 240.0f);
}

TEST_F(MenuItemsTest, ProfileSlots) {
  struct Case {
    const char* name;
    bool inuse;
    const char* last;
    std::vector<int> triggers;
    Strings stack;
    std::string next;
    Strings sounds;
  };
  // Trigger 172 selects, 178 asks for the level select and 179 for deletion. The last two need a
  // used slot, so a fresh one keeps the stack and plays no sound. The saved level 2_9 has no file,
  // which is why that slot falls back to the first level.
  const Case cases[] = {
      {"a fresh slot starts a new game", false, "", {172}, {}, "data://levels/1/0/1_0.qsx", {"cursor_select"}},
      {"a used slot continues", true, "levels/2/3/2_3", {172}, {}, "data://levels/2/3/2_3.qsx", {"cursor_select"}},
      {"a saved level the game does not have starts the first level", true, "levels/2/9/2_9", {172}, {},
       "data://levels/1/0/1_0.qsx", {"cursor_select"}},
      {"from the menu level it starts the first level", true, "levels/menu/menu", {172}, {},
       "data://levels/1/0/1_0.qsx", {"cursor_select"}},
      {"a fresh slot ignores the level select", false, "", {178}, {"Main"}, "(none)", {}},
      {"a fresh slot ignores delete", false, "", {179}, {"Main"}, "(none)", {}},
      {"a used slot opens the level select", true, "levels/2/3/2_3", {178}, {"Main", "Level Select"}, "(none)",
       {"cursor_select"}},
  };
  // The saved level the used slots continue in is there.
  WriteDataFile("levels/2/3/2_3.qsx", "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MenuManager::Reset();
    MenuManager::LoadMenus(vix::AddPooledString("data://menuhud/menu"));
    // Clears the scene asked for by the case before; without one, NextScene gives "(none)".
    mScene.mScene->mNextScenePath = vix::PoolString();
    mpSound->mSounds.clear();
    // Starting a game writes to the profile, so it is wiped before each case sets its own state.
    Profile(2).Reset();
    Profile(2).InUse = c.inuse;
    SetLastScene(2, c.last);
    // Another profile is made current first, so that the check at the end shows the slot switching
    // to its own.
    mApp.SetCurrentProfile(0);
    MenuManager::PushMenu(vix::AddPooledString("Main"));
    Page("Main")->miSelection = 2;
    Quietly(c.triggers);
    EXPECT_EQ(StackNames(), c.stack);
    EXPECT_EQ(NextScene(), c.next);
    EXPECT_EQ(mpSound->mSounds, c.sounds);
    if (!c.sounds.empty()) {
      EXPECT_EQ(mApp.GetCurrentProfile(), 2);
    }
  }
}

TEST_F(MenuItemsTest, SlotLabelsAndStatistics) {
  Profile(0).InUse = true;
  MenuManager::PushMenu(vix::AddPooledString("Main"));
  Slot(0)->Draw(&mRenderer);
  char expected[32];
  // The percentage is cut to a whole number by the cast, not rounded.
  std::snprintf(expected, sizeof(expected), "Slot :  %d%%", int(Profile(0).GetCompletionPercent()));
  EXPECT_STREQ(Slot(0)->mText.c_str(), expected);
  EXPECT_EQ(Slot(0)->miHAlign, 0);
  auto& drawn = mRenderer.Flush();
  // Frame and label, skull and total, frame and label again.
  ASSERT_EQ(drawn.size(), 6u);
  EXPECT_EQ(drawn[2].mpTexture, MenuManager::GetSkullIcon()->mpTexture);
  // The width of four characters of the decorative font at the label's scale of 0.75. The skull's
  // left edge lies this far, and 42 pixels more, left of the screen's middle.
  const float m = 4 * kDecorativeAdvance * 0.75f;
  EXPECT_FLOAT_EQ(Corner(drawn[2], 0, 0).mX, 320.0f - m - 42.0f);
  // The label starts 16 pixels inside the frame, which the fixed layout puts at 10.
  EXPECT_FLOAT_EQ(Corner(drawn[1], 0, 1).mX, 26.0f);

  Slot(1)->Draw(&mRenderer);
  // The unused slot's label is centred where the used one's is left-aligned, and the two draws
  // fewer are the skull and the total.
  EXPECT_STREQ(Slot(1)->mText.c_str(), "Empty");
  EXPECT_EQ(Slot(1)->miHAlign, 1);
  EXPECT_EQ(mRenderer.Flush().size(), 4u);
}

TEST_F(MenuItemsTest, EnumerationsWrapAndCallBackOnEveryChange) {
  // Being static, the counter can be used by a lambda without captures. It also outlives the test
  // body, hence the reset.
  static int sCalls;
  sCalls = 0;
  tolv::MenuEnumValue value([](tolv::MenuValue*) { return ++sCalls; });
  vix::lev2::InputState input;
  // The first cycle turns the new level into a press; the release and second cycle are needed so
  // that the same trigger counts as a fresh press next time.
  auto press = [&](int trigger) {
    input.SetTrigger(trigger, 127);
    input.BeginCycle();
    const int32_t result = value.HandleInput(input);
    input.SetTrigger(trigger, 0);
    input.BeginCycle();
    return result;
  };
  EXPECT_EQ(press(131), 0); // empty: nothing
  EXPECT_EQ(sCalls, 0);
  EXPECT_TRUE(value.AddEntry(2, vix::AddPooledString("two")));
  EXPECT_TRUE(value.AddEntry(1, vix::AddPooledString("one")));
  EXPECT_TRUE(value.AddEntry(3, vix::AddPooledString("three")));
  // A key that is already there is refused and keeps its first text; setting a key that is not
  // there is refused as well.
  EXPECT_FALSE(value.AddEntry(1, vix::AddPooledString("again")));
  EXPECT_FALSE(value.SetCurrent(7));
  EXPECT_TRUE(value.SetCurrent(3));
  struct Step {
    int trigger;
    int current;
  };
  // The steps go through the keys in order 1, 2, 3 and not in the order they were added. From 3,
  // 131 wraps to 1 and 130 wraps back to 3; 172 steps forward like 131, and 128 is not handled.
  // That makes five calls for six presses, and SetCurrent adds none.
  for (const Step& s : {Step{131, 1}, Step{130, 3}, Step{172, 1}, Step{131, 2}, Step{130, 1}, Step{128, 1}}) {
    press(s.trigger);
    EXPECT_EQ(value.miCurrent, s.current) << s.trigger;
  }
  EXPECT_EQ(sCalls, 5);
  EXPECT_STREQ(value.GetCurrentText(), "one");

  // With one entry each step wraps to the same key, and the callback still runs.
  tolv::MenuEnumValue single([](tolv::MenuValue*) { return ++sCalls; });
  single.AddEntry(5, vix::AddPooledString("five"));
  sCalls = 0;
  for (int trigger : {130, 131, 172}) {
    input.SetTrigger(trigger, 127);
    input.BeginCycle();
    // HandleInput returns the callback's result. EXPECT_EQ takes the counter by reference, so it
    // is read after the call has raised it.
    EXPECT_EQ(single.HandleInput(input), sCalls);
    input.SetTrigger(trigger, 0);
    input.BeginCycle();
    EXPECT_EQ(single.miCurrent, 5);
  }
  EXPECT_EQ(sCalls, 3);
}

TEST_F(MenuItemsTest, SlidersAreHeldBetweenZeroAndOne) {
  struct Case {
    float start;
    int trigger;
    float after;
    bool called;
  };
  // The step is 0.3, so 0.9 would reach 1.2 and is held at 1, and 0.1 would reach -0.2 and is held
  // at 0. In the last case the value cannot move, yet the callback runs; 172 does nothing to a
  // slider.
  for (const Case& c : {Case{0.9f, 131, 1.0f, true}, Case{0.1f, 130, 0.0f, true}, Case{0.5f, 131, 0.8f, true},
                        Case{0.5f, 172, 0.5f, false}, Case{1.0f, 131, 1.0f, true}}) {
    SCOPED_TRACE(testing::Message() << c.start << " " << c.trigger);
    static int sCalls;
    sCalls = 0;
    tolv::MenuSliderValue slider([](tolv::MenuValue*) { return ++sCalls; }, c.start, 0.3f);
    vix::lev2::InputState input;
    input.SetTrigger(c.trigger, 127);
    input.BeginCycle();
    slider.HandleInput(input);
    EXPECT_FLOAT_EQ(slider.mfValue, c.after);
    EXPECT_EQ(sCalls, c.called ? 1 : 0);
  }
}

TEST_F(MenuItemsTest, AValueItemPassesDevice0sInputAndDrawsItsValueBesideTheLabel) {
  tolv::Menu* options = Page("Options");
  MenuManager::PushMenu(vix::AddPooledString("Options"));
  // The choice starts at key 3, the last in order, so one step forward wraps to key 1.
  Frame({131});
  auto* choice = dynamic_cast<tolv::MenuEnumValue*>(dynamic_cast<tolv::ValueMenuItem*>(options->GetItem(0))->mpValue);
  EXPECT_EQ(choice->miCurrent, 1);
  options->GetItem(0)->Draw(&mRenderer);
  auto& drawn = mRenderer.Flush();
  ASSERT_EQ(drawn.size(), 3u); // frame, label, value
  // Left-aligned, centred vertically: the value 200 pixels right of the frame's left edge.
  const tolv::MenuRect r = options->GetScreenRect(&mRenderer);
  const float x = float(r.left) + 0.05f * float(r.width) + 200.0f;
  EXPECT_FLOAT_EQ(Corner(drawn[2], 0, 1).mX, x);
  // Item 0 is the selected one, and its value is drawn in the selected colour.
  EXPECT_EQ(drawn[2].mColor.GetRGBAU32(), mTarget.CColor4ToU32(MenuManager::GetSelectedItemColor()));

  options->GetItem(1)->Draw(&mRenderer);
  EXPECT_EQ(mRenderer.Flush().size(), 3u); // frame, bar and knob (no label)
  options->GetItem(2)->Draw(&mRenderer);
  EXPECT_EQ(mRenderer.Flush().size(), 1u); // no value, no label: the frame only
  // The item without a value gets both directions and select in one frame: the input must pass
  // over its null value and leave the page open.
  options->miSelection = 2;
  Frame({131, 130, 172});
  EXPECT_EQ(StackNames(), (Strings{"Options"}));
}

} // namespace
