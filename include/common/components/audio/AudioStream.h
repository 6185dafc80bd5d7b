// The audio stream component: plays an entity's named streams (music,
// voice-over), ramps each playing stream's volume and crossfade position,
// and forgets a stream once it has played to its end. A six-channel stream
// plays as three stereo layers: the first at the volume, the other two
// mixed against each other by the crossfade position.
#pragma once

#include "pkg/ent/component.h"
#include "vix/kernel/string_pool.h"
#include "vix/kernel/vixlut.h"
#include "vix/lev2/aud/audiodevice.h"

namespace vix::lev2 {
class AudioStream;
}

namespace tolv::ent {

// A value moving at a constant rate from where it was to a target.
struct LinearRamp {
  float mfCurrent = 0.0f;
  float mfStart = 0.0f;
  float mfTarget = 0.0f;
  float mfDuration = 0.0f; // 0 (or less) jumps

  // Ramps from the current value to the target over the duration.
  void SetTarget(float target, float duration);
  void Update(float dt);
};

// The three sub-mix levels of a six-channel stream: pair 0/1, 2/3, 4/5.
struct StreamSubMix {
  float mfFirst;
  float mfSecond;
  float mfThird;
};

// The levels at a volume and crossfade position; the position counts as 0
// below 0 and as 1 above 1. Single precision throughout.
StreamSubMix ComputeStreamSubMix(float volume, float crossfade);

// Family "audio". Property "StreamMap": stream name to stream asset.
class AudioStreamComponentData
    : public vix::rtti::RTTI<AudioStreamComponentData, vix::ent::ComponentData> {
public:
  using StreamMap = vix::vixlut<vix::PoolString, vix::lev2::AudioStream*>;

  static void Describe();
  AudioStreamComponentData() : mStreamMap(vix::EKEYPOLICY_LUT) {}

  vix::ent::ComponentInst* CreateComponent(vix::ent::Entity* entity) const override;

  StreamMap& GetStreamMap() { return mStreamMap; }
  const StreamMap& GetStreamMap() const { return mStreamMap; }

private:
  StreamMap mStreamMap;
};

class AudioStreamComponentInst
    : public vix::rtti::RTTI<AudioStreamComponentInst, vix::ent::ComponentInst, vix::rtti::AbstractPolicy> {
public:
  struct PlayingStream {
    vix::lev2::AudioStreamHandle mPlayback = nullptr;
    vix::lev2::AudioStream* mpStream = nullptr;
    LinearRamp mCrossfade{0.0f, 0.0f, 0.0f, 0.0f};
    LinearRamp mVolume{1.0f, 0.0f, 1.0f, 0.0f};
  };
  using PlayingTable = vix::vixlut<vix::PoolString, PlayingStream>;

  static void Describe();
  AudioStreamComponentInst(const AudioStreamComponentData* data, vix::ent::Entity* entity);

  void SetCrossfade(vix::PoolString stream, float target, float seconds);
  void SetVolume(vix::PoolString stream, float target, float seconds);
  // Plays the stream and synchronises the entity's running script to it (a
  // stream already playing is attached at its current position).
  void PlayAndSyncScript(vix::PoolString stream);
  // Starts a named stream of the data's map; a playing name plays on.
  void Play(vix::PoolString stream);
  void Stop(vix::PoolString stream);
  using vix::ent::ComponentInst::Stop;
  void SetDebugLevel(bool) {}

  void DoUpdate(vix::ent::SceneInst* scene) override;
  void DoStop(vix::ent::SceneInst* scene) override;

  // The per-frame work of DoUpdate: ramps by dt, levels to the device, ended
  // streams out of the table.
  void Advance(float dt);

  const PlayingTable& GetPlaying() const { return mPlaying; }
  const PlayingStream* FindPlaying(vix::PoolString stream) const;

private:
  PlayingStream* Find(vix::PoolString stream);

  const AudioStreamComponentData* mpData;
  PlayingTable mPlaying;
};

} // namespace tolv::ent
