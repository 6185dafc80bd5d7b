#include "wav_reader.h"

#include <cmath>
#include <cstring>
#include <map>

namespace plat::mix {

namespace {

uint32_t U32(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t U16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }

struct Chunk {
  const unsigned char* data = nullptr;
  uint32_t length = 0;
};

// The chunks of a RIFF body (or of a LIST body) from `at` to `end`, each
// length checked against `end`.
bool WalkChunks(const unsigned char* at, const unsigned char* end,
                std::multimap<std::string, Chunk>& chunks, std::string& error) {
  while (end - at >= 8) {
    const std::string id(reinterpret_cast<const char*>(at), 4);
    const uint32_t length = U32(at + 4);
    at += 8;
    if (uint64_t(length) > uint64_t(end - at)) {
      error = "chunk \"" + id + "\" runs past the end of the file";
      return false;
    }
    chunks.insert({id, Chunk{at, length}});
    at += length;
    if ((length & 1) != 0 && at < end)
      ++at; // pad byte
  }
  return true;
}

} // namespace

bool ReadWav(const std::vector<unsigned char>& bytes, WavData& out, std::string& error) {
  out = WavData();
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    error = "not a RIFF WAVE file";
    return false;
  }
  const uint64_t riffLength = U32(bytes.data() + 4);
  if (riffLength < 4 || riffLength + 8 > bytes.size()) {
    error = "the RIFF length runs past the end of the file";
    return false;
  }
  std::multimap<std::string, Chunk> chunks;
  if (!WalkChunks(bytes.data() + 12, bytes.data() + 8 + riffLength, chunks, error))
    return false;

  auto fmt = chunks.find("fmt ");
  auto data = chunks.find("data");
  if (fmt == chunks.end() || data == chunks.end() || fmt->second.length < 16) {
    error = "no \"fmt \" or \"data\" chunk";
    return false;
  }
  const unsigned char* f = fmt->second.data;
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
  const size_t bytesPerSample = size_t(bits / 8);
  const size_t bytesPerFrame = size_t(channels) * bytesPerSample;
  const size_t count = data->second.length / bytesPerFrame;
  out.frames.resize(count * size_t(channels));
  const unsigned char* d = data->second.data;
  for (size_t i = 0; i < out.frames.size(); ++i) {
    const unsigned char* at = d + bytesPerSample * i;
    if (bits == 8) {
      out.frames[i] = int16_t((int(at[0]) - 128) * 256); // unsigned, 128 is silence
    } else if (bits == 16) {
      out.frames[i] = int16_t(U16(at));
    } else if (bits == 24) {
      out.frames[i] = int16_t(U16(at + 1)); // the upper 16 of the 24 bits
    } else {
      const uint32_t bits32 = U32(at);
      float v;
      std::memcpy(&v, &bits32, 4);
      if (!std::isfinite(v))
        v = 0.0f;
      v = std::fmax(-1.0f, std::fmin(1.0f, v));
      out.frames[i] = int16_t(std::lround(v * 32767.0f));
    }
  }

  // Labels by cue id, from every LIST/adtl.
  std::map<uint32_t, std::string> labels;
  auto lists = chunks.equal_range("LIST");
  for (auto it = lists.first; it != lists.second; ++it) {
    const Chunk& list = it->second;
    if (list.length < 4 || std::memcmp(list.data, "adtl", 4) != 0)
      continue;
    std::multimap<std::string, Chunk> sub;
    if (!WalkChunks(list.data + 4, list.data + list.length, sub, error))
      return false;
    auto labls = sub.equal_range("labl");
    for (auto l = labls.first; l != labls.second; ++l) {
      if (l->second.length < 4) {
        error = "a \"labl\" entry shorter than its cue id";
        return false;
      }
      const char* text = reinterpret_cast<const char*>(l->second.data + 4);
      labels[U32(l->second.data)] = std::string(text, strnlen(text, l->second.length - 4));
    }
  }
  auto cue = chunks.find("cue ");
  if (cue != chunks.end()) {
    const Chunk& c = cue->second;
    if (c.length < 4 || (c.length - 4) / 24 < U32(c.data)) {
      error = "the \"cue \" chunk holds fewer points than its count";
      return false;
    }
    const uint32_t points = U32(c.data);
    for (uint32_t i = 0; i < points; ++i) {
      const unsigned char* p = c.data + 4 + 24 * size_t(i);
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

} // namespace plat::mix
