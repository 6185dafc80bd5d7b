// Text colours on the screen: red, green and blue texts laid out by the
// menus' and the display's text helpers, drawn through the game renderer and
// through the engine's (test) renderer on the window's target and read back.
// The glyph vertices are white; each text's colour is its renderable's, which
// both renderers give their material as the modulation colour.
#include "render_testing.h"

#include "common/application/gamerenderer.h"
#include "common/menu/hud.h"
#include "common/menu/menusprite.h"
#include "testing/font_file.h"
#include "testing/served_folder.h"
#include "testing/test_renderer.h"

#include "vix/asset/Asset.h"
#include "vix/lev2/gfx/font/font.h"
#include "vix/lev2/gfx/texture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using V4 = vix::TVector4<float>;
using Font = vix::TFont<vix::lev2::CTexture>;

// A font whose every character is a solid 8 x 16 white block, advancing 10.
Font* SolidFont() {
  static Font* sFont = [] {
    rendertest::WriteTga("textcolour/solid_page.tga", 8, 16, std::vector<uint32_t>(8 * 16, 0xFFFFFFFFu));
    vixtest::ServedDataFolder().Write("textcolour/solid.fbin",
                                      vixtest::OneGlyphFontBytes(20, 10, "data://textcolour/solid_page"));
    return vix::asset::LoadAsset<Font>(vix::PieceString("data://textcolour/solid"));
  }();
  return sFont;
}

class TextColourPixels : public rendertest::DxTest {
protected:
  struct Count {
    int red = 0, green = 0, blue = 0, other = 0;
  };

  // The pixels of the band y0..y1 over the left half: bright in one channel
  // alone, or anything but the black clear colour.
  Count CountBand(const std::vector<uint32_t>& pixels, int y0, int y1) {
    Count c;
    const int w = target->GetW();
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < w / 2; ++x) {
        const uint32_t p = pixels[size_t(y) * size_t(w) + size_t(x)];
        const int r = rendertest::Channel(p, 16), g = rendertest::Channel(p, 8), b = rendertest::Channel(p, 0);
        if (r > 200 && g < 40 && b < 40)
          ++c.red;
        else if (g > 200 && r < 40 && b < 40)
          ++c.green;
        else if (b > 200 && r < 40 && g < 40)
          ++c.blue;
        else if (r + g + b > 30)
          ++c.other;
      }
    return c;
  }

  // Three texts of four characters, 40 rows apart, through the renderer.
  void DrawAndCheck(vix::lev2::Renderer& renderer,
                    const std::function<void(const char*, float, uint32_t)>& draw) {
    target->SetClearColor(V4(0, 0, 0, 1));
    target->BeginFrame();
    draw("HHHH", 20.0f, target->CColor4ToU32(V4(1, 0, 0, 1)));
    draw("HHHH", 60.0f, target->CColor4ToU32(V4(0, 1, 0, 1)));
    draw("HHHH", 100.0f, target->CColor4ToU32(V4(0, 0, 1, 1)));
    renderer.DrawQueue();
    // Each text: 4 blocks of 8 x 16 on the line one line height (20) below
    // its y, so rows y + 4 to y + 20.
    const std::vector<uint32_t> pixels = vixtest::BackBufferPixels(target->GetW(), target->GetH());
    target->EndFrame();
    ASSERT_EQ(pixels.size(), size_t(target->GetW()) * size_t(target->GetH()));
    const Count red = CountBand(pixels, 24, 40), green = CountBand(pixels, 64, 80), blue = CountBand(pixels, 104, 120);
    const Count between = CountBand(pixels, 42, 62);
    EXPECT_EQ(red.red, 4 * 8 * 16);
    EXPECT_EQ(red.green + red.blue + red.other, 0);
    EXPECT_EQ(green.green, 4 * 8 * 16);
    EXPECT_EQ(green.red + green.blue + green.other, 0);
    EXPECT_EQ(blue.blue, 4 * 8 * 16);
    EXPECT_EQ(blue.red + blue.green + blue.other, 0);
    EXPECT_EQ(between.red + between.green + between.blue + between.other, 0);
  }
};

TEST_F(TextColourPixels, MenuTextsKeepTheirColoursThroughTheGameRenderer) {
  Font* font = SolidFont();
  ASSERT_NE(font, nullptr);
  tolv::TolvRenderer renderer;
  renderer.Init(target);
  DrawAndCheck(renderer, [&](const char* text, float y, uint32_t color) {
    DrawMenuText(text, &renderer, font, 10.0f, y, 0.4f, 1.0f, color);
  });
}

TEST_F(TextColourPixels, DisplayTextsKeepTheirColoursThroughTheGameRenderer) {
  Font* font = SolidFont();
  ASSERT_NE(font, nullptr);
  tolv::TolvRenderer renderer;
  renderer.Init(target);
  DrawAndCheck(renderer, [&](const char* text, float y, uint32_t color) {
    DrawHudText(text, &renderer, font, 10.0f, y, 0.7f, 1.0f, color);
  });
}

TEST_F(TextColourPixels, MenuTextsKeepTheirColoursThroughTheEnginesRenderer) {
  Font* font = SolidFont();
  ASSERT_NE(font, nullptr);
  vixtest::TestRenderer renderer(target);
  DrawAndCheck(renderer, [&](const char* text, float y, uint32_t color) {
    DrawMenuText(text, &renderer, font, 10.0f, y, 0.4f, 1.0f, color);
  });
}

} // namespace
