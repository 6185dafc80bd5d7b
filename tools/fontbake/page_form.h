// The page form of fontbake: a texture-page font (see font_description.h).
#pragma once

#include "fbin_description.h"
#include "font_description.h"
#include "glyph_raster.h"

#include <string>
#include <vector>

namespace vixtools {

// Renders every character of the ranges, packs the glyphs onto pages and
// describes the font file over them (page n named "<name>_<n>"). False with a
// message when the font lacks a character or a glyph is larger than a page.
bool BakePages(const FontDescription& desc, GlyphRaster& raster, std::vector<FontPage>& pages,
               FbinFont& font, std::string& error);

} // namespace vixtools
