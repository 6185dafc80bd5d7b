// Writes chunk files ("chkf"): a string table, the file-type name, a table of
// named chunks and their payloads, every integer 32-bit little-endian.
// Used by the chunkwrite tool and by the tests that need chunk-file fixtures.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace vixtools {

class ChunkWriter {
public:
  using Bytes = std::vector<unsigned char>;

  struct Chunk {
    int32_t name;
    int32_t reserved;
    Bytes payload;
  };

  // Offset of the text in the string table (each text is stored once).
  int32_t AddString(const std::string& text) {
    auto it = mOffsets.find(text);
    if (it != mOffsets.end())
      return it->second;
    const int32_t offset = static_cast<int32_t>(mStrings.size());
    mStrings.insert(mStrings.end(), text.begin(), text.end());
    mStrings.push_back('\0');
    mOffsets[text] = offset;
    return offset;
  }

  void SetType(const std::string& type) { mType = AddString(type); }
  // Raw: the file is the first chunk's payload alone, without the container.
  void SetRaw(bool raw) { mRaw = raw; }
  bool IsRaw() const { return mRaw; }
  void SetTypeOffset(int32_t offset) { mType = offset; }

  // A new chunk at the end of the table; its payload is filled through the
  // returned bytes.
  Bytes& AddChunk(const std::string& name) { return AddChunkAt(AddString(name)); }
  Bytes& AddChunkAt(int32_t nameOffset) {
    mChunks.push_back(Chunk{nameOffset, 0, {}});
    return mChunks.back().payload;
  }
  std::vector<Chunk>& Chunks() { return mChunks; }
  Bytes& Strings() { return mStrings; }

  static void PutInt(Bytes& out, int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
      out.push_back(static_cast<unsigned char>(v >> (8 * i)));
  }
  static void PutFloat(Bytes& out, float value) {
    int32_t bits;
    std::memcpy(&bits, &value, 4);
    PutInt(out, bits);
  }

  static constexpr int32_t kNoOverride = INT32_MIN;

  // The whole file. An override replaces the string-table length or the chunk
  // count written in the header (for damaged fixtures).
  Bytes Build(int32_t lengthOverride = kNoOverride, int32_t countOverride = kNoOverride) const {
    if (mRaw)
      return mChunks.empty() ? Bytes() : mChunks.front().payload;
    Bytes out = {'c', 'h', 'k', 'f'};
    PutInt(out, lengthOverride != kNoOverride ? lengthOverride : static_cast<int32_t>(mStrings.size()));
    out.insert(out.end(), mStrings.begin(), mStrings.end());
    PutInt(out, mType);
    PutInt(out, countOverride != kNoOverride ? countOverride : static_cast<int32_t>(mChunks.size()));
    for (const Chunk& chunk : mChunks) {
      PutInt(out, chunk.name);
      PutInt(out, chunk.reserved);
      PutInt(out, static_cast<int32_t>(chunk.payload.size()));
    }
    for (const Chunk& chunk : mChunks)
      out.insert(out.end(), chunk.payload.begin(), chunk.payload.end());
    return out;
  }

private:
  Bytes mStrings;
  std::map<std::string, int32_t> mOffsets;
  int32_t mType = 0;
  bool mRaw = false;
  std::vector<Chunk> mChunks;
};

} // namespace vixtools
