// Sounds of the software mixer: 16-bit PCM held in memory, interleaved, with
// a rate, loop points in frames and named sync points. Bank samples are
// mono PCM copied from memory; streams are WAV (our reader) or MP3 (libmpg123)
// files, held whole once read, so that any number of channels may play one
// stream. An MP3 is decoded whole when it is opened. A WAV file gives its
// format, length and cue points when it is opened and its samples when they
// are first needed (ReadSamples): a stream that never plays never reads them.
#pragma once

#include "mix_result.h"
#include "wav_reader.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace plat::mix {

struct MixSyncPoint {
  std::string name;
  uint32_t frame = 0;
};

class MixSound {
public:
  // Mono 16-bit little-endian PCM copied from memory.
  static MixResult FromMemory(const void* pcm, uint32_t frames, int rate, MixSound*& out);
  // A WAV or MP3 file: WAV when it starts with "RIFF", else MP3.
  static MixResult FromFile(const char* path, MixSound*& out, std::string& error);

  // The file of a WAV sound ("" for the others).
  const std::string& Path() const { return mPath; }
  // Whether the samples are in memory (Data() holds Frames() frames).
  bool SamplesRead() const { return mbSamplesRead.load(); }
  // The bytes the samples take once read.
  size_t SampleBytes() const { return size_t(muFrames) * size_t(miChannels) * 2; }
  // Reads a WAV file's samples, once. The file is read again as it is now:
  // one whose samples no longer lie where, or as, they lay when the sound was
  // made (removed, shortened, another format or length) gives an error and
  // stays unread. Not for two threads at once.
  MixResult ReadSamples(std::string& error);

  int Channels() const { return miChannels; }
  int Rate() const { return miRate; }
  uint32_t Frames() const { return muFrames; }
  const int16_t* Data() const { return mData.data(); }
  // Length in milliseconds (truncated).
  uint32_t LengthMs() const { return uint32_t(uint64_t(muFrames) * 1000 / uint64_t(miRate)); }
  // The bytes the samples in memory take.
  size_t Bytes() const { return mData.size() * 2; }

  void SetLoop(bool loop) { mbLoop = loop; }
  bool Loops() const { return mbLoop; }
  // Loop points in frames: the loop runs from start up to (not including) end.
  MixResult SetLoopPoints(uint32_t start, uint32_t end);
  uint32_t LoopStart() const { return muLoopStart; }
  uint32_t LoopEnd() const { return muLoopEnd; }

  const std::vector<MixSyncPoint>& SyncPoints() const { return mSyncPoints; }

  // Streams (music, voice-over) are never taken by another sound.
  void SetStream(bool stream) { mbStream = stream; }
  bool IsStream() const { return mbStream; }

private:
  int miChannels = 1;
  int miRate = 44100;
  uint32_t muFrames = 0;
  std::vector<int16_t> mData;
  bool mbLoop = false;
  bool mbStream = false;
  uint32_t muLoopStart = 0;
  uint32_t muLoopEnd = 0;
  std::vector<MixSyncPoint> mSyncPoints;
  std::atomic<bool> mbSamplesRead{true};
  // A WAV file whose samples are still to be read: where, and how they lie.
  std::string mPath;
  WavLayout mLayout;
};

} // namespace plat::mix
