/*
 * Reads WAV files in two steps, so a file can be checked and described before its samples take
 * memory. ReadWavLayout walks the chunk headers into a map keyed by chunk id, then takes the
 * format, the place and size of the samples, and the named cue points from it. ReadWavSamples
 * later uses that layout on the same descriptor to fetch the samples and turn them into 16-bit
 * integers. All reads give an explicit offset, so neither step depends on the descriptor's file
 * position. Failures return false with a reason in `error`.
 */
#include "wav_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>

namespace plat::mix {

namespace {

// Built byte by byte, so neither the host's byte order nor the alignment of `p` matters: 44 AC 00
// 00 gives 0xAC44, 44100.
uint32_t U32(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t U16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }

// `count` bytes at `at` of the file, all of them or false.
bool ReadAt(int fd, uint64_t at, void* to, size_t count) {
  unsigned char* bytes = static_cast<unsigned char*>(to);
  while (count > 0) {
    // pread may deliver fewer bytes than asked, hence the loop over the rest.
    const ssize_t got = ::pread(fd, bytes, count, off_t(at));
    if (got < 0 && errno == EINTR)
      continue;
    // Zero means the end of the file; without this case a short file would loop forever.
    if (got <= 0)
      return false;
    bytes += got;
    at += uint64_t(got);
    count -= size_t(got);
  }
  return true;
}

// The file's first block, read once; what lies beyond it is read where it is.
class Source {
public:
  static constexpr size_t kHead = 4096;

  bool Open(int fd, uint64_t size) {
    mFd = fd;
    mSize = size;
    mHead.resize(size_t(size < kHead ? size : kHead));
    return ReadAt(fd, 0, mHead.data(), mHead.size());
  }
  uint64_t Size() const { return mSize; }
  // Refills `out` to exactly `count` bytes, so pointers into an earlier result must not be used
  // afterwards.
  bool Read(uint64_t at, size_t count, std::vector<unsigned char>& out) const {
    out.resize(count);
    // A request that crosses the end of the block goes to the file whole: 8 bytes at 4090 end at
    // 4098, past 4096.
    if (at + count <= mHead.size()) {
      std::memcpy(out.data(), mHead.data() + at, count);
      return true;
    }
    return ReadAt(mFd, at, out.data(), count);
  }

private:
  int mFd = -1;
  uint64_t mSize = 0;
  std::vector<unsigned char> mHead;
};

struct Chunk {
  uint64_t at = 0; // of the body in the file
  uint32_t length = 0;
};

// The chunks of a RIFF body from `at` to `end`, each length checked against
// `end`; only their headers are read.
bool WalkChunks(const Source& source, uint64_t at, uint64_t end, std::multimap<std::string, Chunk>& chunks,
                std::string& error) {
  std::vector<unsigned char> header;
  // Fewer than 8 bytes left cannot hold a header and are ignored.
  while (end >= at + 8) {
    if (!source.Read(at, 8, header)) {
      error = "the file cannot be read";
      return false;
    }
    const std::string id(reinterpret_cast<const char*>(header.data()), 4);
    const uint32_t length = U32(header.data() + 4);
    at += 8;
    // The loop condition keeps `at` within `end`, so the subtraction cannot wrap.
    if (uint64_t(length) > end - at) {
      error = "chunk \"" + id + "\" runs past the end of the file";
      return false;
    }
    // A multimap, because a file may hold several LIST chunks.
    chunks.insert({id, Chunk{at, length}});
    at += length;
    // Bodies are padded to even length: one of 5 bytes at 20 ends at 25, and the next header is at
    // 26.
    if ((length & 1) != 0 && at < end)
      ++at; // pad byte
  }
  return true;
}

// The labels of one "adtl" list held in memory, by cue id.
bool ReadLabels(const unsigned char* at, const unsigned char* end, std::map<uint32_t, std::string>& labels,
                std::string& error) {
  while (end - at >= 8) {
    const bool labl = std::memcmp(at, "labl", 4) == 0;
    const uint32_t length = U32(at + 4);
    at += 8;
    if (uint64_t(length) > uint64_t(end - at)) {
      error = "chunk \"" + std::string(reinterpret_cast<const char*>(at - 8), 4) + "\" runs past the end of the file";
      return false;
    }
    if (labl) {
      if (length < 4) {
        error = "a \"labl\" entry shorter than its cue id";
        return false;
      }
      const char* text = reinterpret_cast<const char*>(at + 4);
      // The text ends at its first null or at the entry's end, so a missing terminator is
      // harmless. A repeated cue id keeps the last label.
      labels[U32(at)] = std::string(text, strnlen(text, length - 4));
    }
    at += length;
    if ((length & 1) != 0 && at < end)
      ++at; // pad byte
  }
  return true;
}

} // namespace

// `out` is reset first and may be partly filled on failure, so use it only after true.
bool ReadWavLayout(int fd, WavLayout& out, std::string& error) {
  out = WavLayout();
  struct stat status;
  Source source;
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || !source.Open(fd, uint64_t(status.st_size))) {
    error = "the file cannot be read";
    return false;
  }
  std::vector<unsigned char> bytes;
  if (source.Size() < 12 || !source.Read(0, 12, bytes) || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    error = "not a RIFF WAVE file";
    return false;
  }
  const uint64_t riffLength = U32(bytes.data() + 4);
  // The length leaves out the 8 bytes before "WAVE": a 144-byte file states 136. Bytes after the
  // RIFF body are ignored.
  if (riffLength < 4 || riffLength + 8 > source.Size()) {
    error = "the RIFF length runs past the end of the file";
    return false;
  }
  std::multimap<std::string, Chunk> chunks;
  if (!WalkChunks(source, 12, 8 + riffLength, chunks, error))
    return false;

  auto fmt = chunks.find("fmt ");
  auto data = chunks.find("data");
  if (fmt == chunks.end() || data == chunks.end() || fmt->second.length < 16) {
    error = "no \"fmt \" or \"data\" chunk";
    return false;
  }
  if (!source.Read(fmt->second.at, fmt->second.length < 26 ? fmt->second.length : 26, bytes)) {
    error = "the file cannot be read";
    return false;
  }
  // `f` points into `bytes`, which the list and cue reads below refill, so every field is copied
  // out before them.
  const unsigned char* f = bytes.data();
  uint16_t format = U16(f);
  const int channels = U16(f + 2);
  const uint32_t rate = U32(f + 4);
  const int bits = U16(f + 14);
  if (format == 0xFFFE && fmt->second.length >= 26)
    format = U16(f + 24); // the sub-format of an extensible header
  const bool pcm = format == 1 && (bits == 8 || bits == 16 || bits == 24);
  const bool float32 = format == 3 && bits == 32;
  if (!(pcm || float32) || channels < 1 || channels > 6 || rate == 0 || rate > 192000) {
    error = "only 8-, 16- or 24-bit or float PCM with 1 to 6 channels is read";
    return false;
  }
  out.channels = channels;
  out.rate = int(rate);
  out.bits = bits;
  out.isFloat = float32;
  out.dataAt = data->second.at;
  // Whole frames only: 10 bytes of 16-bit stereo give 10 / 4 = 2. The checks above keep the
  // divisor from being zero.
  out.frames = uint32_t(data->second.length / (uint32_t(channels) * uint32_t(bits / 8)));

  // Labels by cue id, from every LIST/adtl.
  std::map<uint32_t, std::string> labels;
  auto lists = chunks.equal_range("LIST");
  for (auto it = lists.first; it != lists.second; ++it) {
    const Chunk& list = it->second;
    if (list.length < 4 || !source.Read(list.at, 4, bytes) || std::memcmp(bytes.data(), "adtl", 4) != 0)
      continue;
    if (!source.Read(list.at, list.length, bytes)) {
      error = "the file cannot be read";
      return false;
    }
    if (!ReadLabels(bytes.data() + 4, bytes.data() + list.length, labels, error))
      return false;
  }
  auto cue = chunks.find("cue ");
  if (cue != chunks.end()) {
    const Chunk& c = cue->second;
    if (!source.Read(c.at, c.length, bytes)) {
      error = "the file cannot be read";
      return false;
    }
    // Dividing the length avoids the overflow that count x 24 could have in 32 bits; 52 bytes hold
    // (52 - 4) / 24 = 2 points.
    if (c.length < 4 || (c.length - 4) / 24 < U32(bytes.data())) {
      error = "the \"cue \" chunk holds fewer points than its count";
      return false;
    }
    const uint32_t points = U32(bytes.data());
    for (uint32_t i = 0; i < points; ++i) {
      const unsigned char* p = bytes.data() + 4 + 24 * size_t(i);
      WavCue point;
      const auto label = labels.find(U32(p));
      if (label != labels.end())
        point.name = label->second;
      point.frame = U32(p + 20); // sample offset
      out.cues.push_back(point);
    }
  }
  return true;
}

// `layout` must come from a successful ReadWavLayout on this file. The result is interleaved,
// frames x channels values.
bool ReadWavSamples(int fd, const WavLayout& layout, std::vector<int16_t>& frames, std::string& error) {
  const size_t count = size_t(layout.frames) * size_t(layout.channels);
  const size_t bytesPerSample = size_t(layout.bits / 8);
  frames.resize(count);
  bool read = false;
  if (layout.bits == 16 && std::endian::native == std::endian::little) {
    // The file's own order: read straight into place.
    read = ReadAt(fd, layout.dataAt, frames.data(), count * 2);
  } else {
    std::vector<unsigned char> bytes(count * bytesPerSample);
    read = ReadAt(fd, layout.dataAt, bytes.data(), bytes.size());
    for (size_t i = 0; read && i < count; ++i) {
      const unsigned char* at = bytes.data() + bytesPerSample * i;
      if (layout.bits == 8) {
        // Maps 0 to -32768, 128 to 0 and 255 to 32512.
        frames[i] = int16_t((int(at[0]) - 128) * 256); // unsigned, 128 is silence
      } else if (layout.bits == 16) {
        frames[i] = int16_t(U16(at));
      } else if (layout.bits == 24) {
        // Skips the lowest byte: 0x123456, stored as 56 34 12, becomes 0x1234.
        frames[i] = int16_t(U16(at + 1)); // the upper 16 of the 24 bits
      } else {
        const uint32_t bits32 = U32(at);
        float v;
        std::memcpy(&v, &bits32, 4);
        // Must precede the clamp, where fmin would turn a NaN into 1, a full-scale sample.
        if (!std::isfinite(v))
          v = 0.0f;
        v = std::fmax(-1.0f, std::fmin(1.0f, v));
        // Scaling by 32767 keeps 1.0 within int16_t; 0.5 becomes 16384 and -1.0 becomes -32767.
        frames[i] = int16_t(std::lround(v * 32767.0f));
      }
    }
  }
  if (!read) {
    // Leaves no zero-filled or partly read samples behind for the caller.
    frames.clear();
    error = "the file holds fewer samples than its \"data\" chunk";
    return false;
  }
  return true;
}

} // namespace plat::mix
