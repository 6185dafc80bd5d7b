// The debug font manager: the fonts the drawing target flushes with its
// immediate queues.
#pragma once

#include <cstdint>
#include <string>

namespace vix::lev2 {

class GfxTarget;
class GfxMaterial;
class VertexBufferBase;

// A debug font: its glyph queue and the text material it draws with.
class CFont {
public:
  // Copies the names, clears the proportional-table and texture-loaded bits,
  // keeps the vertex buffer and starts with a count of 0.
  CFont(const std::string& fontname, const std::string& filename, VertexBufferBase* vb);

  // With at least one queued vertex: binds the text material and flushes the
  // glyph buffer through the target; otherwise nothing.
  void FlushQueue(GfxTarget* target);

  VertexBufferBase* GetVertexBuffer() const { return mpVertexBuffer; }
  GfxMaterial* GetMaterial() const { return mpMaterial; }
  void SetMaterial(GfxMaterial* material) { mpMaterial = material; }
  const std::string& GetFileName() const { return mFileName; }
  const std::string& GetFontName() const { return mFontName; }
  uint32_t GetFlags() const { return muFlags; }
  int GetCount() const { return miCount; }
  void SetCount(int count) { miCount = count; }

private:
  std::string mFileName;
  std::string mFontName;
  uint32_t muFlags = 0;
  VertexBufferBase* mpVertexBuffer;
  int miCount = 0;
  GfxMaterial* mpMaterial = nullptr;
};

class CFontMan {
public:
  // Built on the first call.
  static CFontMan& GetRef();

  int GetNumFonts() const { return miNumFonts; }
  CFont* GetFont(int index) const { return mpFonts[index]; }
  unsigned short GetCharWidth() const { return muCharWidth; }

  CFontMan(const CFontMan&) = delete;
  CFontMan& operator=(const CFontMan&) = delete;

private:
  CFontMan() = default;

  static constexpr int kMaxFonts = 16;
  int miNumFonts = 0;
  CFont* mpFonts[kMaxFonts] = {};
  unsigned short muCharWidth = 0;
};

} // namespace vix::lev2
