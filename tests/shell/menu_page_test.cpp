// Page drawing: the screen rectangle, the fixed layout of the main page and
// the level select, the title, side bars and background, label alignment and
// icons; side bars that would change no pixel.
#include "menu_testing.h"

#include "common/menu/menudialog.h"

#include "vix/lev2/gfx/font/font.h"
#include "vix/lev2/gfx/gfxenums.h"
#include "vix/lev2/gfx/texture.h"

#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace menutest;
using vix::lev2::CGlyphsRenderable;
using V4 = vix::TVector4<float>;

class MenuPageTest : public MenuTest {
protected:
  // A page read from one "Menu" element.
  tolv::Menu* Read(const std::string& element) {
    const std::string text = "<Menus>" + element + "</Menus>";
    EXPECT_TRUE(MenuManager::LoadMenusFromText(text.data(), text.size()));
    return Page("Test");
  }
  const CGlyphsRenderable* AtDepth(const std::vector<CGlyphsRenderable>& drawn, float depth, int nth = 0) {
    for (const CGlyphsRenderable& r : drawn)
      if (r.mDepth == depth && nth-- == 0)
        return &r;
    return nullptr;
  }
};

TEST_F(MenuPageTest, TheScreenRectangle) {
  struct Case {
    float x, y, w, h;
    tolv::MenuRect rect;
  };
  for (const Case& c : {Case{0.5f, 0.5f, 300, 200, {170, 140, 470, 340, 300, 200}},
                        Case{0.1f, 0.1f, 101, 51, {13, 22, 114, 73, 101, 51}},
                        Case{0, 0, 10, 10, {-5, -5, 5, 5, 10, 10}}}) {
    tolv::Menu page(vix::AddPooledString("Rect"), vix::AddPooledString(""), {c.x, c.y}, {c.w, c.h});
    const tolv::MenuRect r = page.GetScreenRect(&mRenderer);
    EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom, r.width, r.height}),
              (std::vector<int>{c.rect.left, c.rect.top, c.rect.right, c.rect.bottom, c.rect.width, c.rect.height}))
        << c.x << " " << c.w;
  }
}

TEST_F(MenuPageTest, LabelsAlignInsideTheirFrames) {
  struct Case {
    const char* halign;
    const char* valign;
    float x, y; // the label's top-left corner
  };
  // Page at (220, 140) of 200 x 200; item at (20, 40) of 100 x 40; label "abc"
  // 30 wide, 20 high.
  for (const Case& c : {Case{"Left", "Top", 36, 40}, Case{"Center", "Center", 55, 50}, Case{"Right", "Bottom", 90, 60}}) {
    SCOPED_TRACE(c.halign);
    MenuManager::Reset();
    tolv::Menu* page =
        Read(std::string(R"(<Menu Name="Test" PosX="320" PosY="240" ExtX="200" ExtY="200"><PopMenuItem Text="abc" PosX="64" PosY="96" ExtX="100" ExtY="40" HAlign=")") +
             c.halign + "\" VAlign=\"" + c.valign + "\"/></Menu>");
    tolv::MenuItem* item = page->GetItem(0);
    item->mText = vix::AddPooledString("abc");
    item->Draw(&mRenderer);
    auto& drawn = mRenderer.Flush();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_FLOAT_EQ(Corner(drawn[0], 0, 0).mX, 220.0f + 20.0f);
    EXPECT_FLOAT_EQ(Corner(drawn[0], 0, 0).mY, 140.0f + 40.0f);
    EXPECT_FLOAT_EQ(Corner(drawn[0], 0, 0).mV, 0.25f); // the selected band
    EXPECT_FLOAT_EQ(Corner(drawn[1], 0, 1).mX, 220.0f + c.x);
    EXPECT_FLOAT_EQ(Corner(drawn[1], 0, 1).mY, 140.0f + c.y + kDecorativeLine); // its line
    EXPECT_EQ(drawn[1].mColor.GetRGBAU32(), mTarget.CColor4ToU32(MenuManager::GetSelectedItemColor()));
  }
}

// A text wider than its box (a long translation) is cut to the whole
// characters that fit inside the box less its 16-pixel margin, in every
// alignment: 8 of the 10-pixel glyphs in a 100-pixel box.
TEST_F(MenuPageTest, ATextLongerThanItsBoxIsCutToFitInside) {
  for (const char* halign : {"Left", "Center", "Right"}) {
    SCOPED_TRACE(halign);
    MenuManager::Reset();
    tolv::Menu* page =
        Read(std::string(R"(<Menu Name="Test" PosX="320" PosY="240" ExtX="200" ExtY="200"><PopMenuItem Text="abc" PosX="64" PosY="96" ExtX="100" ExtY="40" HAlign=")") +
             halign + "\"/></Menu>");
    tolv::MenuItem* item = page->GetItem(0);
    item->mText = vix::AddPooledString("abcdefghijklmnopqrstuvwxyz");
    item->Draw(&mRenderer);
    auto& drawn = mRenderer.Flush();
    ASSERT_EQ(drawn.size(), 2u);
    ASSERT_EQ(drawn[1].miNumQuads, 8);
    for (int q = 0; q < drawn[1].miNumQuads; ++q) {
      EXPECT_GE(Corner(drawn[1], q, 0).mX, 240.0f) << q;
      EXPECT_LE(Corner(drawn[1], q, 2).mX, 340.0f) << q;
    }
  }
  // Cuts fall between whole UTF-8 characters; an empty or fitting text stays.
  EXPECT_EQ(tolv::FitMenuText("abc\xc3\xa9", 1.0f, 25.0f), "ab");
  EXPECT_EQ(tolv::FitMenuText("abc", 1.0f, 30.0f), "abc");
  EXPECT_EQ(tolv::FitMenuText("", 1.0f, 0.0f), "");
  EXPECT_EQ(tolv::FitMenuText("abc", 1.0f, 5.0f), "");
}

TEST_F(MenuPageTest, TheMainPageTakesTheLeftHalfWithItsBarsTitleAndBackground) {
  MenuManager::PushMenu(vix::AddPooledString("Main"));
  auto& drawn = DrawMenus();
  tolv::Menu* main = Page("Main");
  EXPECT_EQ(main->GetSize(), vix::TVector2<float>(320, 480));
  for (int i = 0; i < main->mItems.size(); ++i)
    EXPECT_FLOAT_EQ(main->GetItem(i)->mSize.x, 300.0f);
  // Every item frame starts 10 pixels from the left edge; unselected ones use the lower band.
  const CGlyphsRenderable* secondframe = AtDepth(drawn, 0.45f, 2);
  ASSERT_NE(secondframe, nullptr);
  EXPECT_FLOAT_EQ(Corner(*secondframe, 0, 0).mX, 10.0f);
  EXPECT_FLOAT_EQ(Corner(*secondframe, 0, 0).mV, 0.625f);
  EXPECT_FLOAT_EQ(Corner(*secondframe, 0, 2).mV, 1.0f);

  // Bars: items from 0.1 to 0.5 of the page's 480, the centre line at 160.
  const CGlyphsRenderable* bars = AtDepth(drawn, 0.49f);
  ASSERT_NE(bars, nullptr);
  EXPECT_EQ(bars->meBlendingMode, vix::lev2::EBLENDING_ALPHA);
  ASSERT_EQ(bars->miNumQuads, 2);
  EXPECT_FLOAT_EQ(Corner(*bars, 0, 0).mX, 35.0f);
  EXPECT_FLOAT_EQ(Corner(*bars, 0, 0).mY, 78.0f);
  EXPECT_FLOAT_EQ(Corner(*bars, 0, 2).mY, 270.0f);
  EXPECT_FLOAT_EQ(Corner(*bars, 1, 0).mX, 235.0f);
  EXPECT_FLOAT_EQ(Corner(*bars, 1, 1).mV, 0.265f);
  EXPECT_FLOAT_EQ(Corner(*bars, 1, 2).mU, 0.0f);

  // The title "text 33" (70 wide) centred on the page (not on the viewport,
  // where it stood over the stage), under the logo (64 high, 10 from the
  // top) by 4.
  const CGlyphsRenderable* title = nullptr;
  for (const CGlyphsRenderable& r : drawn)
    if (r.mDepth == 0.45f && r.mpTexture == MenuManager::GetDecorativeFont()->GetPageTexture(0))
      title = &r;
  ASSERT_NE(title, nullptr);
  EXPECT_FLOAT_EQ(Corner(*title, 0, 1).mX, 125.0f);
  EXPECT_FLOAT_EQ(Corner(*title, 0, 1).mY, 78.0f + kDecorativeLine);

  const CGlyphsRenderable& background = drawn.back();
  EXPECT_FLOAT_EQ(background.mDepth, 0.5f);
  EXPECT_EQ(background.meBlendingMode, vix::lev2::EBLENDING_SUBTRACTIVE);
  // Its left fade (0.055 of it) lies off the screen, and its right eighth,
  // the fade into the stage, starts at the page's right edge.
  const float width = 320.0f / (1.0f - 0.055f - 0.125f);
  EXPECT_FLOAT_EQ(Corner(background, 0, 0).mX, -0.055f * width);
  EXPECT_FLOAT_EQ(Corner(background, 0, 0).mX + 0.875f * width, 320.0f);
  EXPECT_FLOAT_EQ(Corner(background, 0, 2).mX, 0.945f * width);
  EXPECT_FLOAT_EQ(Corner(background, 0, 2).mY, 480.0f);

  // The logo: a quarter of the way across, 10 from the top.
  const CGlyphsRenderable* logo = nullptr;
  for (const CGlyphsRenderable& r : drawn)
    if (r.mpTexture == main->mIcons[0]->mpSprite->mpTexture)
      logo = &r;
  ASSERT_NE(logo, nullptr);
  EXPECT_FLOAT_EQ(Corner(*logo, 0, 0).mX, 160.0f - 64.0f);
  EXPECT_FLOAT_EQ(Corner(*logo, 0, 0).mY, 10.0f);
}

TEST_F(MenuPageTest, AnOffCentrePageKeepsItsTitleCentredAndItsIconsOnThePage) {
  tolv::Menu* options = Page("Options");
  MenuManager::PushMenu(vix::AddPooledString("Options"));
  auto& drawn = DrawMenus();
  // Page centre (160, 120), 400 x 300: top-left (-40, -30).
  const CGlyphsRenderable* title = nullptr;
  for (const CGlyphsRenderable& r : drawn)
    if (r.mDepth == 0.45f && r.miNumQuads == 14) // "<untranslated>"
      title = &r;
  ASSERT_NE(title, nullptr);
  EXPECT_FLOAT_EQ(Corner(*title, 0, 1).mX, 250.0f);
  EXPECT_FLOAT_EQ(Corner(*title, 0, 1).mY, -20.0f + kDecorativeLine);
  // The icon at the page's top-left plus its size times (0.1, 0.1); its
  // caption in red at half scale right of it, centred on its height.
  tolv::MenuIcon* icon = options->mIcons[0];
  const CGlyphsRenderable* image = nullptr;
  const CGlyphsRenderable* caption = nullptr;
  for (const CGlyphsRenderable& r : drawn) {
    if (r.mpTexture == icon->mpSprite->mpTexture && r.mDepth == 0.45f)
      image = &r;
    if (r.mColor.GetRGBAU32() == mTarget.CColor4ToU32(kMenuRed) && r.mDepth == 0.45f)
      caption = &r;
  }
  ASSERT_NE(image, nullptr);
  ASSERT_NE(caption, nullptr);
  EXPECT_FLOAT_EQ(Corner(*image, 0, 0).mX, 0.0f);
  EXPECT_FLOAT_EQ(Corner(*image, 0, 0).mY, 0.0f);
  EXPECT_FLOAT_EQ(Corner(*caption, 0, 1).mX, 32.0f);
  EXPECT_FLOAT_EQ(Corner(*caption, 0, 1).mY, 8.0f - kDecorativeLine * 0.25f + kDecorativeLine * 0.5f);
}

// The least rectangle holding every pixel the menus do not erase: smaller
// than the viewport only when the erased rectangle reaches across it and
// touches a third edge.
TEST(MenuUncovered, TheRestOfTheViewportIsOneRectangleOrTheWhole) {
  struct Case {
    const char* what;
    tolv::MenuRect erased, area;
  };
  const Case cases[] = {
      {"nothing", {0, 0, 0, 0, 0, 0}, {0, 0, 640, 480, 640, 480}},
      {"a band at the left", {0, 0, 320, 480, 320, 480}, {320, 0, 640, 480, 320, 480}},
      {"a band at the right", {500, 0, 640, 480, 140, 480}, {0, 0, 500, 480, 500, 480}},
      {"a band at the top", {0, 0, 640, 100, 640, 100}, {0, 100, 640, 480, 640, 380}},
      {"a band at the bottom", {0, 400, 640, 480, 640, 80}, {0, 0, 640, 400, 640, 400}},
      {"a band down the middle", {100, 0, 540, 480, 440, 480}, {0, 0, 640, 480, 640, 480}},
      {"short of the bottom", {0, 0, 320, 479, 320, 479}, {0, 0, 640, 480, 640, 480}},
      {"a centred box", {170, 140, 470, 340, 300, 200}, {0, 0, 640, 480, 640, 480}},
      {"everything", {0, 0, 640, 480, 640, 480}, {640, 0, 640, 480, 0, 480}},
  };
  for (const Case& c : cases) {
    const tolv::MenuRect a = tolv::UncoveredRect(c.erased, 640, 480);
    EXPECT_EQ((std::vector<int>{a.left, a.top, a.right, a.bottom, a.width, a.height}),
              (std::vector<int>{c.area.left, c.area.top, c.area.right, c.area.bottom, c.area.width, c.area.height}))
        << c.what;
  }
}

// A texture of w x h texels: `base` gives each texel, `change` may alter it.
std::unique_ptr<vix::lev2::CTexture> Texels(int w, int h, const std::function<V4(int x, int y)>& base,
                                            const std::function<void(int x, int y, V4& texel)>& change) {
  std::unique_ptr<vix::lev2::CTexture> texture(vix::lev2::CTexture::CreateBlank(w, h, 0));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      V4 texel = base(x, y);
      change(x, y, texel);
      texture->SetTexel(texel, vix::TVector2<float>((float(x) + 0.5f) / float(w), (float(y) + 0.5f) / float(h)));
    }
  return texture;
}

// The page background's texels, 512 wide and 4 rows: white (alpha 255) over
// the columns 28 to 447, a grey ramp beyond as the menus' background fades.
std::unique_ptr<vix::lev2::CTexture> Background(const std::function<void(int x, int y, V4& texel)>& change) {
  return Texels(
      512, 4, [](int x, int) { return x >= 28 && x < 448 ? V4(1, 1, 1, 1) : V4(0.5f, 0.5f, 0.5f, 1); }, change);
}

// The pixels whose centres sample the opaque white columns, and only those:
// every channel of each is 0 after the background is drawn, whatever lay
// under it.
TEST_F(MenuPageTest, TheErasedRectangleIsWhereTheBackgroundSamplesWhiteInEveryRow) {
  auto same = [](int, int, V4&) {};
  struct Case {
    const char* what;
    const char* page;
    int width, height;
    std::function<void(int x, int y, V4& texel)> change;
    tolv::MenuRect erased;
  };
  const Case cases[] = {
      // The fixed layout's core ends at the page's right edge; its left fade
      // lies off the screen.
      {"main, 640 x 480", "Main", 640, 480, same, {0, 0, 320, 480, 320, 480}},
      {"main, 1024 x 768", "Main", 1024, 768, same, {0, 0, 512, 768, 512, 768}},
      // 300 x 200 at the centre: the core from 170 + 300 x 28/512 (186.4)
      // to 170 + 300 x 448/512 (432.5); the pixel at 432 samples column 448.
      {"centred page", "Exit Confirm", 640, 480, same, {187, 140, 432, 340, 245, 200}},
      // The longest white run: columns 28 to 300, to x 207.96.
      {"a grey texel in one row", "Main", 640, 480,
       [](int x, int y, V4& t) {
         if (x == 301 && y == 2)
           t = V4(0.9f, 0.9f, 0.9f, 1);
       },
       {0, 0, 208, 480, 208, 480}},
      {"an almost white core", "Main", 640, 480,
       [](int, int, V4& t) {
         if (t.x == 1.0f)
           t = V4(0.999f, 1, 1, 1);
       },
       {0, 0, 0, 0, 0, 0}},
      // A core not opaque leaves some alpha: it does not erase every channel.
      {"a core not opaque", "Main", 640, 480,
       [](int, int, V4& t) {
         if (t.x == 1.0f)
           t.w = 0.5f;
       },
       {0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MenuManager::Reset();
    TolvMenuInit();
    mTarget.SetViewport(0, 0, c.width, c.height);
    tolv::Menu* page = Page(c.page);
    ASSERT_NE(page, nullptr);
    std::unique_ptr<vix::lev2::CTexture> texture = Background(c.change);
    page->mpBackground->mpTexture = texture.get();
    ASSERT_TRUE(MenuManager::PushMenu(vix::AddPooledString(c.page)));
    const tolv::MenuRect r = MenuManager::GetErasedRect(&mRenderer);
    EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom, r.width, r.height}),
              (std::vector<int>{c.erased.left, c.erased.top, c.erased.right, c.erased.bottom, c.erased.width,
                                c.erased.height}));
  }
}

// The menu atlas's texels, 256 square: clear (alpha 0) above row 70, where
// the frames' rims begin, as in the game's atlas; `ink` gives a texel alpha.
std::unique_ptr<vix::lev2::CTexture> Atlas(const std::function<void(int x, int y, V4& texel)>& ink) {
  return Texels(
      256, 256, [](int, int y) { return y >= 70 && y < 250 ? V4(1, 0.8f, 0.3f, 1) : V4(1, 1, 1, 0); }, ink);
}

// The side bars sample the atlas's rows 0 to 67.84; a quad whose texels all
// have alpha 0 changes no pixel (the glyph renderer's alpha test drops them)
// and is not queued. Any texel that shows in the band, in the row next to it
// or in the last row (a wrapping sampler's neighbour of row 0) keeps them.
TEST_F(MenuPageTest, SideBarsAreQueuedOnlyWhenTheirBandOfTheAtlasShows) {
  auto at = [](int x0, int y0, float alpha) {
    return [=](int x, int y, V4& t) {
      if (x == x0 && y == y0)
        t = V4(1, 1, 1, alpha);
    };
  };
  struct Case {
    const char* what;
    std::function<void(int x, int y, V4& texel)> ink;
    bool bars;
  };
  const Case cases[] = {
      {"a clear band", [](int, int, V4&) {}, false},
      {"one texel of alpha 1/255 in the band", at(200, 30, 1.0f / 255.0f), true},
      {"a texel in the band's first row", at(0, 0, 1), true},
      {"a texel in the row after the band", at(255, 69, 1), true},
      {"a texel in the last row", at(128, 255, 1), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MenuManager::Reset();
    TolvMenuInit();
    tolv::Menu* main = Page("Main");
    ASSERT_NE(main, nullptr);
    std::unique_ptr<vix::lev2::CTexture> atlas = Atlas(c.ink);
    main->mpAtlas = atlas.get();
    ASSERT_TRUE(MenuManager::PushMenu(vix::AddPooledString("Main")));
    for (int frame = 0; frame < 2; ++frame) {
      auto& drawn = DrawMenus();
      EXPECT_EQ(AtDepth(drawn, 0.49f) != nullptr, c.bars) << "frame " << frame;
      EXPECT_EQ(main->SideBarsShow(&mRenderer), c.bars);
    }
  }
}

// What cannot be known to erase erases nothing: a background without
// texels the target can read, an animation strip, the message box drawn
// instead of the page, no page at all.
TEST_F(MenuPageTest, NothingIsErasedWithoutAStillWhiteBackgroundOnTop) {
  EXPECT_EQ(MenuManager::GetErasedRect(&mRenderer).width, 0);
  std::unique_ptr<vix::lev2::CTexture> texture = Background([](int, int, V4&) {});
  tolv::Menu* main = Page("Main");
  ASSERT_TRUE(MenuManager::PushMenu(vix::AddPooledString("Main")));
  // The fixture's texture file has no texels.
  EXPECT_EQ(MenuManager::GetErasedRect(&mRenderer).width, 0);
  MenuManager::Reset();
  TolvMenuInit();
  main = Page("Main");
  main->mpBackground->mpTexture = texture.get();
  ASSERT_TRUE(MenuManager::PushMenu(vix::AddPooledString("Main")));
  EXPECT_EQ(MenuManager::GetErasedRect(&mRenderer).width, 320);
  main->mpBackground->miFrameWidth = 128;
  EXPECT_EQ(MenuManager::GetErasedRect(&mRenderer).width, 0);
  main->mpBackground->miFrameWidth = -1;
  MenuManager::OpenDialog(vix::AddPooledString("a message"), 0, nullptr, {300, 200});
  EXPECT_EQ(MenuManager::GetErasedRect(&mRenderer).width, 0);
  MenuManager::GetDialog()->mbOpen = false;
  EXPECT_EQ(MenuManager::GetErasedRect(&mRenderer).width, 320);
}

} // namespace
