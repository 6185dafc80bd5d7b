// The game's fonts as the build bakes them (and a font baked here on pages of
// its own), loaded through the font asset loader with their texture pages on
// the Direct3D target, and a line of text emitted into a glyph renderable and
// drawn headless by the renderer inside the target's frame: every lit pixel
// lies over the ink of a glyph of the line, on that glyph's page, in the
// text's colour; every glyph lights pixels in its rectangle, all of them over
// its fully covered texels.
#include "font_testing.h"
#include "fontbake.h"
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

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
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

// Bakes a font description with fontbake into the served data folder.
void ServeFontBakedHere(const char* description) {
  std::istringstream in(description);
  vixtools::FontDescription desc;
  std::string error;
  ASSERT_TRUE(vixtools::ParseFontDescription(in, "", desc, error)) << error;
  std::vector<vixtools::BakedFile> files;
  ASSERT_TRUE(vixtools::BakeFont(desc, files, error)) << error;
  for (const vixtools::BakedFile& file : files)
    fonttest::WriteData(desc.pages.name + file.suffix, file.bytes);
}

// The root widget of the frame: runs the test's drawing in the frame's
// user-interface pass.
class BakedTextWidget : public CUIWidget {
public:
  BakedTextWidget() : CUIWidget("baked text", 0, 0, kBakedW, kBakedH) {}
  void draw(GfxTarget* target) override { onDraw(target); }
  std::function<void(GfxTarget*)> onDraw;
};

// A screen rectangle [x0, x1) x [y0, y1), the page of its glyph and the
// glyph's top-left texel there.
struct BakedRect {
  int x0, y0, x1, y1;
  int page;
  int u, v;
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
                       glyph.miPageIndex, int(glyph.mRect.x), int(glyph.mRect.y)});
    }
    pen += c->miAdvance;
  }
  return rects;
}

struct BakedCase {
  const char* font;
  const char16_t* text;
  int pages;     // the pages the text's glyphs come from
  int fontPages; // the font's pages
  int pageWidth, pageHeight;
  const char* description = nullptr; // baked here; null: baked by the build
};

class BakedFontText : public ::testing::TestWithParam<BakedCase> {};

TEST_P(BakedFontText, DrawsItsGlyphPixelsInsideTheirRectanglesAndNothingElse) {
  GfxTargetDX* target = vixtest::Lev2DxWindow().target;
  if (GetParam().description != nullptr)
    ServeFontBakedHere(GetParam().description);
  else
    ServeBakedFont(GetParam().font);

  BakedFont* font = vix::asset::LoadAsset<BakedFont>((std::string("data://") + GetParam().font).c_str());
  ASSERT_NE(font, nullptr) << GetParam().font << " was not baked into the data folder";
  ASSERT_TRUE(font->IsLoaded());
  ASSERT_EQ(font->GetNumPageTextures(), GetParam().fontPages);
  for (int page = 0; page < font->GetNumPageTextures(); ++page) {
    ASSERT_EQ(font->GetPageTexture(page)->GetWidth(), GetParam().pageWidth);
    ASSERT_EQ(font->GetPageTexture(page)->GetHeight(), GetParam().pageHeight);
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

  // The glyph's quad samples its page half a texel in: pixel (dx, dy) of the
  // rectangle lies between texels dx and dx + 1, dy and dy + 1 of the glyph.
  // It is lit where one of the four is inked, and surely where all four are
  // mostly covered: texels of another page would light other pixels.
  std::vector<std::vector<uint32_t>> texels(size_t(font->GetNumPageTextures()));
  for (int page = 0; page < font->GetNumPageTextures(); ++page)
    ASSERT_TRUE(target->TexReadTexels(font->GetPageTexture(page), texels[size_t(page)]));
  auto alphas = [&](const BakedRect& r, int x, int y) {
    const std::vector<uint32_t>& page = texels[size_t(r.page)];
    const int u = r.u + x - r.x0, v = r.v + y - r.y0;
    int most = 0, least = 255;
    for (int ty = v; ty <= v + 1; ++ty)
      for (int tx = u; tx <= u + 1; ++tx) {
        const int a = int(page[size_t(ty) * size_t(GetParam().pageWidth) + size_t(tx)] >> 24);
        most = std::max(most, a);
        least = std::min(least, a);
      }
    return std::make_pair(least, most);
  };
  std::vector<int> lit(rects.size(), 0);
  for (int y = 0; y < kBakedH; ++y) {
    for (int x = 0; x < kBakedW; ++x) {
      const uint32_t pixel = pixels[size_t(y) * kBakedW + size_t(x)];
      bool inked = false, covered = false;
      for (size_t i = 0; i < rects.size(); ++i) {
        if (x >= rects[i].x0 && x < rects[i].x1 && y >= rects[i].y0 && y < rects[i].y1) {
          const auto [least, most] = alphas(rects[i], x, y);
          inked = inked || most > 0;
          covered = covered || least >= 128;
          lit[i] += pixel != kBakedClear;
        }
      }
      if (pixel == kBakedClear) {
        EXPECT_FALSE(covered) << "unlit pixel over the glyph's covered texels at " << x << "," << y;
        continue;
      }
      EXPECT_TRUE(inked) << "lit pixel outside the glyphs' ink at " << x << "," << y << ": " << std::hex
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
    ::testing::Values(BakedCase{"fonts/Vera/vera", u"Hg y|", 1, 1, 256, 256},
                      // The title font holds every glyph on one page: a text
                      // is one renderable.
                      BakedCase{"fonts/demonnight/demon_night", u"Ax|", 1, 1, 512, 256},
                      // The title face on 256 x 256 pages: tall glyphs fill
                      // the first page, short ones the second, and the line
                      // changes page and back.
                      BakedCase{"fonts/baked/title_pages", u"Ax|", 2, 2, 256, 256,
                                "font /usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf\n"
                                "size 28\nform page\npage 256 256\nname fonts/baked/title_pages\n"
                                "range 32 126\nrange 160 255\n"}));

} // namespace
