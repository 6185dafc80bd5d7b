// Font test support: a data folder served as "data://", a page texture asset
// that records its loads, the font over it, and ".fbin" bytes built from a
// readable description or from a list of fields.
#pragma once

#include "fbin_description.h"
#include "render_test_support.h"
#include "vix/asset/Asset.h"
#include "vix/lev2/gfx/font/font.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fonttest {

// A page texture: loads unless its name holds "missing"; 256 x 256 texels,
// 64 x 32 when its name holds "small".
class FontTestPage : public vix::rtti::RTTI<FontTestPage, vix::asset::Asset> {
public:
  static void Describe();
  int GetWidth() const;
  int GetHeight() const;
  // The names of every page load, in order.
  static std::vector<std::string>& Loads();
};

using TestFont = vix::TFont<FontTestPage>;
using TestFontLoader = vix::TFontLoader<FontTestPage>;

// The folder served as "data://" ("<folder>/").
const std::string& DataFolder();
// Writes the bytes under the data folder; returns the full file name.
std::string WriteData(const std::string& name, const std::vector<unsigned char>& bytes);

std::vector<unsigned char> FbinFromText(const std::string& description);

// Bytes of a file written field by field.
class FbinFields {
public:
  FbinFields& Int(int32_t value) {
    vixtools::AppendFbinInt(mBytes, value);
    return *this;
  }
  FbinFields& Ints(std::initializer_list<int32_t> values) {
    for (int32_t v : values)
      Int(v);
    return *this;
  }
  FbinFields& Name(const std::string& name) {
    vixtools::AppendFbinName(mBytes, name);
    return *this;
  }
  FbinFields& Magic() { return Ints({'Z', 'A', 'R', 'V', 'O'}); }
  const std::vector<unsigned char>& Bytes() const { return mBytes; }

private:
  std::vector<unsigned char> mBytes;
};

// Loads the bytes as a new file through the font loader.
bool LoadFontBytes(TestFont& font, const std::vector<unsigned char>& bytes);

} // namespace fonttest

namespace vix::lev2 {
class CGlyphsRenderable;
}

namespace fonttest {
// Test pages stand in for textures in glyph renderables by address only.
void SetGlyphPage(vix::lev2::CGlyphsRenderable& renderable, FontTestPage* page);
} // namespace fonttest

namespace fonttest {
// Keeps a copy of every glyph renderable it draws, in queuing order.
class GlyphCopyRenderer : public vixtest::LoggingRenderer {
public:
  using LoggingRenderer::LoggingRenderer;
  void RenderGlyphs(const vix::lev2::CGlyphsRenderable& r) const override { drawn.insert(drawn.begin(), r); }
  mutable std::vector<vix::lev2::CGlyphsRenderable> drawn;
};

// Makes texture assets named "data://testpages/..." load as 256 x 256
// textures without a file (once per program).
void ServeTestPageTextures();
} // namespace fonttest
