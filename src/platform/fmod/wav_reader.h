// Our reader of RIFF WAVE files: 8-bit (unsigned), 16-bit or 24-bit integer
// or 32-bit float PCM, 1 to 6 channels, and "cue " points named by "labl"
// entries of a "LIST"/"adtl" chunk. Every chunk length is checked against the file before it is read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat::mix {

struct WavCue {
  std::string name;  // the "labl" text; empty when the cue has none
  uint32_t frame = 0;
};

struct WavData {
  int channels = 0;
  int rate = 0;
  std::vector<int16_t> frames; // interleaved
  std::vector<WavCue> cues;    // in "cue " order
};

// Reads a whole file held in memory; false with a reason when it is not a
// WAV file this reader accepts.
bool ReadWav(const std::vector<unsigned char>& bytes, WavData& out, std::string& error);

} // namespace plat::mix
