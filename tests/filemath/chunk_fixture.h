// Chunk-file fixtures: files written with the project's chunk writer into the
// test's working folder, and a storage policy that records what it is asked.
#pragma once

#include "vix/file/chunkfile.h"

#include "../tools/chunkwrite/chunk_writer.h"

#include <fstream>
#include <string>
#include <vector>

namespace vixtest {

inline void WriteBytes(const std::string& name, const std::vector<unsigned char>& bytes) {
  std::ofstream out(name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Accepts every chunk except "refused"; records allocations and releases.
struct RecordingChunkAllocator {
  static std::vector<std::string>& Allocated() {
    static std::vector<std::string> names;
    return names;
  }
  static std::vector<std::string>& Released() {
    static std::vector<std::string> names;
    return names;
  }
  void* Allocate(const vix::PoolString& name, int length) {
    if (std::string(name.c_str()) == "refused")
      return nullptr;
    Allocated().push_back(name.c_str());
    return new unsigned char[size_t(length)];
  }
  void Release(const vix::PoolString& name, void* buffer) {
    Released().push_back(name.c_str());
    delete[] static_cast<unsigned char*>(buffer);
  }
};

using TestChunkReader = vix::ChunkFileReader<RecordingChunkAllocator>;

} // namespace vixtest
