// The grid form of fontbake: one page of equal cells (see font_description.h).
#pragma once

#include "font_description.h"
#include "glyph_raster.h"

#include <string>

namespace vixtools {

// Renders every character of the grid's rows into its cell, each glyph clipped
// to its cell. False with a message when a glyph is missing.
bool BakeGrid(const FontDescription& desc, GlyphRaster& raster, FontPage& page, std::string& error);

} // namespace vixtools
