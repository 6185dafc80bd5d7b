// The fixed-size records of an audio bank file (".xab", a chunk file of type
// "xab" with the chunks "header", "progdata" and "wavedata"). Every field is a
// 32-bit little-endian value; offsets and indices are resolved by the reader
// into the in-memory records of audiobank.h. Shared with tools/xabwrite.
//
// "header": S, I, P; per sample s: s; per instrument i: i, name offset, zone
// count Z, then 0..Z-1; per program p: p, an unused value, name offset,
// program-zone count N, then 0..N-1.
// "progdata": the S sample records, then every instrument's zone records,
// then every program's program-zone records, in header order.
// "wavedata": 16-bit signed mono PCM.
//
// Loops: a looping sample plays its frames up to the loop end, then goes on
// from the loop start. Both are frame indices and both belong to the loop:
// the loop end is the loop's last frame (inclusive), so a loop over a whole
// sample of n frames is written 0..n-1, and 0 <= start <= end < frames.
#pragma once

#include <cstdint>

namespace vix::lev2 {

struct AudioSampleRecord {
  int32_t miKind = 3;        // not read
  int32_t miNameOffset = 0;  // string-table offset of the name
  int32_t miDataOffset = 0;  // byte offset in "wavedata"
  int32_t miDeviceSound = 0; // filled by the device; the file value is not used
  int32_t miUnused16 = 0;
  int32_t miNumFrames = 0;   // length in 16-bit frames
  int32_t miSampleRate = 0;  // Hz
  int32_t miUnused28 = 0;
  int32_t miUnused32 = 0;
  int32_t miLoopStart = 0;   // first frame of the loop
  int32_t miLoopEnd = 0;     // last frame of the loop (inclusive)
  int32_t miLoopFlag = 0;    // not 0: loops between start and end
  int32_t miUnused48 = 0;
};
static_assert(sizeof(AudioSampleRecord) == 52);

struct AudioInstrumentZoneRecord {
  int32_t miKeyLo = 0;
  int32_t miKeyHi = 127;
  int32_t miVelLo = 0; // not read
  int32_t miVelHi = 127; // not read
  float mfPan = 0.0f;  // x 0.005 gives the channel pan
  int32_t miCoarseTune = 0; // semitones
  int32_t miFineTune = 0;   // cents
  int32_t miRootKey = 60;
  float mfAttenuation = 0.0f; // tenths of a decibel
  int32_t miUnused36 = -1;
  float mfFilterCutoff = 0.0f; // Hz; 0 disables the filter
  float mfFilterResonance = 0.0f;
  int32_t miUnused48[4] = {0, 0, 0, 0};
  float mfUnused64 = 1.0f;
  int32_t miUnused68[7] = {0, 0, 0, 0, 0, 0, 0};
  float mfUnused96 = 1.0f;
  int32_t miUnused100[4] = {0, 0, 0, 0};
  float mfLfo2Frequency = 8.176f;   // Hz
  float mfLfo2ToPitch = 0.0f;       // cents
  float mfLfo2ToCutoff = 0.0f;      // cents
  float mfLfo2ToVolume = 0.0f;      // tenths of a decibel
  int32_t miUnused132 = 0;
  float mfLfo1Frequency = 8.176f;   // Hz
  float mfLfo1ToPitch = 0.0f;       // cents
  int32_t miSampleIndex = 0;        // 0 .. S-1
};
static_assert(sizeof(AudioInstrumentZoneRecord) == 148);

struct AudioProgramZoneRecord {
  int32_t miKeyLo = 0;
  int32_t miKeyHi = 127;
  int32_t miVelLo = 0;  // not read
  int32_t miVelHi = 127; // not read
  int32_t miInstrumentIndex = 0; // 0 .. I-1
};
static_assert(sizeof(AudioProgramZoneRecord) == 20);

} // namespace vix::lev2
