// Feeds arbitrary bytes to the font reader as a ".fbin" file, then looks up
// every character of every range, measures text and walks every piece's
// glyph and page. The documented stops (wrong magic, early end, refused read)
// end in the engine's orderly stop by design; damaged tables and refused
// page names give an "ERROR: " line and a failed load. Only sanitizer
// reports are faults.
#include "fuzz_folder.h"
#include "fuzz_stop.h"
#include "vix/lev2/gfx/font/font.h"
#include "vix/mem/memmanager.h"
#include "vix/rtti/Class.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Pages that always load, 128 x 64 texels.
class FuzzPage : public vix::rtti::RTTI<FuzzPage, vix::asset::Asset> {
public:
  static void Describe();
  int GetWidth() const { return 128; }
  int GetHeight() const { return 64; }
};

class FuzzPageLoader : public vix::asset::AssetLoader {
public:
  bool CheckAsset(const vix::PieceString&) override { return true; }
  bool ResolveAndLoad(vix::asset::Asset*) override { return true; }
  void DestroyAsset(vix::asset::Asset*) override {}
};

void FuzzPage::Describe() {
  static FuzzPageLoader* sLoader = new FuzzPageLoader();
  GetClassStatic()->AddLoader(sLoader);
}

using FuzzFont = vix::TFont<FuzzPage>;

const std::string& FileName() {
  static const std::string name = vixfuzz::OwnFolder("font") + "/font.fbin";
  return name;
}

// Font data is never freed by the engine; the target gives its blocks back
// so that the list zone does not fill up over a run.
void FreeFontBlocks(vix::FontData* data) {
  vix::CMemoryManager* manager = vix::GetCurrentMemoryManager();
  auto give = [manager](void* block) {
    if (block != nullptr)
      manager->FreeList(block);
  };
  for (int32_t i = 0; i < data->miNumPages; ++i)
    give(data->mpPageNames[i]);
  give(data->mpPageNames);
  give(data->mpGlyphs);
  for (int32_t r = 0; r < data->miNumRanges; ++r) {
    for (int32_t c = 0; c < data->mpRanges[r].miCount; ++c)
      give(data->mpRanges[r].mpCharacters[c].mpPieces);
    give(data->mpRanges[r].mpCharacters);
  }
  give(data->mpRanges);
  give(data);
}

} // namespace

VIX_RTTI_IMPLEMENT(FuzzPage, "FuzzPage");
VIX_RTTI_IMPLEMENT(vix::TFont<FuzzPage>, "FuzzFont");

static int RunOne(const uint8_t* data, size_t size) {
  static const bool sInitialised = [] {
    vix::rtti::Class::InitializeClasses();
    return true;
  }();
  (void)sInitialised;
  if (!vixfuzz::WriteInputFile(FileName(), data, size))
    return 0;

  FuzzFont font;
  vix::TFontLoader<FuzzPage> loader;
  if (!loader.LoadAsset(&font, vix::file::Path(FileName().c_str())))
    return 0;
  vix::FontData* fontdata = font.GetData();
  float sum = float(font.GetLineHeight());
  for (int32_t r = 0; r < fontdata->miNumRanges; ++r) {
    const vix::FontRange& range = fontdata->mpRanges[r];
    const int32_t count = range.miCount < 512 ? range.miCount : 512;
    for (int32_t c = 0; c < count; ++c) {
      const vix::FontCharacter* character = font.FindCharacter(int32_t(int64_t(range.miFirstCode) + c));
      for (int p = 0; p < FuzzFont::GetNumPieces(character); ++p) {
        sum += FuzzFont::GetPieceOffset(*character, p).x + font.GetPieceRect(*character, p).z;
        sum += float(font.GetPieceTexture(*character, p)->GetWidth());
      }
    }
  }
  sum += float(font.GetTextWidth("text\xff\n", 8)) + float(font.GetTextWidth(u"text\n\xfffd", 8));
  (void)sum;
  loader.DestroyAsset(&font);
  FreeFontBlocks(fontdata);
  return 0;
}

// A damaged input that reaches an orderly stop ends that input only.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vixfuzz::RunPastStops([&] { RunOne(data, size); });
  return 0;
}
