// The audio device: the engine's one point of contact for sound. It plays
// notes of bank programs in 24 playback slots (up to three voices each),
// plays streams, keeps the listener, the distance settings and the named
// mix-group levels, and is updated once per frame. A back end (the silent
// one, or the software mixer) carries out the virtual operations.
#pragma once

#include "vix/kernel/fixed_string.h"
#include "vix/kernel/fixedlut.h"
#include "vix/kernel/string_pool.h"
#include "vix/kernel/string_views.h"
#include "vix/lev2/aud/audiobank.h"
#include "vix/lev2/aud/audiovoice.h"
#include "vix/math/vector.h"
#include "vix/object/Object.h"

#include <map>

namespace vix::lev2 {

class AudioStream;
class AudioDevice;

using AudioMixGroupName = FixedString<24>;

struct AudioInstrumentPlayParam {
  int32_t miNote = -1;     // -1 means 60
  int32_t miVelocity = -1; // -1 means 127
  float mfReserved = 0.0f;
  int32_t miReserved = 0;
  AudioMixGroupName mMutexGroup;
  AudioMixGroupName mSubMixGroup;
  bool mbEnable3D = false;
  bool mbMenu = false;
};

class AudioInstrumentPlayback {
public:
  static constexpr int kmaxvoices = 3;

  AudioInstrumentPlayback();

  // Stops the sound on the device that played it (nothing when no device
  // played it or its voices have ended).
  void Stop();
  void Reset();
  void SetPlayParam(const AudioInstrumentPlayParam& params) { mParams = params; }
  void UpdateVoice(float dt, int voice);

  const AudioInstrumentPlayParam& GetPlayParam() const { return mParams; }
  int GetNumVoices() const { return miNumVoices; }
  int GetActiveCount() const { return miActiveCount; }
  void SetActiveCount(int count) { miActiveCount = count; }
  void DecrementActiveCount() {
    if (miActiveCount > 0)
      --miActiveCount;
  }
  const AudioMixGroupName& GetSubMixName() const { return mSubMixName; }
  // The device whose PlaySound handed out this playback last (null before).
  AudioDevice* GetDevice() const { return mpDevice; }
  const AudioProgram* GetProgram() const { return mpProgram; }
  int GetNote() const { return miNote; }
  AudioSample* GetSample(int i) const { return mpSamples[CheckVoice(i)]; }
  const AudioInstrumentZone* GetZone(int i) const { return mpZones[CheckVoice(i)]; }
  void* GetChannel(int i) const { return mpChannels[CheckVoice(i)]; }
  void SetChannel(int i, void* channel) { mpChannels[CheckVoice(i)] = channel; }
  float GetFrequency(int i) const { return mfFrequencies[CheckVoice(i)]; }
  void SetFrequency(int i, float hz) { mfFrequencies[CheckVoice(i)] = hz; }
  AudioVoiceState& GetVoiceState(int i) { return mVoices[CheckVoice(i)]; }
  const AudioVoiceState& GetVoiceState(int i) const { return mVoices[CheckVoice(i)]; }

private:
  friend class AudioDevice;
  static int CheckVoice(int i) {
    VIX_ASSERT_MSG(i >= 0 && i <= 2, "invalid pb index");
    return i;
  }

  const AudioInstrumentZone* mpZones[kmaxvoices];
  AudioVoiceState mVoices[kmaxvoices];
  AudioSample* mpSamples[kmaxvoices];
  const AudioProgram* mpProgram;
  int32_t miNote;
  AudioInstrumentPlayParam mParams;
  int32_t miNumVoices;
  int32_t miActiveCount;
  AudioMixGroupName mSubMixName;
  void* mpChannels[kmaxvoices];
  float mfFrequencies[kmaxvoices];
  AudioDevice* mpDevice = nullptr;
};

// Reverb settings applied with SetReverbProperties.
class AudioReverbProperties : public rtti::RTTI<AudioReverbProperties, Object> {
public:
  static void Describe();

  float mfDecayTime = 1.49f;
  float mfReflections = -2602.0f;
  float mfReverbDelay = 0.011f;
  float mfModulationDepth = 0.0f;
  float mfEnvDiffusion = 1.0f;
  float mfRoom = -1000.0f;
};

using AudioStreamMarkerMap = std::map<PoolString, float>;
using AudioStreamHandle = void*;

class AudioDevice {
public:
  static constexpr int kmaxplaybacks = 24;
  static constexpr int kmaxmixgroups = 32;

  // The process's device, made on the first call: the silent back end when
  // the no-audio switch is on, else the mixer back end.
  static AudioDevice* GetDevice();
  // Selects the silent back end; only effective before the first GetDevice.
  static void SetNoAudio(bool noAudio) { sbNoAudio = noAudio; }
  static bool GetNoAudio() { return sbNoAudio; }
  // Makes the given device the one GetDevice returns (null: the next
  // GetDevice makes its own again) and hands back the previous one, which the
  // caller then owns. For tests that record what the device is asked.
  static AudioDevice* ReplaceDevice(AudioDevice* device);

  AudioDevice();
  virtual ~AudioDevice() = default;
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  AudioInstrumentPlayback* PlaySound(const AudioProgram* program, const AudioInstrumentPlayParam& params);
  void StopSound(AudioInstrumentPlayback* playback);
  void ResetPlaybacks();

  void SetMixGroupLevel(const AudioMixGroupName& name, float level);
  float GetMixGroupLevel(const AudioMixGroupName& name) const;

  void SetListener(const TVector3<float>& position, const TVector3<float>& up, const TVector3<float>& forward);
  const TVector3<float>& GetListenerPos() const { return mListenerPos; }
  const TVector3<float>& GetListenerUp() const { return mListenerUp; }
  const TVector3<float>& GetListenerForward() const { return mListenerForward; }

  float GetDistanceScale() const { return mfDistanceScale; }
  float GetDistanceMin() const { return mfDistanceMin; }
  float GetDistanceMax() const { return mfDistanceMax; }
  float GetDistanceAttenPower() const { return mfDistanceAttenPower; }
  void SetDistanceScale(float value) { mfDistanceScale = value; }
  void SetDistanceMin(float value) { mfDistanceMin = value; }
  void SetDistanceMax(float value) { mfDistanceMax = value; }
  void SetDistanceAttenPower(float value) { mfDistanceAttenPower = value; }

  AudioStreamHandle PlayStream(AudioStream* stream) { return DoPlayStream(stream); }
  void StopStream(AudioStreamHandle handle) { DoStopStream(handle); }

  // Reads the bank's file, then creates the device sounds of its samples.
  bool LoadBank(AudioBank* bank);
  void LoadBankSamples(AudioBank* bank);

  AudioInstrumentPlayback& GetPlayback(int index);
  // The playback PlaySound hands out when every slot is sounding.
  static AudioInstrumentPlayback& GetIdlePlayback();

  virtual void Reserved() {}
  virtual void GetStreamMarkers(AudioStream* stream, AudioStreamMarkerMap& markers);
  virtual float GetStreamLength(AudioStream* stream);
  virtual void SetStreamVolume(AudioStreamHandle handle, float volume) = 0;
  virtual void SetStreamTime(AudioStreamHandle handle, float seconds) = 0;
  virtual float GetStreamTime(AudioStreamHandle handle) = 0;
  virtual float GetStreamPlaybackLength(AudioStreamHandle handle);
  virtual void SetStreamSubMix(AudioStreamHandle handle, float a, float b, float c);
  virtual void DestroyStream(AudioStream* stream);
  virtual void DestroyBank(AudioBank* bank);
  virtual void SetPauseState(bool pause) = 0;
  virtual void Update(float dt) = 0;
  virtual void SetReverbProperties(const AudioReverbProperties* properties) = 0;
  virtual void SceneLoadHook() {}
  virtual void SceneEndHook() {}
  virtual void DoStopStream(AudioStreamHandle handle) = 0;
  virtual AudioStreamHandle DoPlayStream(AudioStream* stream) = 0;
  virtual bool DoLoadStream(AudioStream* stream, const PieceString& path) = 0;
  virtual void DoPlaySound(AudioInstrumentPlayback* playback) = 0;
  virtual void DoStopSound(AudioInstrumentPlayback* playback) = 0;
  virtual void DoLoadSample(AudioSample* sample) = 0;
  virtual void DoSetSoundSpatial(AudioInstrumentPlayback* playback, const TVector3<float>& position) = 0;
  virtual void DoStopAllVoices() = 0;

  // Public: the game's audio manager writes them every frame.
  float mfDistanceScale = 0.01f;
  float mfDistanceMin = 1.0f;
  float mfDistanceMax = 10000.0f;
  float mfDistanceAttenPower = 1.4f;

protected:
  int FindFreePlayback() const;

  AudioInstrumentPlayback mPlaybacks[kmaxplaybacks];
  TVector3<float> mListenerPos;
  TVector3<float> mListenerUp;
  TVector3<float> mListenerForward;
  fixedlut<AudioMixGroupName, float, kmaxmixgroups> mMixGroups;

private:
  static bool sbNoAudio;
};

// The mixer back end GetDevice makes when the no-audio switch is off.
AudioDevice* CreateAudioDeviceFMOD();

} // namespace vix::lev2
