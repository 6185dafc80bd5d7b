// Paths, URL resolution and the growable string.
// Baselines in the same run (the standard library on the C heap): a path's
// text normalised by std::filesystem::path::lexically_normal; the file name
// cut from a std::string_view into the same buffer; the absolute path as a
// std::string of the base folder and the text after the URL base; appends to
// a std::string; and the same 128-byte reads as memcpy from the text.
#include "vix/file/file_env.h"
#include "vix/file/path.h"
#include "vix/stream/input_stream.h"
#include "vix/stream/resizable_string.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

void BM_PathSetText(benchmark::State& state) {
  for (auto _ : state) {
    vix::file::Path path("data://levels//menu/./menu.qsx");
    benchmark::DoNotOptimize(path);
  }
}
BENCHMARK(BM_PathSetText);

void BM_PathSetText_Baseline(benchmark::State& state) {
  for (auto _ : state) {
    std::filesystem::path path = std::filesystem::path("data://levels//menu/./menu.qsx").lexically_normal();
    benchmark::DoNotOptimize(path);
  }
}
BENCHMARK(BM_PathSetText_Baseline);

void BM_PathPartAccess(benchmark::State& state) {
  const vix::file::Path path("data://levels/menu/menu.qsx?v=1");
  char name[256];
  for (auto _ : state)
    benchmark::DoNotOptimize(path.GetName(name));
}
BENCHMARK(BM_PathPartAccess);

void BM_PathPartAccess_Baseline(benchmark::State& state) {
  const std::string text = "data://levels/menu/menu.qsx?v=1";
  char name[256];
  for (auto _ : state) {
    std::string_view view(text);
    view = view.substr(0, view.find('?'));
    view = view.substr(view.find_last_of('/') + 1);
    view = view.substr(0, view.find_last_of('.'));
    std::memcpy(name, view.data(), view.size());
    name[view.size()] = '\0';
    benchmark::DoNotOptimize(name);
  }
}
BENCHMARK(BM_PathPartAccess_Baseline);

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

void BM_PathToAbsolute_Baseline(benchmark::State& state) {
  const std::string base = "", text = "data://levels/menu/menu.qsx";
  const std::string_view scheme = "data://";
  for (auto _ : state) {
    std::string out = base;
    out.append(std::string_view(text).substr(scheme.size()));
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_PathToAbsolute_Baseline);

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

void BM_ResizableStringAppend_Baseline(benchmark::State& state) {
  const int appends = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::string text;
    for (int i = 0; i < appends; ++i)
      text.append("<item/>");
    benchmark::DoNotOptimize(text.c_str());
  }
  state.SetItemsProcessed(state.iterations() * appends);
}
BENCHMARK(BM_ResizableStringAppend_Baseline)->Arg(64)->Arg(4096)->Arg(65536);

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

void BM_StringInputStreamRead_Baseline(benchmark::State& state) {
  const std::string text(64 * 1024, 'x');
  char buffer[128];
  for (auto _ : state) {
    for (size_t at = 0; at < text.size(); at += sizeof(buffer)) {
      std::memcpy(buffer, text.data() + at, std::min(sizeof(buffer), text.size() - at));
      benchmark::DoNotOptimize(buffer);
    }
  }
  state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
}
BENCHMARK(BM_StringInputStreamRead_Baseline);

} // namespace

BENCHMARK_MAIN();
