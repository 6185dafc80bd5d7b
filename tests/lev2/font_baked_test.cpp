// The game's fonts as the build bakes them, loaded through the font asset
// loader with their texture pages on the Direct3D target, and a line of text
// emitted into a glyph renderable and drawn headless by the renderer inside
// the target's frame: every lit pixel lies in a rectangle of the line's
// glyphs, in the text's colour, and every glyph lights pixels in its own.
#include "font_testing.h"
#include "lev2_dx_window.h"
#include "testing/test_renderer.h"

#include "vix/asset/Asset.h"
#include "vix/gfx/renderer/renderable.h"
#include "vix/lev2/gfx/font/font.h"
#include "vix/lev2/gfx/font/fonttext.h"
#include "vix/lev2/gfx/fxshader.h"
#include "vix/lev2/gfx/gfxbuffer.h"
#include "vix/lev2/gfx/gfxmaterial_ui.h"
#include "vix/lev2/gfx/texture.h"
#include "vix/lev2/ui/ui.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace vix::lev2;
using BakedFont = vix::TFont<CTexture>;

// The size of every window of the program: the device's back buffer is the
// first window's.
// The program's window.
constexpr int kBakedW = 64;
constexpr int kBakedH = 48;
constexpr uint32_t kBakedClear = 0xFF000000u;

std::string BakedEngineData() { return std::string(VIX_TEST_DATA_DIR) + "/../../data/"; }

// Copies "<name>.fbin" and its pages from the engine's data folder, where the
// build bakes them, into the served data folder.
void ServeBakedFont(const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path source = fs::path(BakedEngineData()) / name;
  const fs::path target = fs::path(fonttest::DataFolder()) / name;
  fs::create_directories(target.parent_path());
  const std::string stem = source.filename().string();
  for (const fs::directory_entry& entry : fs::directory_iterator(source.parent_path())) {
    const std::string file = entry.path().filename().string();
    if (file == stem + ".fbin" || file.rfind(stem + "_", 0) == 0)
      fs::copy_file(entry.path(), target.parent_path() / file, fs::copy_options::overwrite_existing);
  }
}

// The root widget of the frame: runs the test's drawing in the frame's
// user-interface pass.
class BakedTextWidget : public CUIWidget {
public:
  BakedTextWidget() : CUIWidget("baked text", 0, 0, kBakedW, kBakedH) {}
  void draw(GfxTarget* target) override { onDraw(target); }
  std::function<void(GfxTarget*)> onDraw;
};

// A screen rectangle [x0, x1) x [y0, y1) and the page of its glyph.
struct BakedRect {
  int x0, y0, x1, y1;
  int page;
};

// Where the line's glyph pieces land: pen at x, baseline one line below y;
// each piece's glyph stands on the baseline moved by its offset.
std::vector<BakedRect> ExpectedRects(const BakedFont& font, const std::u16string& text, int x, int y) {
  std::vector<BakedRect> rects;
  int pen = x;
  const int baseline = y + font.GetLineHeight();
  for (char16_t code : text) {
    const vix::FontCharacter* c = font.FindCharacter(code);
    for (int i = 0; i < BakedFont::GetNumPieces(c); ++i) {
      const vix::TVector2<float>& offset = BakedFont::GetPieceOffset(*c, i);
      const vix::FontGlyph& glyph = font.GetPieceGlyph(*c, i);
      const int left = pen + int(offset.x);
      const int bottom = baseline + int(offset.y);
      rects.push_back({left, bottom - int(glyph.mRect.w), left + int(glyph.mRect.z), bottom,
                       glyph.miPageIndex});
    }
    pen += c->miAdvance;
  }
  return rects;
}

struct BakedCase {
  const char* font;
  const char16_t* text;
  int pages; // the pages the text's glyphs come from
};

class BakedFontText : public ::testing::TestWithParam<BakedCase> {};

TEST_P(BakedFontText, DrawsItsGlyphPixelsInsideTheirRectanglesAndNothingElse) {
  GfxTargetDX* target = vixtest::Lev2DxWindow().target;
  ServeBakedFont(GetParam().font);

  BakedFont* font = vix::asset::LoadAsset<BakedFont>((std::string("data://") + GetParam().font).c_str());
  ASSERT_NE(font, nullptr) << GetParam().font << " was not baked into the data folder";
  ASSERT_TRUE(font->IsLoaded());
  for (int page = 0; page < font->GetNumPageTextures(); ++page) {
    ASSERT_EQ(font->GetPageTexture(page)->GetWidth(), 256);
    ASSERT_EQ(font->GetPageTexture(page)->GetHeight(), 256);
  }

  const std::u16string text = GetParam().text;
  constexpr int kX = 2, kY = 2;
  const std::vector<BakedRect> rects = ExpectedRects(*font, text, kX, kY);
  std::set<int> pages;
  for (const BakedRect& r : rects) {
    pages.insert(r.page);
    ASSERT_TRUE(r.x0 >= 0 && r.y0 >= 0 && r.x1 <= kBakedW && r.y1 <= kBakedH) << "the window holds the line";
  }
  ASSERT_EQ(int(pages.size()), GetParam().pages);
  // The line starts with a capital, standing on the baseline.
  ASSERT_EQ(rects[0].y1, kY + font->GetLineHeight());

  vixtest::TestRenderer renderer(target);
  std::vector<uint32_t> pixels;
  BakedTextWidget widget;
  widget.onDraw = [&](GfxTarget*) {
    CGlyphsRenderable* glyphs = renderer.QueueGlyphsRenderable();
    glyphs->meBlendingMode = EBLENDING_ALPHA;
    // A red renderable: the text is red on the screen whatever colour word
    // the emitter is given (its vertices are white).
    glyphs->mColor = vix::TVector4<float>(1, 0, 0, 1);
    vix::EmitGlyphText(text.c_str(), glyphs, &renderer, *font, kX, kY, 0.0f, 1.0f,
                       target->CColor4ToU32(vix::TVector4<float>(0, 1, 1, 1)));
    renderer.DrawQueue();
    pixels = vixtest::BackBufferPixels(kBakedW, kBakedH);
  };
  target->SetClearColor(vix::TVector4<float>(0, 0, 0, 1));
  target->GetOwner()->SetRootWidget(&widget);
  target->Draw();
  target->GetOwner()->SetRootWidget(nullptr);
  ASSERT_EQ(pixels.size(), size_t(kBakedW) * size_t(kBakedH));

  std::vector<int> lit(rects.size(), 0);
  for (int y = 0; y < kBakedH; ++y) {
    for (int x = 0; x < kBakedW; ++x) {
      const uint32_t pixel = pixels[size_t(y) * kBakedW + size_t(x)];
      if (pixel == kBakedClear)
        continue;
      bool inside = false;
      for (size_t i = 0; i < rects.size(); ++i) {
        if (x >= rects[i].x0 && x < rects[i].x1 && y >= rects[i].y0 && y < rects[i].y1) {
          inside = true;
          ++lit[i];
        }
      }
      EXPECT_TRUE(inside) << "lit pixel outside the glyphs at " << x << "," << y << ": " << std::hex
                          << pixel;
      // Red text: the renderable's colour.
      EXPECT_GT((pixel >> 16) & 0xFFu, 0u) << x << "," << y << ": " << std::hex << pixel;
      EXPECT_EQ(pixel & 0xFFFFu, 0u) << x << "," << y << ": " << std::hex << pixel;
    }
  }
  for (size_t i = 0; i < rects.size(); ++i)
    EXPECT_GT(lit[i], 0) << "glyph " << i << " (page " << rects[i].page << ") lit nothing";
}

INSTANTIATE_TEST_SUITE_P(
    BakedFonts, BakedFontText,
    ::testing::Values(BakedCase{"fonts/Vera/vera", u"Hg y|", 1},
                      // Tall glyphs fill the first page, short ones the second:
                      // the line changes page and back.
                      BakedCase{"fonts/demonnight/demon_night", u"Ax|", 2}));

} // namespace
