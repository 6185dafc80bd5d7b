// The audio manager component pair.
#include "common/components/audio/AudioManager.h"

#include "common/components/audio/AudioEffectComponent.h"
#include "pkg/ent/scene.h"
#include "vix/lev2/gfx/camera/cameradata.h"
#include "vix/reflect/ObjectPropertyObject.h"
#include "vix/reflect/ObjectPropertyType.h"

namespace tolv::ent {

using vix::lev2::AudioDevice;
using vix::lev2::AudioMixGroupName;

namespace {

// Binds one float field to a named editor property. The range strings and the log flag are stored
// as annotations; nothing here clamps the field, and DoUpdate later passes its value to the device
// as it stands.
void AddLevel(vix::reflect::Description& d, const char* name, float AudioManagerComponentData::*member,
              const char* min, const char* max, bool log) {
  d.AddProperty(name, new vix::reflect::DirectObjectPropertyType<float>(member));
  d.AnnotateProperty(name, "editor.range.min", min);
  d.AnnotateProperty(name, "editor.range.max", max);
  if (log)
    d.AnnotateProperty(name, "editor.range.log", "true");
}

} // namespace

void AudioManagerComponentData::Describe() {
  using D = AudioManagerComponentData;
  // The family name matters beyond the editor: CameraComponentInst::TakeRecords compares family
  // names with "audio" to flag entities whose components may go on its far audio list.
  vix::ent::ComponentDataClass::SetFamily(GetClassStatic(), "audio");
  auto& d = GetClassStatic()->Description();
  d.AddProperty("Reverb", new vix::reflect::AccessorObjectPropertyObject(&D::AccessReverb));
  AddLevel(d, "DistanceScale", &D::mfDistanceScale, "0.001", "100.0", true);
  AddLevel(d, "DistanceMin", &D::mfDistanceMin, "0.1", "10000.0", true);
  AddLevel(d, "DistanceMax", &D::mfDistanceMax, "0.1", "10000.0", true);
  AddLevel(d, "DistanceAttenPower", &D::mfDistanceAttenPower, "0.5", "2.0", true);
  AddLevel(d, "MixMovement", &D::mfMixMovement, "0.0", "2.0", false);
  AddLevel(d, "MixAttacks", &D::mfMixAttacks, "0.0", "2.0", false);
  AddLevel(d, "MixVoiceFx", &D::mfMixVoiceFx, "0.0", "2.0", false);
  AddLevel(d, "MixHitReacts", &D::mfMixHitReacts, "0.0", "2.0", false);
  AddLevel(d, "MixAmbientFx", &D::mfMixAmbientFx, "0.0", "2.0", false);
  AddLevel(d, "MixNone", &D::mfMixNone, "0.0", "2.0", false);
  AddLevel(d, "MixPropFx", &D::mfMixPropFx, "0.0", "2.0", false);
}

vix::ent::ComponentInst* AudioManagerComponentData::CreateComponent(vix::ent::Entity* entity) const {
  return new AudioManagerComponentInst(this, entity);
}

// The reverb settings go to the device here, once per instance, and DoUpdate does not send them
// again. The data must not be null, since it is dereferenced straight away.
AudioManagerComponentInst::AudioManagerComponentInst(const AudioManagerComponentData* data, vix::ent::Entity* entity)
    : RTTIType(data, entity), mpData(data) {
  AudioDevice::GetDevice()->SetReverbProperties(&data->GetReverb());
}

// Reads the levels from the shared data on every update, so a value changed in the data reaches
// the device on the next one.
void AudioManagerComponentInst::DoUpdate(vix::ent::SceneInst* scene) {
  AudioDevice* device = AudioDevice::GetDevice();
  // Before the first camera update of a scene there is no camera to hear
  // from: the emitters and the listener wait, the rest of the frame runs.
  const auto* camera = static_cast<const vix::lev2::CameraData*>(scene->FindNamedObject(vix::AddPooledString("game")));
  // The object named "game" is the CameraData that CameraComponentInst::DoUpdate registers. The
  // static_cast checks nothing, so whatever is stored under that name must be a CameraData.
  if (camera != nullptr) {
    for (AudioEffectComponentInst* emitter : mEmitters)
      emitter->UpdateEmitter(camera);
    // The far plane's Y direction is passed with its sign flipped; without the minus the listener
    // would get the opposite vector.
    device->SetListener(camera->GetEye(), -camera->GetFarPlaneYDirection(), camera->GetViewDirection());
  }
  // The four distance settings are set ahead of Update, so that call already has this frame's
  // values.
  device->SetDistanceMin(mpData->mfDistanceMin);
  device->SetDistanceMax(mpData->mfDistanceMax);
  device->SetDistanceScale(mpData->mfDistanceScale);
  device->SetDistanceAttenPower(mpData->mfDistanceAttenPower);
  device->Update(scene->mfDeltaTime);
  // Pairs each mix group name with its level. The string is what selects the group on the device,
  // so a changed spelling would set the level of a different group.
  const std::pair<const char*, float> levels[] = {
      {"movement", mpData->mfMixMovement},   {"attacks", mpData->mfMixAttacks},
      {"voicefx", mpData->mfMixVoiceFx},     {"hitreacts", mpData->mfMixHitReacts},
      {"ambientfx", mpData->mfMixAmbientFx}, {"propfx", mpData->mfMixPropFx},
      {"none", mpData->mfMixNone},
  };
  for (const auto& level : levels)
    device->SetMixGroupLevel(AudioMixGroupName(level.first), level.second);
}

// The reset goes to the one device that GetDevice returns, not to the emitters held by this
// component.
void AudioManagerComponentInst::DoStop(vix::ent::SceneInst*) { AudioDevice::GetDevice()->ResetPlaybacks(); }

} // namespace tolv::ent

VIX_RTTI_IMPLEMENT(tolv::ent::AudioManagerComponentData, "AudioManagerComponentData");
VIX_RTTI_IMPLEMENT(tolv::ent::AudioManagerComponentInst, "AudioManagerComponentInst");
