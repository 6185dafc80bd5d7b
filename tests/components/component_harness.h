// Helpers of the component tests: the set-up done once, one entity in a
// scene with the components a test gives it, an event recorder among them,
// script functions called by name with text arguments, and the audio device
// that records what the components ask of it.
#pragma once

#include "pkg/ent/archetype.h"
#include "pkg/ent/component.h"
#include "pkg/ent/entity.h"
#include "pkg/ent/scene.h"
#include "vix/lev2/aud/audiodevice_null.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace comptest {

// A pooled text.
inline vix::PoolString P(const char* text) { return vix::AddPooledString(text); }

// Classes initialised, the game world's classes linked, the recording audio
// device installed and a temporary folder served as "data://".
void InitializeOnce();
// The served folder, with a trailing '/'.
const std::string& DataFolder();
// Writes the bytes under the served folder; the file's full name.
std::string WriteDataFile(const std::string& name, const std::string& bytes);

// Keeps every event offered to its entity: "<class>" or "<class>:<Name>"
// for an event with a "Name" property. The hook runs for each event after
// it is recorded.
class EventRecorder : public vix::ent::ComponentInst {
public:
  explicit EventRecorder(vix::ent::Entity* entity) : ComponentInst(nullptr, entity) {}
  bool Notify(const vix::event::Event* event) override;

  std::vector<std::string> mEvents;
  std::function<void(const vix::event::Event*)> mHook;
};

// One entity named as given, in a scene of its own, with an event recorder
// as its first component.
class EntityHarness {
public:
  explicit EntityHarness(const char* name = "actor");

  // The entity's own variables from its scene description; set them before
  // adding a component that reads them.
  void SetDescriptionVariable(const char* name, const char* value);

  // The instance the data makes for this entity, added to its table.
  template <typename Inst> Inst* Add(const vix::ent::ComponentData& data) {
    auto* inst = static_cast<Inst*>(data.CreateComponent(mEntity.get()));
    mEntity->GetComponents().AddComponent(inst);
    return inst;
  }

  vix::ent::Entity& GetEntity() { return *mEntity; }
  vix::ent::SceneInst& GetScene() { return mScene; }
  // The archetype the entity's description names (not owned).
  void SetArchetype(vix::ent::Archetype* archetype) { mDescription.SetArchetype(archetype); }
  EventRecorder& Recorder() { return *mpRecorder; }

private:
  vix::ent::SceneInst mScene;
  vix::ent::EntData mDescription;
  std::unique_ptr<vix::ent::Entity> mEntity;
  EventRecorder* mpRecorder;
};

// Calls the script function of the object's class by name with text
// arguments; the result as the XML object form writes it ("" for none).
std::string CallFunction(vix::Object* object, const char* name, std::initializer_list<const char*> arguments);
// The names of the class's script functions.
std::vector<std::string> FunctionNames(const vix::rtti::Class* clazz);

// What the standard output received during the call.
template <typename F> std::string CaptureOutput(F&& function) {
  ::testing::internal::CaptureStdout();
  function();
  return ::testing::internal::GetCapturedStdout();
}

// The silent device, keeping its stream clock, that records the volumes and
// sub-mix levels it is given, per playback, and the plays and stops. Unlike
// the silent device, it reports a playback that has run past its stream's
// length, or was stopped, with the position -1, as the mixer does.
class RecordingDevice : public vix::lev2::AudioDeviceNULL {
public:
  struct SubMix {
    float a, b, c;
  };

  void SetStreamVolume(vix::lev2::AudioStreamHandle handle, float volume) override;
  void SetStreamSubMix(vix::lev2::AudioStreamHandle handle, float a, float b, float c) override;
  vix::lev2::AudioStreamHandle DoPlayStream(vix::lev2::AudioStream* stream) override;
  void DoStopStream(vix::lev2::AudioStreamHandle handle) override;
  float GetStreamTime(vix::lev2::AudioStreamHandle handle) override;

  // Forgets what was recorded and stops every stream still playing.
  void Clear();

  // Notes: a playback with voices stays active until it is stopped, the
  // playbacks are reset or the test ends it.
  struct SoundPlay {
    vix::lev2::AudioInstrumentPlayback* playback;
    const vix::lev2::AudioProgram* program;
    vix::lev2::AudioInstrumentPlayParam params;
  };
  // One device update: its step and the listener and distance settings the
  // device held then.
  struct Frame {
    float dt;
    vix::TVector3<float> listenerPos, listenerUp, listenerForward;
    float scale, min, max, power;
  };
  void DoPlaySound(vix::lev2::AudioInstrumentPlayback* playback) override;
  void DoStopSound(vix::lev2::AudioInstrumentPlayback* playback) override;
  void DoSetSoundSpatial(vix::lev2::AudioInstrumentPlayback* playback, const vix::TVector3<float>& position) override;
  void DoStopAllVoices() override;
  void Update(float dt) override;
  void SetReverbProperties(const vix::lev2::AudioReverbProperties* properties) override;
  // The sound ends by itself, as when its voices have played out.
  static void EndSound(vix::lev2::AudioInstrumentPlayback* playback) { playback->SetActiveCount(0); }
  // Forgets the sounds recorded, resets every playback and puts the device's
  // listener and distance settings back to their first values and every
  // mix level to 1.0.
  void ClearSounds();

  std::vector<SoundPlay> mSoundPlays;
  std::vector<vix::lev2::AudioInstrumentPlayback*> mSoundStops;
  std::vector<std::pair<vix::lev2::AudioInstrumentPlayback*, vix::TVector3<float>>> mPositions;
  std::vector<Frame> mFrames;
  std::vector<vix::lev2::AudioReverbProperties> mReverbs;
  int miStopAllVoices = 0;

  std::vector<std::pair<vix::lev2::AudioStreamHandle, float>> mVolumes;
  std::vector<std::pair<vix::lev2::AudioStreamHandle, SubMix>> mSubMixes;
  std::vector<vix::lev2::AudioStreamHandle> mPlays;
  std::vector<vix::lev2::AudioStreamHandle> mStops;

private:
  std::vector<vix::lev2::AudioStreamHandle> mLive;
};

// The device InitializeOnce installed.
RecordingDevice& Device();

} // namespace comptest
