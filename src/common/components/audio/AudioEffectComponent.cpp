// The audio effect component: sound instances by name, plays and stops,
// per-frame placement, the emitter sound and the collision sounds.
#include "common/components/audio/AudioEffectComponent.h"

#include "common/archetypes/PlayerArchetype.h"
#include "common/components/audio/AudioManager.h"
#include "common/components/collide/DynamicCollision.h"
#include "common/events/collision_events.h"
#include "common/events/sound_events.h"
#include "pkg/ent/entity.h"
#include "pkg/ent/scene.h"
#include "vix/kernel/assert.h"
#include "vix/lev2/aud/audiobank.h"
#include "vix/lev2/gfx/camera/cameradata.h"
#include "vix/math/transform.h"
#include "vix/reflect/ObjectFunctor.h"

#include <cstring>

namespace tolv::ent {

using vix::PoolString;
using vix::lev2::AudioDevice;
using vix::lev2::AudioInstrumentPlayback;

namespace {

// Builds a playable instance for each usable entry of the sound map, then starts and stops
// playbacks by name on sound events, collisions and functor calls. The instances live in
// mPlayInsts and are owned here, while mPlaybacks holds what is sounding, keyed by the same names.
// DoUpdate moves active playbacks with the entity and drops finished ones. The emitter sound is
// kept apart from that table: DoStart registers the component with the audio manager, and
// UpdateEmitter switches the sound by camera distance.
bool IsActive(const AudioInstrumentPlayback* playback) { return playback->GetActiveCount() > 0; }

// A PoolString can have no text, and strcmp on a null pointer is undefined, so such a string
// matches nothing.
bool Is(PoolString text, const char* value) {
  return text.c_str() != nullptr && std::strcmp(text.c_str(), value) == 0;
}

bool IsAttackKey(PoolString key) { return DynamicCollisionInst::IsAttackContactKey(key); }

// The sound after "player_collide" or "attack" for a lead character's name.
const char* CharacterSound(PoolString name, bool attack) {
  // Each row holds the entity name, its collide sound and its attack sound, in the order that the
  // row[1] and row[2] picks below rely on.
  static const char* const kCharacters[][3] = {
      {"/player/grix", "player_collide.grix", "attack.grix"},
      {"/player/kesh", "player_collide.kesh", "attack.kesh"},
      {"/player/tobble", "player_collide.tobble", "attack.tobble"},
      {"/player/quorr", "player_collide.quorr", "attack.quorr"},
  };
  for (const auto& row : kCharacters)
    if (Is(name, row[0]))
      return attack ? row[2] : row[1];
  // Null tells OnCollision to leave out the character's own sound and play just the general ones.
  return nullptr;
}

vix::TVector3<float> PositionOf(const vix::ITransform3D* transform) {
  vix::TVector3<float> position;
  transform->GetPosition(position);
  return position;
}

} // namespace

void AudioEffectComponentInst::Describe() {
  using vix::reflect::MakeObjectFunctor;
  auto& d = GetClassStatic()->Description();
  d.AddFunctor("PlaySound", MakeObjectFunctor(&AudioEffectComponentInst::PlaySound));
  d.AddFunctor("StopSound", MakeObjectFunctor(&AudioEffectComponentInst::StopSound));
}

AudioEffectComponentInst::AudioEffectComponentInst(const AudioEffectComponentData* data, vix::ent::Entity* entity)
    : RTTIType(data, entity), mpData(data), mPlayInsts(vix::EKEYPOLICY_LUT), mPlaybacks(vix::EKEYPOLICY_LUT),
      mpTransform(entity->GetDagNode().GetTransformNode().GetTransform()) {
  mPlayInsts.reserve(data->GetSoundMap().size());
  for (const auto& entry : data->GetSoundMap()) {
    const PoolString name = entry.first;
    AudioEffectPlayDataBase* value = entry.second;
    if (value == nullptr)
      continue;
    // The entry's runtime class decides which instance it gets. A single sound has its bank and
    // program resolved here, once; if either is not found, no instance is made and PlaySound later
    // ignores that name.
    if (value->GetClass()->IsSubclassOf(AudioEffectPlayData::GetClassStatic())) {
      const auto* single = static_cast<const AudioEffectPlayData*>(value);
      auto bank = data->GetBankMap().find(single->mBankName);
      if (bank == data->GetBankMap().end() || bank->second == nullptr)
        continue;
      const vix::lev2::AudioProgram* program = bank->second->FindProgram(single->mProgramName);
      if (program == nullptr)
        continue;
      vix::lev2::AudioInstrumentPlayParam params;
      params.miNote = single->miNote;
      params.miVelocity = single->miVelocity;
      CheckGroupNames(*single, name);
      SetGroupNames(params, *single);
      params.mbEnable3D = single->mbEnable3D;
      auto* inst = new AudioEffectPlayInst(single, program, params);
      mPlayInsts.insert(name, inst);
      // This is a second pointer to an instance that mPlayInsts owns, so it must not be deleted
      // separately. Only a single sound can become the emitter; a multi sound under the same name
      // does not set it.
      if (Is(name, "emitter"))
        mpEmitterPlayInst = inst;
    } else if (value->GetClass()->IsSubclassOf(AudioMultiEffectPlayData::GetClassStatic())) {
      const auto* multi = static_cast<const AudioMultiEffectPlayData*>(value);
      CheckGroupNames(*multi, name);
      mPlayInsts.insert(name, new AudioMultiEffectPlayInst(this, multi));
    }
  }
}

AudioEffectComponentInst::~AudioEffectComponentInst() {
  for (auto& entry : mPlayInsts)
    delete entry.second;
}

void AudioEffectComponentInst::PlaySound(PoolString name) {
  auto inst = mPlayInsts.find(name);
  if (inst == mPlayInsts.end())
    return;
  // Stopping first empties the name's slot in mPlaybacks, so playing a sound that is still running
  // restarts it instead of leaving two playbacks under one name. An unknown name has already
  // returned above and stops nothing.
  StopSound(name);
  AudioInstrumentPlayback* playback = inst->second->Play(inst->second->GetParams());
  mPlaybacks.insert(name, playback);
}

void AudioEffectComponentInst::StopSound(PoolString name) {
  auto it = mPlaybacks.find(name);
  if (it == mPlaybacks.end())
    return;
  it->second->Stop();
  mPlaybacks.erase(it);
}

void AudioEffectComponentInst::DoUpdate(vix::ent::SceneInst*) {
  if (mPlaybacks.size() == 0)
    return;
  const vix::TVector3<float> position = PositionOf(mpTransform);
  AudioDevice* device = AudioDevice::GetDevice();
  for (auto& entry : mPlaybacks)
    if (IsActive(entry.second))
      device->DoSetSoundSpatial(entry.second, position);
  // Every playback that has finished leaves the table, however many finish
  // in the same frame; walking from the end keeps the positions still to
  // visit in place.
  for (size_t i = mPlaybacks.size(); i-- > 0;)
    if (!IsActive(mPlaybacks[i].second))
      mPlaybacks.erase(mPlaybacks.begin() + ptrdiff_t(i));
}

void AudioEffectComponentInst::DoStart(vix::ent::SceneInst* scene, const vix::TMatrix4<float>&) {
  // UpdateEmitter uses mpEmitterPlayInst without a null check, so a component that has no emitter
  // sound must not be registered.
  if (mpEmitterPlayInst == nullptr || scene == nullptr)
    return;
  if (auto* manager = scene->FindTypedEntityComponent<AudioManagerComponentInst>("world"))
    manager->AddEmitter(this);
}

void AudioEffectComponentInst::DoStop(vix::ent::SceneInst*) {
  AudioDevice* device = AudioDevice::GetDevice();
  // The table is cleared after the loop, because erasing entries inside it would disturb the
  // iteration.
  for (auto& entry : mPlaybacks)
    device->StopSound(entry.second);
  mPlaybacks.clear();
}

void AudioEffectComponentInst::UpdateEmitter(const vix::lev2::CameraData* camera) {
  const float range = mpData->GetMaxEmitterRange();
  const vix::TVector3<float> position = PositionOf(mpTransform);
  const vix::TVector3<float> d = camera->GetEye() - position;
  const float d2 = d.Dot(d);
  // Comparing squares avoids a square root. With a range of 500 and an offset of (300, 0, 400), d2
  // is 250000, which is not less than 250000, so a camera exactly at the range counts as outside.
  if (d2 < range * range) {
    // mbEmitterPlaying and mEmitterPB change together: the flag is true just while the handle is
    // set, and the assertions check this. Play runs once on entering the range, while the position
    // is refreshed on every call inside it.
    if (!mbEmitterPlaying) {
      VIX_ASSERT(0 == mEmitterPB);
      mEmitterPB = mpEmitterPlayInst->Play(mpEmitterPlayInst->GetParams());
      mbEmitterPlaying = true;
    }
    AudioDevice::GetDevice()->DoSetSoundSpatial(mEmitterPB, position);
  } else if (mbEmitterPlaying) {
    VIX_ASSERT(0 != mEmitterPB);
    mEmitterPB->Stop();
    // Dropping the handle along with the flag lets the next entry into range start a new playback
    // and pass its assertion.
    mEmitterPB = nullptr;
    mbEmitterPlaying = false;
  }
}

// Returns true for every event, handled or not, null included. The tests use IsSubclassOf, so
// events derived from these classes are handled too.
bool AudioEffectComponentInst::Notify(const vix::event::Event* event) {
  if (event == nullptr)
    return true;
  const vix::rtti::Class* clazz = event->GetClass();
  if (clazz->IsSubclassOf(event::PlaySoundEvent::GetClassStatic()))
    PlaySound(static_cast<const event::PlaySoundEvent*>(event)->GetSoundName());
  else if (clazz->IsSubclassOf(event::StopSoundEvent::GetClassStatic()))
    StopSound(static_cast<const event::StopSoundEvent*>(event)->GetSoundName());
  else if (clazz->IsSubclassOf(event::CollisionEvent::GetClassStatic()))
    OnCollision(event);
  return true;
}

void AudioEffectComponentInst::OnCollision(const vix::event::Event* event) {
  const auto* collision = static_cast<const event::CollisionEvent*>(event);
  const vix::ent::Entity* other = collision->GetSourceEntity();
  const bool otherIsPlayer = IsPlayerEntity(other);
  const bool selfIsPlayer = IsPlayerEntity(GetEntity());
  // Only contacts between a player and a non-player make sounds. Past this point, knowing whether
  // the other entity is a player also settles what this one is.
  if (otherIsPlayer == selfIsPlayer)
    return;
  const PoolString otherKey = collision->GetSourceCollisionPrimitiveKey();
  const PoolString otherName = other != nullptr ? other->GetName() : PoolString();
  const bool rocket = Is(otherName, kRocketSpawnName);
  auto play = [this](const char* name) { PlaySound(vix::AddPooledString(name)); };
  if (Is(otherKey, "body")) {
    if (otherIsPlayer) {
      // A player's body contact plays up to three sounds: the general one, the character's own,
      // and one of the rocket pair. For "/player/kesh" the second is "player_collide.kesh".
      // PlaySound skips names that the sound map lacks, so an entity defines just the ones it
      // wants.
      play("player_collide");
      if (const char* character = CharacterSound(otherName, false))
        play(character);
      play(rocket ? "player_collide.rocket" : "player_collide.not_rocket");
    } else if (IsAttackKey(collision->GetDestCollisionPrimitiveKey())) {
      // The other entity is not a player here, so this one is: its attack primitive has met the
      // other's body.
      play("ihit");
    }
  } else if (IsAttackKey(otherKey) && otherIsPlayer) {
    // The reverse case: a player's attack primitive has reached this non-player entity.
    play("attack");
    if (const char* character = CharacterSound(otherName, true))
      play(character);
    play(rocket ? "attack.rocket" : "attack.not_rocket");
  }
}

} // namespace tolv::ent

VIX_RTTI_IMPLEMENT(tolv::ent::AudioEffectComponentInst, "AudioEffectComponentInst");
