// What an entity's sounds are: the audio effect component's data, with a
// sound map naming every sound the entity can make and a bank map binding
// the bank names of its entries to audio banks. An entry is a single sound
// (one program of one bank) or a multi sound (items chosen per play, by
// weight or in turn). The data owns its entries and their items.
#pragma once

#include "pkg/ent/component.h"
#include "vix/kernel/string_pool.h"
#include "vix/kernel/vixlut.h"
#include "vix/object/Object.h"
#include "vix/reflect/DirectObjectMapProperty.h"
#include "vix/reflect/EnumMap.h"

namespace vix::lev2 {
class AudioBank;
}

namespace tolv::ent {

class AudioEffectComponentData;

enum EMultiSoundSelectMode : int32_t {
  EMS_RANDOM = 0,
  EMS_CYCLE = 1,
};

const vix::reflect::EnumMapEntry* MultiSoundSelectModeEnumMap();

// The fields every sound-map entry has. Never made on its own: files name
// one of the two entry classes.
class AudioEffectPlayDataBase
    : public vix::rtti::RTTI<AudioEffectPlayDataBase, vix::Object, vix::rtti::AbstractPolicy> {
public:
  static void Describe();

  vix::PoolString GetMutexGroup() const { return mMutexGroup; }
  int GetMutexPriority() const { return miMutexPriority; }
  vix::PoolString GetSubMixGroup() const { return mSubMixGroup; }
  void SetMutexGroup(vix::PoolString name) { mMutexGroup = name; }
  void SetSubMixGroup(vix::PoolString name) { mSubMixGroup = name; }

  // The data whose sound map holds the entry; null until stored in one.
  AudioEffectComponentData* mpOwner = nullptr;

protected:
  AudioEffectPlayDataBase();

private:
  vix::PoolString mMutexGroup;
  int miMutexPriority = 8;
  vix::PoolString mSubMixGroup;
};

// A single sound: one program of one bank.
class AudioEffectPlayData : public vix::rtti::RTTI<AudioEffectPlayData, AudioEffectPlayDataBase> {
public:
  static void Describe();

  vix::PoolString mBankName;
  vix::PoolString mProgramName;
  int miNote = 60; // -1: the device's default note
  int miVelocity = 127;
  bool mbEnable3D = true;
};

// One choice of a multi sound; the entry's groups and 3D switch apply to it.
class AudioMultiEffectPlayDataItem : public vix::rtti::RTTI<AudioMultiEffectPlayDataItem, vix::Object> {
public:
  static void Describe();

  vix::PoolString mBankName;
  vix::PoolString mProgramName;
  int miNote = 60;
  int miVelocity = 127;
};

// A multi sound: items keyed by weight, in ascending weight; items of equal
// weight in the order they were stored.
class AudioMultiEffectPlayData : public vix::rtti::RTTI<AudioMultiEffectPlayData, AudioEffectPlayDataBase> {
public:
  using ItemTable = vix::vixlut<int, AudioMultiEffectPlayDataItem*>;

  static void Describe();
  AudioMultiEffectPlayData();
  ~AudioMultiEffectPlayData() override;
  AudioMultiEffectPlayData(const AudioMultiEffectPlayData&) = delete;
  AudioMultiEffectPlayData& operator=(const AudioMultiEffectPlayData&) = delete;

  // Takes the item.
  void AddItem(int weight, AudioMultiEffectPlayDataItem* item) { mItems.insert(weight, item); }
  const ItemTable& GetItems() const { return mItems; }

  EMultiSoundSelectMode meSelectMode = EMS_RANDOM;
  bool mbEnable3D = true;

private:
  ItemTable mItems;
};

// Family "audio".
class AudioEffectComponentData : public vix::rtti::RTTI<AudioEffectComponentData, vix::ent::ComponentData> {
public:
  using BankMap = vix::vixlut<vix::PoolString, vix::lev2::AudioBank*>;
  using SoundMap = vix::vixlut<vix::PoolString, AudioEffectPlayDataBase*>;

  static void Describe();
  AudioEffectComponentData();
  ~AudioEffectComponentData() override;
  AudioEffectComponentData(const AudioEffectComponentData&) = delete;
  AudioEffectComponentData& operator=(const AudioEffectComponentData&) = delete;

  vix::ent::ComponentInst* CreateComponent(vix::ent::Entity* entity) const override;

  // Stores the entry through the "SoundMap" property (which sets its owner);
  // false, with the entry freed, when the name is taken.
  bool AddSound(const char* name, AudioEffectPlayDataBase* entry);
  void AddBank(const char* name, vix::lev2::AudioBank* bank);

  const BankMap& GetBankMap() const { return mBankMap; }
  const SoundMap& GetSoundMap() const { return mSoundMap; }
  vix::PoolString GetMutexGroups() const { return mMutexGroups; }
  float GetMaxEmitterRange() const { return mfMaxEmitterRange; }
  void SetMaxEmitterRange(float range) { mfMaxEmitterRange = range; }

private:
  friend class SoundMapPropertyType;

  BankMap mBankMap;
  SoundMap mSoundMap;
  vix::PoolString mMutexGroups;
  float mfMaxEmitterRange = 2000.0f;
};

// The "SoundMap" property: the plain map property, except that an entry
// stored under a key learns its owning data (the property's object must be
// an audio effect component data), and an entry replaced or removed is freed
// unless the table still holds it under another name.
class SoundMapPropertyType : public vix::reflect::DirectObjectMapPropertyType<AudioEffectComponentData::SoundMap> {
public:
  using DirectObjectMapPropertyType::DirectObjectMapPropertyType;

  bool WriteElement(vix::Object* object, const vix::PoolString* key, int multi_index,
                    AudioEffectPlayDataBase* const* value) const override;
};

} // namespace tolv::ent

VIX_REFLECT_ENUM_TABLE(tolv::ent::EMultiSoundSelectMode, tolv::ent::MultiSoundSelectModeEnumMap());
