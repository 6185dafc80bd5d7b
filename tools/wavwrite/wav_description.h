// WAV and silent MP3 files from a readable description.
//
//   # a WAV file
//   wav rate 44100 channels 2 [float]      16-bit PCM unless "float"
//   tone <hz> <amplitude 0..1> <frames> [channels 0,1,..]   a sine in the
//                                          listed channels (all by default)
//   silence <frames>
//   cue <frame> <label>                    a cue point named by a "labl" entry
//   voice <beat frames> <amplitude> <channels 0,1,..> <note>...
//                                          one voice of a tune, mixed from the
//                                          start of the current section
//   section                                later voices start at the end of
//                                          what is written so far
//
// A note is a name and an octave ("C4", "F#3", "Bb2", A4 = 440 Hz) or "-"
// for a rest, lasting one beat or "*n" beats ("G3*2"). Every note is shaped:
// a 10 ms attack from silence, a gentle decay and a release back to silence
// at its end (40 ms, or a third of a short note), so that no note starts or
// stops with a click; the sine carries a little of its second harmonic.
//
//   # an MP3 file of silent frames
//   mp3 rate 44100 channels 2 frames <count>
//
// Silent MP3 frames are MPEG-1 Layer III frames at 128 kbit/s whose side
// information is all zero: they decode to 1152 frames of silence each.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace vixtools {

struct WavCuePoint {
  uint32_t frame = 0;
  std::string label;
};

struct WavDescription {
  bool mp3 = false;
  int rate = 44100;
  int channels = 1;
  bool floatSamples = false;
  std::vector<float> samples; // interleaved, -1..1
  std::vector<WavCuePoint> cues;
  int mp3Frames = 0;

  size_t Frames() const { return samples.size() / size_t(channels); }
  // Appends a sine in the channels of the mask (bit k: channel k).
  void AddTone(float hz, float amplitude, int frames, unsigned mask = ~0u);
  void AddSilence(int frames);
  // Mixes (adds) one shaped note into the channels of the mask from the
  // frame, growing the samples as needed.
  void MixNote(float hz, float amplitude, size_t start, int frames, unsigned mask);
  size_t sectionStart = 0; // where the voices of the current section begin
};

// The frequency of a note name ("A4" 440 Hz, "C#5", "Bb2"); 0 for a rest
// ("-"); -1 for a name that is not a note.
double NoteFrequency(const std::string& name);

std::vector<unsigned char> BuildWav(const WavDescription& wav);
std::vector<unsigned char> BuildSilentMp3(int rate, int channels, int frames);
// The WAV or MP3 the description gives.
std::vector<unsigned char> BuildSound(const WavDescription& description);

bool ParseWavDescription(std::istream& in, WavDescription& out, std::string& error);

} // namespace vixtools
