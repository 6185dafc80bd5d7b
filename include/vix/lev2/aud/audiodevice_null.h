// The silent back end: plays nothing, keeps every note slot free, and
// imitates streams with a clock so that code waiting on stream positions and
// markers keeps working. Markers come from a small ".mkr" file next to the
// stream's file (little-endian): count, then per marker a float time in
// seconds, a name length n and n name bytes (at most 8).
#pragma once

#include "vix/kernel/string_tags.h"
#include "vix/kernel/vixlut.h"
#include "vix/kernel/vixpool.h"
#include "vix/lev2/aud/audiodevice.h"

namespace vix::lev2 {

struct NullStreamData {
  NullStreamData() : mMarkers(EKEYPOLICY_LUT) {}
  vixlut<Char8, float> mMarkers;
  float mfLength = 5.0f;
};

struct NullStreamPlayback {
  float mfElapsed = 0.0f;
  NullStreamData* mpData = nullptr;
};

class AudioDeviceNULL : public AudioDevice {
public:
  static constexpr int kmaxstreams = 8;

  AudioDeviceNULL();

  void GetStreamMarkers(AudioStream* stream, AudioStreamMarkerMap& markers) override;
  void SetStreamVolume(AudioStreamHandle, float) override {}
  void SetStreamTime(AudioStreamHandle handle, float seconds) override;
  float GetStreamTime(AudioStreamHandle handle) override;
  float GetStreamPlaybackLength(AudioStreamHandle handle) override;
  void DestroyStream(AudioStream* stream) override;
  void SetPauseState(bool) override {}
  void Update(float dt) override;
  void SetReverbProperties(const AudioReverbProperties*) override {}
  void DoStopStream(AudioStreamHandle handle) override;
  AudioStreamHandle DoPlayStream(AudioStream* stream) override;
  bool DoLoadStream(AudioStream* stream, const PieceString& path) override;
  void DoPlaySound(AudioInstrumentPlayback*) override {}
  void DoStopSound(AudioInstrumentPlayback*) override {}
  void DoLoadSample(AudioSample*) override {}
  void DoSetSoundSpatial(AudioInstrumentPlayback*, const TVector3<float>&) override {}
  void DoStopAllVoices() override {}
  virtual int ExtraReserved() { return 0; }

  // Handles that can still be handed out.
  int GetFreeStreamCount() const { return mStreamPool.count(); }

private:
  void ReadMarkers(NullStreamData& data, const PieceString& path);
  // Back to the pool and off the used list.
  void ReturnHandle(NullStreamPlayback* pb);

  vixpool<NullStreamPlayback, kmaxstreams> mStreamPool;
  fixedvector<NullStreamPlayback*, kmaxstreams> mUsed;
};

} // namespace vix::lev2
