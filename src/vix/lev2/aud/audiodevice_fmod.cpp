/*
 * Plays instrument voices and streams through the mixer system. Each started channel carries a
 * pointer to its own record, an AudDevPbFmod for a voice or a FmodStreamPlaybackHandle for a
 * stream, and the end callbacks use it to give the playback slot or stream handle back. Update
 * runs once per frame: it advances the voices, publishes their filter settings and sends
 * frequency, pan and volume to the channels. Filters and their states are paired with channels by
 * index, and the filter callback takes the published settings block by block. Many of the entry
 * points hold one process-wide lock while they work on the mixer.
 */
#include "vix/lev2/aud/audiodevice_fmod.h"

#include "vix/asset/AssetSet.h"
#include "vix/file/path.h"
#include "vix/kernel/debug.h"
#include "vix/lev2/aud/audiostream.h"

#include "platform/win32/debug.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace vix::lev2 {

using namespace plat::mix;

namespace {

constexpr size_t kMemoryBlockBytes = 67108864; // the sound layer's whole memory

// Holds "fmod_critsect" for a scope (enter, set the blocked flag; clear it, leave).
class FmodLock {
public:
  FmodLock() : mLock(AudioDeviceFMOD::GetCritSect()) { mLock.Lock(); }
  ~FmodLock() { mLock.UnLock(); }

private:
  CritSectLock mLock;
};

void CheckResult(MixResult result) { VIX_ASSERT_MSG(result == kMixOk, "FMOD_OK==result"); }

// A voice's frequency as the mixer takes it: a note far above its root key
// plays at the highest rate, a negative or undefined one not at all.
float ChannelFrequency(float hz) {
  // The test is written as a negation so that NaN, which fails every comparison, also ends up at
  // 0.
  if (!(hz >= 0.0f))
    return 0.0f;
  return std::min(hz, MixSystem::kMaxFrequency);
}

float RolloffCallback(void* user, MixChannelId, float distance) {
  const AudioDevice* device = static_cast<const AudioDevice*>(user);
  float d = distance;
  if (d < device->GetDistanceMin())
    d = device->GetDistanceMin();
  if (d > device->GetDistanceMax())
    d = device->GetDistanceMax();
  // The gain is 1 / (scale * distance)^power with the divisor held at 1 or more, so distance can
  // only make a sound quieter. With scale 1 and power 2, a distance of 4 gives 1/16 = 0.0625,
  // while 0.5 gives 0.25, which is raised to 1 for full gain.
  float g = std::pow(device->GetDistanceScale() * d, device->GetDistanceAttenPower());
  if (g < 1.0f)
    g = 1.0f;
  return 1.0f / g;
}

int InstrumentEndCallback(MixChannelId channel, void* userData, int, int, int) {
  FmodPlayback* fpb = static_cast<FmodPlayback*>(userData);
  if (fpb == nullptr)
    return 0;
  VIX_ASSERT(fpb->PlaybackType() == FmodPlayback::EPB_INSTRUMENT);
  AudDevPbFmod* record = static_cast<AudDevPbFmod*>(fpb);
  // Only the end of the channel this voice still plays on counts.
  if (record->mpPlayback != nullptr && record->mChannel == channel) {
    // Cleared before the count drops, so a second end report for the same channel no longer
    // matches and cannot count the voice twice. DoPlaySound zeroes it too when the slot is reused,
    // which makes a late end of the earlier note harmless to the new one.
    record->mChannel = 0;
    record->mpPlayback->DecrementActiveCount();
  }
  return 0;
}

int SyncPointCallback(MixChannelId, void*, int, int, int) { return 0; }

int StreamEndCallback(MixChannelId, void* userData, int, int, int) {
  FmodPlayback* fpb = static_cast<FmodPlayback*>(userData);
  if (fpb == nullptr)
    return 0;
  VIX_ASSERT(fpb->PlaybackType() == FmodPlayback::EPB_STREAM);
  FmodStreamPlaybackHandle* handle = static_cast<FmodStreamPlaybackHandle*>(fpb);
  // The handle goes back to the ring that DoPlayStream searches. With its channel at 0, a stop,
  // volume or time call through the old pointer does nothing until the entry is taken again.
  handle->mbFree = true;
  handle->mChannel = 0;
  return 0;
}

// The "wii biquad filter emulator": the voice filter over the channel's
// interleaved frames, one history for all channels, coefficients taken as
// one set per block.
int FilterReadCallback(void* userData, const float* in, float* out, unsigned length, int inChannels,
                       int outChannels) {
  FmodBiquadState* state = static_cast<FmodBiquadState*>(userData);
  const AudioFilterCoefficients c = state->Take();
  // The history is worked on in a local copy, which the output cannot
  // alias, and stored back once.
  AudioFilterHistory history = state->mHistory;
  if (c.mfCutoff == 0.0f || inChannels != 1 || outChannels != 1) {
    for (unsigned frame = 0; frame < length; ++frame)
      for (int k = 0; k < outChannels; ++k) {
        const float x = in[size_t(frame) * size_t(inChannels) + size_t(k)];
        out[size_t(frame) * size_t(outChannels) + size_t(k)] = AudioFilterStep(c, history, x);
      }
  } else {
    // With one channel in and one out the general index above is just the frame number, so this
    // loop gives the same samples without the inner loop.
    for (unsigned frame = 0; frame < length; ++frame)
      out[frame] = AudioFilterStep(c, history, in[frame]);
  }
  state->mHistory = history;
  return 0;
}

FmodStreamPlaybackHandle* AsHandle(AudioStreamHandle handle) {
  return static_cast<FmodStreamPlaybackHandle*>(handle);
}

} // namespace

// Being a function-local static, the lock exists by the time anyone first asks for it, and it is
// shared by all devices, not owned by one.
critsect& AudioDeviceFMOD::GetCritSect() {
  static critsect sCritSect("fmod_critsect");
  return sCritSect;
}

AudioDevice* CreateAudioDeviceFMOD() { return new AudioDeviceFMOD(); }

AudioDeviceFMOD::AudioDeviceFMOD(bool output) {
  // Allocated by the first device and handed to InitializeMemory again by each later one. The
  // destructor does not free it.
  static void* sMemory = std::malloc(kMemoryBlockBytes);
  InitializeMemory(sMemory, kMemoryBlockBytes);
  const MixResult result = mSystem.Init(kmaxchannels, output);
  if (result != kMixOk) {
    // The game cannot go on without its sound device: one line saying why
    // and how to play silent, then the platform's stop (static destructors
    // would run while the memory zones are in use).
    const std::string& reason = mSystem.OutputError();
    vixprintf("ERROR: FMOD error! (%d) %s%s%s%s: to play without sound, start grix with SDL_AUDIODRIVER=dummy\n",
              int(result), MixErrorString(result), reason.empty() ? "" : " (", reason.c_str(),
              reason.empty() ? "" : ")");
    plat::StopProcess(kNoSoundOutputStatus);
  }
  mSystem.SetRolloffCallback(&RolloffCallback, this);
  for (int i = 0; i < kmaxchannels; ++i) {
    mFilterDsps[i].mRead = &FilterReadCallback;
    // Filter i is tied to state i for the device's life. DoPlaySound attaches the pair of the
    // channel's index, so a state belongs to whichever voice holds that channel.
    mFilterDsps[i].mpUserData = &mFilterStates[i];
    mFilterDsps[i].mbActive = true;
    mFilterDsps[i].mbBypass = false;
  }
}

AudioDeviceFMOD::~AudioDeviceFMOD() {
  // The output callback must not run while the members go.
  mSystem.SetOutputPaused(true);
}

void AudioDeviceFMOD::DoLoadSample(AudioSample* sample) {
  FmodLock lock;
  MixSound* sound = nullptr;
  const MixResult result = mSystem.CreateSoundFromMemory(sample->mpData, uint32_t(sample->miNumFrames),
                                                         sample->miSampleRate, sound);
  // The result is tested here as well because the assertion comes after this block, and a failed
  // creation need not have set the sound. A bank loop of 0..99 becomes 0 and 100 for the mixer.
  if (result == kMixOk && sample->miLoopFlag != 0) {
    // The bank's loop end is the loop's last frame; the mixer's is the frame after it.
    sound->SetLoopPoints(uint32_t(sample->miLoopStart), uint32_t(sample->miLoopEnd) + 1);
    sound->SetLoop(true);
  }
  VIX_ASSERT_MSG(result == kMixOk, "fmod error");
  sample->mpDeviceSound = sound;
}

void AudioDeviceFMOD::DestroyBank(AudioBank* bank) {
  CheckpointScope scope("AudioDeviceFMOD::DestroyBank");
  for (int i = 0; i < bank->GetNumSamples(); ++i) {
    AudioSample* sample = bank->GetSample(i);
    if (sample->mpDeviceSound == nullptr)
      continue;
    const MixResult result = mSystem.ReleaseSound(static_cast<MixSound*>(sample->mpDeviceSound));
    VIX_ASSERT_MSG(result == kMixOk, "result == FMOD_OK");
    // Null marks the sample as having no sound: a repeated destroy skips it and DoPlaySound leaves
    // its voice out. This has to run before the bank is cleared, since Clear empties the sample
    // list walked here.
    sample->mpDeviceSound = nullptr;
  }
}

void AudioDeviceFMOD::DoPlaySound(AudioInstrumentPlayback* pb) {
  CheckpointScope scope("AudioDeviceFMOD::DoPlaySound");
  FmodLock lock;
  int started = 0;
  // Whatever this playback played before is no longer counted against it.
  auto& records = mVoiceRecords[pb];
  // All kmaxvoices entries are cleared, not just those the new note uses, so a note with fewer
  // voices leaves no old channel behind for DoStopSound or the end callback to find.
  for (int i = 0; i < AudioInstrumentPlayback::kmaxvoices; ++i) {
    records[size_t(i)].mpPlayback = pb;
    records[size_t(i)].mChannel = 0;
    pb->SetChannel(i, nullptr);
  }
  // While everything is paused a note asked for (the pause menu's cursor
  // sounds) would wait for the resume and sound there with all the others
  // asked for meanwhile, at once: none is started.
  const int voices = miPauseCount > 0 ? 0 : pb->GetNumVoices();
  for (int i = 0; i < voices; ++i) {
    AudioSample* sample = pb->GetSample(i);
    if (sample == nullptr || sample->mpDeviceSound == nullptr)
      continue;
    MixChannelId channel = 0;
    // Started paused, so volume, pan, frequency, filter and callbacks are in place before the
    // first sample is heard. The unpause further down must stay after all of them.
    const MixResult played = mSystem.PlaySound(static_cast<MixSound*>(sample->mpDeviceSound), true, channel);
    if (played == kMixErrNoChannel)
      continue; // streams hold every channel: the voice stays silent
    CheckResult(played);
    const AudioVoiceState& voice = pb->GetVoiceState(i);
    CheckResult(mSystem.SetVolume(channel, voice.mfVolume * GetMixGroupLevel(pb->GetPlayParam().mSubMixGroup)));
    CheckResult(mSystem.SetPan(channel, voice.mfPan));
    CheckResult(mSystem.SetFrequency(channel, ChannelFrequency(pb->GetFrequency(i))));
    int index = 0;
    CheckResult(mSystem.GetIndex(channel, index));
    AudDevPbFmod& record = records[size_t(i)];
    record.mpPlayback = pb;
    record.mChannel = channel;
    record.mpDsp = &mFilterDsps[index];
    record.miVoice = i;
    FmodBiquadState& filter = mFilterStates[index];
    filter.mpVoice = &pb->GetVoiceState(i);
    // Published before the filter is attached, or the first block could run with the settings of
    // the voice that held this channel index before.
    filter.Publish(voice);
    // The mixer keeps this address while the channel plays, so the record must not move in that
    // time. The callbacks and Update cast it straight to FmodPlayback, so that base has to stay at
    // the very start of both record types.
    mSystem.SetUserData(channel, &record);
    CheckResult(mSystem.AddDsp(channel, record.mpDsp));
    CheckResult(mSystem.Set3D(channel, true));
    CheckResult(mSystem.Set3DMinMaxDistance(channel, 0.01f, 10000.0f));
    mSystem.SetCallback(channel, kMixCallbackEnd, &InstrumentEndCallback, i);
    mSystem.SetCallback(channel, kMixCallbackSync, &SyncPointCallback, 0);
    CheckResult(mSystem.SetPaused(channel, false));
    // The channel number itself is stored in the pointer, not an address; VoiceChannel turns it
    // back, and null reads as channel 0, meaning none.
    pb->SetChannel(i, reinterpret_cast<void*>(uintptr_t(channel)));
    ++started;
  }
  // Counts the voices that really started. A skipped voice has no channel and so never reports an
  // end; counting it would keep the slot busy for good. With 0 started the slot is free again at
  // once.
  pb->SetActiveCount(started);
}

namespace {
MixChannelId VoiceChannel(const AudioInstrumentPlayback* pb, int i) {
  return MixChannelId(reinterpret_cast<uintptr_t>(pb->GetChannel(i)));
}
} // namespace

void AudioDeviceFMOD::DoStopSound(AudioInstrumentPlayback* pb) {
  CheckpointScope scope("AudioDeviceFMOD::DoStopSound");
  FmodLock lock;
  // The active count is left alone here: lowering it is the work of InstrumentEndCallback.
  for (int i = 0; i < pb->GetNumVoices(); ++i) {
    const MixChannelId channel = VoiceChannel(pb, i);
    bool playing = false;
    if (channel != 0 && mSystem.IsPlaying(channel, playing) == kMixOk && playing)
      mSystem.Stop(channel);
  }
}

void AudioDeviceFMOD::DoSetSoundSpatial(AudioInstrumentPlayback* pb, const TVector3<float>& position) {
  CheckpointScope scope("AudioDeviceFMOD::DoSetSoundSpatial");
  FmodLock lock;
  for (int i = 0; i < pb->GetNumVoices(); ++i) {
    const MixChannelId channel = VoiceChannel(pb, i);
    bool playing = false;
    if (channel == 0 || mSystem.IsPlaying(channel, playing) != kMixOk || !playing)
      continue;
    TVector3<float> at = position;
    // Every voice is set up as a 3D channel, so a sound that is not meant to be spatial still
    // needs a position. It is put 100 units straight ahead of the listener: from the origin facing
    // (0, 0, 1), that is (0, 0, 100).
    if (!pb->GetPlayParam().mbEnable3D)
      at = GetListenerPos() + GetListenerForward() * 100.0f;
    mSystem.Set3DAttributes(channel, MixVector{at.GetX(), at.GetY(), at.GetZ()});
  }
}

void AudioDeviceFMOD::DoStopAllVoices() {
  for (int index = 0; index < kmaxchannels; ++index) {
    MixChannelId channel = 0;
    if (mSystem.GetChannel(index, channel) != kMixOk || channel == 0)
      continue;
    bool playing = false;
    // Repeats until the channel reports that it is no longer playing, so a stop that has not taken
    // effect at once is asked for again.
    while (mSystem.IsPlaying(channel, playing) == kMixOk && playing)
      mSystem.Stop(channel);
  }
}

void AudioDeviceFMOD::Update(float dt) {
  CheckpointScope scope("AudioDeviceFMOD::Update");
  const TVector3<float>& p = GetListenerPos();
  const TVector3<float>& f = GetListenerForward();
  const TVector3<float>& u = GetListenerUp();
  mSystem.SetListener(MixVector{p.GetX(), p.GetY(), p.GetZ()}, MixVector{f.GetX(), f.GetY(), f.GetZ()},
                      MixVector{u.GetX(), u.GetY(), u.GetZ()});
  for (int index = 0; index < kmaxchannels; ++index) {
    MixChannelId channel = 0;
    bool playing = false;
    void* user = nullptr;
    if (mSystem.GetChannel(index, channel) != kMixOk || mSystem.IsPlaying(channel, playing) != kMixOk ||
        !playing || mSystem.GetUserData(channel, user) != kMixOk || user == nullptr)
      continue;
    FmodPlayback* fpb = static_cast<FmodPlayback*>(user);
    // Streams carry user data as well, but of the other record type. This check must come before
    // the cast below, which would otherwise read a stream handle as a voice record.
    if (fpb->PlaybackType() != FmodPlayback::EPB_INSTRUMENT)
      continue;
    AudDevPbFmod* record = static_cast<AudDevPbFmod*>(fpb);
    AudioInstrumentPlayback* ppb = record->mpPlayback;
    VIX_ASSERT(ppb!=0);
    const int v = record->miVoice;
    ppb->UpdateVoice(dt, v);
    const AudioVoiceState& voice = ppb->GetVoiceState(v);
    mFilterStates[index].Publish(voice);
    mSystem.SetFrequency(channel, ChannelFrequency(ppb->GetFrequency(v)));
    mSystem.SetPan(channel, voice.mfPan);
    // The group level is read afresh on each pass, so a SetMixGroupLevel call reaches notes
    // already sounding at the next Update. A voice at 0.5 in a group at 0.8 plays at 0.4.
    mSystem.SetVolume(channel, voice.mfVolume * GetMixGroupLevel(ppb->GetSubMixName()));
  }
  // Last, so the mixer's own step sees the listener and voice values set above.
  mSystem.Update(dt);
}

void AudioDeviceFMOD::SetPauseState(bool pause) {
  CheckpointScope scope("AudioDeviceFMOD::SetPauseState");
  // Pauses nest, and each needs its own resume. Pause, pause, resume counts 1, 2, 1 and stays
  // paused; one more resume reaches 0 and sound returns. The test of the pause flag below keeps
  // the drop from 2 to 1 from pausing the mixer again.
  miPauseCount += pause ? 1 : -1;
  if (miPauseCount == 1 && pause)
    mSystem.SetMasterPaused(true);
  else if (miPauseCount == 0)
    mSystem.SetMasterPaused(false);
}

void AudioDeviceFMOD::SetReverbProperties(const AudioReverbProperties* properties) {
  FmodLock lock;
  MixReverbSettings settings;
  // Decay time, room and diffusion are passed on, with the room level cut to a whole number; the
  // other three properties are not read here.
  settings.mfDecayTime = properties->mfDecayTime;
  settings.miRoom = int(properties->mfRoom);
  settings.mfDiffusion = properties->mfEnvDiffusion;
  mSystem.SetReverb(settings);
}

///////////////////////////////////////////////////////////////////////////////
// Streams

bool AudioDeviceFMOD::DoLoadStream(AudioStream* stream, const PieceString& pathText) {
  FmodLock lock;
  // Cleared first, so a failed open leaves a stream without a sound, which DoPlayStream answers
  // with null and the length query with 0.
  stream->SetDeviceData(nullptr);
  const file::Path path(pathText);
  file::Path resolved;
  path.ToAbsolute(resolved, file::Path::EPATHTYPE_NATIVE);
  vixprintf("loadstream<%s>\n", resolved.c_str());
  const std::string text(pathText.data(), pathText.length());
  bool loop = false;
  // Looping is decided by the path alone. The match is case-sensitive and may fall anywhere in the
  // text: "audio/Music/a" loops, "audio/MUSIC/a" does not. The path as asked for is searched, not
  // the resolved one, so the folder the game is installed in has no influence.
  for (const char* word : {"stings", "Music", "Stings", "music"})
    if (text.find(word) != std::string::npos)
      loop = true;
  MixSound* sound = nullptr;
  std::string error;
  const MixResult result = mSystem.CreateStream(resolved.c_str(), loop, sound, error);
  if (result != kMixOk) {
    // Once per file: the stream is asked for again by each level that plays it.
    if (asset::FirstReportOf("stream", resolved.c_str()))
      vixprintf("ERROR: stream <%s> does not open: %s (%s)\n", resolved.c_str(), MixErrorString(result),
                error.c_str());
    return false;
  }
  stream->SetDeviceData(sound);
  stream->SetNumChannels(sound->Channels());
  return true;
}

AudioStreamHandle AudioDeviceFMOD::DoPlayStream(AudioStream* stream) {
  CheckpointScope scope("AudioDeviceFMOD::DoPlayStream");
  FmodLock lock;
  MixSound* sound = static_cast<MixSound*>(stream->GetDeviceData());
  if (sound == nullptr)
    return nullptr;
  // A WAV stream reads its samples when it first plays.
  std::string error;
  const MixResult read = mSystem.ReadSamples(sound, error);
  if (read != kMixOk) {
    const std::string& path = sound->Path();
    if (asset::FirstReportOf("stream", path.c_str()))
      vixprintf("ERROR: stream <%s> does not play: %s (%s)\n", path.c_str(), MixErrorString(read), error.c_str());
    return nullptr;
  }
  MixChannelId channel = 0;
  const MixResult played = mSystem.PlaySound(sound, true, channel);
  if (played != kMixOk) {
    vixprintf("WARNING: AudioDeviceFMOD::DoPlayStream: no channel for the stream: %s\n", MixErrorString(played));
    return nullptr;
  }
  mSystem.SetVolume(channel, 1.0f);
  mSystem.SetPan(channel, 0.0f);
  mSystem.SetReverbRoom(channel, -10000);
  // The ring is scanned once from the counter; none free: no handle.
  FmodStreamPlaybackHandle* handle = nullptr;
  for (int n = 0; n < kmaxstreams && handle == nullptr; ++n) {
    FmodStreamPlaybackHandle& entry = mStreamHandles[miStreamCounter % kmaxstreams];
    if (entry.mbFree) {
      entry.mbFree = false;
      entry.mChannel = channel;
      handle = &entry;
    }
    // Also moves on after an entry was taken, so the next search starts behind it. With the
    // counter at 2 and 4 entries, the order tried is 2, 3, 0, 1.
    miStreamCounter = (miStreamCounter + 1) % kmaxstreams;
  }
  if (handle == nullptr) {
    // Without a handle nobody could stop or adjust this channel later, so it is given up while
    // still paused and unheard.
    mSystem.Stop(channel);
    vixprintf("WARNING: AudioDeviceFMOD::DoPlayStream: all %d stream handles are in use\n", kmaxstreams);
    return nullptr;
  }
  // Set before the callback and the unpause, so an end report finds the handle it must free; with
  // null user data StreamEndCallback would return without freeing it.
  mSystem.SetUserData(channel, handle);
  mSystem.SetCallback(channel, kMixCallbackEnd, &StreamEndCallback, 0);
  mSystem.SetPaused(channel, false);
  return handle;
}

void AudioDeviceFMOD::DoStopStream(AudioStreamHandle h) {
  CheckpointScope scope("AudioDeviceFMOD::DoStopStream");
  FmodLock lock;
  FmodStreamPlaybackHandle* handle = AsHandle(h);
  if (handle != nullptr && handle->mChannel != 0)
    mSystem.Stop(handle->mChannel);
}

void AudioDeviceFMOD::SetStreamVolume(AudioStreamHandle h, float volume) {
  CheckpointScope scope("AudioDeviceFMOD::SetStreamVolume");
  FmodLock lock;
  FmodStreamPlaybackHandle* handle = AsHandle(h);
  if (handle != nullptr && handle->mChannel != 0)
    mSystem.SetVolume(handle->mChannel, volume);
}

void AudioDeviceFMOD::SetStreamTime(AudioStreamHandle h, float seconds) {
  CheckpointScope scope("AudioDeviceFMOD::SetStreamTime");
  FmodLock lock;
  FmodStreamPlaybackHandle* handle = AsHandle(h);
  // 1.5 seconds becomes 1500 ms. Zero, negative and NaN times go to the start, because converting
  // a negative float to an unsigned integer is undefined.
  if (handle != nullptr && handle->mChannel != 0)
    mSystem.SetPositionMs(handle->mChannel, seconds > 0.0f ? uint32_t(seconds * 1000.0f) : 0u);
}

float AudioDeviceFMOD::GetStreamTime(AudioStreamHandle h) {
  CheckpointScope scope("AudioDeviceWII::GetStreamTime");
  FmodStreamPlaybackHandle* handle = AsHandle(h);
  bool playing = false;
  uint32_t ms = 0;
  if (handle != nullptr && mSystem.IsPlaying(handle->mChannel, playing) == kMixOk && playing &&
      mSystem.GetPositionMs(handle->mChannel, ms) == kMixOk)
    return float(ms) * 0.001f;
  // -1 tells a stream that has ended or has no handle from one at its very start, which answers 0.
  return -1.0f;
}

float AudioDeviceFMOD::GetStreamPlaybackLength(AudioStreamHandle h) {
  CheckpointScope scope("AudioDeviceFMOD::GetStreamPlaybackLength");
  FmodLock lock;
  FmodStreamPlaybackHandle* handle = AsHandle(h);
  MixSound* sound = nullptr;
  // Asks the channel for its sound, so this works from a handle alone; GetStreamLength answers for
  // a loaded stream that need not be playing.
  if (handle != nullptr && mSystem.GetCurrentSound(handle->mChannel, sound) == kMixOk && sound != nullptr)
    return float(sound->LengthMs()) * 0.001f;
  return 0.0f;
}

float AudioDeviceFMOD::GetStreamLength(AudioStream* stream) {
  FmodLock lock;
  const MixSound* sound = static_cast<const MixSound*>(stream->GetDeviceData());
  return float(sound != nullptr ? sound->LengthMs() : 0u) * 0.001f;
}

void AudioDeviceFMOD::SetStreamSubMix(AudioStreamHandle h, float a, float b, float c) {
  CheckpointScope scope("AudioDeviceFMOD::SetStreamSubMix");
  FmodLock lock;
  FmodStreamPlaybackHandle* handle = AsHandle(h);
  MixSound* sound = nullptr;
  if (handle == nullptr || mSystem.GetCurrentSound(handle->mChannel, sound) != kMixOk || sound == nullptr)
    return;
  const int inumchannels = sound->Channels();
  VIX_ASSERT(inumchannels==6);
  // The six channels are taken as three left/right pairs, with one level for each pair: a for
  // channels 0 and 1, b for 2 and 3, c for 4 and 5. Levels 1, 0, 0 leave just the first pair
  // heard.
  const float left[6] = {a, 0, b, 0, c, 0};
  const float right[6] = {0, a, 0, b, 0, c};
  // The call is itself the asserted condition, so the macro has to evaluate it in every build for
  // the levels to be set.
  VIX_ASSERT_MSG(mSystem.SetSpeakerLevels(handle->mChannel, 0, left, 6) == kMixOk, "result == FMOD_OK");
  VIX_ASSERT_MSG(mSystem.SetSpeakerLevels(handle->mChannel, 1, right, 6) == kMixOk, "result == FMOD_OK");
}

void AudioDeviceFMOD::GetStreamMarkers(AudioStream* stream, AudioStreamMarkerMap& markers) {
  FmodLock lock;
  const MixSound* sound = static_cast<const MixSound*>(stream->GetDeviceData());
  if (sound == nullptr)
    return;
  for (const MixSyncPoint& point : sound->SyncPoints()) {
    // The product needs 64 bits: frame * 1000 passes the 32-bit limit from frame 4294968, about 97
    // seconds in at 44100 Hz. Frame 66150 at that rate gives 1500 ms, stored as 1.5 seconds.
    const uint32_t ms = uint32_t(uint64_t(point.frame) * 1000 / uint64_t(sound->Rate()));
    markers.insert(std::make_pair(AddPooledString(point.name.substr(0, 511).c_str()), float(ms) * 0.001f));
  }
  // Added even when the sound has no sync points, so a loaded stream's map also tells where it
  // ends.
  markers.insert(std::make_pair(AddPooledString("END"), float(sound->LengthMs()) * 0.001f));
}

void AudioDeviceFMOD::DestroyStream(AudioStream* stream) {
  CheckpointScope scope("AudioDeviceFMOD::DestroyStream");
  MixSound* sound = static_cast<MixSound*>(stream->GetDeviceData());
  if (sound == nullptr)
    return;
  VIX_ASSERT_MSG(mSystem.ReleaseSound(sound) == kMixOk, "result == FMOD_OK");
  // Keeps a second destroy, or a later play, from reaching the released sound.
  stream->SetDeviceData(nullptr);
}

} // namespace vix::lev2
