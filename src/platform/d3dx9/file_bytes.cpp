/*
 * Reads a whole file into memory in chunks or writes a buffer out in one go, reporting each
 * failure through vixprintf and a false return.
 */
#include "platform/d3dx9/file_bytes.h"

#include "vix/kernel/debug.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace plat::dxx {

bool ReadFileBytes(const char* path, std::vector<uint8_t>* bytes) {
  if (path == nullptr) {
    vixprintf("ERROR: no file name\n");
    return false;
  }
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) {
    vixprintf("ERROR: cannot open \"%s\": %s\n", path, std::strerror(errno));
    return false;
  }
  std::vector<uint8_t> out;
  uint8_t chunk[65536];
  bool ok = true;
  for (;;) {
    const size_t got = std::fread(chunk, 1, sizeof chunk, f);
    // Subtracting cannot wrap, because out.size() never passes the limit; a file of exactly
    // kMaxFileBytes is still accepted.
    if (got > kMaxFileBytes - out.size()) {
      vixprintf("ERROR: \"%s\" is too large\n", path);
      ok = false;
      break;
    }
    out.insert(out.end(), chunk, chunk + got);
    // A short read means end of file or an error, and only ferror tells which.
    if (got < sizeof chunk) {
      if (std::ferror(f)) {
        vixprintf("ERROR: cannot read \"%s\"\n", path);
        ok = false;
      }
      break;
    }
  }
  std::fclose(f);
  // The caller's vector stays untouched on failure.
  if (ok)
    *bytes = std::move(out);
  return ok;
}

bool WriteFileBytes(const char* path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = path ? std::fopen(path, "wb") : nullptr;
  if (f == nullptr) {
    vixprintf("ERROR: cannot create \"%s\": %s\n", path ? path : "", std::strerror(errno));
    return false;
  }
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Closing flushes buffered data, so a full disk may show up only here.
  const bool closed = std::fclose(f) == 0;
  if (!ok || !closed) {
    vixprintf("ERROR: cannot write \"%s\"\n", path);
    return false;
  }
  return true;
}

} // namespace plat::dxx
