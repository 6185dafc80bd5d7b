// The back end the program runs with: bank samples as software 3D sounds on
// at most 16 channels of the mixer (src/platform/fmod), the resonant voice
// filter in a custom DSP per channel, the device's distance settings as the
// rolloff, streams from WAV and MP3 files with their sync points as markers,
// reverb, and pause through the master group.
#pragma once

#include "vix/kernel/mutex.h"
#include "vix/lev2/aud/audiodevice.h"
#include "vix/mem/system_heap.h"

#include "platform/fmod/mix_system.h"

#include <array>
#include <map>
#include <mutex>

namespace vix::lev2 {

class FmodPlayback {
public:
  enum EPlaybackType { EPB_STREAM = 0, EPB_INSTRUMENT = 1 };
  virtual ~FmodPlayback() = default;
  virtual EPlaybackType PlaybackType() const = 0;
};

// The filter of one channel index: its history and the coefficient set the
// main thread hands over whole, under a short lock, once per frame.
struct FmodBiquadState {
  AudioFilterHistory mHistory;
  AudioVoiceState* mpVoice = nullptr;
  std::mutex mLock;
  AudioFilterCoefficients mCoefficients;

  void Publish(const AudioVoiceState& voice) {
    std::lock_guard<std::mutex> lock(mLock);
    mCoefficients = AudioFilterCoefficients(voice);
  }
  AudioFilterCoefficients Take() {
    std::lock_guard<std::mutex> lock(mLock);
    return mCoefficients;
  }
};

// One voice of one playback: the channel it started on. The channel's end
// notice counts against the playback only while the record still holds that
// channel, so a notice that arrives after the playback was reset or replayed
// changes nothing.
class AudDevPbFmod : public FmodPlayback {
public:
  EPlaybackType PlaybackType() const override { return EPB_INSTRUMENT; }
  AudioInstrumentPlayback* mpPlayback = nullptr;
  plat::mix::MixChannelId mChannel = 0;
  plat::mix::MixDsp* mpDsp = nullptr;
  int miVoice = 0;
};

class FmodStreamPlaybackHandle : public FmodPlayback {
public:
  EPlaybackType PlaybackType() const override { return EPB_STREAM; }
  plat::mix::MixChannelId mChannel = 0;
  bool mbFree = true;
};

class AudioDeviceFMOD : public AudioDevice {
public:
  static constexpr int kmaxchannels = 16;
  static constexpr int kmaxstreams = 32;

  // The exit status of a game that finds no sound output.
  static constexpr int kNoSoundOutputStatus = 255;

  // Opens the mixer's output unless `output` is false (the mixer is then
  // rendered by its user, as the tests do). Without an output the process
  // ends with kNoSoundOutputStatus after one "ERROR: " line that gives the
  // reason and the way to play without sound.
  explicit AudioDeviceFMOD(bool output = true);
  ~AudioDeviceFMOD() override;

  void GetStreamMarkers(AudioStream* stream, AudioStreamMarkerMap& markers) override;
  float GetStreamLength(AudioStream* stream) override;
  void SetStreamVolume(AudioStreamHandle handle, float volume) override;
  void SetStreamTime(AudioStreamHandle handle, float seconds) override;
  float GetStreamTime(AudioStreamHandle handle) override;
  float GetStreamPlaybackLength(AudioStreamHandle handle) override;
  void SetStreamSubMix(AudioStreamHandle handle, float a, float b, float c) override;
  void DestroyStream(AudioStream* stream) override;
  void DestroyBank(AudioBank* bank) override;
  void SetPauseState(bool pause) override;
  void Update(float dt) override;
  void SetReverbProperties(const AudioReverbProperties* properties) override;
  void DoStopStream(AudioStreamHandle handle) override;
  AudioStreamHandle DoPlayStream(AudioStream* stream) override;
  bool DoLoadStream(AudioStream* stream, const PieceString& path) override;
  void DoPlaySound(AudioInstrumentPlayback* playback) override;
  void DoStopSound(AudioInstrumentPlayback* playback) override;
  void DoLoadSample(AudioSample* sample) override;
  void DoSetSoundSpatial(AudioInstrumentPlayback* playback, const TVector3<float>& position) override;
  void DoStopAllVoices() override;

  plat::mix::MixSystem& GetMixSystem() { return mSystem; }
  FmodBiquadState& GetFilterState(int index) { return mFilterStates[index]; }
  int GetPauseCount() const { return miPauseCount; }
  // The lock around the listed operations.
  static critsect& GetCritSect();

private:
  plat::mix::MixSystem mSystem;
  int miPauseCount = 0;
  // The voice records of every playback this device has played. The device
  // outlives every level, and a channel's end may be reported after the level
  // that played it: the records are the program's memory.
  using VoiceRecords = std::array<AudDevPbFmod, AudioInstrumentPlayback::kmaxvoices>;
  std::map<const AudioInstrumentPlayback*, VoiceRecords, std::less<const AudioInstrumentPlayback*>,
           SystemAllocator<std::pair<const AudioInstrumentPlayback* const, VoiceRecords>>>
      mVoiceRecords;
  plat::mix::MixDsp mFilterDsps[kmaxchannels];
  FmodBiquadState mFilterStates[kmaxchannels];
  FmodStreamPlaybackHandle mStreamHandles[kmaxstreams];
  int miStreamCounter = 0;
};

} // namespace vix::lev2
