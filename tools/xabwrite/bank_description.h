// Audio banks (".xab") from a readable description:
//
//   # a comment
//   sample <name> rate <hz> frames <n> (tone <hz> <amplitude 0..1> | silence)
//          [loop <start> <end>]     (first and last frame of the loop)
//          [sweep <hz>] [attack <seconds>] [decay <seconds>] [noise <share 0..1>]
//          [overtone <ratio> <gain 0..1>]
//
// The shaping words make a tone a sound effect: "sweep" glides the pitch
// (evenly in octaves) from the tone to the given frequency over the sample,
// "attack" rises from silence over its time, "decay" then falls by e every
// that many seconds, "noise" blends in that share of softened noise, and
// "overtone" adds a partial at the ratio times the pitch. A shaped sample
// also fades out over its last 10 ms, so it ends in silence; a plain tone is
// written as before.
//   instrument <name>
//   zone sample <sample name> [<field> <value>]...
//   program <name>
//   zone instrument <instrument name> [keylo <k>] [keyhi <k>] [vello <v>] [velhi <v>]
//
// Instrument zone fields (the others keep their defaults): keylo keyhi vello
// velhi pan coarse fine root attenuation cutoff resonance lfo1freq lfo1pitch
// lfo2freq lfo2pitch lfo2cutoff lfo2volume. A zone belongs to the instrument
// or program above it.
#pragma once

#include "chunk_writer.h"
#include "vix/lev2/aud/audiobank_format.h"

#include <istream>
#include <string>
#include <vector>

namespace vixtools {

struct XabSample {
  std::string name;
  int32_t rate = 44100;
  int32_t frames = 0;
  bool silence = true;
  float toneHz = 0.0f;
  float amplitude = 0.0f;
  bool loop = false;
  int32_t loopStart = 0;
  int32_t loopEnd = 0; // the loop's last frame
  // Frames written instead of the tone or silence when not empty.
  std::vector<int16_t> pcm;
  // The shaping (see above); a sample with any of it is shaped.
  bool shaped = false;
  float sweepHz = 0.0f; // 0: no glide
  float attack = 0.0f;
  float decay = 0.0f; // 0: no decay
  float noise = 0.0f;
  float overtoneRatio = 0.0f;
  float overtoneGain = 0.0f;
};

struct XabInstrument {
  std::string name;
  std::vector<vix::lev2::AudioInstrumentZoneRecord> zones; // sample indices as written
};

struct XabProgram {
  std::string name;
  std::vector<vix::lev2::AudioProgramZoneRecord> zones; // instrument indices as written
};

struct XabBank {
  std::vector<XabSample> samples;
  std::vector<XabInstrument> instruments;
  std::vector<XabProgram> programs;
};

// The frames of a sample: its PCM, or its tone, or silence.
std::vector<int16_t> SampleFrames(const XabSample& sample);

// Writes the bank's three chunks into the writer (file type "xab").
void WriteBank(const XabBank& bank, ChunkWriter& writer);

// The whole ".xab" file.
ChunkWriter::Bytes BuildBank(const XabBank& bank);

// Fills the bank from a description; false with a message naming the line
// when a line cannot be understood or names something unknown.
bool ParseBankDescription(std::istream& in, XabBank& bank, std::string& error);

} // namespace vixtools
