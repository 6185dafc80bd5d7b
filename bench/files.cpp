// Paths, URL resolution and the growable string.
#include "vix/file/file_env.h"
#include "vix/file/path.h"
#include "vix/stream/input_stream.h"
#include "vix/stream/resizable_string.h"

#include <benchmark/benchmark.h>

namespace {

void BM_PathSetText(benchmark::State& state) {
  for (auto _ : state) {
    vix::file::Path path("data://levels//menu/./menu.qsx");
    benchmark::DoNotOptimize(path);
  }
}
BENCHMARK(BM_PathSetText);

void BM_PathPartAccess(benchmark::State& state) {
  const vix::file::Path path("data://levels/menu/menu.qsx?v=1");
  char name[256];
  for (auto _ : state)
    benchmark::DoNotOptimize(path.GetName(name));
}
BENCHMARK(BM_PathPartAccess);

void BM_PathToAbsolute(benchmark::State& state) {
  vix::SFileDevContext data;
  data.SetFilesystemBase("");
  data.mbPrependFilesystemBase = true;
  vix::CFileEnv::RegisterUrlBase("data://", data);
  const vix::file::Path path("data://levels/menu/menu.qsx");
  vix::file::Path out;
  for (auto _ : state) {
    path.ToAbsolute(out, vix::file::Path::EPATHTYPE_NATIVE);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_PathToAbsolute);

// Many small appends: the geometric growth copies each character a bounded
// number of times, so the cost per append stays flat as the text grows.
void BM_ResizableStringAppend(benchmark::State& state) {
  const int appends = static_cast<int>(state.range(0));
  for (auto _ : state) {
    vix::ResizableString text;
    for (int i = 0; i < appends; ++i)
      text.Append("<item/>");
    benchmark::DoNotOptimize(text.c_str());
  }
  state.SetItemsProcessed(state.iterations() * appends);
}
BENCHMARK(BM_ResizableStringAppend)->Arg(64)->Arg(4096)->Arg(65536);

void BM_StringInputStreamRead(benchmark::State& state) {
  const std::string text(64 * 1024, 'x');
  char buffer[128];
  for (auto _ : state) {
    vix::stream::StringInputStream in(vix::PieceString(text.data(), text.size()));
    while (in.Read(buffer, sizeof(buffer)) > 0)
      benchmark::DoNotOptimize(buffer);
  }
  state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
}
BENCHMARK(BM_StringInputStreamRead);

} // namespace

BENCHMARK_MAIN();
