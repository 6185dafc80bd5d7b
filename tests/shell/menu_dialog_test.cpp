// The message box: its types on input, where the message is cut, and what it
// draws.
#include "menu_testing.h"

#include "common/application/playermessage.h"
#include "common/menu/menudialog.h"

#include "vix/lev2/gfx/font/font.h"
#include "vix/lev2/gfx/gfxenums.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace menutest;
using vix::lev2::CGlyphsRenderable;

class MenuDialogTest : public MenuTest {
protected:
  static void Record(int32_t choice) { sChoices.push_back(choice); }
  static std::vector<int32_t> sChoices;
};
std::vector<int32_t> MenuDialogTest::sChoices;

// A save that fails and saved games that do not read are told to the player
// in the box, with one OK button; play goes on, and the next save tries again.
TEST_F(MenuDialogTest, TheProfilesFileTellsThePlayerWhatFailed) {
  const std::string game = mTemp.Path() + "/GrixTheGame";
  std::ofstream(game) << "a file where the folder should be";
  testing::internal::CaptureStdout();
  EXPECT_EQ(mApp.SaveProfiles(), 1);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed.rfind("ERROR: Couldn't save the profiles to \"" + game + "/profiles.qsx\": the folder", 0), 0u)
      << printed;
  MenuDialog& box = *MenuManager::GetDialog();
  ASSERT_TRUE(box.IsOpen());
  EXPECT_EQ(box.miType, 0);
  EXPECT_STREQ(box.mText.c_str(), tolv::TranslatedOr(tolv::kSaveFailedTextKey, tolv::kSaveFailedText));
  Frame({172});
  EXPECT_FALSE(box.IsOpen());

  std::filesystem::remove(game);
  testing::internal::CaptureStdout();
  EXPECT_EQ(mApp.SaveProfiles(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(box.IsOpen());

  std::ofstream(game + "/profiles.qsx") << "damaged";
  testing::internal::CaptureStdout();
  EXPECT_EQ(mApp.LoadProfiles(), 2);
  testing::internal::GetCapturedStdout();
  ASSERT_TRUE(box.IsOpen());
  EXPECT_STREQ(box.mText.c_str(), tolv::TranslatedOr(tolv::kProfilesDamagedTextKey, tolv::kProfilesDamagedText));
  Frame({172});
  EXPECT_FALSE(box.IsOpen());
}

TEST_F(MenuDialogTest, EachTypeOnInput) {
  struct Case {
    int type;
    bool callback;
    std::vector<std::vector<int>> frames;
    int initial;
    std::vector<int32_t> reported;
    bool open;
  };
  const Case cases[] = {
      {1, true, {{128}, {128}, {172}}, 1, {0}, false},
      {3, true, {{129}, {172}}, 0, {1}, false},
      {4, true, {{129}, {128}, {129}, {129}}, 0, {}, true},
      {5, true, {{128, 172}}, 0, {}, true},
      {1, true, {{128, 172}}, 1, {}, true},
      {0, true, {{129}, {172}}, 0, {0}, false},
      {2, true, {{172}, {128}, {129}}, 1, {}, true},
      {9, true, {{128}, {172}}, 1, {1}, false},
      {3, false, {{172}}, 0, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " with " << c.frames.size() << " frames");
    sChoices.clear();
    MenuManager::OpenDialog(vix::AddPooledString("Message"), c.type, c.callback ? &Record : nullptr, {600, 400});
    MenuDialog& box = *MenuManager::GetDialog();
    ASSERT_TRUE(box.IsOpen());
    EXPECT_EQ(box.miChoice, c.initial);
    for (const auto& frame : c.frames)
      Frame(frame);
    EXPECT_EQ(sChoices, c.reported);
    EXPECT_EQ(box.IsOpen(), c.open);
    box.mbOpen = false;
  }
}

TEST_F(MenuDialogTest, TheMessageIsCutAtTheFirstNewlineFromIndexEight) {
  struct Case {
    const char* text;
    int split;
  };
  for (const Case& c : {Case{"", 0}, Case{"short", 5}, Case{"abc\ndefghijkl", 13}, Case{"abc\ndefghijk\nlm", 12},
                        Case{"abcdefgh\nij", 8}}) {
    EXPECT_EQ(MenuDialog::SplitIndex(c.text), c.split) << c.text;
  }
}

// The renderables drawn in the plain font's page: the texts, in order.
std::vector<const CGlyphsRenderable*> Texts(const std::vector<CGlyphsRenderable>& drawn) {
  std::vector<const CGlyphsRenderable*> texts;
  for (const CGlyphsRenderable& r : drawn)
    if (r.mpTexture == MenuManager::GetPlainFont()->GetPageTexture(0))
      texts.push_back(&r);
  return texts;
}

TEST_F(MenuDialogTest, ATwoButtonBoxWithASplitMessage) {
  MenuManager::OpenDialog(vix::AddPooledString("abc\ndefghijk\nlm"), 1, nullptr, {600, 400});
  auto& drawn = DrawMenus();
  // Two message pieces, two button frames with their labels, the background.
  ASSERT_EQ(drawn.size(), 7u);
  const auto texts = Texts(drawn);
  ASSERT_EQ(texts.size(), 4u);
  const uint32_t red = mTarget.CColor4ToU32(kMenuRed);
  // Box at (20, 40); message from (50, 40), its first line one line below;
  // the second piece one line further down, where its own newline takes it
  // one more.
  EXPECT_FLOAT_EQ(Corner(*texts[0], 0, 1).mX, 50.0f);
  EXPECT_FLOAT_EQ(Corner(*texts[0], 0, 1).mY, 40.0f + kPlainLine);
  EXPECT_FLOAT_EQ(Corner(*texts[0], 3, 1).mY, 40.0f + 2 * kPlainLine);
  EXPECT_EQ(texts[0]->miNumQuads, 11);
  EXPECT_EQ(texts[0]->mColor.GetRGBAU32(), red);
  EXPECT_FLOAT_EQ(Corner(*texts[1], 0, 1).mY, 40.0f + 3 * kPlainLine);
  EXPECT_EQ(texts[1]->miNumQuads, 2);
  EXPECT_FLOAT_EQ(texts[1]->mDepth, 0.25f);

  // The first button unselected at (170, 240), the second selected 75 below.
  const CGlyphsRenderable& first = drawn[2];
  EXPECT_FLOAT_EQ(Corner(first, 0, 0).mX, 170.0f);
  EXPECT_FLOAT_EQ(Corner(first, 0, 0).mY, 240.0f);
  EXPECT_FLOAT_EQ(Corner(first, 0, 2).mX, 510.0f);
  EXPECT_FLOAT_EQ(Corner(first, 0, 0).mV, 0.625f);
  EXPECT_FLOAT_EQ(first.mDepth, 0.3f);
  const CGlyphsRenderable& second = drawn[4];
  EXPECT_FLOAT_EQ(Corner(second, 0, 0).mY, 315.0f);
  EXPECT_FLOAT_EQ(Corner(second, 0, 0).mV, 0.25f);
  // Label "text 12" (7 glyphs of 12) centred in the first button.
  EXPECT_EQ(texts[2]->miNumQuads, 7);
  EXPECT_FLOAT_EQ(Corner(*texts[2], 0, 1).mX, float(int(170 + 170 - 42)));
  EXPECT_FLOAT_EQ(texts[2]->mDepth, 0.29f);

  const CGlyphsRenderable& background = drawn.back();
  EXPECT_EQ(background.meBlendingMode, vix::lev2::EBLENDING_SUBTRACTIVE);
  EXPECT_FLOAT_EQ(Corner(background, 0, 0).mX, 20.0f);
  EXPECT_FLOAT_EQ(Corner(background, 0, 2).mY, 440.0f);
  EXPECT_FLOAT_EQ(background.mDepth, 0.35f);
}

TEST_F(MenuDialogTest, ExtraTextsAndButtonsByType) {
  struct Case {
    int type;
    size_t renderables; // message, extra text, buttons with labels, background
    size_t texts;
  };
  for (const Case& c : {Case{0, 4, 2}, Case{2, 2, 1}, Case{4, 7, 4}, Case{5, 7, 4}, Case{3, 6, 3}, Case{8, 2, 1}}) {
    SCOPED_TRACE(c.type);
    MenuManager::OpenDialog(vix::AddPooledString("Message"), c.type, nullptr, {300, 200});
    auto& drawn = DrawMenus();
    EXPECT_EQ(drawn.size(), c.renderables);
    EXPECT_EQ(Texts(drawn).size(), c.texts);
    if (c.type == 0) {
      EXPECT_FLOAT_EQ(Corner(drawn[1], 0, 0).mV, 0.25f); // its one button is always selected
    }
    if (c.type == 5) {
      EXPECT_EQ(Texts(drawn)[1]->mColor.GetRGBAU32(), 0xffffffffu);
    }
    MenuManager::GetDialog()->mbOpen = false;
  }
}

} // namespace
