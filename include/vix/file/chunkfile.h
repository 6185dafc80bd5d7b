// Chunk files ("chkf"): a magic, a string table, the name of the file type, a
// table of at most 16 named chunks and their payloads back to back, every
// integer 32-bit little-endian. ChunkFileReader reads a whole file when it is
// built; loaders then take chunks by name and read items from them.
//
// The storage policy decides where each payload goes:
//   void* Allocate(const PoolString& name, int length);  // null refuses the chunk
//   void Release(const PoolString& name, void* buffer);  // when the reader ends
// and, optionally, for a policy whose Release keeps buffers for the loader:
//   void Discard(const PoolString& name, void* buffer);  // read cut short
// which is called instead of Release for every payload when a stop unwinds
// out of the file's read, or a read of the file fails (the loader never gets
// them then). A read that fails (a damaged disc, a device error) leaves the
// reader unloaded, as a missing file does, with an "ERROR: " line naming the
// file: nothing is taken from bytes that were not read.
#pragma once

#include "vix/file/file.h"
#include "vix/file/file_env.h"
#include "vix/file/path.h"
#include "vix/kernel/assert.h"
#include "vix/kernel/debug.h"
#include "vix/kernel/fixedlut.h"
#include "vix/kernel/string_pool.h"

#include <cstdint>
#include <cstring>

namespace vix {

// One chunk's bytes with a read cursor.
struct ChunkInputStream {
  unsigned char* mpbase = nullptr;
  int32_t midx = 0;
  int32_t milength = 0;

  template <typename T> void GetItem(T& out) {
    const int isize = static_cast<int>(sizeof(T));
    VIX_ASSERT((midx+isize)<=milength);
    std::memcpy(&out, mpbase + midx, sizeof(T));
    midx += isize;
  }

  // The next item in place (the caller copies it out when it may be unaligned).
  template <typename T> const T* RefItem() {
    const int isize = static_cast<int>(sizeof(T));
    VIX_ASSERT((midx+isize)<=milength);
    const T* item = reinterpret_cast<const T*>(mpbase + midx);
    midx += isize;
    return item;
  }

  const void* GetDataAt(int idx) const {
    VIX_ASSERT(idx>=0);
    VIX_ASSERT(idx<milength);
    return mpbase + idx;
  }
};

namespace chunkfile {
constexpr int kmaxchunks = 16;
constexpr int kheaderlen = 8;   // magic and string-table length
constexpr int krecordlen = 12;  // name, reserved word, length
extern const char* const kmagic;

// Reads one little-endian 32-bit field through the file's guarded read; a
// read that fails sets `failed` (and gives 0).
int32_t ReadInt(CFile& file, bool& failed);
// The terminated text at `index` of a table of `length` bytes; stops the
// program when the offset lies outside the table or the text runs past it.
const char* StringAt(const char* table, int32_t length, int32_t index);
} // namespace chunkfile

template <typename Allocator> class ChunkFileReader {
public:
  ChunkFileReader(const file::Path& path, const char* typeName);
  ~ChunkFileReader();
  ChunkFileReader(const ChunkFileReader&) = delete;
  ChunkFileReader& operator=(const ChunkFileReader&) = delete;

  bool IsLoaded() const { return mbLoaded; }
  // Null when the file has no chunk of that name (always, when not loaded).
  ChunkInputStream* GetChunk(const char* name);
  // A text of the string table by its offset.
  const char* GetString(int32_t index) const {
    return chunkfile::StringAt(mpstrtab, mistrtablen, index);
  }
  int GetChunkCount() const { return mChunkMap.size(); }

private:
  // False when a read of the file failed.
  bool Read(CFile& file, const char* typeName);
  // Gives back the payloads (all of them when the read was cut short) and the
  // string table.
  void ReleaseAll(bool cutShort = false);

  ChunkInputStream mStreams[chunkfile::kmaxchunks];
  Allocator mAllocator;
  int32_t mistrtablen = 0;
  char* mpstrtab = nullptr;
  bool mbLoaded = false;
  fixedlut<PoolString, ChunkInputStream*, chunkfile::kmaxchunks> mChunkMap;
};

template <typename Allocator>
ChunkFileReader<Allocator>::ChunkFileReader(const file::Path& path, const char* typeName) {
  if (!CFileEnv::DoesFileExist(path))
    return;
  CFile file(path, EFM_READ);
  if (!file.IsOpen())
    return;
  // A stop handler that unwinds out of a damaged file (see SetStopHandler)
  // gets back what the read took so far.
  try {
    if (!Read(file, typeName)) {
      vixprintf("ERROR: chunk file <%s>: a read of the file failed; the file is not loaded\n", path.c_str());
      ReleaseAll(true);
    }
  } catch (...) {
    ReleaseAll(true);
    throw;
  }
  file.Close();
}

template <typename Allocator>
bool ChunkFileReader<Allocator>::Read(CFile& file, const char* typeName) {
  using namespace chunkfile;
  const int64_t ifilelen = file.miFileLen;
  // Every read is checked before what it gave is used.
  bool failed = false;

  const uint32_t bad_chunk_magic = static_cast<uint32_t>(ReadInt(file, failed));
  if (failed)
    return false;
  uint32_t good_chunk_magic = 0;
  std::memcpy(&good_chunk_magic, kmagic, 4);
  VIX_ASSERT(bad_chunk_magic==good_chunk_magic);

  // The string table must fit in the file before it is allocated.
  mistrtablen = ReadInt(file, failed);
  if (failed)
    return false;
  VIX_ASSERT(mistrtablen>0);
  VIX_ASSERT(mistrtablen<=(ifilelen-kheaderlen));
  mpstrtab = new char[mistrtablen];
  if (file.Read(mpstrtab, mistrtablen) != EFEC_FILE_OK)
    return false;

  const int32_t typeindex = ReadInt(file, failed);
  if (failed)
    return false;
  const char* pthistype = GetString(typeindex);
  const char* ptype = typeName;
  VIX_ASSERT(0 == strcmp(pthistype,ptype));

  const int32_t ichunks = ReadInt(file, failed);
  if (failed)
    return false;
  mbLoaded = true;
  VIX_ASSERT(ichunks>=0);
  {
    const int misize = ichunks - 1;
    constexpr int kmax = kmaxchunks;
    VIX_ASSERT((misize+1)<=kmax);
  }

  // Every announced payload must lie inside the file before memory is asked for.
  int64_t ipayloadend = int64_t(kheaderlen) + mistrtablen + 8 + int64_t(krecordlen) * ichunks;
  for (int i = 0; i < ichunks; ++i) {
    // Name offset, reserved word, length.
    int32_t record[3] = {0, 0, 0};
    for (int32_t& field : record) {
      field = ReadInt(file, failed);
      if (failed)
        return false;
    }
    const int32_t index = record[0];
    const int32_t ilength = record[2];
    const PoolString name = AddPooledString(GetString(index));
    ChunkInputStream& slot = mStreams[i];
    slot = ChunkInputStream();
    slot.milength = ilength;
    // Listed before its payload is asked for, so that the payload is always
    // given back with the listed chunks.
    mChunkMap.insert(name, &slot);
    if (ilength > 0) {
      ipayloadend += ilength;
      VIX_ASSERT(ipayloadend<=ifilelen);
      void* pdata = mAllocator.Allocate(name, ilength);
      VIX_ASSERT(pdata != 0);
      slot.mpbase = static_cast<unsigned char*>(pdata);
    }
  }
  for (int i = 0; i < ichunks; ++i) {
    ChunkInputStream& slot = mStreams[i];
    if (slot.milength == 0)
      continue;
    const int idx = 0;
    const int milength = slot.milength;
    VIX_ASSERT(idx<milength);
    if (file.Read(slot.mpbase, milength) != EFEC_FILE_OK)
      return false;
  }
  return true;
}

template <typename Allocator> ChunkFileReader<Allocator>::~ChunkFileReader() { ReleaseAll(); }

template <typename Allocator> void ChunkFileReader<Allocator>::ReleaseAll(bool cutShort) {
  for (auto& entry : mChunkMap) {
    ChunkInputStream* stream = entry.second;
    if (stream->mpbase == nullptr)
      continue;
    if constexpr (requires { mAllocator.Discard(entry.first, stream->mpbase); }) {
      if (cutShort) {
        mAllocator.Discard(entry.first, stream->mpbase);
        stream->mpbase = nullptr;
        continue;
      }
    }
    mAllocator.Release(entry.first, stream->mpbase);
    stream->mpbase = nullptr;
  }
  delete[] mpstrtab;
  mpstrtab = nullptr;
  mbLoaded = false;
}

template <typename Allocator>
ChunkInputStream* ChunkFileReader<Allocator>::GetChunk(const char* name) {
  if (!mbLoaded)
    return nullptr;
  auto it = mChunkMap.find(AddPooledString(name));
  return it == mChunkMap.end() ? nullptr : (*it).second;
}

// Navigation meshes: only the chunk named "data" gets memory (from the global
// allocation operators), which passes to the mesh; nothing is given back.
struct NavChunkAllocator {
  void* Allocate(const PoolString& name, int length);
  void Release(const PoolString&, void*) {}
};

} // namespace vix
