// Queued debug text: formatting and laying out a line of 80 characters in the
// fixed grid and in a proportional table, into a font's glyph queue on the
// null target (the queue is flushed whenever it would overflow).
// Baseline in the same run: the same line formatted with snprintf into a
// buffer, and six vertices per character written from a flat table of glyph
// cells into a preallocated array (emptied when it would overflow, as the
// queue is flushed): the work the text has to do at least, without fonts,
// colours or a target.
#include <benchmark/benchmark.h>

#include "vix/lev2/gfx/dummy/gfxtarget_dummy.h"
#include "vix/lev2/gfx/font/fontman.h"
#include "vix/rtti/Class.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

using namespace vix::lev2;

const char kLine[] = "Frame 1234: 56 draws, 7890 triangles; camera (12.5, -3.25, 100) [ok] _done_";

struct FontFixture {
  GfxTargetDummy target;
  SProportionalFontCharacter table[CFont::kProportionalCodes] = {};
  FontFixture() {
    vix::rtti::Class::InitializeClasses();
    for (int c = 0; c < CFont::kProportionalCodes; ++c)
      table[c] = {int8_t(4 + c % 5), 12, uint8_t(c % 16 * 8), uint8_t(c / 16 * 12)};
    target.PushMMatrix(vix::TMatrix4<float>());
    target.PushModColor(vix::TVector4<float>(1, 1, 1, 1));
    CFontMan::BeginFrameQueues(&target); // makes the default font, current until another is added
  }
};

FontFixture& Fixture() {
  static FontFixture* sFixture = new FontFixture;
  return *sFixture;
}

// Lines in the current font, flushed (one draw) whenever the queue is nearly full.
void DrawLines(benchmark::State& state) {
  FontFixture& f = Fixture();
  CFont* font = CFontMan::GetRef().GetCurrentFont();
  for (auto _ : state) {
    if (font->GetNumCharsInQueue() > CFont::kMaxChars - 128)
      font->FlushQueue(&f.target);
    CFontMan::DrawTextA(&f.target, 10, 20, "%s %d", kLine, 42);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(sizeof(kLine) + 2));
}

void BM_DrawTextGrid(benchmark::State& state) { DrawLines(state); }
BENCHMARK(BM_DrawTextGrid);

// Runs after the grid benchmark: the proportional font becomes current.
void BM_DrawTextProportional(benchmark::State& state) {
  FontFixture& f = Fixture();
  if (CFontMan::GetRef().FindFont("bench-proportional") == nullptr) {
    CFontMan::AddFont(&f.target, "bench-proportional", "lev2://textures/none", f.table);
    f.target.VtxBuf_Lock(*CFontMan::GetRef().GetCurrentFont()->GetVertexBuffer(), 0, 0);
  }
  DrawLines(state);
}
BENCHMARK(BM_DrawTextProportional);

void BM_DrawText_Baseline(benchmark::State& state) {
  struct Vertex {
    int16_t x, y, s, t;
    uint32_t color;
  };
  struct Cell {
    int16_t w, h, s, t;
  };
  Cell cells[128];
  for (int c = 0; c < 128; ++c)
    cells[c] = {int16_t(4 + c % 5), 12, int16_t(c % 16 * 8), int16_t(c / 16 * 12)};
  std::vector<Vertex> queue(size_t(CFont::kMaxChars) * 6);
  size_t used = 0;
  char text[256];
  for (auto _ : state) {
    if (used > (size_t(CFont::kMaxChars) - 128) * 6)
      used = 0;
    const int length = std::snprintf(text, sizeof(text), "%s %d", kLine, 42);
    int16_t pen = 10;
    const int16_t y = 20;
    for (int i = 0; i < length; ++i) {
      const int code = text[i] & 0x7F;
      const Cell& c = cells[code];
      const int16_t x2 = int16_t(pen + c.w - 1), y2 = int16_t(y + c.h - 1), s2 = int16_t(c.s + c.w - 1),
                    t2 = int16_t(c.t + c.h - 1);
      Vertex* v = &queue[used];
      v[0] = {pen, y, c.s, c.t, 0xFFFFFFFFu};
      v[1] = {x2, y, s2, c.t, 0xFFFFFFFFu};
      v[2] = {x2, y2, s2, t2, 0xFFFFFFFFu};
      v[3] = {pen, y, c.s, c.t, 0xFFFFFFFFu};
      v[4] = {x2, y2, s2, t2, 0xFFFFFFFFu};
      v[5] = {pen, y2, c.s, t2, 0xFFFFFFFFu};
      used += 6;
      pen = int16_t(pen + c.w);
    }
    benchmark::DoNotOptimize(queue.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(sizeof(kLine) + 2));
}
BENCHMARK(BM_DrawText_Baseline);

} // namespace

BENCHMARK_MAIN();
