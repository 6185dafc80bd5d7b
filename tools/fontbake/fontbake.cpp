/*
 * Opens the description's font, runs the bake of its form and hands back the encoded files as
 * suffixes and bytes; nothing is written to disk here.
 */
#include "fontbake.h"

#include "glyph_raster.h"
#include "grid_form.h"
#include "page_form.h"

namespace vixtools {

// `files` is added to only after the form's bake has succeeded, so a false return leaves it as it
// was.
bool BakeFont(const FontDescription& desc, std::vector<BakedFile>& files, std::string& error) {
  GlyphRaster raster;
  if (!raster.Open(desc.fontFile, desc.pixelSize, desc.render, error))
    return false;
  switch (desc.form) {
  case FontForm::kGrid: {
    FontPage page(0, 0);
    if (!BakeGrid(desc, raster, page, error))
      return false;
    files.push_back({".tga", EncodeTga(page)});
    return true;
  }
  case FontForm::kPage: {
    std::vector<FontPage> pages;
    FbinFont font;
    if (!BakePages(desc, raster, pages, font, error))
      return false;
    // The pages first: a bake cut short leaves no font file naming them.
    for (size_t n = 0; n < pages.size(); ++n)
      files.push_back({std::string("_").append(std::to_string(n)).append(".tga"), EncodeTga(pages[n])});
    files.push_back({".fbin", BuildFbin(font)});
    return true;
  }
  case FontForm::kNone: break;
  }
  error = "no form given";
  return false;
}

} // namespace vixtools
