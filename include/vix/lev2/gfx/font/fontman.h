// The debug fonts: bitmap fonts whose glyphs are queued as textured quads into
// one vertex buffer per font during a frame and drawn in one call per font
// when the drawing target flushes its immediate queues.
//
// Per frame: BeginFrameQueues (buffers locked and emptied) -> DrawTextA calls
// -> GfxTarget::ImmQueFlush (each font with glyphs drawn with its text
// material) -> EndFrameQueues (what is left drawn, buffers unlocked).
#pragma once

#include "vix/kernel/vixvector.h"
#include "vix/lev2/gfx/gfxvtxbuf.h"

#include <cstdint>
#include <map>
#include <string>

namespace vix::lev2 {

class GfxTarget;
class GfxMaterialUIText;
class CTexture;

// One character of a proportional table, indexed by the character code: its
// size in pixels (the width is also the advance) and its top-left texel.
struct SProportionalFontCharacter {
  int8_t miWidth;
  int8_t miHeight;
  uint8_t muLeft;
  uint8_t muTop;
};

using FontVertexBuffer = DynamicVertexBuffer<SVtxV4T4C4>;

// A debug font: its texture, text material, glyph cell and glyph queue.
class CFont {
public:
  static constexpr int kMaxChars = 16384;
  // Codes a proportional table covers; other codes are skipped.
  static constexpr int kProportionalCodes = 128;

  static constexpr uint32_t kFlagProportional = 1u << 0;
  static constexpr uint32_t kFlagTextureLoaded = 1u << 2;
  // The glyph cell of every grid font, in texels and pixels.
  static constexpr int16_t kGridCellWidth = 6;
  static constexpr int16_t kGridCellHeight = 12;
  // The row of a cell on which its glyph stands: the rows below it hold
  // descenders.
  static constexpr int16_t kGridCellBaseline = 9;

  // The grid cell (column, row) that holds the character: false for
  // characters the grid does not hold.
  static bool GridCell(int code, int& column, int& row);

  // Copies the names, clears the proportional-table and texture-loaded bits,
  // keeps the vertex buffer (owned from now on) and starts with a count of 0.
  CFont(const std::string& fontname, const std::string& filename, FontVertexBuffer* vb);
  // Frees the buffer and the text material; the device buffer must have
  // been released through a target first (CFontMan::Reset does).
  ~CFont();
  CFont(const CFont&) = delete;
  CFont& operator=(const CFont&) = delete;

  // Makes the text material for the target, looks the texture up (a missing
  // texture leaves the slot empty and the font drawing untextured) and sets
  // the grid's glyph cell.
  void InitMaterial(GfxTarget* target);
  // Sets the proportional bit and the table (not owned; kProportionalCodes
  // entries).
  void SetFontProportionalTable(const SProportionalFontCharacter* table);

  // Queues the grid cell (column, row) at pixel (x, y); stops the program
  // with the queue full.
  void AddChar(int16_t x, int16_t y, int column, int row, uint32_t color);
  // Queues the character from the proportional table at pixel (x, y) and
  // answers its advance; a code outside the table queues nothing and answers 0.
  int AddCharProportional(int16_t x, int16_t y, char character, uint32_t color);

  // With at least one queued vertex: binds the text material and flushes the
  // glyph buffer through the target; otherwise nothing.
  void FlushQueue(GfxTarget* target);

  FontVertexBuffer* GetVertexBuffer() const { return mpVertexBuffer; }
  GfxMaterialUIText* GetMaterial() const { return mpMaterial; }
  const std::string& GetFileName() const { return mFileName; }
  const std::string& GetFontName() const { return mFontName; }
  uint32_t GetFlags() const { return muFlags; }
  int GetNumCharsInQueue() const { return miNumCharsInQueue; }
  int16_t GetCharWidth() const { return miCharWidth; }
  int16_t GetCharHeight() const { return miCharHeight; }
  const SProportionalFontCharacter* GetProportionalTable() const { return mpProportionalTable; }
  // The texture found by InitMaterial, null when it is missing.
  CTexture* GetTexture() const { return mpTexture; }

private:
  void AddQuad(int16_t x, int16_t y, int16_t x2, int16_t y2, int16_t s, int16_t t, int16_t s2,
               int16_t t2, uint32_t color);

  std::string mFileName;
  std::string mFontName;
  uint32_t muFlags = 0;
  GfxMaterialUIText* mpMaterial = nullptr;
  CTexture* mpTexture = nullptr; // owned by the texture asset set
  int16_t miCharWidth = 0;
  int16_t miCharHeight = 0;
  const SProportionalFontCharacter* mpProportionalTable = nullptr;
  FontVertexBuffer* mpVertexBuffer;
  int miNumCharsInQueue = 0;
};

class CFontMan {
public:
  static constexpr const char* kDefaultFontName = "default";
  static constexpr const char* kDefaultFontTexture = "lev2://textures/editor_font_1";

  // Built on the first call; lives until the process ends.
  static CFontMan& GetRef();

  // Adds a font unless one of that name exists (then nothing changes); the
  // new font becomes current.
  static void AddFont(GfxTarget* target, const std::string& name, const std::string& texture);
  // The same, then gives the current font the proportional table.
  static void AddFont(GfxTarget* target, const std::string& name, const std::string& texture,
                      const SProportionalFontCharacter* table);
  // Adds "default" on the first call.
  static void AddDefaultFont(GfxTarget* target);

  // Formats (256-character buffer, cut at 255) and queues the text in the
  // current font at (x, y) offset by the model matrix's translation, in the
  // target's modulation colour.
  static void DrawTextA(GfxTarget* target, int x, int y, const char* format, ...)
      __attribute__((format(printf, 4, 5)));

  // Each font's glyph queue: locked and emptied when a device frame begins
  // (the default font is made at the first), drawn and unlocked before it ends.
  static void BeginFrameQueues(GfxTarget* target);
  static void EndFrameQueues(GfxTarget* target);
  // Whether a frame has the queues locked (between the two above).
  static bool QueuesOpen();
  static void UnlockQueues(GfxTarget* target);

  // Deletes every font (their device buffers released through the target when
  // one is given); the next frame begin makes the default font again.
  static void Reset(GfxTarget* target = nullptr);

  int GetNumFonts() const { return int(mFonts.size()); }
  CFont* GetFont(int index) const { return mFonts[size_t(index)]; }
  CFont* FindFont(const std::string& name) const;
  CFont* GetCurrentFont() const { return mpCurrentFont; }
  // The cell width of the font that last became current (0 with none).
  unsigned short GetCharWidth() const { return muCharWidth; }

  CFontMan(const CFontMan&) = delete;
  CFontMan& operator=(const CFontMan&) = delete;

private:
  CFontMan() = default;
  ~CFontMan() = default;

  vector<CFont*> mFonts;
  std::map<std::string, CFont*> mFontsByName;
  CFont* mpCurrentFont = nullptr;
  unsigned short muCharWidth = 0;
  bool mbDefaultFontNotCreated = true;
  bool mbDefaultFontPending = true;
};

} // namespace vix::lev2
