// One debug font: its glyph cell, text material and queue of glyph quads.
#include "vix/lev2/gfx/font/fontman.h"

#include "vix/asset/Asset.h"
#include "vix/file/path.h"
#include "vix/kernel/assert.h"
#include "vix/lev2/gfx/texture.h"
#include "vix/lev2/gfx/gfxmaterial_ui.h"
#include "vix/lev2/gfx/gfxtarget.h"

namespace vix::lev2 {

// The font takes over vb, which the destructor deletes, so the caller must not delete it or share
// it with another font. InitMaterial has to run before the font is used, since it makes the
// material and sets the cell size.
CFont::CFont(const std::string& fontname, const std::string& filename, FontVertexBuffer* vb)
    : mFileName(filename), mFontName(fontname), mpVertexBuffer(vb) {
  muFlags &= ~(kFlagProportional | 2u | kFlagTextureLoaded);
}

CFont::~CFont() {
  delete mpMaterial;
  delete mpVertexBuffer;
}

// Deletes the previous material first, so it can be called again. When the texture does not load,
// the material is still set up with a null texture and kFlagTextureLoaded is not set.
void CFont::InitMaterial(GfxTarget* target) {
  delete mpMaterial;
  mpMaterial = new GfxMaterialUIText();
  mpMaterial->Init(target);
  const file::Path path(mFileName.c_str());
  CTexture* texture = asset::LoadAsset<CTexture>(path.c_str());
  mpMaterial->SetTexture(ETEXDEST_DIFFUSE, TextureContext(texture, 1.0f, 1.0f));
  if (texture != nullptr)
    muFlags |= kFlagTextureLoaded;
  mpTexture = texture;
  miCharWidth = kGridCellWidth;
  miCharHeight = kGridCellHeight;
}

// Keeps the pointer without copying the table, so the table must outlive the font.
void CFont::SetFontProportionalTable(const SProportionalFontCharacter* table) {
  muFlags |= kFlagProportional;
  mpProportionalTable = table;
}

// Six vertices form two triangles that share the diagonal from (x, y) to (x2, y2), as the queue is
// drawn as a plain triangle list.
void CFont::AddQuad(int16_t x, int16_t y, int16_t x2, int16_t y2, int16_t s, int16_t t,
                    int16_t s2, int16_t t2, uint32_t color) {
  FontVertexBuffer& vb = *mpVertexBuffer;
  vb.AddVertex(SVtxV4T4C4{x, y, s, t, color});
  vb.AddVertex(SVtxV4T4C4{x2, y, s2, t, color});
  vb.AddVertex(SVtxV4T4C4{x2, y2, s2, t2, color});
  vb.AddVertex(SVtxV4T4C4{x, y, s, t, color});
  vb.AddVertex(SVtxV4T4C4{x2, y2, s2, t2, color});
  vb.AddVertex(SVtxV4T4C4{x, y2, s, t2, color});
  ++miNumCharsInQueue;
}

void CFont::AddChar(int16_t x, int16_t y, int column, int row, uint32_t color) {
  VIX_ASSERT(miNumCharsInQueue<kMaxChars);
  const int16_t w = miCharWidth, h = miCharHeight;
  // Cells lie edge to edge in the texture: column 2, row 1 starts at s = 2 * w, t = h.
  const int16_t s = int16_t(column * w), t = int16_t(row * h);
  AddQuad(x, y, int16_t(x + w), int16_t(y + h), s, t, int16_t(s + w), int16_t(t + h), color);
}

int CFont::AddCharProportional(int16_t x, int16_t y, char character, uint32_t color) {
  VIX_ASSERT(miNumCharsInQueue<kMaxChars);
  // Only codes 0 to 127 are in a table: other codes (negative chars included)
  // are skipped rather than read outside it.
  const int code = static_cast<signed char>(character);
  if (mpProportionalTable == nullptr || code < 0 || code >= kProportionalCodes)
    return 0;
  const SProportionalFontCharacter& entry = mpProportionalTable[code];
  const int16_t w = entry.miWidth, h = entry.miHeight;
  const int16_t s0 = entry.muLeft, t0 = entry.muTop;
  // The corners are inclusive: at x = 100 a glyph 8 wide ends at 107, while the returned width
  // moves the pen to 108.
  const int16_t x2 = int16_t(x + w - 1), y2 = int16_t(y + h - 1);
  const int16_t s2 = int16_t(s0 + w - 1), t1 = int16_t(t0 + 1), t2 = int16_t(t0 + h - 1);
  AddQuad(x, y, x2, y2, s0, t1, s2, t2, color);
  return w;
}

// Binds this font's own material before drawing. An empty queue returns early and leaves the bound
// material as it was.
void CFont::FlushQueue(GfxTarget* target) {
  if (mpVertexBuffer->GetNumVertices() < 1)
    return;
  target->BindMaterial(mpMaterial);
  target->ImmQueFlushBuffer(*mpVertexBuffer);
  miNumCharsInQueue = 0;
}

} // namespace vix::lev2
