// The audio effect data classes and the sound map's property.
#include "common/components/audio/AudioEffectData.h"

#include "common/components/audio/AudioEffectComponent.h"
#include "vix/kernel/assert.h"
#include "vix/lev2/aud/audiobank.h"
#include "vix/reflect/ObjectPropertyType.h"

#include <set>

namespace tolv::ent {

namespace {

// Describes sound-effect data for reflection and keeps ownership of it straight. A component's
// data maps names to entries, each either a single sound or a multi sound with a table of items,
// and maps other names to audio banks. Entries and items are owned by the tables that hold them,
// so the custom properties free a value once a write has pushed it out, and the destructors free
// the rest. AddSound uses the same property as reflected writes, so entries added in code are
// linked to their owner too.
const vix::reflect::EnumMapEntry kSelectModeNames[] = {
    {EMS_RANDOM, "EMS_RANDOM"},
    {EMS_CYCLE, "EMS_CYCLE"},
    {0, nullptr},
};

// Compares pointers, not contents, and walks the whole table because the object may sit under
// another key.
template <typename Table> bool Holds(const Table& table, const void* value) {
  for (const auto& entry : table)
    if (entry.second == value)
      return true;
  return false;
}

// Frees every value of the table once, also one listed under two keys.
template <typename Table> void DeleteValues(Table& table) {
  std::set<const void*> done;
  // The set's insert reports whether the pointer is new, and that result decides the delete.
  // Pointers already seen are just compared, not followed, so a freed object is not touched again.
  for (auto& entry : table)
    if (entry.second != nullptr && done.insert(entry.second).second)
      delete entry.second;
}

// The "Items" table owns its items: one replaced or removed through the
// property is freed unless the table still holds it under another weight.
class ItemTableProperty : public vix::reflect::DirectObjectMapPropertyType<AudioMultiEffectPlayData::ItemTable> {
public:
  using DirectObjectMapPropertyType::DirectObjectMapPropertyType;

  bool WriteElement(vix::Object* object, const int* key, int multi_index,
                    AudioMultiEffectPlayDataItem* const* value) const override {
    AudioMultiEffectPlayDataItem* previous = nullptr;
    // The old item has to be fetched before the base class writes, since its slot holds something
    // else afterwards. With an index of -1 no old item is looked up, so nothing is freed.
    if (multi_index != -1)
      ReadElement(object, *key, multi_index, previous);
    const bool stored = DirectObjectMapPropertyType::WriteElement(object, key, multi_index, value);
    // If an item sits under keys 10 and 20, replacing it under 10 keeps it, because 20 still holds
    // it; replacing it under 20 as well frees it. Writing the same pointer back also keeps it. A
    // failed write frees nothing.
    if (stored && previous != nullptr && !Holds(static_cast<AudioMultiEffectPlayData*>(object)->GetItems(), previous))
      delete previous;
    return stored;
  }
};

template <typename Owner>
void AddText(vix::reflect::Description& d, const char* name, vix::PoolString Owner::*member,
             const char* delegate = nullptr) {
  // The delegate is optional: with a null one the property is added without the choice annotation,
  // as for MutexGroups.
  d.AddProperty(name, new vix::reflect::DirectObjectPropertyType<vix::PoolString>(member));
  if (delegate != nullptr)
    d.AnnotateProperty(name, "ged.userchoice.delegate", delegate);
}

template <typename Owner>
void AddInt(vix::reflect::Description& d, const char* name, int Owner::*member, const char* min, const char* max) {
  d.AddProperty(name, new vix::reflect::DirectObjectPropertyType<int>(member));
  // The limits are attached as text annotations; the property itself is a plain int.
  d.AnnotateProperty(name, "editor.range.min", min);
  d.AnnotateProperty(name, "editor.range.max", max);
}

// Bank, program, note and velocity: the same on single sounds and items.
template <typename Owner> void DescribeProgramChoice(vix::reflect::Description& d) {
  // The members are looked up by name in Owner, so both classes must keep these names and types
  // alike.
  AddText(d, "BankName", &Owner::mBankName, "AudioBankChoiceDelegate");
  AddText(d, "ProgramName", &Owner::mProgramName, "AudioProgramChoiceDelegate");
  AddInt(d, "Note", &Owner::miNote, "-1", "127");
  d.AnnotateProperty("Note", "ged.userchoice.delegate", "AudioNoteChoiceDelegate");
  AddInt(d, "Velocity", &Owner::miVelocity, "0", "127");
}

} // namespace

// No count is returned; the row with the null name marks the end of the list.
const vix::reflect::EnumMapEntry* MultiSoundSelectModeEnumMap() { return kSelectModeNames; }

///////////////////////////////////////////////////////////////////////////////
// Entries

AudioEffectPlayDataBase::AudioEffectPlayDataBase()
    : mMutexGroup(vix::AddPooledString("none")), mSubMixGroup(vix::AddPooledString("none")) {}

void AudioEffectPlayDataBase::Describe() {
  auto& d = GetClassStatic()->Description();
  AddText(d, "MutexGroup", &AudioEffectPlayDataBase::mMutexGroup, "AudioMutexGroupChoiceDelegate");
  AddInt(d, "MutexPriority", &AudioEffectPlayDataBase::miMutexPriority, "0", "15");
  AddText(d, "SubMixGroup", &AudioEffectPlayDataBase::mSubMixGroup, "AudioSubMixChoiceDelegate");
}

void AudioEffectPlayData::Describe() {
  auto& d = GetClassStatic()->Description();
  DescribeProgramChoice<AudioEffectPlayData>(d);
  d.AddProperty("Enable3D", new vix::reflect::DirectObjectPropertyType<bool>(&AudioEffectPlayData::mbEnable3D));
}

void AudioMultiEffectPlayDataItem::Describe() {
  DescribeProgramChoice<AudioMultiEffectPlayDataItem>(GetClassStatic()->Description());
}

// The multi key policy lets several items share one weight, where the component's own maps use the
// plain policy.
AudioMultiEffectPlayData::AudioMultiEffectPlayData() : mItems(vix::EKEYPOLICY_MULTILUT) {}

AudioMultiEffectPlayData::~AudioMultiEffectPlayData() { DeleteValues(mItems); }

void AudioMultiEffectPlayData::Describe() {
  auto& d = GetClassStatic()->Description();
  // ItemTableProperty takes the place of the plain map property so that replacing an item also
  // frees the old one.
  d.AddProperty("Items", vix::reflect::Owning(new ItemTableProperty(&AudioMultiEffectPlayData::mItems),
                                              vix::reflect::Ownership::kOwnsRepeated));
  d.AnnotateProperty("Items", "editor.factorylistbase", "AudioMultiEffectPlayDataItem");
  d.AddProperty("SelectMode",
                new vix::reflect::DirectObjectPropertyType<EMultiSoundSelectMode>(&AudioMultiEffectPlayData::meSelectMode));
  d.AnnotateProperty("SelectMode", "editor.class", "ged.factory.enum");
  d.AddProperty("Enable3D", new vix::reflect::DirectObjectPropertyType<bool>(&AudioMultiEffectPlayData::mbEnable3D));
}

///////////////////////////////////////////////////////////////////////////////
// Component data

bool SoundMapPropertyType::WriteElement(vix::Object* object, const vix::PoolString* key, int multi_index,
                                        AudioEffectPlayDataBase* const* value) const {
  if (value != nullptr) {
    // The class test guards the static_cast: a null object, or one of another class, gives null
    // and trips the assertion.
    AudioEffectComponentData* aecd =
        object != nullptr && object->GetClass()->IsSubclassOf(AudioEffectComponentData::GetClassStatic())
            ? static_cast<AudioEffectComponentData*>(object)
            : nullptr;
    VIX_ASSERT(aecd);
    // Gives the entry its link back to the component data. An entry put straight into mSoundMap
    // would miss this step, so additions should go through this property. The value may also be a
    // null entry, which has nothing to link.
    if (*value != nullptr)
      (*value)->mpOwner = aecd;
  }
  AudioEffectPlayDataBase* previous = nullptr;
  // Read before the base write replaces it, as for items. An index of -1 means there is no earlier
  // entry to fetch.
  if (multi_index != -1)
    ReadElement(object, *key, multi_index, previous);
  const bool stored = DirectObjectMapPropertyType::WriteElement(object, key, multi_index, value);
  // The entry is freed only after a successful write and only if no other name still refers to it,
  // so one entry may serve two names.
  if (stored && previous != nullptr && !Holds(static_cast<AudioEffectComponentData*>(object)->mSoundMap, previous))
    delete previous;
  return stored;
}

AudioEffectComponentData::AudioEffectComponentData()
    : mBankMap(vix::EKEYPOLICY_LUT), mSoundMap(vix::EKEYPOLICY_LUT) {}

// Only the sounds are freed; the banks in mBankMap are not deleted here.
AudioEffectComponentData::~AudioEffectComponentData() { DeleteValues(mSoundMap); }

void AudioEffectComponentData::Describe() {
  vix::ent::ComponentDataClass::SetFamily(GetClassStatic(), "audio");
  auto& d = GetClassStatic()->Description();
  d.AddProperty("BankMap", new vix::reflect::DirectObjectMapPropertyType<BankMap>(&AudioEffectComponentData::mBankMap));
  d.AnnotateProperty("BankMap", "editor.assettype", "lev2::audiobank");
  d.AnnotateProperty("BankMap", "editor.assetclass", "lev2::audiobank");
  // The property must be a SoundMapPropertyType under exactly this name, because AddSound finds it
  // by name and casts it without a check.
  d.AddProperty("SoundMap", vix::reflect::Owning(new SoundMapPropertyType(&AudioEffectComponentData::mSoundMap),
                                                 vix::reflect::Ownership::kOwnsRepeated));
  d.AnnotateProperty("SoundMap", "editor.factorylistbase", "AudioEffectPlayDataBase");
  AddText(d, "MutexGroups", &AudioEffectComponentData::mMutexGroups);
  d.AddProperty("MaxEmitterRange",
                new vix::reflect::DirectObjectPropertyType<float>(&AudioEffectComponentData::mfMaxEmitterRange));
  d.AnnotateProperty("MaxEmitterRange", "editor.range.min", "500.0");
  d.AnnotateProperty("MaxEmitterRange", "editor.range.max", "15000.0");
  d.AnnotateProperty("MaxEmitterRange", "editor.range.log", "true");
}

vix::ent::ComponentInst* AudioEffectComponentData::CreateComponent(vix::ent::Entity* entity) const {
  // The instance keeps a pointer to this data and reads the emitter range through it, so the data
  // must outlive the instance.
  return new AudioEffectComponentInst(this, entity);
}

// Takes over the entry whatever the outcome: on success the map owns it, on failure it is deleted
// here. After a false result the caller must not use or delete the pointer.
bool AudioEffectComponentData::AddSound(const char* name, AudioEffectPlayDataBase* entry) {
  const vix::PoolString key = vix::AddPooledString(name);
  const auto* property = static_cast<const SoundMapPropertyType*>(
      GetClassStatic()->Description().FindProperty("SoundMap"));
  // Calling WriteElement rather than inserting directly is what sets the entry's mpOwner.
  if (property->WriteElement(this, &key, -1, &entry))
    return true;
  delete entry;
  return false;
}

void AudioEffectComponentData::AddBank(const char* name, vix::lev2::AudioBank* bank) {
  // Stores the pointer without taking ownership. A component instance looks banks up in its
  // constructor, so a bank must be added before the instance is created for its sounds to be
  // found.
  mBankMap.insert(vix::AddPooledString(name), bank);
}

} // namespace tolv::ent

VIX_RTTI_IMPLEMENT(tolv::ent::AudioEffectPlayDataBase, "AudioEffectPlayDataBase");
VIX_RTTI_IMPLEMENT(tolv::ent::AudioEffectPlayData, "AudioEffectPlayData");
VIX_RTTI_IMPLEMENT(tolv::ent::AudioMultiEffectPlayDataItem, "AudioMultiEffectPlayDataItem");
VIX_RTTI_IMPLEMENT(tolv::ent::AudioMultiEffectPlayData, "AudioMultiEffectPlayData");
VIX_RTTI_IMPLEMENT(tolv::ent::AudioEffectComponentData, "AudioEffectComponentData");
