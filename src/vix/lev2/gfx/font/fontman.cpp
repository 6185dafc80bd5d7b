// The debug font manager: fonts by name, the current font, the per-frame
// queues and the queued text layout.
#include "vix/lev2/gfx/font/fontman.h"

#include "vix/lev2/gfx/gfxmaterial_ui.h"
#include "vix/lev2/gfx/gfxtarget.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace vix::lev2 {

// Never destroyed: the fonts and their device buffers stay reachable until
// the process ends.
CFontMan& CFontMan::GetRef() {
  static CFontMan* sFontMan = new CFontMan;
  return *sFontMan;
}

// Uses find and not operator[], so asking for an unknown name does not add an empty entry.
CFont* CFontMan::FindFont(const std::string& name) const {
  const auto it = mFontsByName.find(name);
  return it == mFontsByName.end() ? nullptr : it->second;
}

// A name that is already known changes nothing, not even the current font. A new font becomes the
// current one.
void CFontMan::AddFont(GfxTarget* target, const std::string& name, const std::string& texture) {
  CFontMan& fonts = GetRef();
  if (fonts.FindFont(name) != nullptr)
    return;
  // Six vertices for each glyph, as AddQuad writes them, so the buffer is full at kMaxChars
  // glyphs.
  auto* vb = new FontVertexBuffer(CFont::kMaxChars * 6, 8, EPRIM_TRIANGLES);
  auto* font = new CFont(name, texture, vb);
  // Must come before GetCharWidth is read below, because it sets the cell size.
  font->InitMaterial(target);
  fonts.mFonts.push_back(font);
  fonts.mFontsByName[name] = font;
  fonts.mpCurrentFont = font;
  fonts.muCharWidth = static_cast<unsigned short>(font->GetCharWidth());
}

void CFontMan::AddFont(GfxTarget* target, const std::string& name, const std::string& texture,
                       const SProportionalFontCharacter* table) {
  AddFont(target, name, texture);
  GetRef().mpCurrentFont->SetFontProportionalTable(table);
}

// Creates the default font once; later calls return until Reset sets the flag again. The pending
// flag is cleared as well, so BeginFrameQueues does not ask for it a second time.
void CFontMan::AddDefaultFont(GfxTarget* target) {
  CFontMan& fonts = GetRef();
  if (!fonts.mbDefaultFontNotCreated)
    return;
  fonts.mbDefaultFontNotCreated = false;
  fonts.mbDefaultFontPending = false;
  AddFont(target, kDefaultFontName, kDefaultFontTexture);
}

// A pending default font is made before the loop, so its queue is opened with the others. The DX
// target asserts that a buffer is not already locked, so the queues of the last frame must be
// closed by now.
void CFontMan::BeginFrameQueues(GfxTarget* target) {
  CFontMan& fonts = GetRef();
  if (fonts.mbDefaultFontPending) {
    fonts.mbDefaultFontPending = false;
    AddDefaultFont(target);
  }
  for (CFont* font : fonts.mFonts) {
    target->VtxBuf_Lock(*font->GetVertexBuffer(), 0, 0);
    font->GetVertexBuffer()->Reset();
  }
}

// Glyphs still queued at the end draw with their own font's material, not
// with whatever material the frame left current.
void CFontMan::EndFrameQueues(GfxTarget* target) {
  for (CFont* font : GetRef().mFonts) {
    if (font->GetVertexBuffer()->GetNumVertices() > 0)
      target->BindMaterial(font->GetMaterial());
    // Called for empty queues too, since BeginFrameQueues locked the buffer of each font.
    target->ImmQueEnd(*font->GetVertexBuffer());
  }
}

// One locked buffer is enough to count as open.
bool CFontMan::QueuesOpen() {
  for (CFont* font : GetRef().mFonts)
    if (font->GetVertexBuffer()->IsLocked())
      return true;
  return false;
}

// Closes the queues without drawing them. The DX target asserts on a buffer that is not locked, so
// all of them must be open.
void CFontMan::UnlockQueues(GfxTarget* target) {
  for (CFont* font : GetRef().mFonts)
    target->VtxBuf_UnLock(*font->GetVertexBuffer());
}

void CFontMan::Reset(GfxTarget* target) {
  CFontMan& fonts = GetRef();
  for (CFont* font : fonts.mFonts) {
    // The device buffer is released while the font still exists, because deleting the font also
    // deletes the vertex buffer object that holds the handle. Without a target this step is left
    // out.
    if (target != nullptr)
      target->VtxBuf_Release(*font->GetVertexBuffer());
    delete font;
  }
  fonts.mFonts.clear();
  fonts.mFontsByName.clear();
  fonts.mpCurrentFont = nullptr;
  fonts.muCharWidth = 0;
  fonts.mbDefaultFontNotCreated = true;
  // Makes the next BeginFrameQueues create the default font again.
  fonts.mbDefaultFontPending = true;
}

// Finds the texture cell of a character: 'p' (112) is in the range from 110, so column 2 of row 1,
// and '7' (55) is column 9 of row 5. For a character without a cell, such as '[', it returns false
// and leaves column and row untouched.
bool CFont::GridCell(int code, int& column, int& row) {
  struct Range {
    int first, last, row, base;
  };
  static const Range kRanges[] = {
      {'a', 'm', 0, 97}, {'n', 'z', 1, 110}, {'A', 'M', 2, 65}, {'N', 'Z', 3, 78},
      {33, 45, 4, 33},   {46, 57, 5, 46},    {58, 64, 6, 58},
  };
  for (const Range& r : kRanges) {
    if (code >= r.first && code <= r.last) {
      column = code - r.base;
      row = r.row;
      return true;
    }
  }
  if (code == '_') {
    column = 4;
    row = 7;
    return true;
  }
  return false;
}

void CFontMan::DrawTextA(GfxTarget* target, int x, int y, const char* format, ...) {
  static char sBuffer[256];
  va_list args;
  va_start(args, format);
  // Longer text is cut to 255 characters and the terminator.
  std::vsnprintf(sBuffer, sizeof(sBuffer), format, args);
  va_end(args);

  CFont* font = GetRef().mpCurrentFont;
  if (font == nullptr)
    return;
  const int16_t w = font->GetCharWidth(), h = font->GetCharHeight();
  const int length = int(std::strlen(sBuffer));
  const TMatrix4<float>& model = target->RefMMatrix();
  // The translation of the model matrix moves the text, with its fraction dropped.
  const int x0 = x + int(model.GetElemYX(3, 0));
  const int y0 = y + int(model.GetElemYX(3, 1));

  if (font->GetFlags() & CFont::kFlagProportional) {
    int pen = x0, line = 0;
    for (int i = 0; i < length; ++i) {
      const char c = sBuffer[i];
      if (c == '\n') {
        ++line;
        pen = x0;
        continue;
      }
      const uint32_t color = target->RefModColor().GetABGRU32();
      // The pen moves by each glyph's own width: from 10, widths 6 and 7 put the next glyph at 23.
      // A skipped character returns 0 and leaves the pen in place.
      pen += font->AddCharProportional(int16_t(pen), int16_t(y0 + h * line), c, color);
    }
    return;
  }
  int column = 0, line = 0;
  for (int i = 0; i < length; ++i) {
    // The cast keeps codes above 127 positive. They match no cell, and a character without a cell
    // is neither drawn nor given a column.
    const int code = static_cast<unsigned char>(sBuffer[i]);
    int gridcolumn = 0, gridrow = 0;
    if (code == '\n') {
      ++line;
      column = 0;
    } else if (code == ' ') {
      ++column;
    } else if (CFont::GridCell(code, gridcolumn, gridrow)) {
      const uint32_t color = target->RefModColor().GetABGRU32();
      font->AddChar(int16_t(x0 + column * w), int16_t(y0 + line * h), gridcolumn, gridrow, color);
      ++column;
    }
  }
}

} // namespace vix::lev2
