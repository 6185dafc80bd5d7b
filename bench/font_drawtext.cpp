// Queued debug text: formatting and laying out a line of 80 characters in the
// fixed grid and in a proportional table, into a font's glyph queue on the
// null target (the queue is flushed whenever it would overflow).
#include <benchmark/benchmark.h>

#include "vix/lev2/gfx/dummy/gfxtarget_dummy.h"
#include "vix/lev2/gfx/font/fontman.h"
#include "vix/rtti/Class.h"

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

} // namespace

BENCHMARK_MAIN();
