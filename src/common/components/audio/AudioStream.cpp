// The audio stream component pair and its ramp.
#include "common/components/audio/AudioStream.h"

#include "common/components/control/ScriptControllable.h"
#include "pkg/ent/entity.h"
#include "pkg/ent/scene.h"
#include "vix/lev2/aud/audiostream.h"
#include "vix/reflect/DirectObjectMapProperty.h"
#include "vix/reflect/ObjectFunctor.h"

#include <cmath>
#include <vector>

namespace tolv::ent {

using vix::PoolString;
using vix::lev2::AudioDevice;

///////////////////////////////////////////////////////////////////////////////
// Ramp and levels

void LinearRamp::SetTarget(float target, float duration) {
  // A new ramp starts from the value reached so far, so a target changed halfway causes no jump.
  // From 0.4 with target 1 and duration 2 the rate is 0.3 per second.
  mfStart = mfCurrent;
  mfTarget = target;
  mfDuration = duration;
}

// Moves the value by a constant rate, taken from the fixed start rather than from the current
// value. From 0 to 1 in 2 seconds with dt 0.75 it gives 0.375 and 0.75; the third step would reach
// 1.125 and is cut to 1.
void LinearRamp::Update(float dt) {
  const float d = mfTarget - mfCurrent;
  if (d == 0.0f)
    return;
  // A duration below 0 (a script's) jumps like 0: stepping at its negative
  // rate would move away from the target for ever.
  if (!(mfDuration > 0.0f)) {
    // The test above is written as a negated comparison, so a NaN duration also lands here and
    // jumps to the target.
    mfCurrent = mfTarget;
    return;
  }
  mfCurrent += (mfTarget - mfStart) / mfDuration * dt;
  const float after = mfTarget - mfCurrent;
  // A changed sign of the remaining distance means the step went past the target. Snapping to it
  // makes the next call return at once, where otherwise the value would swing around the target.
  if (after == 0.0f || (after > 0.0f) != (d > 0.0f)) {
    mfCurrent = mfTarget;
    mfStart = mfTarget;
  }
}

// Splits one volume into three levels: the first ignores the crossfade, the second rises with it
// and the third falls. With volume 1, crossfade 0 gives 0.73, 0 and 0.73, and crossfade 1 gives
// 0.73, 0.73 and 0.
StreamSubMix ComputeStreamSubMix(float volume, float crossfade) {
  constexpr float kBase = 0.73f;
  constexpr float kLow = 0.2f;
  constexpr float kHigh = 0.8f;
  constexpr float kPower = 6.0f;
  constexpr float kRoot = 1.0f / 6.0f;
  constexpr float kShape = 0.9f;
  // The curve is defined from 0 to 1 only; outside, a power of a negative
  // base would make the levels NaN.
  const float x = std::fmin(std::fmax(crossfade, 0.0f), 1.0f);
  const float a = volume * kBase;
  // The weight g blends two curves: below 0.2 only the sixth power counts, above 0.8 only the
  // sixth root, and in between g rises linearly from 0 to 1.
  const float g = x < kLow ? 0.0f : (x > kHigh ? 1.0f : (x - kLow) / (kHigh - kLow));
  // At crossfade 0.5, g is 0.5 and m is about 0.5 * 0.891 + 0.5 * 0.016 = 0.453. With volume 1 the
  // second level is then about 0.36 and the third about 0.42. Because x stays within 0 and 1, so
  // does m, and 1 - m is never a negative base.
  const float m = g * std::pow(x, kRoot) + (1.0f - g) * std::pow(x, kPower);
  return StreamSubMix{a, a * std::pow(m, kShape), a * std::pow(1.0f - m, kShape)};
}

///////////////////////////////////////////////////////////////////////////////
// Data

void AudioStreamComponentData::Describe() {
  vix::ent::ComponentDataClass::SetFamily(GetClassStatic(), "audio");
  auto& d = GetClassStatic()->Description();
  d.AddProperty("StreamMap",
                new vix::reflect::DirectObjectMapPropertyType<StreamMap>(&AudioStreamComponentData::mStreamMap));
  d.AnnotateProperty("StreamMap", "editor.assettype", "lev2::audiostream");
  d.AnnotateProperty("StreamMap", "editor.assetclass", "lev2::audiostream");
}

vix::ent::ComponentInst* AudioStreamComponentData::CreateComponent(vix::ent::Entity* entity) const {
  return new AudioStreamComponentInst(this, entity);
}

///////////////////////////////////////////////////////////////////////////////
// Instance

void AudioStreamComponentInst::Describe() {
  using vix::reflect::MakeObjectFunctor;
  auto& d = GetClassStatic()->Description();
  d.AddFunctor("SetCrossfade", MakeObjectFunctor(&AudioStreamComponentInst::SetCrossfade));
  d.AddFunctor("SetVolume", MakeObjectFunctor(&AudioStreamComponentInst::SetVolume));
  d.AddFunctor("PlayAndSyncScript", MakeObjectFunctor(&AudioStreamComponentInst::PlayAndSyncScript));
  d.AddFunctor("Play", MakeObjectFunctor(&AudioStreamComponentInst::Play));
  // The cast selects the Stop overload that takes a stream name.
  d.AddFunctor("Stop", MakeObjectFunctor(static_cast<void (AudioStreamComponentInst::*)(PoolString)>(
                           &AudioStreamComponentInst::Stop)));
  d.AddFunctor("SetDebugLevel", MakeObjectFunctor(&AudioStreamComponentInst::SetDebugLevel));
}

AudioStreamComponentInst::AudioStreamComponentInst(const AudioStreamComponentData* data,
                                                   vix::ent::Entity* entity)
    : RTTIType(data, entity), mpData(data), mPlaying(vix::EKEYPOLICY_LUT) {}

// Returns a pointer into the playing table, or null for a stream that is not playing. Use it at
// once: erasing the entry, as Stop and Advance do, leaves it dangling.
AudioStreamComponentInst::PlayingStream* AudioStreamComponentInst::Find(PoolString stream) {
  auto it = mPlaying.find(stream);
  return it == mPlaying.end() ? nullptr : &it->second;
}

const AudioStreamComponentInst::PlayingStream* AudioStreamComponentInst::FindPlaying(PoolString stream) const {
  auto it = mPlaying.find(stream);
  return it == mPlaying.end() ? nullptr : &it->second;
}

// Has an effect only while the stream is in the playing table; a call made before Play is dropped,
// not remembered for later.
void AudioStreamComponentInst::SetCrossfade(PoolString stream, float target, float seconds) {
  if (PlayingStream* playing = Find(stream))
    playing->mCrossfade.SetTarget(target, seconds);
}

void AudioStreamComponentInst::SetVolume(PoolString stream, float target, float seconds) {
  if (PlayingStream* playing = Find(stream))
    playing->mVolume.SetTarget(target, seconds);
}

// Starts a stream at most once: a name that is already playing is left alone and does not restart.
// A name missing from the map, or mapped to a null stream, is ignored without a message.
void AudioStreamComponentInst::Play(PoolString stream) {
  if (mpData == nullptr)
    return;
  auto entry = mpData->GetStreamMap().find(stream);
  if (entry == mpData->GetStreamMap().end() || Find(stream) != nullptr || entry->second == nullptr)
    return;
  PlayingStream playing;
  playing.mPlayback = AudioDevice::GetDevice()->PlayStream(entry->second);
  // The stream is kept beside its playback because Advance needs its channel count to choose how
  // to set the levels.
  playing.mpStream = entry->second;
  mPlaying.insert(stream, playing);
}

// If the stream was already playing, Play does nothing and the existing playback is attached. Find
// is asked again afterwards because Play does not report whether it started anything.
void AudioStreamComponentInst::PlayAndSyncScript(PoolString stream) {
  Play(stream);
  const PlayingStream* playing = Find(stream);
  if (playing == nullptr)
    return;
  if (auto* scripts = GetEntity()->GetTypedComponent<ScriptControllableInst>())
    scripts->AttachStreamToScript(playing->mPlayback, stream);
}

void AudioStreamComponentInst::Stop(PoolString stream) {
  auto it = mPlaying.find(stream);
  if (it == mPlaying.end())
    return;
  // The playback handle lives in the table entry, so the device must be told to stop before the
  // entry is erased.
  AudioDevice::GetDevice()->StopStream(it->second.mPlayback);
  mPlaying.erase(it);
}

void AudioStreamComponentInst::DoUpdate(vix::ent::SceneInst* scene) { Advance(scene->mfDeltaTime); }

// Runs once per update for all playing streams: it advances both ramps, then either marks the
// stream as ended or sends its new levels to the device.
void AudioStreamComponentInst::Advance(float dt) {
  AudioDevice* device = AudioDevice::GetDevice();
  // Every stream that ended leaves the table, however many end together.
  std::vector<PoolString> ended;
  for (auto& entry : mPlaying) {
    PlayingStream& playing = entry.second;
    playing.mCrossfade.Update(dt);
    playing.mVolume.Update(dt);
    // A negative stream time is taken as the end of the stream. Its name is only noted here,
    // because erasing from the table inside the loop would disturb the iteration.
    if (device->GetStreamTime(playing.mPlayback) < 0.0f) {
      ended.push_back(entry.first);
      continue;
    }
    const float volume = playing.mVolume.mfCurrent;
    // Only streams with exactly six channels use the crossfade. For the others its ramp still
    // advances, but just the volume is sent.
    if (playing.mpStream->GetNumChannels() != 6) {
      device->SetStreamVolume(playing.mPlayback, volume);
    } else {
      const StreamSubMix mix = ComputeStreamSubMix(volume, playing.mCrossfade.mfCurrent);
      device->SetStreamSubMix(playing.mPlayback, mix.mfFirst, mix.mfSecond, mix.mfThird);
    }
  }
  // The names were gathered from this same table and nothing was erased in between, so each find
  // succeeds and erase gets a valid iterator.
  for (const PoolString& name : ended)
    mPlaying.erase(mPlaying.find(name));
}

// Stops each playback first and clears the table last, since the handles would be lost with the
// entries.
void AudioStreamComponentInst::DoStop(vix::ent::SceneInst*) {
  AudioDevice* device = AudioDevice::GetDevice();
  for (auto& entry : mPlaying)
    device->StopStream(entry.second.mPlayback);
  mPlaying.clear();
}

} // namespace tolv::ent

VIX_RTTI_IMPLEMENT(tolv::ent::AudioStreamComponentData, "AudioStreamComponentData");
VIX_RTTI_IMPLEMENT(tolv::ent::AudioStreamComponentInst, "AudioStreamComponentInst");
