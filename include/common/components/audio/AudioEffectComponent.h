// The audio effect component: an entity's sound player. It makes one sound
// instance per playable sound-map entry when the entity is composed, plays
// and stops sounds by name (scripts, sound events, its collision rules,
// other components), keeps the playing sounds at the entity every frame and
// forgets the finished ones. A single sound named "emitter" is the entity's
// ambient sound, which the scene's audio manager starts and stops by the
// camera's distance.
#pragma once

#include "common/components/audio/AudioEffectData.h"
#include "common/components/audio/SoundInstance.h"
#include "pkg/ent/component.h"

namespace vix {
class ITransform3D;
}
namespace vix::lev2 {
class CameraData;
}

namespace tolv::ent {

class AudioEffectComponentInst
    : public vix::rtti::RTTI<AudioEffectComponentInst, vix::ent::ComponentInst, vix::rtti::AbstractPolicy> {
public:
  using PlayInstTable = vix::vixlut<vix::PoolString, AudioEffectPlayInstBase*>;
  using PlaybackTable = vix::vixlut<vix::PoolString, vix::lev2::AudioInstrumentPlayback*>;

  static void Describe();
  AudioEffectComponentInst(const AudioEffectComponentData* data, vix::ent::Entity* entity);
  ~AudioEffectComponentInst() override;
  AudioEffectComponentInst(const AudioEffectComponentInst&) = delete;
  AudioEffectComponentInst& operator=(const AudioEffectComponentInst&) = delete;

  // Unknown names do nothing.
  void PlaySound(vix::PoolString name);
  void StopSound(vix::PoolString name);

  // Starts the emitter sound when the camera's eye comes within the data's
  // range, places it while inside and stops it when the eye leaves.
  void UpdateEmitter(const vix::lev2::CameraData* camera);

  void DoUpdate(vix::ent::SceneInst* scene) override;
  void DoStart(vix::ent::SceneInst* scene, const vix::TMatrix4<float>& start) override;
  void DoStop(vix::ent::SceneInst* scene) override;
  // True for every event.
  bool Notify(const vix::event::Event* event) override;

  const AudioEffectComponentData* GetEffectData() const { return mpData; }
  const PlayInstTable& GetPlayInsts() const { return mPlayInsts; }
  const PlaybackTable& GetPlaybacks() const { return mPlaybacks; }
  const AudioEffectPlayInst* GetEmitterPlayInst() const { return mpEmitterPlayInst; }
  bool IsEmitterPlaying() const { return mbEmitterPlaying; }
  vix::lev2::AudioInstrumentPlayback* GetEmitterPlayback() const { return mEmitterPB; }

private:
  void OnCollision(const vix::event::Event* event);

  const AudioEffectComponentData* mpData;
  PlayInstTable mPlayInsts;
  PlaybackTable mPlaybacks;
  vix::ITransform3D* mpTransform;
  AudioEffectPlayInst* mpEmitterPlayInst = nullptr;
  bool mbEmitterPlaying = false;
  vix::lev2::AudioInstrumentPlayback* mEmitterPB = nullptr;
};

} // namespace tolv::ent
