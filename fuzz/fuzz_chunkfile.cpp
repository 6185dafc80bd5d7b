// Feeds arbitrary bytes to the chunk-file reader as a file of type "nav".
// Damaged files end in the engine's orderly stop, which ends that input only
// (fuzz_stop.h); crashes and sanitizer reports are faults.
#include "fuzz_folder.h"
#include "fuzz_stop.h"

#include "vix/file/chunkfile.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct KeepAll {
  void* Allocate(const vix::PoolString&, int length) { return new unsigned char[size_t(length)]; }
  void Release(const vix::PoolString&, void* buffer) { delete[] static_cast<unsigned char*>(buffer); }
};

const std::string& InputFile() {
  static const std::string name = vixfuzz::OwnFolder("chunk") + "/input";
  return name;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!vixfuzz::WriteInputFile(InputFile(), data, size))
    return 0;
  vixfuzz::RunPastStops([] {
    vix::ChunkFileReader<KeepAll> reader(vix::file::Path(InputFile().c_str()), "nav");
    if (!reader.IsLoaded())
      return;
    for (const char* name : {"data", "header", "x"}) {
      if (vix::ChunkInputStream* chunk = reader.GetChunk(name)) {
        int32_t item;
        while (chunk->midx + 4 <= chunk->milength)
          chunk->GetItem(item);
        // A text at each offset the chunk names (the first item: a string-table offset).
        if (chunk->milength >= 4) {
          chunk->midx = 0;
          chunk->GetItem(item);
          reader.GetString(item);
        }
      }
    }
  });
  return 0;
}
