/*
 * Lists a profile's saved fields for the reflection system and gives a profile its starting state.
 * Describe runs once, when class objects are initialised, and ties each registered name to a
 * member. Construction goes through Reset, and so can a later restart. Reading a profile back ends
 * in PostDeserialize, which deals with the scene name before the base class has its turn.
 */
#include "common/application/gameprofile.h"

#include "common/application/levels.h"

#include "vix/kernel/assert.h"
#include "vix/reflect/ObjectArrayProperty.h"
#include "vix/reflect/ObjectPropertyType.h"

#include <cstring>

namespace tolv {

namespace {
constexpr const char kFirstScene[] = "levels/1/0/1_0";
}

void TolvGameProfile::Describe() {
  using vix::reflect::DirectObjectArrayPropertyType;
  using vix::reflect::DirectObjectPropertyType;
  BuildLevelList();
  auto& description = GetClassStatic()->Description();
  description.AddProperty("InUse", new DirectObjectPropertyType<bool>(&TolvGameProfile::InUse));
  description.AddProperty("Corrupt", new DirectObjectPropertyType<bool>(&TolvGameProfile::Corrupt));
  description.AddProperty("CurrSkulls", new DirectObjectPropertyType<int>(&TolvGameProfile::CurrSkulls));
  description.AddProperty("CurrSalvage", new DirectObjectPropertyType<int>(&TolvGameProfile::CurrSalvage));
  description.AddProperty("CurrFlowers", new DirectObjectPropertyType<int>(&TolvGameProfile::CurrFlowers));
  description.AddProperty("HighestLevel", new DirectObjectPropertyType<int>(&TolvGameProfile::HighestLevel));
  description.AddProperty("TimesBeaten", new DirectObjectPropertyType<int>(&TolvGameProfile::TimesBeaten));
  description.AddProperty("MaxSkulls", new DirectObjectArrayPropertyType<int>(&TolvGameProfile::MaxSkulls));
  description.AddProperty("MaxSalvage", new DirectObjectArrayPropertyType<int>(&TolvGameProfile::MaxSalvage));
  description.AddProperty("LastAssert", new DirectObjectArrayPropertyType<char>(&TolvGameProfile::LastAssert));
  // The four LastWorld counts get no property, so they are not part of the described data: a
  // freshly built profile that is read back still has Reset's zeros in them.
  description.AddProperty("LastSceneLoaded",
                          new DirectObjectArrayPropertyType<char>(&TolvGameProfile::LastSceneLoaded));
}

TolvGameProfile::TolvGameProfile() { Reset(); }

void TolvGameProfile::Reset() {
  InUse = false;
  Corrupt = false;
  CurrSkulls = 0;
  CurrSalvage = 0;
  CurrFlowers = 0;
  HighestLevel = 1;
  TimesBeaten = 0;
  LastWorldSkulls = 0;
  LastWorldMaxSkulls = 0;
  LastWorldSalvage = 0;
  LastWorldMaxSalvage = 0;
  std::memset(MaxSkulls, 0, sizeof(MaxSkulls));
  std::memset(MaxSalvage, 0, sizeof(MaxSalvage));
  std::memset(LastAssert, 0, sizeof(LastAssert));
  std::memset(LastSceneLoaded, 0, sizeof(LastSceneLoaded));
  // Copies 15 bytes, the 14 characters and their zero. The memset before it leaves the rest of the
  // array zero, so no bytes of a longer earlier name remain.
  std::memcpy(LastSceneLoaded, kFirstScene, sizeof(kFirstScene));
}

// The index counts from 0 while worlds count from 1, so world 1 is index 0. A negative number
// passed in becomes a huge unsigned one and fails the same check.
int32_t TolvGameProfile::GetMaxSkulls(unsigned index) const {
  VIX_ASSERT_MSG(index < unsigned(kNumWorlds), "Level index out of range!");
  return MaxSkulls[index];
}

int32_t TolvGameProfile::GetMaxSalvage(unsigned index) const {
  VIX_ASSERT_MSG(index < unsigned(kNumWorlds), "Level index out of range!");
  return MaxSalvage[index];
}

bool TolvGameProfile::PostDeserialize(vix::reflect::IDeserializer& deserializer) {
  TerminateSceneName();
  return Object::PostDeserialize(deserializer);
}

} // namespace tolv

VIX_RTTI_IMPLEMENT(tolv::TolvGameProfile, "TolvGameProfile");
