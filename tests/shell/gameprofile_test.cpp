// The profile record: its class, its saved properties, its reset and the
// per-world accessors.
#include "common/application/gameprofile.h"

#include "shell_testing.h"
#include "testing/death.h"

#include "vix/reflect/Description.h"
#include "vix/reflect/IObjectProperty.h"
#include "vix/reflect/ObjectArrayProperty.h"
#include "vix/reflect/ObjectPropertyType.h"
#include "vix/rtti/Class.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

using tolv::TolvGameProfile;

// The state expected both of a newly made profile and of one that was reset. HighestLevel is the
// number that does not go back to 0: it starts at 1.
void ExpectReset(const TolvGameProfile& profile) {
  EXPECT_FALSE(profile.InUse);
  EXPECT_FALSE(profile.Corrupt);
  EXPECT_EQ(profile.CurrSkulls, 0);
  EXPECT_EQ(profile.CurrSalvage, 0);
  EXPECT_EQ(profile.CurrFlowers, 0);
  EXPECT_EQ(profile.HighestLevel, 1);
  EXPECT_EQ(profile.TimesBeaten, 0);
  EXPECT_EQ(profile.LastWorldSkulls, 0);
  EXPECT_EQ(profile.LastWorldMaxSkulls, 0);
  EXPECT_EQ(profile.LastWorldSalvage, 0);
  EXPECT_EQ(profile.LastWorldMaxSalvage, 0);
  for (int i = 0; i < TolvGameProfile::kNumWorlds; ++i) {
    EXPECT_EQ(profile.MaxSkulls[i], 0) << i;
    EXPECT_EQ(profile.MaxSalvage[i], 0) << i;
  }
  EXPECT_EQ(profile.LastAssert[0], 0);
  EXPECT_EQ(profile.LastAssert[1], 0);
  // The initializer fills the rest of the array with zeros, and the comparison covers the whole
  // buffer. Old characters left behind the terminator would therefore fail, which comparing the
  // two as strings would not notice.
  char scene[TolvGameProfile::kSceneNameLength] = "levels/1/0/1_0";
  EXPECT_EQ(std::memcmp(profile.LastSceneLoaded, scene, sizeof(scene)), 0);
}

// Looking the class up by name must give the very object that GetClassStatic returns. The made
// object belongs to the unique_ptr; the downcast pointer merely looks into it.
TEST(GameProfile, IsRegisteredAndItsFactoryMakesAResetProfile) {
  vix::rtti::Class* clazz = vix::rtti::Class::FindClass("TolvGameProfile");
  ASSERT_EQ(clazz, TolvGameProfile::GetClassStatic());
  EXPECT_EQ(clazz->Parent(), vix::Object::GetClassStatic());
  std::unique_ptr<vix::rtti::ICastable> made(clazz->CreateObject());
  auto* profile = vix::rtti::downcast<TolvGameProfile*>(made.get());
  ASSERT_NE(profile, nullptr);
  ExpectReset(*profile);
}

// Name, kind and (for arrays) element count of every saved property.
TEST(GameProfile, DescribesItsElevenSavedProperties) {
  const vix::reflect::Description& description = TolvGameProfile::GetClassStatic()->Description();
  // The count guards against an added or dropped property: two bools, five ints and four arrays
  // make eleven.
  EXPECT_EQ(description.Properties().size(), 11u);
  TolvGameProfile profile;
  // A name that is not found gives null, and a dynamic_cast of null is null again, so the checks
  // below catch a missing property as well as one of the wrong type.
  auto scalar = [&](const char* name) { return description.FindProperty(name); };
  EXPECT_NE(dynamic_cast<vix::reflect::IObjectPropertyType<bool>*>(scalar("InUse")), nullptr);
  EXPECT_NE(dynamic_cast<vix::reflect::IObjectPropertyType<bool>*>(scalar("Corrupt")), nullptr);
  for (const char* name : {"CurrSkulls", "CurrSalvage", "CurrFlowers", "HighestLevel", "TimesBeaten"})
    EXPECT_NE(dynamic_cast<vix::reflect::IObjectPropertyType<int>*>(scalar(name)), nullptr) << name;
  struct Array {
    const char* mName;
    bool mInts;
    size_t mCount;
  };
  // Seven is one element per world; the two character arrays hold 2 and 32.
  for (const Array& a : {Array{"MaxSkulls", true, 7}, Array{"MaxSalvage", true, 7}, Array{"LastAssert", false, 2},
                         Array{"LastSceneLoaded", false, 32}}) {
    // The first cast only shows that the property is an array. The element type needs the second
    // cast below, chosen by mInts.
    auto* array = dynamic_cast<vix::reflect::IObjectArrayProperty*>(scalar(a.mName));
    ASSERT_NE(array, nullptr) << a.mName;
    EXPECT_EQ(array->Count(&profile), a.mCount) << a.mName;
    if (a.mInts)
      EXPECT_NE(dynamic_cast<vix::reflect::IObjectArrayPropertyType<int>*>(array), nullptr) << a.mName;
    else
      EXPECT_NE(dynamic_cast<vix::reflect::IObjectArrayPropertyType<char>*>(array), nullptr) << a.mName;
  }
  // These four values are cleared by a reset but must stay out of the description, so adding one
  // of them there has to fail here.
  for (const char* hidden : {"LastWorldSkulls", "LastWorldMaxSkulls", "LastWorldSalvage", "LastWorldMaxSalvage"})
    EXPECT_EQ(scalar(hidden), nullptr) << hidden;
}

// Each field first gets a value that differs from its reset value, HighestLevel 7 instead of 1 for
// instance, so a field that Reset forgets is found by ExpectReset.
TEST(GameProfile, ResetClearsEverythingAPlayedProfileHolds) {
  TolvGameProfile profile;
  profile.InUse = profile.Corrupt = true;
  profile.CurrSkulls = profile.CurrSalvage = profile.CurrFlowers = 9;
  profile.HighestLevel = 7;
  profile.TimesBeaten = 2;
  profile.LastWorldSkulls = profile.LastWorldMaxSkulls = profile.LastWorldSalvage = profile.LastWorldMaxSalvage = 3;
  for (int i = 0; i < TolvGameProfile::kNumWorlds; ++i)
    profile.MaxSkulls[i] = profile.MaxSalvage[i] = 15;
  profile.LastAssert[0] = profile.LastAssert[1] = 'x';
  // The buffer is filled to its last byte, without a terminator, so that the reset has to clear
  // the tail too.
  std::memset(profile.LastSceneLoaded, 'y', sizeof(profile.LastSceneLoaded));
  profile.Reset();
  ExpectReset(profile);
}

// Skulls run from 10 to 16 and salvage from 20 to 26. The ranges do not meet, so an accessor
// reading the other array or a neighbouring world gives a number that cannot match.
TEST(GameProfile, PerWorldAccessorsReadTheirWorld) {
  TolvGameProfile profile;
  for (int i = 0; i < TolvGameProfile::kNumWorlds; ++i) {
    profile.MaxSkulls[i] = 10 + i;
    profile.MaxSalvage[i] = 20 + i;
  }
  for (unsigned i = 0; i < 7; ++i) {
    EXPECT_EQ(profile.GetMaxSkulls(i), int(10 + i));
    EXPECT_EQ(profile.GetMaxSalvage(i), int(20 + i));
  }
}

using GameProfileDeathTest = ::testing::Test;

// Index 7 is the first one past the seven worlds. ~0u is what -1 turns into as an unsigned
// argument; a check done on a signed value would let it pass.
TEST_F(GameProfileDeathTest, AWorldIndexAboveSixStops) {
  const TolvGameProfile profile;
  const std::string message = vixtest::AssertMessage("Level index out of range!");
  EXPECT_DEATH(profile.GetMaxSkulls(7), message);
  EXPECT_DEATH(profile.GetMaxSalvage(7), message);
  EXPECT_DEATH(profile.GetMaxSkulls(~0u), message);
}

} // namespace
