// Texture-page fonts: character lookup over three ranges, text width, and
// laying 100 characters out into glyph renderables, against a plain loop
// that indexes one flat table for the same characters.
#include "../tests/testing/silent_renderer.h"
#include "vix/gfx/renderer/renderer.h"
#include "vix/lev2/gfx/dummy/gfxtarget_dummy.h"
#include "vix/lev2/gfx/font/fonttext.h"
#include "vix/rtti/Class.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Pages that always load, 256 x 256 texels.
class BenchFontPage : public vix::rtti::RTTI<BenchFontPage, vix::asset::Asset> {
public:
  static void Describe();
  int GetWidth() const { return 256; }
  int GetHeight() const { return 256; }
};

// Accepts any name and reads nothing, so the page names written into the font below need no image
// files behind them.
class BenchFontPageLoader : public vix::asset::AssetLoader {
public:
  bool CheckAsset(const vix::PieceString&) override { return true; }
  bool ResolveAndLoad(vix::asset::Asset*) override { return true; }
  void DestroyAsset(vix::asset::Asset*) override {}
};

void BenchFontPage::Describe() { GetClassStatic()->AddLoader(new BenchFontPageLoader()); }

// The page is not a CTexture. The cast only lets the renderable carry its address as an identity,
// so nothing may read texture members through this pointer.
void SetGlyphPage(vix::lev2::CGlyphsRenderable& renderable, BenchFontPage* page) {
  renderable.mpTexture = reinterpret_cast<vix::lev2::CTexture*>(page);
}

using BenchFont = vix::TFont<BenchFontPage>;


// Appends four bytes, lowest first, whatever the byte order of the host: 0x1234 becomes 34 12 00
// 00. The cast to unsigned makes the shift well defined for negative values too.
void PutInt(std::vector<unsigned char>& out, int32_t v) {
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<unsigned char>(uint32_t(v) >> (8 * i)));
}

// Two pages; ranges 0x20-0x7E, 0xA0-0xFF and 0xFFFD; one glyph per character,
// the upper range on the second page.
BenchFont& LoadBenchFont() {
  // The font is built on the first call and never deleted, so the benchmarks share one instance.
  // They call this before their timed loops, which keeps building and loading out of the results.
  static BenchFont* sFont = [] {
    vix::rtti::Class::InitializeClasses();
    std::vector<unsigned char> out;
    // Each letter is written as a full 32-bit integer, so the five take 20 bytes.
    for (char c : std::string("ZARVO"))
      PutInt(out, c);
    PutInt(out, 20);
    PutInt(out, 2);
    for (const char* name : {"bench/page0", "bench/page1"}) {
      // The length counts the terminating zero, which is written as well: "bench/page0" has 11
      // characters and is stored as 12.
      PutInt(out, int32_t(std::string(name).size() + 1));
      out.insert(out.end(), name, name + std::string(name).size() + 1);
    }
    // The ranges are half open: 0x20 + 95 = 0x7F and 0xA0 + 96 = 0x100, so their last characters
    // are 0x7E and 0xFF. These counts drive both the glyph records and the character records and
    // must agree with the total on the next line.
    const int32_t counts[3] = {95, 96, 1}, firsts[3] = {0x20, 0xA0, 0xFFFD};
    PutInt(out, 95 + 96 + 1);
    for (int r = 0; r < 3; ++r)
      for (int i = 0; i < counts[r]; ++i)
        for (int32_t v : {r == 1 ? 1 : 0, (i % 16) * 16, (i / 16) * 16, 9, 14})
          PutInt(out, v);
    PutInt(out, 3);
    int glyph = 0;
    for (int r = 0; r < 3; ++r) {
      PutInt(out, firsts[r]);
      PutInt(out, counts[r]);
      // The glyph number runs on across the ranges and rises once per character, as the braced
      // list is evaluated once for each i. The second range starts at glyph 95, and 0xFFFD gets
      // glyph 191.
      for (int i = 0; i < counts[r]; ++i)
        for (int32_t v : {10, 1, glyph++, 0, 0})
          PutInt(out, v);
    }
    // A name of the process's own: two programs running at once each write and remove their own.
    const std::string name = "bench_font_" + std::to_string(::getpid()) + ".fbin";
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(out.data(), 1, out.size(), file);
    // Closing flushes the buffered bytes, so it has to come before the loader opens the file.
    std::fclose(file);
    auto* font = new BenchFont();
    vix::TFontLoader<BenchFontPage> loader;
    if (!loader.LoadAsset(font, vix::file::Path(path.c_str()))) {
      std::printf("ERROR: the font %s did not load\n", path.c_str());
      // abort() need not flush the standard streams, so the message could be lost without this.
      std::fflush(stdout);
      std::abort();
    }
    std::filesystem::remove(path);
    return font;
  }();
  return *sFont;
}

// Every fifth character is 0xE9 and the others follow the alphabet by position: "abcd", 0xE9,
// "fghi", 0xE9 and so on. A fifth of the lookups thus go to the second range and page. No
// character is zero, so the loops that stop at the terminator see exactly 100. The static string
// keeps the returned pointer valid.
const char16_t* BenchText() {
  static const std::u16string sText = [] {
    std::u16string text;
    for (int i = 0; i < 100; ++i)
      text += char16_t(i % 5 == 4 ? 0xE9 : u'a' + i % 26);
    return text;
  }();
  return sText.c_str();
}

void BM_FindCharacter(benchmark::State& state) {
  BenchFont& font = LoadBenchFont();
  const char16_t* text = BenchText();
  for (auto _ : state)
    for (const char16_t* c = text; *c != 0; ++c)
      benchmark::DoNotOptimize(font.FindCharacter(*c));
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_FindCharacter);

// The table is filled through FindCharacter before timing starts, so the loop measures bare
// indexing. All the text's characters are below 0x100; the mask doesn't change them and just
// bounds the index.
void BM_FlatTableLookup(benchmark::State& state) {
  BenchFont& font = LoadBenchFont();
  std::vector<const vix::FontCharacter*> table(0x100);
  for (int c = 0; c < 0x100; ++c)
    table[size_t(c)] = font.FindCharacter(c);
  const char16_t* text = BenchText();
  for (auto _ : state)
    for (const char16_t* c = text; *c != 0; ++c)
      benchmark::DoNotOptimize(table[*c & 0xFF]);
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_FlatTableLookup);

void BM_TextWidth(benchmark::State& state) {
  BenchFont& font = LoadBenchFont();
  const char16_t* text = BenchText();
  for (auto _ : state)
    benchmark::DoNotOptimize(font.GetTextWidth(text, 100));
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_TextWidth);

void BM_EmitGlyphText(benchmark::State& state) {
  BenchFont& font = LoadBenchFont();
  vix::lev2::GfxTargetDummy target;
  vixtest::SilentRenderer renderer(&target);
  const char16_t* text = BenchText();
  for (auto _ : state) {
    vix::lev2::CGlyphsRenderable* renderable = renderer.QueueGlyphsRenderable();
    vix::EmitGlyphText(text, renderable, &renderer, font, 10, 10, 0.0f, 1.0f, 0xFFFFFFFFu);
    // Emptying the queue is kept out of the measured time, and it stops the queue from growing
    // with the number of iterations. Each round therefore asks for a new renderable and does not
    // reuse one from before the reset.
    state.PauseTiming();
    renderer.ResetQueue();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_EmitGlyphText);

} // namespace

VIX_RTTI_IMPLEMENT(BenchFontPage, "BenchFontPage");
VIX_RTTI_IMPLEMENT(vix::TFont<BenchFontPage>, "BenchFont");

BENCHMARK_MAIN();
