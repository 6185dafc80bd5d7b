// The menu manager: the stack and its notifications, navigation on the top
// page, cursor sounds, pausing, the game's item actions, and the message box
// taking the input while it is open.
#include "menu_testing.h"

#include "common/menu/menudialog.h"

#include "vix/Localization/LocalizationManager.h"

#include "vix/lev2/gfx/font/font.h"
#include "vix/lev2/gfx/font/gridfont.h"
#include "vix/lev2/input/input_manager.h"

#include <cstdlib>
#include <filesystem>

namespace {

using namespace menutest;
using Strings = std::vector<std::string>;

class MenuManagerTest : public MenuTest {};

TEST_F(MenuManagerTest, StartsEmptyWithItsColoursCallbacksAndFonts) {
  EXPECT_EQ(MenuManager::GetStackSize(), 0);
  EXPECT_FALSE(MenuManager::IsPaused());
  EXPECT_EQ(MenuManager::GetItemColor(), kMenuRed);
  EXPECT_EQ(MenuManager::GetSelectedItemColor(), vix::TVector4<float>(1, 1, 0, 1));
  EXPECT_EQ(MenuManager::GetItemCallback(), &TolvMenuAction);
  EXPECT_EQ(MenuManager::GetCurrentFont(), MenuManager::GetDecorativeFont());
  EXPECT_NE(MenuManager::GetPlainFont(), MenuManager::GetDecorativeFont());
  ASSERT_NE(MenuManager::GetDialog(), nullptr);
  EXPECT_FALSE(MenuManager::GetDialog()->IsOpen());
  EXPECT_NE(MenuManager::GetSkullIcon(), nullptr);
}

TEST_F(MenuManagerTest, PushAndPopCoverAndUncoverPagesWithTheFirstItemSelected) {
  EXPECT_FALSE(MenuManager::PushMenu(vix::AddPooledString("Nowhere")));
  EXPECT_FALSE(MenuManager::PopMenu());
  ASSERT_TRUE(MenuManager::PushMenu(vix::AddPooledString("Main")));
  Page("Main")->miSelection = 2;
  ASSERT_TRUE(MenuManager::PushMenu(vix::AddPooledString("Level Select")));
  EXPECT_EQ(StackNames(), (Strings{"Main", "Level Select"}));
  EXPECT_EQ(Page("Main")->miSelection, 0);
  Page("Level Select")->miSelection = 4;
  ASSERT_TRUE(MenuManager::PopMenu());
  EXPECT_EQ(Page("Level Select")->miSelection, 0);
  EXPECT_EQ(StackNames(), (Strings{"Main"}));
  EXPECT_TRUE(mpSound->mSounds.empty());
}

TEST_F(MenuManagerTest, AddingANameTwiceKeepsTheFirstPage) {
  auto* again = new tolv::Menu(vix::AddPooledString("Main"), vix::AddPooledString(""), {0, 0}, {0, 0});
  EXPECT_FALSE(MenuManager::AddMenu(again));
  EXPECT_EQ(Page("Main")->mItems.size(), 3);
}

TEST_F(MenuManagerTest, APageWithoutItemsIsPushedAndDrawn) {
  const std::string text = R"(<Menus><Menu Name="Empty" Text="Paused" PosX="320" PosY="240" ExtX="100" ExtY="100"/></Menus>)";
  ASSERT_TRUE(MenuManager::LoadMenusFromText(text.data(), text.size()));
  ASSERT_TRUE(MenuManager::PushMenu(vix::AddPooledString("Empty")));
  EXPECT_EQ(Page("Empty")->miSelection, -1);
  Frame({129});
  Frame({128});
  EXPECT_EQ(Page("Empty")->miSelection, -1);
  EXPECT_TRUE(mpSound->mSounds.empty());
  // Side bars, title and background.
  EXPECT_EQ(DrawMenus().size(), 3u);
}

TEST_F(MenuManagerTest, NavigationMovesOneStepPerPressWithoutWrapping) {
  struct Case {
    std::vector<std::vector<int>> frames;
    int selection;
    int moves;
  };
  const Case cases[] = {
      {{{}}, 0, 0},
      {{{128}}, 0, 0},
      {{{129}}, 1, 1},
      {{{185}, {185}}, 2, 2},
      {{{129}, {129}, {129}, {129}}, 2, 2},
      {{{129}, {129}, {184}}, 1, 3},
      {{{129}, {128, 129}}, 0, 2},
      {{{173, 129}}, 0, 0},
      {{{130}, {131}}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case with " << c.frames.size() << " frames, expecting " << c.selection);
    MenuManager::Reset();
    MenuManager::LoadMenus(vix::AddPooledString("data://menuhud/menu"));
    mpSound->mSounds.clear();
    ASSERT_TRUE(MenuManager::PushMenu(vix::AddPooledString("Main")));
    for (const auto& frame : c.frames)
      Frame(frame);
    EXPECT_EQ(Page("Main")->miSelection, c.selection);
    EXPECT_EQ(mpSound->mSounds, Strings(size_t(c.moves), "cursor_move"));
  }
  EXPECT_EQ(mpSound->mMenuFlags.back(), true);
  EXPECT_FALSE(mpSound->mUpdates.empty());
  EXPECT_FLOAT_EQ(mpSound->mUpdates.back(), 0.03f);
}

TEST_F(MenuManagerTest, TheNewlySelectedItemGetsTheSameFramesSelect) {
  ASSERT_TRUE(MenuManager::SetPaused(true));
  Frame({129, 172});
  EXPECT_EQ(StackNames(), (Strings{"Pause", "Exit Confirm"}));
  EXPECT_EQ(mpSound->mSounds, (Strings{"cursor_move", "cursor_select"}));
}

TEST_F(MenuManagerTest, PausingPushesAndUnpausingPopsWhateverIsOnTop) {
  EXPECT_TRUE(MenuManager::SetPaused(true));
  EXPECT_TRUE(MenuManager::IsPaused());
  EXPECT_EQ(StackNames(), (Strings{"Pause"}));
  EXPECT_TRUE(MenuManager::SetPaused(false));
  EXPECT_FALSE(MenuManager::IsPaused());
  EXPECT_TRUE(MenuManager::SetMenuPaused(true));
  EXPECT_EQ(StackNames(), (Strings{"MenuPause"}));
  EXPECT_TRUE(MenuManager::SetPaused(false));
  EXPECT_TRUE(StackNames().empty());
  EXPECT_EQ(mpSound->mPauses, (std::vector<bool>{true, false, true, false}));

  MenuManager::Reset();
  EXPECT_FALSE(MenuManager::SetPaused(true)); // no page: paused all the same
  EXPECT_TRUE(MenuManager::IsPaused());
  EXPECT_FALSE(MenuManager::SetPaused(false));
}

TEST_F(MenuManagerTest, ResumeUnpauses) {
  MenuManager::SetPaused(true);
  Frame({172});
  EXPECT_TRUE(StackNames().empty());
  EXPECT_FALSE(MenuManager::IsPaused());
  EXPECT_EQ(mpSound->mSounds, (Strings{"cursor_select"}));
  EXPECT_EQ(mpSound->mMenuFlags, (std::vector<bool>{true}));
}

TEST_F(MenuManagerTest, DoExitEmptiesTheStackAndGoesBackToTheMenuLevel) {
  MenuManager::SetPaused(true);
  MenuManager::PushMenu(vix::AddPooledString("Exit Confirm"));
  testing::internal::CaptureStdout();
  Frame({172});
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(StackNames().empty());
  EXPECT_FALSE(MenuManager::IsPaused());
  EXPECT_TRUE(mScene.mScene->mbEndScene);
  EXPECT_EQ(NextScene(), "data://levels/menu/menu.qsx");
}

TEST_F(MenuManagerTest, OtherItemNamesOnlyPlayTheSelectSound) {
  const std::string text = R"(<Menus><Menu Name="Odd"><CallbackMenuItem Name="Anything"/></Menu></Menus>)";
  ASSERT_TRUE(MenuManager::LoadMenusFromText(text.data(), text.size()));
  MenuManager::PushMenu(vix::AddPooledString("Odd"));
  Frame({172});
  EXPECT_EQ(StackNames(), (Strings{"Odd"}));
  EXPECT_EQ(mpSound->mSounds, (Strings{"cursor_select"}));
  EXPECT_FALSE(mScene.mScene->mbEndScene);
}

// A quit the player chose is a success: status 0, as for the window closed.
TEST_F(MenuManagerTest, DoQuitEndsTheProcessWithStatusZero) {
  // The exit runs the exit handlers, which remove the served data folder: the
  // child must be a process of its own, with a folder of its own.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  MenuManager::SetMenuPaused(true);
  EXPECT_EXIT(
      {
        Frame({172});
        std::_Exit(3);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(MenuManagerTest, DeletingAProfileGoesThroughItsConfirmationPage) {
  Profile(1).InUse = true;
  Profile(1).CurrSkulls = 4;
  MenuManager::PushMenu(vix::AddPooledString("Main"));
  Frame({129});
  Frame({179});
  EXPECT_EQ(StackNames(), (Strings{"Main", "Delete Profile"}));
  // The page's title names the slot (the second).
  EXPECT_EQ(std::string(Page("Delete Profile")->mTitle.c_str()), std::string(vix::GetTranslatedString(16)) + " 2: " +
                                                vix::GetTranslatedString(25));
  auto* confirm = dynamic_cast<tolv::CallbackMenuItem*>(Page("Delete Profile")->GetItem(1));
  EXPECT_EQ(confirm->mpUserData, Page("Main")->GetItem(1));
  Frame({129});
  testing::internal::CaptureStdout();
  Frame({172});
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(StackNames(), (Strings{"Main"}));
  EXPECT_FALSE(Profile(1).InUse);
  EXPECT_EQ(Profile(1).CurrSkulls, 0);
  EXPECT_TRUE(std::filesystem::exists(mTemp.Path() + "/GrixTheGame/profiles.qsx"));
  EXPECT_EQ(mpSound->mSounds, (Strings{"cursor_move", "cursor_select", "cursor_move", "cursor_select"}));
}

TEST_F(MenuManagerTest, AConfirmationPushItemStillPushesItsOwnPage) {
  // A file whose confirmation page has a push item second: the slot hands it
  // its user pointer, and the push still goes to the item's own target.
  MenuManager::Reset();
  const std::string text = R"(<Menus><Menu Name="Main"><ProfileMenuItem Index="0"/></Menu>
      <Menu Name="Delete Profile"><PopMenuItem/><PushMenuItem><PushMenu>Pause</PushMenu></PushMenuItem></Menu>
      <Menu Name="Pause"/></Menus>)";
  ASSERT_TRUE(MenuManager::LoadMenusFromText(text.data(), text.size()));
  Profile(0).InUse = true;
  MenuManager::PushMenu(vix::AddPooledString("Main"));
  Frame({179});
  Frame({129});
  Frame({172});
  EXPECT_EQ(StackNames(), (Strings{"Main", "Delete Profile", "Pause"}));
  EXPECT_TRUE(Profile(0).InUse);
}

TEST_F(MenuManagerTest, AnOpenMessageBoxTakesTheInputAndIsAllThatIsDrawn) {
  MenuManager::PushMenu(vix::AddPooledString("Main"));
  std::vector<int32_t> choices;
  static std::vector<int32_t>* sChoices;
  sChoices = &choices;
  MenuManager::OpenDialog(vix::AddPooledString("Hello"), 1, [](int32_t c) { sChoices->push_back(c); }, {600, 400});
  MenuManager::OpenDialog(vix::AddPooledString("Dropped"), 0, nullptr, {10, 10});
  EXPECT_STREQ(MenuManager::GetDialog()->mText.c_str(), "Hello");
  Frame({129});
  Frame({128});
  EXPECT_EQ(Page("Main")->miSelection, 0);
  EXPECT_EQ(MenuManager::GetDialog()->miChoice, 0);
  auto& drawn = DrawMenus();
  for (const auto& r : drawn)
    EXPECT_NE(r.mpTexture, MenuManager::GetDecorativeFont()->GetPageTexture(0));
  EXPECT_EQ(MenuManager::GetCurrentFont(), MenuManager::GetDecorativeFont());
  Frame({172});
  EXPECT_EQ(choices, (std::vector<int32_t>{0}));
  EXPECT_FALSE(MenuManager::GetDialog()->IsOpen());
  Frame({129});
  EXPECT_EQ(Page("Main")->miSelection, 1);
  bool pagedrawn = false;
  for (const auto& r : DrawMenus())
    pagedrawn = pagedrawn || r.mpTexture == MenuManager::GetDecorativeFont()->GetPageTexture(0);
  EXPECT_TRUE(pagedrawn);
}

// A device added as the second of the process's input manager: a press on it
// is a menu press, as on the keyboard.
void CheckASecondDeviceCounts() {
  vix::lev2::CInputManager& input = vix::lev2::CInputManager::GetRef();
  testing::internal::CaptureStdout();
  auto* extra = new vix::lev2::CInputDeviceDummy;
  testing::internal::GetCapturedStdout();
  input.AddDevice(extra);
  ASSERT_LE(extra->GetIndex(), 3);
  EXPECT_FALSE(MenuInputPressed(172));
  vix::lev2::InputState& state = extra->RefInputState();
  state.SetTrigger(172, 127);
  state.BeginCycle();
  EXPECT_TRUE(MenuInputPressed(172));
  EXPECT_FALSE(MenuInputPressed(173));
  state.SetTrigger(172, 0);
  state.BeginCycle();
  state.ClearEdges();
  EXPECT_FALSE(MenuInputPressed(172));
}

// The devices the process's manager holds depend on the tests run before in
// the process: the case runs in a fresh run of the program that runs it
// alone, whose manager holds the keyboard and the pads attached (none here).
TEST_F(MenuManagerTest, AnyOfTheFirstFourDevicesCounts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT((CheckASecondDeviceCounts(), std::_Exit(::testing::Test::HasFailure() ? 1 : 0)),
              ::testing::ExitedWithCode(0), "");
}


// A menu font that did not load is replaced by the other one, and with
// neither each is the engine's default font drawn at the missing font's line
// height: the pages and the message box still write their texts, laid out in
// the font that draws them.
TEST_F(MenuManagerTest, AMissingMenuFontIsReplacedByTheOther) {
  MenuFont* plain = MenuManager::GetPlainFont();
  MenuFont* decorative = MenuManager::GetDecorativeFont();
  MenuFont* enginePlain = vix::DefaultPageFont(MenuManager::kPlainLineHeight);
  MenuFont* engineDecorative = vix::DefaultPageFont(MenuManager::kDecorativeLineHeight);
  ASSERT_NE(enginePlain, nullptr);
  ASSERT_NE(engineDecorative, nullptr);
  for (MenuFont* font : {plain, decorative}) {
    ASSERT_NE(enginePlain, font);
    ASSERT_NE(engineDecorative, font);
  }
  struct Case {
    const char* label;
    MenuFont* plain;
    MenuFont* decorative;
    MenuFont* pages; // the font the pages write in
    MenuFont* box;   // the font the message box writes in
  };
  const Case cases[] = {
      {"no plain font", nullptr, decorative, decorative, decorative},
      {"no decorative font", plain, nullptr, plain, plain},
      {"neither", nullptr, nullptr, engineDecorative, enginePlain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    MenuManager::SetFonts(c.plain, c.decorative);
    EXPECT_EQ(MenuManager::GetCurrentFont(), c.pages);
    EXPECT_EQ(MenuManager::GetPlainFont(), c.box);
    EXPECT_EQ(MenuManager::GetDecorativeFont(), c.pages);
    EXPECT_FLOAT_EQ(MenuManager::MeasureText("Resume", 1.0f).y, float(c.pages->GetLineHeight()));
    auto written = [&](const std::vector<vix::lev2::CGlyphsRenderable>& drawn, const MenuFont* font) {
      int texts = 0;
      for (const vix::lev2::CGlyphsRenderable& r : drawn)
        texts += r.mpTexture == font->GetPageTexture(0) ? 1 : 0;
      return texts;
    };
    // The pause page: its title and two labels.
    ASSERT_TRUE(MenuManager::PushMenu(vix::AddPooledString("Pause")));
    EXPECT_EQ(written(DrawMenus(), c.pages), 3);
    MenuManager::PopMenu();
    // The message box: its message and its button's label.
    MenuManager::OpenDialog(vix::AddPooledString("No pad"), 0, nullptr, {600, 400});
    EXPECT_EQ(written(DrawMenus(), c.box), 2);
    EXPECT_EQ(MenuManager::GetCurrentFont(), c.pages);
    Frame({EMENUTRIGGER_SELECT});
  }
  MenuManager::SetFonts(plain, decorative);
}

// The heights of every glyph drawn with both menu fonts missing: the grid's
// cells magnified to the missing font's line height times the text's scale,
// as tall as that font's lines; the layout measures the same size.
TEST_F(MenuManagerTest, WithNeitherMenuFontTextsAreWrittenAtTheMissingFontsLineHeight) {
  MenuFont* plain = MenuManager::GetPlainFont();
  MenuFont* decorative = MenuManager::GetDecorativeFont();
  MenuManager::SetFonts(nullptr, nullptr);
  auto heights = [](const std::vector<vix::lev2::CGlyphsRenderable>& drawn) {
    std::vector<float> found;
    for (const vix::lev2::CGlyphsRenderable& r : drawn)
      if (r.mpTexture == vix::DefaultPageFont()->GetPageTexture(0))
        for (int q = 0; q < r.miNumQuads; ++q)
          found.push_back(r.mVerts[q * 4 + 1].mY - r.mVerts[q * 4].mY);
    return found;
  };
  const float page = float(MenuManager::kDecorativeLineHeight);
  const float box = float(MenuManager::kPlainLineHeight);
  // "Paused", "Resume" and "Exit Game" at scale 1.
  ASSERT_TRUE(MenuManager::PushMenu(vix::AddPooledString("Pause")));
  const std::vector<float> paused = heights(DrawMenus());
  MenuManager::PopMenu();
  EXPECT_GE(paused.size(), 15u);
  EXPECT_EQ(paused, std::vector<float>(paused.size(), page));
  // The message and the button's label.
  MenuManager::OpenDialog(vix::AddPooledString("No pad"), 0, nullptr, {600, 400});
  const std::vector<float> message = heights(DrawMenus());
  Frame({EMENUTRIGGER_SELECT});
  EXPECT_GE(message.size(), 5u);
  EXPECT_EQ(message, std::vector<float>(message.size(), box));
  // A slot's label at 0.75: 17 pixels a character on a line of 33, both
  // scaled.
  const vix::TVector2<float> slot = MenuManager::MeasureText("Empty", 0.75f);
  EXPECT_FLOAT_EQ(slot.x, 5 * 17 * 0.75f);
  EXPECT_FLOAT_EQ(slot.y, page * 0.75f);
  MenuManager::SetFonts(plain, decorative);
}

} // namespace
