// The menu definition file: defaults, units, alignment words, the text table,
// every element kind, the sibling rule, numbers, and the documented stops.
#include "menu_testing.h"

#include "common/menu/menufile.h"
#include "testing/death.h"
#include "testing/temp_folder.h"

#include <fstream>

#include <string>

namespace {

using namespace menutest;
using tolv::Menu;

// The base fixture has already loaded the fixture file's pages when a test starts, so a document
// loaded by a test joins pages that exist. A test that counts pages therefore calls
// MenuManager::Reset first.
class MenuFileTest : public MenuTest {
protected:
  // Loads a document of its own (after the fixture file) with fresh defaults.
  bool Load(const std::string& text) {
    // The defaults live outside the document being read. Putting them back makes the expected
    // values depend on this text's own Defaults element and not on what the fixture file set.
    RefMenuDefaults() = MenuDefaults();
    return MenuManager::LoadMenusFromText(text.data(), text.size());
  }
  // The cast gives null for an item of another kind, so a null check on the result also tests the
  // element's kind. The page itself is not checked: it must exist before this is called.
  template <typename T> T* Item(const char* page, int i) { return dynamic_cast<T*>(Page(page)->GetItem(i)); }
};

TEST_F(MenuFileTest, TheFixtureFileReadsEveryPageWithItsDefaults) {
  // The seven are Main, Level Select, Pause, MenuPause, Exit Confirm, Delete Profile and Options.
  EXPECT_EQ(MenuManager::GetNumMenus(), 7);
  Menu* main = Page("Main");
  ASSERT_NE(main, nullptr);
  EXPECT_STREQ(main->mTitle.c_str(), "text 33");
  // A page's position is kept as a fraction of the screen and its size in pixels. A PosX of 64 is
  // stored as 0.1, for instance, which is 64 / 640.
  EXPECT_EQ(main->GetPosition(), vix::TVector2<float>(0.5f, 0.5f));
  EXPECT_EQ(main->GetSize(), vix::TVector2<float>(300, 200));
  EXPECT_EQ(main->miSelection, 0);
  ASSERT_EQ(main->mItems.size(), 3);
  ASSERT_EQ(main->mIcons.size(), 1);
  auto* slot = Item<tolv::ProfileMenuItem>("Main", 1);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->miProfileIndex, 1);
  EXPECT_EQ(slot->mPosition, vix::TVector2<float>(0, 0.3f));
  EXPECT_EQ(slot->mSize, vix::TVector2<float>(200, 40));
  EXPECT_EQ(slot->miHAlign, 1); // slots are centred whatever the defaults say
  EXPECT_STREQ(main->mIcons[0]->mName.c_str(), "Logo");
  ASSERT_NE(main->mIcons[0]->mpSprite, nullptr);
  EXPECT_NE(main->mIcons[0]->mpSprite->mpTexture, nullptr);

  auto* world = Item<tolv::LevelSelectMenuItem>("Level Select", 2);
  ASSERT_NE(world, nullptr);
  EXPECT_EQ(world->miWorldIndex, 2);
  EXPECT_EQ(world->miHAlign, 0);
  EXPECT_FLOAT_EQ(world->mfTextScale, 1.0f);
  // -1 marks an item without a world index. Such an item stays locked even when the game has been
  // beaten.
  EXPECT_EQ(Item<tolv::LevelSelectMenuItem>("Level Select", 7)->miWorldIndex, -1);
  auto* back = Item<tolv::PopMenuItem>("Level Select", 8);
  ASSERT_NE(back, nullptr);
  EXPECT_FLOAT_EQ(back->mfTextScale, 0.75f); // callback items of the level select
  // A pop item brings its own callback, while the plain callback item checked below gets the
  // manager's item callback, TolvMenuAction.
  EXPECT_EQ(back->mpCallback, &tolv::PopMenuCallback);
  EXPECT_STREQ(back->mText.c_str(), "text 22");

  auto* push = Item<tolv::PushMenuItem>("Pause", 1);
  ASSERT_NE(push, nullptr);
  EXPECT_STREQ(push->mTarget.c_str(), "Exit Confirm");
  // After loading, a push item is its own user data.
  EXPECT_EQ(push->mpUserData, push);
  auto* resume = Item<tolv::CallbackMenuItem>("Pause", 0);
  EXPECT_EQ(resume->mpCallback, &TolvMenuAction);
  EXPECT_STREQ(resume->mText.c_str(), "Carry on");

  auto* yes = Item<tolv::CallbackMenuItem>("Delete Profile", 1);
  EXPECT_EQ(yes->miHAlign, 2);
  EXPECT_EQ(yes->miVAlign, 2);
}

TEST_F(MenuFileTest, ASiblingOfAnotherNameIsAPageWithValuesAndIcons) {
  Menu* options = Page("Options");
  ASSERT_NE(options, nullptr);
  EXPECT_STREQ(options->mTitle.c_str(), "<untranslated>");
  EXPECT_EQ(options->GetPosition(), vix::TVector2<float>(0.25f, 0.25f));
  ASSERT_EQ(options->mItems.size(), 3); // the unknown element gives no item
  auto* difficulty = Item<tolv::ValueMenuItem>("Options", 0);
  EXPECT_EQ(difficulty->miHAlign, 0); // "center" is not a word: the default stays
  EXPECT_STREQ(difficulty->mText.c_str(), "Choose");
  auto* choice = dynamic_cast<tolv::MenuEnumValue*>(difficulty->mpValue);
  ASSERT_NE(choice, nullptr);
  ASSERT_EQ(choice->mEntries.size(), 3); // the second key 1 is ignored
  // miCurrent holds a key and not a position in mEntries. The entries are kept in key order, so
  // position 0 is key 1 although key 3 was written first and is the current one.
  EXPECT_EQ(choice->miCurrent, 3);       // the first written, not the smallest
  EXPECT_EQ(choice->mEntries[0].first, 1);
  EXPECT_STREQ(choice->GetCurrentText(), "text 27");
  EXPECT_STREQ(choice->mEntries[0].second.c_str(), "text 26");

  auto* slider = dynamic_cast<tolv::MenuSliderValue*>(Item<tolv::ValueMenuItem>("Options", 1)->mpValue);
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->mfStep, 1.0f);
  EXPECT_EQ(slider->mfValue, 0.0f);
  EXPECT_STREQ(Item<tolv::ValueMenuItem>("Options", 1)->mText.c_str(), "");
  // A value item without a value element is still an item of the page, with a null mpValue that
  // users of the item have to allow for.
  EXPECT_EQ(Item<tolv::ValueMenuItem>("Options", 2)->mpValue, nullptr);

  ASSERT_EQ(options->mIcons.size(), 1);
  tolv::MenuIcon* icon = options->mIcons[0];
  EXPECT_STREQ(icon->mText.c_str(), "Carry on");
  EXPECT_EQ(icon->mPosition, vix::TVector2<float>(0.1f, 0.1f));
  EXPECT_EQ(icon->mSize, vix::TVector2<float>(32, 16));
}

// The lookup wants the exact text: "resume" differs from "Resume" in case and "Select " has a
// space too many, so both give the marker for unknown texts. An empty text stays empty instead of
// giving the marker, which lets an item go without a label.
TEST_F(MenuFileTest, TheTextTable) {
  struct Case {
    const char* text;
    const char* shown;
  };
  for (const Case& c : {Case{"", ""}, Case{"Select", "Choose"}, Case{"Back", "text 22"}, Case{"Levels", "text 23"},
                        Case{"Delete", "text 24"}, Case{"Delete Profile?", "text 25"}, Case{"No", "text 26"},
                        Case{"Yes", "text 27"}, Case{"Resume", "Carry on"}, Case{"Exit Game", "text 29"},
                        Case{"Paused", "text 30"}, Case{"Exit Game?", "text 31"},
                        Case{"Exit to Main Menu?", "text 32"}, Case{"Main Menu", "text 33"},
                        Case{"resume", "<untranslated>"}, Case{"Select ", "<untranslated>"},
                        Case{"%s%n", "<untranslated>"}}) {
    EXPECT_STREQ(TranslateMenuText(c.text), c.shown) << c.text;
  }
}

TEST_F(MenuFileTest, NumbersAreTheLeadingDecimalNumber) {
  struct Case {
    const char* text;
    double number;
    int32_t integer;
  };
  // The two readers part ways at the exponent: "-3e2" is -300 as a number, but the integer reader
  // stops at the "e" and gives -3. Text without a leading number gives 0, and "0x10" ends after
  // its first 0. An integer out of range is held at the nearest 32-bit limit. The lowest one is
  // written as a subtraction because 2147483648 does not fit an int before the minus is applied.
  for (const Case& c : {Case{"320", 320, 320}, Case{"  12.5px", 12.5, 12}, Case{"-3e2", -300, -3},
                        Case{"+7", 7, 7}, Case{"abc", 0, 0}, Case{"", 0, 0}, Case{".5", 0.5, 0},
                        Case{"0x10", 0, 0}, Case{"inf", 0, 0}, Case{"1e", 1, 1},
                        Case{"99999999999", 99999999999.0, 2147483647}, Case{"-99999999999", -99999999999.0, -2147483647 - 1}}) {
    SCOPED_TRACE(c.text);
    EXPECT_DOUBLE_EQ(ReadMenuNumber(c.text), c.number);
    EXPECT_EQ(ReadMenuInteger(c.text), c.integer);
  }
}

TEST_F(MenuFileTest, DefaultsComeFirstAndOnlyNamedPartsChange) {
  // Defaults is written after Menus and still applies to the page, so it must be read before any
  // page is built. ExtY alone is named, which leaves the width at 0 and gives a size of (0, 30);
  // VAlign is not named and stays 1.
  ASSERT_TRUE(Load(R"(<Menus><Menu Name="A"><CallbackMenuItem Name="a"/></Menu></Menus>
                     <Defaults><MenuItem HAlign="Left" ExtY="30"/><Menu PosX="64"/></Defaults>)"));
  auto* a = Item<tolv::CallbackMenuItem>("A", 0);
  EXPECT_EQ(a->miHAlign, 0);
  EXPECT_EQ(a->miVAlign, 1);
  EXPECT_EQ(a->mSize, vix::TVector2<float>(0, 30));
  EXPECT_EQ(Page("A")->GetPosition(), vix::TVector2<float>(0.1f, 0));
}

TEST_F(MenuFileTest, ThingsThatLoadAndThingsThatDoNot) {
  struct Case {
    const char* text;
    bool loads;
    int menus;
  };
  // The result tells whether the text is well-formed, not whether it held a page: an unrelated
  // root loads and gives none, while an empty text fails. In the last case the two pages without a
  // name share the empty name, so the second is refused and the count is 2.
  for (const Case& c : {Case{"<Menus/>", true, 0}, Case{"<Menus><Page Name=\"X\"/></Menus>", true, 0},
                        Case{"<Other/>", true, 0}, Case{"<Menus><Menu Name=\"X\"", false, 0},
                        Case{"", false, 0}, Case{"<Menus><Menu Name=\"Main\"/><Menu/><Menu/></Menus>", true, 2}}) {
    SCOPED_TRACE(c.text);
    // Removes the seven fixture pages, so that the count below comes from this text alone.
    MenuManager::Reset();
    EXPECT_EQ(Load(c.text), c.loads);
    EXPECT_EQ(MenuManager::GetNumMenus(), c.menus);
  }
  EXPECT_FALSE(MenuManager::LoadMenus(vix::AddPooledString("data://menuhud/nothing_here")));
}

// A menu file that cannot be read, or is not well-formed, loads no menu and
// says so in one line naming the file (and for a damaged one the XML error
// and its line); text read from elsewhere fails as quietly as before.
TEST_F(MenuFileTest, AFileThatDoesNotLoadIsNamedInOneErrorLine) {
  vixtest::TempFolder folder;
  const std::string damaged = folder.Path() + "/menus";
  // The stream is a temporary and closes at the end of this statement, so the file is complete on
  // disk before it is loaded. The text breaks off inside an attribute on its second line, which is
  // the line the message must give.
  std::ofstream(damaged + ".xml") << "<Menus>\n  <Menu Name=\"Main\" Text=\"Start";
  struct Case {
    std::string path;
    std::string line;
  };
  // The paths are passed without an extension; the loader adds ".xml", and the message shows the
  // full name.
  for (const Case& c :
       {Case{"data://menuhud/nothing_here",
             "ERROR: MenuManager: the menu file <data://menuhud/nothing_here.xml> could not be read; no menu is loaded\n"},
        Case{damaged, "ERROR: MenuManager: the menu file <" + damaged +
                          ".xml> is damaged (XML_ERROR_PARSING_ATTRIBUTE at line 2); no menu is loaded\n"}}) {
    MenuManager::Reset();
    // The whole captured output is compared with the line, so a second message would fail the test
    // too.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(MenuManager::LoadMenus(vix::AddPooledString(c.path.c_str())));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
    EXPECT_EQ(MenuManager::GetNumMenus(), 0);
  }
  testing::internal::CaptureStdout();
  EXPECT_FALSE(Load("<Menus><Menu Name=\"X\""));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(MenuFileTest, TheThirtyThirdItemIconOrEntryStops) {
  // Items and icons are separate lists with the same limit of 32. With 32 held, the check for one
  // more is 33 <= 32, which fails.
  for (const char* element : {"<PopMenuItem/>", "<MenuIcon/>"}) {
    std::string text = "<Menus><Menu Name=\"Big\">";
    for (int i = 0; i < 33; ++i)
      text += element;
    text += "</Menu></Menus>";
    // The load runs in a child process, so the half-built page never reaches this process's
    // manager.
    EXPECT_DEATH(Load(text), vixtest::AssertCondition("(misize+1)<=kmax")) << element;
  }
  std::string values = "<Menus><Menu Name=\"Big\"><ValueMenuItem><MenuEnumValue>";
  // The values must differ, here 0 to 32: a repeated key is ignored and would not fill the table.
  for (int i = 0; i < 33; ++i)
    values += "<EnumVal Value=\"" + std::to_string(i) + "\"/>";
  values += "</MenuEnumValue></ValueMenuItem></Menu></Menus>";
  EXPECT_DEATH(Load(values), vixtest::AssertCondition("(misize+1)<=kmax"));
}

} // namespace
