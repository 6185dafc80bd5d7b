// The software mixer that stands in for the vendor sound library: 44,100 Hz
// stereo mixed in SDL's audio callback (or rendered directly into memory),
// 16 channels with fixed indices, a custom DSP per channel, 3D attributes
// with a rolloff callback, a reverb, and a master pause.
//
// Channels are named by ids that carry the channel index and a generation:
// once a channel's sound ended or the channel was given to another sound,
// calls on the old id answer kMixErrChannelLost.
//
// Channel choice: a new sound takes the lowest free index; when all 16 are
// busy it takes the quietest channel (volume x 3D gain), the oldest among
// equals, that is not playing a stream; the taken sound's end callback is
// still delivered. With a stream on every channel nothing is taken
// (kMixErrNoChannel).
//
// Clicks: a channel's gain rises over its first kRampFrames frames, and a
// channel that is stopped or taken fades out over kRampFrames frames (mixed
// at once into a tail that the next blocks play). A new volume, pan or 3D
// gain glides from the level the output last had over kRampFrames frames. The
// master pause fades every channel out the same way (the reverb's tail dies
// away meanwhile) and the resume lets them rise again from where they
// stopped. The mix is limited to full scale: a peak above 1 lowers the output
// gain at once, which then recovers over about 50 ms.
//
// Clock: when the output device is lost (SDL reports it stopped, or its
// callback has not delivered for kLostSeconds of real time), Update renders
// the time it is given into a discarded block, so sounds still end on time;
// the first such Update also renders the real time since the callback last
// delivered. Update time never judges the output: updates that come back to
// back after a stall leave a working output alone.
//
// Threads: every call takes the mixer's lock; the render (SDL's thread, or
// the caller) takes it for the whole block. The DSP read callback runs inside
// the render. End and sync callbacks and the rolloff callback run on the
// caller's thread inside Update, without the lock held for the end and sync
// callbacks.
//
// 3D channels: gain from the rolloff callback at the distance to the
// listener (inverse distance between the channel's minimum and maximum
// distance when no callback is set); pan from the direction to the source
// against the listener's right (forward x up, right-handed). SetPan is
// ignored for 3D channels, whose pan is the direction's.
//
// Memory: InitializeMemory hands the mixer the block it may use; the PCM of
// every sound is counted against the block's size once it is in memory
// (kMixErrMemory beyond it).
#pragma once

#include "mix_result.h"
#include "mix_reverb.h"
#include "mix_sound.h"

#include "platform/heap_allocator.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace plat::mix {

using MixChannelId = uint32_t; // 0 is never a channel

struct MixVector {
  float x = 0.0f, y = 0.0f, z = 0.0f;
};

enum MixCallbackType { kMixCallbackEnd = 0, kMixCallbackSync = 1 };

// Called with the channel, its user data at the time of the event, the
// event type and the value given to SetCallback (for sync points the index
// of the point is in `point`).
using MixChannelCallback = int (*)(MixChannelId channel, void* userData, int type, int value, int point);
// Gain of a 3D channel at a distance (the user pointer given with the callback).
using MixRolloffCallback = float (*)(void* user, MixChannelId channel, float distance);
// The DSP: filters `length` interleaved frames of `channels` channels.
using MixDspRead = int (*)(void* userData, const float* in, float* out, unsigned length, int inChannels,
                           int outChannels);

struct MixDsp {
  MixDspRead mRead = nullptr;
  void* mpUserData = nullptr;
  bool mbActive = true;
  bool mbBypass = false;
};

// The budget block of the sound memory; once per process.
void InitializeMemory(void* block, size_t bytes);
size_t MemoryBudget();

class MixSystem {
public:
  static constexpr int kMaxChannels = 16;
  static constexpr int kRate = 44100;
  // The highest channel frequency SetFrequency takes (Hz).
  static constexpr float kMaxFrequency = 705600.0f;
  static constexpr int kRampFrames = 64;
  static constexpr float kLostSeconds = 0.25f;

  MixSystem();
  ~MixSystem();
  MixSystem(const MixSystem&) = delete;
  MixSystem& operator=(const MixSystem&) = delete;

  // Opens SDL audio output (44,100 Hz stereo) when `output` is true.
  MixResult Init(int channels, bool output = true);
  // Why the last Init found no output (SDL's reason); empty otherwise.
  const std::string& OutputError() const { return mOutputError; }
  // Stops or restarts the output callback (tests render directly meanwhile).
  void SetOutputPaused(bool paused);
  // Mixes `frames` stereo frames into `out` (interleaved floats).
  void Render(float* out, int frames);

  // Sounds.
  MixResult CreateSoundFromMemory(const void* pcm, uint32_t frames, int rate, MixSound*& out);
  // A stream's file is opened here; a WAV file's samples are read when the
  // stream first plays (or by ReadSamples).
  MixResult CreateStream(const char* path, bool loop, MixSound*& out, std::string& error);
  // Reads a sound's samples when they are not yet in memory (counted against
  // the sound memory); PlaySound does so itself, without the reason.
  MixResult ReadSamples(MixSound* sound, std::string& error);
  MixResult ReleaseSound(MixSound* sound);

  // Playing.
  MixResult PlaySound(MixSound* sound, bool paused, MixChannelId& out);
  MixResult GetChannel(int index, MixChannelId& out);
  MixResult IsPlaying(MixChannelId id, bool& playing);
  MixResult Stop(MixChannelId id);
  MixResult SetPaused(MixChannelId id, bool paused);
  MixResult SetVolume(MixChannelId id, float volume);
  MixResult SetPan(MixChannelId id, float pan);
  MixResult SetFrequency(MixChannelId id, float hz);
  MixResult GetFrequency(MixChannelId id, float& hz);
  MixResult SetUserData(MixChannelId id, void* data);
  MixResult GetUserData(MixChannelId id, void*& data);
  MixResult GetIndex(MixChannelId id, int& index);
  MixResult GetCurrentSound(MixChannelId id, MixSound*& sound);
  MixResult AddDsp(MixChannelId id, MixDsp* dsp);
  MixResult SetCallback(MixChannelId id, MixCallbackType type, MixChannelCallback callback, int value);
  MixResult SetPositionMs(MixChannelId id, uint32_t ms);
  MixResult GetPositionMs(MixChannelId id, uint32_t& ms);
  MixResult Set3D(MixChannelId id, bool enable);
  MixResult Set3DAttributes(MixChannelId id, const MixVector& position);
  MixResult Set3DMinMaxDistance(MixChannelId id, float minimum, float maximum);
  // The channel's reverb send in millibels (0 full, -10000 none).
  MixResult SetReverbRoom(MixChannelId id, int room);
  // Levels of the sound's channels (up to 6) on the left (speaker 0) or
  // right (speaker 1) output.
  MixResult SetSpeakerLevels(MixChannelId id, int speaker, const float* levels, int count);

  // Listener and 3D.
  void SetListener(const MixVector& position, const MixVector& forward, const MixVector& up);
  void GetListener(MixVector& position, MixVector& forward, MixVector& up) const;
  void SetRolloffCallback(MixRolloffCallback callback, void* user) {
    mRolloff = callback;
    mpRolloffUser = user;
  }
  void SetReverb(const MixReverbSettings& settings);
  void SetMasterPaused(bool paused);
  bool GetMasterPaused() const { return mbMasterPaused; }

  // Recomputes 3D gains and pans and delivers the queued end and sync
  // callbacks. `elapsedSeconds` is the time since the last Update; it is
  // rendered here when the output device is lost.
  void Update(float elapsedSeconds = 0.0f);
  // The SDL audio device of the output (0 without output).
  uint32_t OutputDevice() const { return mDevice; }

  size_t SoundMemoryUsed() const { return mMemoryUsed; }

private:
  struct Channel;
  struct Event {
    MixChannelId id;
    MixChannelCallback callback;
    void* userData;
    int type;
    int value;
    int point;
  };

  Channel* Find(MixChannelId id);
  void EndChannel(Channel& channel);
  // Mixes the next kRampFrames of a channel that is being stopped, fading
  // out, into the tail.
  void FadeOut(const Channel& channel);
  void MixChannel(Channel& channel, int frames, float* out, float* send, bool fadeOut);
  void Limit(float* out, int frames);
  // The time Update renders itself: 0 while the output's callback runs.
  float LostSeconds(float elapsedSeconds);
  void Update3D(Channel& channel);
  MixResult Account(size_t bytes);

  mutable std::recursive_mutex mLock;
  std::mutex mReadLock; // one sound's samples read at a time
  // The mixer's lists grow during levels (and on the output's thread): the C heap.
  plat::HeapVector<Channel> mChannels;
  int miNumChannels = 0;
  bool mbInitialised = false;
  bool mbMasterPaused = false;
  uint32_t mDevice = 0;
  std::string mOutputError;
  uint64_t mSerial = 0;
  MixVector mListenerPos, mListenerForward{0, 0, 1}, mListenerUp{0, 1, 0};
  MixRolloffCallback mRolloff = nullptr;
  void* mpRolloffUser = nullptr;
  MixReverb mReverb;
  plat::HeapVector<Event> mEvents;
  plat::HeapVector<float> mSource, mFiltered, mSend;
  float mTail[2 * kRampFrames] = {};
  float mTailSend[kRampFrames] = {};
  int miTailFrames = 0; // frames of the tail still to play
  float mfLimiterGain = 1.0f;
  bool mbOutputPaused = false;
  std::atomic<uint64_t> mCallbackTicks{0};  // real time (ms) the callback last delivered
  bool mbOutputLost = false;
  double mfLostFrames = 0.0;    // part frames owed by the lost-output clock
  size_t mMemoryUsed = 0;
};

} // namespace plat::mix
