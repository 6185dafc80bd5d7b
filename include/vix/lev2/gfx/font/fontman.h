// The debug font manager: the fonts the drawing target flushes with its
// immediate queues.
#pragma once

namespace vix::lev2 {

class CFont;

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
