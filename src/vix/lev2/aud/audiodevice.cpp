/*
 * Owns the part of sound playback that does not depend on the mixer behind it. PlaySound takes a
 * free slot from a fixed pool, picks the zones that match the note, works out each voice's
 * frequency and first state, then passes the slot to the device's DoPlaySound. A slot counts as
 * free while its active count is 0, so the derived device must raise that count when voices start
 * and see that it falls when they end. One global device is built on first request, and mix group
 * levels and the listener are stored here for the device to read.
 */
#include "vix/lev2/aud/audiodevice.h"

#include "vix/kernel/debug.h"
#include "vix/lev2/aud/audiodevice_null.h"
#include "vix/lev2/aud/audiostream.h"
#include "vix/math/functions.h"
#include "vix/reflect/ObjectPropertyType.h"

VIX_RTTI_IMPLEMENT(vix::lev2::AudioReverbProperties, "lev2::AudioReverbProperties");

namespace vix::lev2 {

bool AudioDevice::sbNoAudio = false;

namespace {
AudioDevice* gpAudioDevice = nullptr;
} // namespace

void AudioReverbProperties::Describe() {
  using reflect::DirectObjectPropertyType;
  auto& d = GetClassStatic()->Description();
  struct Entry {
    const char* name;
    float AudioReverbProperties::*member;
    const char* min;
    const char* max;
  };
  static const Entry kEntries[] = {
      {"DecayTime", &AudioReverbProperties::mfDecayTime, "0.1", "20.0"},
      {"Reflections", &AudioReverbProperties::mfReflections, "-10000.0", "1000.0"},
      {"ReverbDelay", &AudioReverbProperties::mfReverbDelay, "0.0", "0.1"},
      {"ModulationDepth", &AudioReverbProperties::mfModulationDepth, "0.0", "1.0"},
      {"EnvDiffusion", &AudioReverbProperties::mfEnvDiffusion, "0.0", "1.0"},
      {"Room", &AudioReverbProperties::mfRoom, "-10000.0", "0.0"},
  };
  // The table pairs each property name with a pointer to its member, so a new float property needs
  // just one more row. The ranges are text because they are stored as editor annotations; nothing
  // here clamps a value to them.
  for (const Entry& e : kEntries) {
    d.AddProperty(e.name, new DirectObjectPropertyType<float>(e.member));
    d.AnnotateProperty(e.name, "editor.range.min", e.min);
    d.AnnotateProperty(e.name, "editor.range.max", e.max);
  }
}

///////////////////////////////////////////////////////////////////////////////

AudioInstrumentPlayback::AudioInstrumentPlayback()
    : mpZones{nullptr, nullptr, nullptr}, mpSamples{nullptr, nullptr, nullptr}, mpProgram(nullptr),
      miNote(0), miNumVoices(0), miActiveCount(0), mSubMixName("none"),
      mpChannels{nullptr, nullptr, nullptr}, mfFrequencies{0.0f, 0.0f, 0.0f} {
  Reset();
}

void AudioInstrumentPlayback::Reset() {
  // A zero count is what FindFreePlayback looks for, so this also gives the slot back to the pool.
  // It stops no channel: a sounding playback has to go through Stop first.
  miActiveCount = 0;
  miNumVoices = 0;
  for (int i = 0; i < kmaxvoices; ++i) {
    mpZones[i] = nullptr;
    mpSamples[i] = nullptr;
    mVoices[i].mfPhase1 = 0.0f;
    mVoices[i].mfPhase2 = 0.0f;
    mVoices[i].SetFilter(2000.0f, 0.9f);
  }
  mpProgram = nullptr;
  miNote = 0;
}

void AudioInstrumentPlayback::Stop() {
  if (mpDevice != nullptr && miActiveCount != 0)
    mpDevice->DoStopSound(this);
}

///////////////////////////////////////////////////////////////////////////////

AudioDevice* AudioDevice::GetDevice() {
  if (gpAudioDevice != nullptr)
    return gpAudioDevice;
  AudioDevice* device = sbNoAudio ? new AudioDeviceNULL() : CreateAudioDeviceFMOD();
  // Stored before ResetPlaybacks runs, so a GetDevice call made from inside it would find this
  // device and not build a second one.
  gpAudioDevice = device;
  device->ResetPlaybacks();
  return device;
}

AudioDevice* AudioDevice::ReplaceDevice(AudioDevice* device) {
  AudioDevice* previous = gpAudioDevice;
  // Neither device is deleted or reset here: the caller takes over the returned one. Passing null
  // makes the next GetDevice build a new device.
  gpAudioDevice = device;
  return previous;
}

AudioDevice::AudioDevice() : mMixGroups(EKEYPOLICY_LUT) {}

AudioInstrumentPlayback& AudioDevice::GetPlayback(int index) {
  VIX_ASSERT(index >= 0 && index < kmaxplaybacks);
  return mPlaybacks[index];
}

AudioInstrumentPlayback& AudioDevice::GetIdlePlayback() {
  static AudioInstrumentPlayback sIdle;
  return sIdle;
}

int AudioDevice::FindFreePlayback() const {
  for (int i = 0; i < kmaxplaybacks; ++i)
    if (mPlaybacks[i].miActiveCount == 0)
      return i;
  return -1;
}

AudioInstrumentPlayback* AudioDevice::PlaySound(const AudioProgram* program,
                                                const AudioInstrumentPlayParam& params) {
  AudioInstrumentPlayback& idle = GetIdlePlayback();
  const int index = FindFreePlayback();
  if (index < 0) {
    // With the pool full the caller still gets an object it can use, not null. Its count of 0
    // makes Stop and StopSound do nothing on it, and it is shared by all such calls.
    idle.miActiveCount = 0;
    return &idle;
  }
  AudioInstrumentPlayback* pb = &mPlaybacks[index];
  pb->Reset();
  pb->mpDevice = this;
  // Reset has left the count at 0, so a null program returns a silent slot that the next PlaySound
  // may take again.
  if (program == nullptr)
    return pb;
  pb->SetPlayParam(params);
  pb->miNumVoices = 0;
  // A note of -1 means none was given, and 60 is played.
  const int note = params.miNote == -1 ? 60 : params.miNote;

  for (int pz = 0; pz < program->miNumZones; ++pz) {
    const AudioProgramZone& pzone = program->mpZones[pz];
    if (!(pzone.miKeyLo <= note && note <= pzone.miKeyHi))
      continue;
    const AudioInstrument* instrument = pzone.mpInstrument;
    for (int iz = 0; iz < instrument->miNumZones; ++iz) {
      const AudioInstrumentZone& zone = instrument->mpZones[iz];
      // Both the program zone and the instrument zone must hold the note, with inclusive bounds.
      // Overlapping zones each add a voice, in zone order, until kmaxvoices is reached; further
      // matches are skipped.
      if (!(zone.miKeyLo <= note && note <= zone.miKeyHi && pb->miNumVoices < AudioInstrumentPlayback::kmaxvoices))
        continue;
      const int i = pb->miNumVoices;
      const float cents = float(ZoneCents(note, zone)) + float(zone.miFineTune);
      // The cents become a factor on the sample's own rate: a ratio of 2 on a 22050 Hz sample
      // gives 44100 Hz.
      pb->mfFrequencies[i] = CentsToRatio(cents) * float(zone.mpSample->miSampleRate);
      pb->mpSamples[i] = zone.mpSample;
      pb->mpZones[i] = &zone;
      pb->mpProgram = program;
      pb->miNote = note;
      pb->mSubMixName = params.mSubMixGroup;
      pb->miNumVoices = i + 1;
    }
  }
  // The note starts with the filter, volume and pan its zones give (what the
  // next Update would work out), not with what the slot's voices last held:
  // that one frame heard through the reset filter (2000 Hz, radius 0.9) and
  // at the previous note's level stepped to the zone's at the next Update.
  for (int i = 0; i < pb->miNumVoices; ++i)
    pb->UpdateVoice(0.0f, i);
  DoPlaySound(pb);
  return pb;
}

void AudioDevice::StopSound(AudioInstrumentPlayback* playback) {
  if (playback->miActiveCount != 0)
    DoStopSound(playback);
}

void AudioDevice::ResetPlaybacks() {
  for (AudioInstrumentPlayback& pb : mPlaybacks)
    pb.Reset();
  DoStopAllVoices();
}

void AudioDevice::SetMixGroupLevel(const AudioMixGroupName& name, float level) {
  auto it = mMixGroups.find(name);
  if (it != mMixGroups.end())
    (*it).second = level;
  else
    mMixGroups.insert(name, level);
}

float AudioDevice::GetMixGroupLevel(const AudioMixGroupName& name) const {
  auto it = mMixGroups.find(name);
  // A group whose level was never set plays at full level, so voices can name groups before
  // SetMixGroupLevel knows them.
  return it == mMixGroups.end() ? 1.0f : (*it).second;
}

void AudioDevice::SetListener(const TVector3<float>& position, const TVector3<float>& up,
                              const TVector3<float>& forward) {
  mListenerPos = position;
  mListenerUp = up;
  mListenerForward = forward;
}

bool AudioDevice::LoadBank(AudioBank* bank) {
  // A bank that fails to read hands no samples to the device.
  if (!bank->Read())
    return false;
  LoadBankSamples(bank);
  return true;
}

void AudioDevice::LoadBankSamples(AudioBank* bank) {
  for (int i = 0; i < bank->GetNumSamples(); ++i)
    DoLoadSample(bank->GetSample(i));
}

// Neutral answers for a device that has no streams or keeps nothing per bank; AudioDeviceFMOD
// overrides all six.
void AudioDevice::GetStreamMarkers(AudioStream*, AudioStreamMarkerMap&) {}
float AudioDevice::GetStreamLength(AudioStream*) { return 0.0f; }
float AudioDevice::GetStreamPlaybackLength(AudioStreamHandle) { return 0.0f; }
void AudioDevice::SetStreamSubMix(AudioStreamHandle, float, float, float) {}
void AudioDevice::DestroyStream(AudioStream*) {}
void AudioDevice::DestroyBank(AudioBank*) {}

} // namespace vix::lev2
