#include "page_form.h"

#include <algorithm>
#include <numeric>

namespace vixtools {

namespace {

// Where a glyph lands: its page and the top-left texel of its rectangle.
struct PagePlace {
  int page = 0;
  int x = 0;
  int y = 0;
};

// Shelf packing: glyphs go left to right along a shelf as tall as its first
// (tallest) glyph, a new shelf starts below when one is full and a new page
// when the page is. Each glyph keeps one empty texel to its right and below,
// so the half-texel coordinates of its quad never sample a neighbour.
class PageShelves {
public:
  PageShelves(int width, int height) : miWidth(width), miHeight(height) {}

  bool Place(int w, int h, PagePlace& place) {
    const int cw = w + 1, ch = h + 1;
    if (cw > miWidth || ch > miHeight)
      return false;
    if (miX + cw > miWidth) {
      miY += miShelf;
      miX = 0;
      miShelf = 0;
    }
    if (miY + ch > miHeight) {
      ++miPage;
      miX = miY = miShelf = 0;
    }
    place = {miPage, miX, miY};
    miX += cw;
    miShelf = std::max(miShelf, ch);
    return true;
  }
  int PageCount() const { return miPage + 1; }

private:
  int miWidth, miHeight;
  int miPage = 0, miX = 0, miY = 0, miShelf = 0;
};

struct PageCharacter {
  int32_t code = 0;
  Glyph glyph;
  int glyphIndex = -1; // -1: no texels, no piece
};

} // namespace

bool BakePages(const FontDescription& desc, GlyphRaster& raster, std::vector<FontPage>& pages,
               FbinFont& font, std::string& error) {
  const PageLayout& layout = desc.pages;
  std::vector<PageCharacter> characters;
  for (const PageRange& range : layout.ranges) {
    for (int32_t code = range.first; code <= range.last; ++code) {
      PageCharacter character;
      character.code = code;
      if (!raster.Render(uint32_t(code), character.glyph, error))
        return false;
      characters.push_back(std::move(character));
    }
  }

  // Glyph indices in character order; packing order tallest first, then widest.
  std::vector<size_t> inked;
  for (size_t i = 0; i < characters.size(); ++i) {
    if (characters[i].glyph.width > 0 && characters[i].glyph.rows > 0) {
      characters[i].glyphIndex = int(inked.size());
      inked.push_back(i);
    }
  }
  std::vector<size_t> order(inked.size());
  std::iota(order.begin(), order.end(), size_t(0));
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const Glyph& ga = characters[inked[a]].glyph;
    const Glyph& gb = characters[inked[b]].glyph;
    return ga.rows != gb.rows ? ga.rows > gb.rows : ga.width > gb.width;
  });
  PageShelves shelves(layout.pageWidth, layout.pageHeight);
  std::vector<PagePlace> places(inked.size());
  for (size_t g : order) {
    const PageCharacter& character = characters[inked[g]];
    if (!shelves.Place(character.glyph.width, character.glyph.rows, places[g])) {
      error = "the glyph of character " + std::to_string(character.code) + " is larger than a page";
      return false;
    }
  }

  pages.assign(size_t(shelves.PageCount()), FontPage(layout.pageWidth, layout.pageHeight));
  font = FbinFont();
  font.lineAdvance = layout.lineAdvance > 0 ? layout.lineAdvance : raster.LineHeight();
  for (int n = 0; n < shelves.PageCount(); ++n)
    font.pages.push_back(layout.name + "_" + std::to_string(n));
  for (size_t g = 0; g < inked.size(); ++g) {
    const Glyph& glyph = characters[inked[g]].glyph;
    const PagePlace& p = places[g];
    GlyphRaster::Draw(glyph, p.x - glyph.left, p.y + glyph.top, p.x, p.y, p.x + glyph.width,
                      p.y + glyph.rows, pages[size_t(p.page)]);
    font.glyphs.push_back({p.page, p.x, p.y, glyph.width, glyph.rows});
  }
  size_t next = 0;
  for (const PageRange& range : layout.ranges) {
    FbinRange out;
    out.first = range.first;
    for (int32_t code = range.first; code <= range.last; ++code, ++next) {
      const PageCharacter& character = characters[next];
      FbinCharacter c;
      c.advance = character.glyph.advance;
      if (character.glyphIndex >= 0)
        c.pieces.push_back({character.glyphIndex, character.glyph.left,
                            character.glyph.rows - character.glyph.top});
      out.characters.push_back(std::move(c));
    }
    font.ranges.push_back(std::move(out));
  }
  return true;
}

} // namespace vixtools
