// The audio manager component: the scene's mixer, on the "world" entity. It
// hands its reverb to the audio device when made; every frame it runs the
// registered emitter sounds, places the listener at the game camera, sets
// the distance model, updates the device with the frame step and sets the
// levels of the seven mix groups; at scene stop it resets every playback.
#pragma once

#include "pkg/ent/component.h"
#include "vix/kernel/vixvector.h"
#include "vix/lev2/aud/audiodevice.h"

namespace tolv::ent {

class AudioEffectComponentInst;

// Family "audio".
class AudioManagerComponentData : public vix::rtti::RTTI<AudioManagerComponentData, vix::ent::ComponentData> {
public:
  static void Describe();

  vix::ent::ComponentInst* CreateComponent(vix::ent::Entity* entity) const override;

  vix::Object* AccessReverb() { return &mReverb; }
  const vix::lev2::AudioReverbProperties& GetReverb() const { return mReverb; }

  float mfDistanceScale = 0.003f;
  float mfDistanceMin = 1.0f;
  float mfDistanceMax = 10000.0f;
  float mfDistanceAttenPower = 1.0f;
  float mfMixMovement = 1.0f;
  float mfMixAttacks = 1.0f;
  float mfMixVoiceFx = 1.0f;
  float mfMixHitReacts = 1.0f;
  float mfMixAmbientFx = 1.0f;
  float mfMixNone = 1.0f;
  float mfMixPropFx = 1.0f;

private:
  vix::lev2::AudioReverbProperties mReverb;
};

class AudioManagerComponentInst
    : public vix::rtti::RTTI<AudioManagerComponentInst, vix::ent::ComponentInst, vix::rtti::AbstractPolicy> {
public:
  static void Describe() {}
  AudioManagerComponentInst(const AudioManagerComponentData* data, vix::ent::Entity* entity);

  // Appends the component, also when it is already listed.
  void AddEmitter(AudioEffectComponentInst* component) { mEmitters.push_back(component); }

  void DoUpdate(vix::ent::SceneInst* scene) override;
  void DoStop(vix::ent::SceneInst* scene) override;

  const vix::vector<AudioEffectComponentInst*>& GetEmitters() const { return mEmitters; }

private:
  vix::vector<AudioEffectComponentInst*> mEmitters;
  const AudioManagerComponentData* mpData;
};

} // namespace tolv::ent
