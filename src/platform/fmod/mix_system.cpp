/*
 * Plays sounds on a fixed set of channels and mixes them to stereo float. SDL's audio thread calls
 * Render, which adds the fading tail and every running channel, then the reverb, then the limiter.
 * The game's threads change channels through ids under the same recursive lock, and Update
 * recomputes 3D gains and delivers the queued callbacks. Whatever is cut off is first mixed ahead
 * into a short tail by FadeOut, so it dies away after its channel is gone. Init must succeed
 * before sounds are created or played.
 */
#include "mix_system.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace plat::mix {

namespace {
// Zero means no limit, see Account.
size_t gMemoryBudget = 0;

constexpr int kIndexBits = 4; // 16 channels

float Dot(const MixVector& a, const MixVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
MixVector Cross(const MixVector& a, const MixVector& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Length(const MixVector& a) { return std::sqrt(Dot(a, a)); }
} // namespace

// Just the size is kept; the memory block passed in is not used.
void InitializeMemory(void*, size_t bytes) { gMemoryBudget = bytes; }
size_t MemoryBudget() { return gMemoryBudget; }

// One voice slot. It is reused by later sounds, and the pointers to the sound, the DSP and the
// user data are not owned.
struct MixSystem::Channel {
  int index = 0;
  // Goes up each time the slot is freed, so ids handed out earlier stop matching.
  uint32_t generation = 0;
  bool playing = false;
  bool paused = false;
  MixSound* sound = nullptr;
  // Kept as a fraction, since a step through the sound is seldom a whole frame.
  double position = 0.0; // frames
  float frequency = 44100.0f;
  float volume = 1.0f;
  float pan = 0.0f;
  void* userData = nullptr;
  MixDsp* dsp = nullptr;
  bool is3D = false;
  MixVector position3D;
  float minDistance = 1.0f, maxDistance = 10000.0f;
  // Results of the last Update3D; the mix uses them while is3D is set.
  float gain3D = 1.0f, pan3D = 0.0f;
  int reverbRoom = 0;
  bool speakerLevels = false;
  // One row per output, one column per source channel: by default even channels go left and odd
  // ones right.
  float levels[2][6] = {{1, 0, 1, 0, 1, 0}, {0, 1, 0, 1, 0, 1}};
  MixChannelCallback endCallback = nullptr, syncCallback = nullptr;
  int endValue = 0, syncValue = 0;
  // Order of starting; PlaySound uses it to take the older of two equally loud channels.
  uint64_t serial = 0;
  int rampIn = 0;        // frames of the start ramp done
  // While false, FadeOut has nothing audible to fade.
  bool rendered = false; // mixed at least once
  // The gain and pan the output last heard, and the ramp from them to the
  // ones set since: a change of level or direction glides over kRampFrames.
  // Left, right and reverb send factors.
  float glideFrom[3] = {}, glideTo[3] = {};
  int glide = kRampFrames; // frames of the glide done

  // Generation 3 on index 5 gives 3 * 16 + 5 = 53. Generations start at 1, so no channel has the
  // id 0.
  MixChannelId Id() const { return (generation << kIndexBits) | uint32_t(index); }
};

MixSystem::MixSystem() : mReverb(kRate) {}

MixSystem::~MixSystem() {
  // The callback holds a pointer to this object, so the device is closed before the members go.
  if (mDevice != 0)
    SDL_CloseAudioDevice(mDevice);
}

MixResult MixSystem::Init(int channels, bool output) {
  std::lock_guard<std::recursive_mutex> lock(mLock);
  if (channels < 1 || channels > kMaxChannels)
    return kMixErrInvalidParam;
  mOutputError.clear();
  if (output) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      mOutputError = SDL_GetError();
      return kMixErrNoDevice;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = kRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.userdata = this;
    want.callback = [](void* user, Uint8* stream, int length) {
      MixSystem* self = static_cast<MixSystem*>(user);
      // The length is in bytes and a stereo float frame takes 8, so 8192 bytes are 1024 frames.
      const int frames = length / int(2 * sizeof(float));
      self->Render(reinterpret_cast<float*>(stream), frames);
      self->mCallbackTicks.store(SDL_GetTicks64());
    };
    // With no changes allowed, SDL converts for the hardware if it must, and Render can rely on
    // stereo float at kRate. The device opens paused, so the callback waits for the channels to be
    // set up.
    mDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (mDevice == 0) {
      mOutputError = SDL_GetError();
      return kMixErrNoDevice;
    }
  }
  miNumChannels = channels;
  mChannels.assign(size_t(channels), Channel());
  for (int i = 0; i < channels; ++i) {
    mChannels[size_t(i)].index = i;
    mChannels[size_t(i)].generation = 1;
  }
  mbInitialised = true;
  if (mDevice != 0) {
    mCallbackTicks.store(SDL_GetTicks64()); // the output is given its first span from here
    SDL_PauseAudioDevice(mDevice, 0);
  }
  return kMixOk;
}

void MixSystem::SetOutputPaused(bool paused) {
  {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    mbOutputPaused = paused;
    mCallbackTicks.store(SDL_GetTicks64()); // a restarted output is given a whole span
  }
  // Called after the lock is released: SDL's pause may wait for a running callback, and that
  // callback may be waiting for mLock in Render.
  if (mDevice != 0)
    SDL_PauseAudioDevice(mDevice, paused ? 1 : 0);
}

// Reserves bytes against the budget; the caller holds mLock. With a budget of 1000 and 900 used,
// 100 more pass and 101 fail, leaving the count as it was.
MixResult MixSystem::Account(size_t bytes) {
  if (gMemoryBudget != 0 && mMemoryUsed + bytes > gMemoryBudget)
    return kMixErrMemory;
  mMemoryUsed += bytes;
  return kMixOk;
}

MixResult MixSystem::CreateSoundFromMemory(const void* pcm, uint32_t frames, int rate, MixSound*& out) {
  std::lock_guard<std::recursive_mutex> lock(mLock);
  if (!mbInitialised)
    return kMixErrNotReady;
  // Reserved before the copy is made, at two bytes per mono frame, and given back if the copy
  // fails.
  if (Account(size_t(frames) * 2) != kMixOk)
    return kMixErrMemory;
  const MixResult result = MixSound::FromMemory(pcm, frames, rate, out);
  if (result != kMixOk)
    mMemoryUsed -= size_t(frames) * 2;
  return result;
}

MixResult MixSystem::CreateStream(const char* path, bool loop, MixSound*& out, std::string& error) {
  out = nullptr;
  if (!mbInitialised)
    return kMixErrNotReady;
  // Opening and decoding can take long, and holding the lock would stall the output.
  const MixResult result = MixSound::FromFile(path, out, error); // read outside the lock
  if (result != kMixOk)
    return result;
  std::lock_guard<std::recursive_mutex> lock(mLock);
  // A WAV has no samples in memory yet, so this charges 0 for it; ReadSamples charges the rest
  // when it is first played.
  if (Account(out->Bytes()) != kMixOk) {
    delete out;
    out = nullptr;
    error = "the sound memory is used up";
    return kMixErrMemory;
  }
  out->SetLoop(loop);
  out->SetStream(true);
  return kMixOk;
}

MixResult MixSystem::ReleaseSound(MixSound* sound) {
  std::lock_guard<std::recursive_mutex> lock(mLock);
  if (sound == nullptr)
    return kMixErrInvalidParam;
  // Channels hold a bare pointer to the sound, so each one playing it is ended before the delete.
  // The fades are already mixed into the tail and need the sound no more.
  for (Channel& channel : mChannels)
    if (channel.playing && channel.sound == sound) {
      FadeOut(channel);
      EndChannel(channel);
    }
  // The minimum keeps the unsigned count from wrapping below zero.
  mMemoryUsed -= std::min(mMemoryUsed, sound->Bytes());
  delete sound;
  return kMixOk;
}

// Turns an id into its channel, or null when the slot was freed or reused since. The caller must
// hold mLock for as long as it uses the pointer.
MixSystem::Channel* MixSystem::Find(MixChannelId id) {
  const int index = int(id & ((1u << kIndexBits) - 1));
  if (index >= miNumChannels)
    return nullptr;
  Channel& channel = mChannels[size_t(index)];
  if (channel.Id() != id || !channel.playing)
    return nullptr;
  return &channel;
}

// Queues the end callback and frees the channel; its old id is lost.
void MixSystem::EndChannel(Channel& channel) {
  // Queued before the generation goes up, so the callback gets the id its owner knows, though that
  // id no longer finds a channel.
  if (channel.endCallback != nullptr)
    mEvents.push_back(Event{channel.Id(), channel.endCallback, channel.userData, kMixCallbackEnd, channel.endValue, 0});
  channel.playing = false;
  channel.sound = nullptr;
  channel.dsp = nullptr;
  ++channel.generation;
  // The generation has 28 bits in the id. It restarts at 1, not 0, which keeps 0 free to mean no
  // channel.
  if (channel.generation >= (1u << (32 - kIndexBits)))
    channel.generation = 1;
}

MixResult MixSystem::ReadSamples(MixSound* sound, std::string& error) {
  if (!mbInitialised)
    return kMixErrNotReady;
  if (sound == nullptr)
    return kMixErrInvalidParam;
  if (sound->SamplesRead())
    return kMixOk;
  // Read under a lock of its own: the output goes on mixing meanwhile.
  std::lock_guard<std::mutex> reading(mReadLock);
  // Another thread may have read the samples while this one waited; without this test they would
  // be charged and read twice.
  if (sound->SamplesRead())
    return kMixOk;
  {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    // The memory is reserved before the reading starts, so concurrent loads cannot together exceed
    // the budget.
    if (Account(sound->SampleBytes()) != kMixOk) {
      error = "the sound memory is used up";
      return kMixErrMemory;
    }
  }
  const MixResult result = sound->ReadSamples(error);
  if (result != kMixOk) {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    mMemoryUsed -= std::min(mMemoryUsed, sound->SampleBytes());
  }
  return result;
}

// Takes the first free channel, or else the quietest one not playing a stream. The channel starts
// with default settings, and starting it paused lets the caller set it up before it is heard.
MixResult MixSystem::PlaySound(MixSound* sound, bool paused, MixChannelId& out) {
  out = 0;
  std::string error;
  // Done before the lock is taken, as a file read under it would hold up the output. It also
  // rejects a null sound and an uninitialised system.
  const MixResult read = ReadSamples(sound, error);
  if (read != kMixOk)
    return read;
  std::lock_guard<std::recursive_mutex> lock(mLock);
  Channel* chosen = nullptr;
  for (Channel& channel : mChannels)
    if (!channel.playing) {
      chosen = &channel;
      break;
    }
  if (chosen == nullptr) {
    for (Channel& channel : mChannels) {
      // No channel is free at this point, so each has a sound.
      if (channel.sound->IsStream())
        continue;
      if (chosen == nullptr) {
        chosen = &channel;
        continue;
      }
      // A channel at volume 0.5 and distance gain 0.4 counts as 0.2, so it goes before one at
      // volume 0.3 and gain 1. Pan and pause do not count.
      const float level = channel.volume * channel.gain3D, best = chosen->volume * chosen->gain3D;
      if (level < best || (level == best && channel.serial < chosen->serial))
        chosen = &channel;
    }
    if (chosen == nullptr)
      return kMixErrNoChannel;
    // The fade reads the sound that EndChannel clears, so it comes first.
    FadeOut(*chosen);
    EndChannel(*chosen);
  }
  Channel& c = *chosen;
  const int index = c.index;
  const uint32_t generation = c.generation;
  // Wipes all that the last sound left behind. The index and the raised generation are put back,
  // or old ids could match the new sound.
  c = Channel();
  c.index = index;
  c.generation = generation;
  c.playing = true;
  c.paused = paused;
  c.sound = sound;
  c.frequency = float(sound->Rate());
  c.serial = ++mSerial;
  out = c.Id();
  return kMixOk;
}

MixResult MixSystem::GetChannel(int index, MixChannelId& out) {
  std::lock_guard<std::recursive_mutex> lock(mLock);
  out = 0;
  if (index < 0 || index >= miNumChannels)
    return kMixErrInvalidParam;
  const Channel& channel = mChannels[size_t(index)];
  if (!channel.playing)
    return kMixErrChannelLost;
  out = channel.Id();
  return kMixOk;
}

// Declares the lock and c in the calling function's own scope, so the lock lasts until that
// function returns. A lost id returns from the function at once.
#define VIX_MIX_CHANNEL(id)                                   \
  std::lock_guard<std::recursive_mutex> lock(mLock);          \
  Channel* c = Find(id);                                      \
  if (c == nullptr)                                           \
    return kMixErrChannelLost;

MixResult MixSystem::IsPlaying(MixChannelId id, bool& playing) {
  // A paused channel counts as playing; a lost id leaves false and returns kMixErrChannelLost.
  playing = false;
  VIX_MIX_CHANNEL(id);
  playing = true;
  return kMixOk;
}

MixResult MixSystem::Stop(MixChannelId id) {
  VIX_MIX_CHANNEL(id);
  FadeOut(*c);
  EndChannel(*c);
  return kMixOk;
}

MixResult MixSystem::SetPaused(MixChannelId id, bool paused) {
  VIX_MIX_CHANNEL(id);
  // A paused channel keeps its slot and its position; Render passes over it.
  c->paused = paused;
  return kMixOk;
}

MixResult MixSystem::SetVolume(MixChannelId id, float volume) {
  VIX_MIX_CHANNEL(id);
  // There is no upper bound here; Limit deals with a sum that gets too loud.
  c->volume = std::max(0.0f, volume);
  return kMixOk;
}

MixResult MixSystem::SetPan(MixChannelId id, float pan) {
  VIX_MIX_CHANNEL(id);
  c->pan = std::clamp(pan, -1.0f, 1.0f);
  return kMixOk;
}

MixResult MixSystem::SetFrequency(MixChannelId id, float hz) {
  VIX_MIX_CHANNEL(id);
  // Written so that NaN fails as well. At 0 Hz the channel stays on one frame and does not reach
  // its end.
  if (!(hz >= 0.0f && hz <= kMaxFrequency))
    return kMixErrInvalidParam;
  c->frequency = hz;
  return kMixOk;
}

MixResult MixSystem::GetFrequency(MixChannelId id, float& hz) {
  VIX_MIX_CHANNEL(id);
  hz = c->frequency;
  return kMixOk;
}

MixResult MixSystem::SetUserData(MixChannelId id, void* data) {
  VIX_MIX_CHANNEL(id);
  c->userData = data;
  return kMixOk;
}

MixResult MixSystem::GetUserData(MixChannelId id, void*& data) {
  data = nullptr;
  VIX_MIX_CHANNEL(id);
  data = c->userData;
  return kMixOk;
}

MixResult MixSystem::GetIndex(MixChannelId id, int& index) {
  VIX_MIX_CHANNEL(id);
  index = c->index;
  return kMixOk;
}

MixResult MixSystem::GetCurrentSound(MixChannelId id, MixSound*& sound) {
  sound = nullptr;
  VIX_MIX_CHANNEL(id);
  sound = c->sound;
  return kMixOk;
}

MixResult MixSystem::AddDsp(MixChannelId id, MixDsp* dsp) {
  VIX_MIX_CHANNEL(id);
  // A channel has one DSP: a second replaces the first, and null removes it. The mix uses the
  // object later, so it must outlive its use here.
  c->dsp = dsp;
  return kMixOk;
}

MixResult MixSystem::SetCallback(MixChannelId id, MixCallbackType type, MixChannelCallback callback, int value) {
  VIX_MIX_CHANNEL(id);
  // Any type other than the end type sets the sync callback.
  if (type == kMixCallbackEnd) {
    c->endCallback = callback;
    c->endValue = value;
  } else {
    c->syncCallback = callback;
    c->syncValue = value;
  }
  return kMixOk;
}

MixResult MixSystem::SetPositionMs(MixChannelId id, uint32_t ms) {
  VIX_MIX_CHANNEL(id);
  // 1500 ms at 22050 Hz is frame 33075. The exact end is allowed; the next mix then loops or ends
  // the channel.
  const double frame = double(ms) * double(c->sound->Rate()) / 1000.0;
  if (frame > double(c->sound->Frames()))
    return kMixErrInvalidParam;
  c->position = frame;
  return kMixOk;
}

MixResult MixSystem::GetPositionMs(MixChannelId id, uint32_t& ms) {
  VIX_MIX_CHANNEL(id);
  ms = uint32_t(c->position * 1000.0 / double(c->sound->Rate()));
  return kMixOk;
}

MixResult MixSystem::Set3D(MixChannelId id, bool enable) {
  VIX_MIX_CHANNEL(id);
  c->is3D = enable;
  // Computed at once, so a block mixed before the next Update already has the right gain and pan.
  if (enable)
    Update3D(*c);
  return kMixOk;
}

MixResult MixSystem::Set3DAttributes(MixChannelId id, const MixVector& position) {
  VIX_MIX_CHANNEL(id);
  // Takes effect at the next Update or Set3D, which derive the gain and pan from it.
  c->position3D = position;
  return kMixOk;
}

MixResult MixSystem::Set3DMinMaxDistance(MixChannelId id, float minimum, float maximum) {
  VIX_MIX_CHANNEL(id);
  // Update3D divides by a distance of at least the minimum and clamps between the two, so the
  // minimum must be positive and not above the maximum.
  if (!(minimum > 0.0f && maximum >= minimum))
    return kMixErrInvalidParam;
  c->minDistance = minimum;
  c->maxDistance = maximum;
  return kMixOk;
}

MixResult MixSystem::SetReverbRoom(MixChannelId id, int room) {
  VIX_MIX_CHANNEL(id);
  c->reverbRoom = room;
  return kMixOk;
}

MixResult MixSystem::SetSpeakerLevels(MixChannelId id, int speaker, const float* levels, int count) {
  VIX_MIX_CHANNEL(id);
  if (speaker < 0 || speaker > 1 || levels == nullptr || count < 1 || count > 6)
    return kMixErrInvalidParam;
  // Source channels past the given count are silenced: a count of 2 sets channels 2 to 5 to 0.
  for (int k = 0; k < 6; ++k)
    c->levels[speaker][k] = k < count ? levels[k] : 0.0f;
  // From now on a stereo sound goes through the level table too, and its pan is no longer used.
  c->speakerLevels = true;
  return kMixOk;
}

#undef VIX_MIX_CHANNEL

// Stores the values alone; channels follow at the next Update.
void MixSystem::SetListener(const MixVector& position, const MixVector& forward, const MixVector& up) {
  std::lock_guard<std::recursive_mutex> lock(mLock);
  mListenerPos = position;
  mListenerForward = forward;
  mListenerUp = up;
}

void MixSystem::GetListener(MixVector& position, MixVector& forward, MixVector& up) const {
  std::lock_guard<std::recursive_mutex> lock(mLock);
  position = mListenerPos;
  forward = mListenerForward;
  up = mListenerUp;
}

void MixSystem::SetReverb(const MixReverbSettings& settings) {
  std::lock_guard<std::recursive_mutex> lock(mLock);
  mReverb.Set(settings);
}

void MixSystem::SetMasterPaused(bool paused) {
  std::lock_guard<std::recursive_mutex> lock(mLock);
  // Repeating the current state must change nothing: a second resume would restart the ramps of
  // sounds already playing.
  if (paused == mbMasterPaused)
    return;
  if (paused) {
    // What sounds fades out over the ramp; the channels keep their places.
    for (const Channel& channel : mChannels)
      if (channel.playing)
        FadeOut(channel);
  } else {
    // And rises again from there.
    for (Channel& channel : mChannels)
      channel.rampIn = 0;
  }
  // Set after the fades, because FadeOut does nothing while this is true.
  mbMasterPaused = paused;
}

// Derives gain from distance and pan from direction, both relative to the listener. The caller
// holds mLock, so a custom rolloff function runs under it.
void MixSystem::Update3D(Channel& c) {
  const MixVector d{c.position3D.x - mListenerPos.x, c.position3D.y - mListenerPos.y, c.position3D.z - mListenerPos.z};
  const float distance = Length(d);
  if (mRolloff != nullptr) {
    c.gain3D = mRolloff(mpRolloffUser, c.Id(), distance);
  } else {
    const float clamped = std::clamp(distance, c.minDistance, c.maxDistance);
    // With a minimum of 2, a distance of 8 gives 0.25 and anything nearer than 2 gives 1. Past the
    // maximum the gain stops falling.
    c.gain3D = c.minDistance / clamped;
  }
  // Pan is the cosine of the angle to the right-hand axis. Facing -z with +y up, that axis is +x,
  // and a source at (3, 0, -4) from the listener gives 3 / 5 = 0.6. A source at the listener, or
  // parallel forward and up vectors, leaves the pan at 0.
  MixVector right = Cross(mListenerForward, mListenerUp);
  const float rightLength = Length(right);
  c.pan3D = 0.0f;
  if (distance > 0.0f && rightLength > 0.0f)
    c.pan3D = std::clamp(Dot(d, right) / (distance * rightLength), -1.0f, 1.0f);
}

// Tells Update how much playing time the output failed to consume. After 2 silent seconds that
// count as lost, the first call returns 2 and later ones just their own elapsed time, until the
// callback delivers again.
float MixSystem::LostSeconds(float elapsed) {
  if (mDevice == 0 || mbOutputPaused || !(elapsed > 0.0f))
    return 0.0f;
  // Judged by real time: updates that come back to back after a stall
  // (each with its frame's time) say nothing of the output, which went on
  // delivering meanwhile.
  const uint64_t now = SDL_GetTicks64();
  const uint64_t last = mCallbackTicks.load();
  // The callback may store a newer tick after now was read; unsigned subtraction would then give a
  // huge time.
  const float silent = now > last ? float(now - last) / 1000.0f : 0.0f;
  const bool stopped = SDL_GetAudioDeviceStatus(mDevice) == SDL_AUDIO_STOPPED;
  if (!stopped && silent < kLostSeconds) {
    mbOutputLost = false;
    return 0.0f;
  }
  if (mbOutputLost)
    return elapsed;
  // Lost: the time since the callback last delivered is owed as well.
  mbOutputLost = true;
  return std::max(silent, elapsed);
}

void MixSystem::Update(float elapsedSeconds) {
  plat::HeapVector<Event> events;
  {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    // At most a few seconds per update: a long hitch is not worth a long stall.
    const float lost = std::min(LostSeconds(elapsedSeconds), 5.0f);
    if (lost > 0.0f) {
      // The fraction is carried over: 100.7 lost frames render 100 and leave 0.7 for the next
      // update.
      mfLostFrames += double(lost) * kRate;
      int frames = int(mfLostFrames);
      mfLostFrames -= double(frames);
      float block[2 * 1024];
      while (frames > 0) {
        const int n = std::min(frames, 1024);
        // The block is thrown away. Rendering it moves positions on and ends sounds, so callbacks
        // still arrive while no output runs.
        Render(block, n);
        frames -= n;
      }
    }
    for (Channel& channel : mChannels)
      if (channel.playing && channel.is3D)
        Update3D(channel);
    // Swapped out under the lock but called after it is released, so a callback does not hold up
    // the output. Events it causes wait for the next Update.
    events.swap(mEvents);
  }
  for (const Event& e : events)
    e.callback(e.id, e.userData, e.type, e.value, e.point);
}

void MixSystem::FadeOut(const Channel& channel) {
  // A channel that is not heard now has nothing to fade, and fading it would make a sound out of
  // silence.
  if (!mbInitialised || mbMasterPaused || channel.paused || !channel.rendered)
    return;
  // Works on a copy, so the real channel keeps its position and ramps for a later resume. With its
  // callbacks cleared, the copy queues no events even if it ends within the fade.
  Channel copy = channel;
  copy.endCallback = nullptr;
  copy.syncCallback = nullptr;
  // Adds to what the tail already holds, so several channels cut at the same time fade together.
  MixChannel(copy, kRampFrames, mTail, mTailSend, true);
  miTailFrames = kRampFrames;
}

// Mixes one channel in three stages: resample into mSource, run the DSP, then add to the output
// and the reverb send with ramped factors. It may end the channel, so the caller must not count on
// c still playing. The caller holds mLock, which also guards the shared buffers.
void MixSystem::MixChannel(Channel& c, int frames, float* out, float* send, bool fadeOut) {
  const MixSound& sound = *c.sound;
  const int nch = sound.Channels();
  const int16_t* data = sound.Data();
  const uint32_t total = sound.Frames();
  const bool loop = sound.Loops();
  const double loopStart = loop ? double(sound.LoopStart()) : 0.0;
  const double loopEnd = loop ? double(sound.LoopEnd()) : double(total);
  // Source frames per output frame: a channel at half the output rate steps by 0.5.
  const double step = double(c.frequency) / double(kRate);
  // Only the frames produced are read from the buffers.
  mSource.resize(size_t(frames) * size_t(nch));
  int produced = 0;
  bool ended = total == 0;
  const auto& syncs = sound.SyncPoints();
  // The frames whose next source frame lies inside the sound (no loop turn
  // or end near): the same steps without their checks, a mono sound apart.
  if (!ended && c.syncCallback == nullptr && loopEnd - 1.0 > 0.0 && c.position < loopEnd - 1.0) {
    // With an end of 100, a position of 98.9 reads frames 98 and 99, the last two inside.
    const double inside = loopEnd - 1.0;
    float* to = mSource.data();
    if (nch == 1) {
      for (; produced < frames && c.position < inside; ++produced) {
        const uint32_t i0 = uint32_t(c.position);
        const float t = float(c.position - double(i0));
        const float a = float(data[i0]);
        const float b = float(data[i0 + 1]);
        // At position 2.25 this takes three quarters of frame 2 and one quarter of frame 3, then
        // scales 16-bit values to -1..1.
        to[produced] = (a + (b - a) * t) * (1.0f / 32768.0f);
        c.position += step;
      }
    } else {
      for (; produced < frames && c.position < inside; ++produced) {
        const uint32_t i0 = uint32_t(c.position);
        const float t = float(c.position - double(i0));
        for (int k = 0; k < nch; ++k) {
          const float a = float(data[size_t(i0) * size_t(nch) + size_t(k)]);
          const float b = float(data[size_t(i0 + 1) * size_t(nch) + size_t(k)]);
          to[size_t(produced) * size_t(nch) + size_t(k)] = (a + (b - a) * t) * (1.0f / 32768.0f);
        }
        c.position += step;
      }
    }
    // The last step may have passed the end: turned or ended as below.
    if (c.position >= loopEnd) {
      // For a loop from 100 to 400, position 405.5 becomes 105.5. The remainder keeps the pitch
      // steady over the turn and copes with steps longer than the loop.
      if (loop && loopEnd > loopStart)
        c.position = loopStart + std::fmod(c.position - loopStart, loopEnd - loopStart);
      else
        ended = true;
    }
  }
  // The careful path: it handles the last frame before the end or loop turn, and any channel with
  // a sync callback.
  for (; produced < frames && !ended; ++produced) {
    if (c.position >= loopEnd) { // set there by SetPositionMs: the sound's end
      if (!(loop && loopEnd > loopStart)) {
        ended = true;
        break;
      }
      c.position = loopStart;
    }
    const uint32_t i0 = uint32_t(c.position);
    const float t = float(c.position - double(i0));
    uint32_t i1 = i0 + 1;
    // The last frame blends into the loop's first one, or into itself when the sound does not
    // loop.
    if (i1 >= uint32_t(loopEnd))
      i1 = loop ? uint32_t(loopStart) : i0;
    for (int k = 0; k < nch; ++k) {
      const float a = float(data[size_t(i0) * size_t(nch) + size_t(k)]);
      const float b = float(data[size_t(i1) * size_t(nch) + size_t(k)]);
      mSource[size_t(produced) * size_t(nch) + size_t(k)] = (a + (b - a) * t) * (1.0f / 32768.0f);
    }
    const double before = c.position;
    c.position += step;
    if (c.syncCallback != nullptr)
      for (size_t s = 0; s < syncs.size(); ++s)
        if (double(syncs[s].frame) > before && double(syncs[s].frame) <= c.position)
          mEvents.push_back(Event{c.Id(), c.syncCallback, c.userData, kMixCallbackSync, c.syncValue, int(s)});
    if (c.position >= loopEnd) {
      if (loop && loopEnd > loopStart)
        c.position = loopStart + std::fmod(c.position - loopStart, loopEnd - loopStart);
      else
        ended = true;
    }
  }
  float* source = mSource.data();
  if (c.dsp != nullptr && c.dsp->mbActive && !c.dsp->mbBypass && c.dsp->mRead != nullptr) {
    // The DSP reads one buffer and writes another of equal size, and is told just the frames
    // really produced.
    mFiltered.resize(mSource.size());
    c.dsp->mRead(c.dsp->mpUserData, mSource.data(), mFiltered.data(), unsigned(produced), nch, nch);
    source = mFiltered.data();
  }
  // The factors of the left and right outputs and of the reverb send: a
  // mono sound is panned by equal power, a stereo one by balance, more
  // channels by their speaker levels.
  const float gain = c.volume * (c.is3D ? c.gain3D : 1.0f);
  const float pan = c.is3D ? c.pan3D : c.pan;
  // The room level is in millibels: -2000 gives a factor of 0.1, and -10000 or below is silence.
  const float sendRoom = c.reverbRoom <= -10000 ? 0.0f : std::pow(10.0f, float(c.reverbRoom) / 2000.0f);
  float target[3] = {gain, gain, sendRoom * gain};
  if (nch == 1) {
    // At the centre both sides get about 0.707, and the squares of the two add up to the same
    // power at every pan.
    target[0] = gain * std::sqrt(0.5f * (1.0f - pan));
    target[1] = gain * std::sqrt(0.5f * (1.0f + pan));
  } else if (nch == 2 && !c.speakerLevels) {
    // Balance lowers the far side alone: pan 0.5 gives left 0.5 and right 1.
    target[0] = gain * std::min(1.0f, 1.0f - pan);
    target[1] = gain * std::min(1.0f, 1.0f + pan);
  }
  if (!c.rendered) {
    std::copy(target, target + 3, c.glideTo); // the start ramp rises to them
    c.glide = kRampFrames;
  } else if (!std::equal(target, target + 3, c.glideTo)) {
    // Set between two blocks: glide from where the output is now.
    const float t = float(c.glide) / float(kRampFrames);
    // The start is moved to the value reached so far: halfway from 0 to 1, the new glide begins at
    // 0.5. A finished glide has t = 1 and begins at its old target, so the level does not jump.
    for (int k = 0; k < 3; ++k) {
      c.glideFrom[k] += (c.glideTo[k] - c.glideFrom[k]) * t;
      c.glideTo[k] = target[k];
    }
    c.glide = 0;
  }
  float factor[3] = {c.glideTo[0], c.glideTo[1], c.glideTo[2]};
  if (!fadeOut)
    c.rendered = true;
  int f = 0;
  // A mono voice past its ramps: the same sums with the ramp of 1 left out.
  if (nch == 1 && !fadeOut && c.rampIn >= kRampFrames && c.glide >= kRampFrames) {
    for (; f < produced; ++f) {
      const float x = source[f];
      out[size_t(f) * 2] += x * factor[0];
      out[size_t(f) * 2 + 1] += x * factor[1];
      send[size_t(f)] += x * factor[2];
    }
  }
  for (; f < produced; ++f) {
    const float* x = source + size_t(f) * size_t(nch);
    float ramp = 1.0f;
    // The start ramp rises from 0 and goes on across blocks, as rampIn is kept in the channel.
    if (c.rampIn < kRampFrames) {
      ramp = float(c.rampIn) / float(kRampFrames);
      ++c.rampIn;
    }
    // Reaches exactly 0 on frame kRampFrames - 1, which is why FadeOut asks for that many frames.
    if (fadeOut)
      ramp *= float(kRampFrames - 1 - f) / float(kRampFrames);
    if (c.glide < kRampFrames) {
      // Counted up before use, so the last glide frame lands exactly on the target.
      const float t = float(++c.glide) / float(kRampFrames);
      for (int k = 0; k < 3; ++k)
        factor[k] = c.glideFrom[k] + (c.glideTo[k] - c.glideFrom[k]) * t;
    }
    float left, right, mono;
    if (nch == 1 || (nch == 2 && !c.speakerLevels)) {
      left = x[0] * factor[0];
      // The last source channel: the single one of a mono sound, the right one of a stereo sound.
      right = x[nch - 1] * factor[1];
      mono = nch == 1 ? x[0] : 0.5f * (x[0] + x[1]);
    } else {
      left = right = mono = 0.0f;
      for (int k = 0; k < nch && k < 6; ++k) {
        left += c.levels[0][k] * x[k];
        right += c.levels[1][k] * x[k];
        mono += x[k];
      }
      left *= factor[0];
      right *= factor[1];
      mono /= float(nch);
    }
    out[size_t(f) * 2] += left * ramp;
    out[size_t(f) * 2 + 1] += right * ramp;
    send[size_t(f)] += mono * factor[2] * ramp;
  }
  // Done last, since it clears the sound pointer and queues the end event, which must follow the
  // sync events of this block.
  if (ended)
    EndChannel(c);
}

// Runs on SDL's audio thread, and also from Update when the output is lost. It replaces the
// contents of out, and gives silence before Init.
void MixSystem::Render(float* out, int frames) {
  std::lock_guard<std::recursive_mutex> lock(mLock);
  std::fill(out, out + size_t(frames) * 2, 0.0f);
  if (!mbInitialised || frames <= 0)
    return;
  mSend.assign(size_t(frames), 0.0f);
  if (miTailFrames > 0) {
    // The tail may be longer than the block; what does not fit is kept for the next call.
    const int n = std::min(frames, miTailFrames);
    for (int f = 0; f < n; ++f) {
      out[size_t(f) * 2] += mTail[f * 2];
      out[size_t(f) * 2 + 1] += mTail[f * 2 + 1];
      mSend[size_t(f)] += mTailSend[f];
    }
    // What is left moves to the front; the rest of the tail is silence.
    std::copy(mTail + n * 2, mTail + kRampFrames * 2, mTail);
    std::fill(mTail + (kRampFrames - n) * 2, mTail + kRampFrames * 2, 0.0f);
    std::copy(mTailSend + n, mTailSend + kRampFrames, mTailSend);
    std::fill(mTailSend + (kRampFrames - n), mTailSend + kRampFrames, 0.0f);
    miTailFrames -= n;
  }
  // Paused, only the fade of what sounded and the reverb's own tail play.
  if (!mbMasterPaused)
    for (Channel& channel : mChannels)
      if (channel.playing && !channel.paused)
        MixChannel(channel, frames, out, mSend.data(), false);
  // Runs on silent sends too, so the reverb rings out after the last sound.
  for (int f = 0; f < frames; ++f)
    mReverb.Process(mSend[size_t(f)], out[size_t(f) * 2], out[size_t(f) * 2 + 1]);
  Limit(out, frames);
}

// Keeps the sum within -1..1 with one gain for both sides, so the stereo balance holds. The gain
// is kept between blocks and eases back towards 1.
void MixSystem::Limit(float* out, int frames) {
  // The share of the missing gain regained per frame; about 63 percent is back after 50 ms.
  constexpr float kRelease = 1.0f / (0.05f * float(kRate));
  for (int f = 0; f < frames; ++f) {
    float& left = out[size_t(f) * 2];
    float& right = out[size_t(f) * 2 + 1];
    // A NaN or infinity is replaced here, before it can enter the gain that later frames depend
    // on.
    if (!std::isfinite(left))
      left = 0.0f;
    if (!std::isfinite(right))
      right = 0.0f;
    const float peak = std::max(std::fabs(left), std::fabs(right));
    // The gain drops at once: a peak of 2 sets it to 0.5, and that very frame comes out at 1.
    if (peak * mfLimiterGain > 1.0f)
      mfLimiterGain = 1.0f / peak;
    left = std::clamp(left * mfLimiterGain, -1.0f, 1.0f);
    right = std::clamp(right * mfLimiterGain, -1.0f, 1.0f);
    mfLimiterGain += (1.0f - mfLimiterGain) * kRelease;
  }
}

} // namespace plat::mix
