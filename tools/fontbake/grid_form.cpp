/*
 * Renders the characters of each grid row in order and draws them into neighbouring cells of a
 * fresh page, stopping at the first glyph that cannot be rendered.
 */
#include "grid_form.h"

namespace vixtools {

bool BakeGrid(const FontDescription& desc, GlyphRaster& raster, FontPage& page,
              std::string& error) {
  const GridLayout& grid = desc.grid;
  page = FontPage(grid.pageWidth, grid.pageHeight);
  // A negative baseline in the description selects the font's ascender.
  const int baseline = grid.baseline >= 0 ? grid.baseline : raster.Ascender();
  for (const GridRow& row : grid.rows) {
    for (size_t i = 0; i < row.characters.size(); ++i) {
      Glyph glyph;
      if (!raster.Render(uint8_t(row.characters[i]), glyph, error))
        return false;
      const int x0 = (row.column + int(i)) * grid.cellWidth;
      const int y0 = row.row * grid.cellHeight;
      GlyphRaster::Draw(glyph, x0, y0 + baseline, x0, y0, x0 + grid.cellWidth,
                        y0 + grid.cellHeight, page);
    }
  }
  return true;
}

} // namespace vixtools
