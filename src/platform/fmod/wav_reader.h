// Our reader of RIFF WAVE files: 8-bit (unsigned), 16-bit or 24-bit integer
// or 32-bit float PCM, 1 to 6 channels, and "cue " points named by "labl"
// entries of a "LIST"/"adtl" chunk. Every chunk length is checked against the file before it is read.
//
// A file is read in two steps: its layout (every chunk but the samples:
// format, length, cue points and where the samples lie), and later the
// samples of its "data" chunk, into a buffer sized once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat::mix {

struct WavCue {
  std::string name;  // the "labl" text; empty when the cue has none
  uint32_t frame = 0;
};

struct WavLayout {
  int channels = 0;
  int rate = 0;
  int bits = 0;           // 8, 16, 24 or 32
  bool isFloat = false;   // 32-bit float rather than integer PCM
  uint64_t dataAt = 0;    // where the "data" chunk's samples begin in the file
  uint32_t frames = 0;    // whole frames in the "data" chunk
  std::vector<WavCue> cues; // in "cue " order

  // The same samples where they were: format, place and length alike.
  bool SameSamplesAs(const WavLayout& other) const {
    return channels == other.channels && rate == other.rate && bits == other.bits && isFloat == other.isFloat &&
           dataAt == other.dataAt && frames == other.frames;
  }
};

// Reads the layout of the file open as `fd` (every chunk but the samples);
// false with a reason when it is not a WAV file this reader accepts.
bool ReadWavLayout(int fd, WavLayout& out, std::string& error);

// Reads the samples `layout` names from the file open as `fd`, interleaved
// and turned to 16 bits, into `frames` (sized once); false with a reason
// (and `frames` empty) when the file holds fewer.
bool ReadWavSamples(int fd, const WavLayout& layout, std::vector<int16_t>& frames, std::string& error);

} // namespace plat::mix
