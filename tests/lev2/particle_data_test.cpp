// The spiral emitter's reflected settings: registration, annotations, layout
// and use as a sub-object of another object.
#include "vix/lev2/gfx/particle/particle.h"
#include "vix/reflect/Description.h"
#include "vix/reflect/IObjectProperty.h"
#include "vix/reflect/ObjectPropertyType.h"
#include "vix/rtti/Class.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using vix::lev2::particle::SpiralEmitterData;

// Looks up the emitter settings through the class description and checks that what it finds acts
// on real objects. The range test reads each property's annotations as text through
// AnnotationText, then writes through the property and reads the matching member. The others
// create the object by class name, measure where its floats lie, and write a setting inside an
// enclosing object. No emitter runs here; the settings are tested as plain data.
std::string AnnotationText(const vix::reflect::IObjectProperty* property, const char* key) {
  vix::ConstString value = property->GetAnnotation(key);
  // Built from pointer and length, so an annotation that is absent has to come back with length 0
  // to match the "" in the table.
  return std::string(value.data(), value.length());
}

TEST(SpiralEmitterData, PropertiesCarryTheirEditorRanges) {
  struct Case {
    const char* name;
    // A pointer to member ties the property's name to the float it must change, so one loop can
    // check all the rows on a fresh object.
    float SpiralEmitterData::*member;
    const char* min;
    const char* max;
    const char* log; // "" when absent
  };
  const Case cases[] = {
      {"Lifespan", &SpiralEmitterData::mfLifespan, "0.1", "10.0", "true"},
      {"EmitScale", &SpiralEmitterData::mfEmitScale, "0.001", "100.0", "true"},
      {"EmissionRate", &SpiralEmitterData::mfEmissionRate, "0.01", "100.0", "true"},
      {"EmissionUp", &SpiralEmitterData::mfEmissionUp, "-100", "100", ""},
      {"EmissionOut", &SpiralEmitterData::mfEmissionOut, "-100", "100", ""},
      {"SpinRate", &SpiralEmitterData::mfSpinRate, "0.001", "100.0", "true"},
  };
  const auto& description = SpiralEmitterData::GetClassStatic()->Description();
  // The table has six rows as well, so a property added to the class fails here until this count
  // is changed and a row is added.
  EXPECT_EQ(description.Properties().size(), 6u);
  for (const Case& c : cases) {
    const vix::reflect::IObjectProperty* property = description.FindProperty(c.name);
    ASSERT_NE(property, nullptr) << c.name;
    EXPECT_EQ(AnnotationText(property, "editor.range.min"), c.min) << c.name;
    EXPECT_EQ(AnnotationText(property, "editor.range.max"), c.max) << c.name;
    EXPECT_EQ(AnnotationText(property, "editor.range.log"), c.log) << c.name;
    // The property reaches its own member.
    auto* typed = dynamic_cast<const vix::reflect::IObjectPropertyType<float>*>(property);
    ASSERT_NE(typed, nullptr) << c.name;
    // A new object per row keeps an earlier write from passing for this one. 7.5 lies inside all
    // six ranges and is exact as a float, so the comparison can be exact.
    SpiralEmitterData data;
    typed->Set(7.5f, &data);
    EXPECT_EQ(data.*c.member, 7.5f) << c.name;
  }
}

TEST(SpiralEmitterData, FactoryMakesEveryValueZero) {
  vix::rtti::Class* cls = vix::rtti::Class::FindClass("SpiralEmitterData");
  // The lookup by name must give the very same class object as the static accessor, not just an
  // equal one.
  ASSERT_EQ(cls, SpiralEmitterData::GetClassStatic());
  // The test takes ownership of the created object and deletes it through the base pointer.
  std::unique_ptr<vix::rtti::ICastable> made(cls->CreateObject());
  auto* data = dynamic_cast<SpiralEmitterData*>(made.get());
  ASSERT_NE(data, nullptr);
  for (float v : {data->mfLifespan, data->mfEmitScale, data->mfEmissionUp, data->mfEmissionOut,
                  data->mfEmissionRate, data->mfSpinRate})
    EXPECT_EQ(v, 0.0f);
}

TEST(SpiralEmitterData, FloatsFollowEachOtherInTheirStoredOrder) {
  SpiralEmitterData data;
  // Offsets are measured from the first float and not from the start of the object, so whatever
  // the base class stores ahead of it does not matter.
  const char* base = reinterpret_cast<const char*>(&data.mfLifespan);
  // The stored order differs from the table above: mfEmissionRate comes fifth, after the up and
  // out values, and so must lie 16 bytes past mfLifespan.
  const float* order[] = {&data.mfLifespan,    &data.mfEmitScale,     &data.mfEmissionUp,
                          &data.mfEmissionOut, &data.mfEmissionRate, &data.mfSpinRate};
  for (size_t i = 0; i < 6; ++i)
    EXPECT_EQ(reinterpret_cast<const char*>(order[i]) - base, ptrdiff_t(i * sizeof(float))) << i;
}

// An owner that keeps its emitter settings in place, as a particle item does.
struct EmitterOwner {
  // This value and the one after the settings act as guards: a write that missed the embedded
  // object on either side could change the 1 or the 2.
  int before = 1;
  SpiralEmitterData data;
  int after = 2;
};

TEST(SpiralEmitterData, WorksEmbeddedInAnotherObject) {
  EmitterOwner owner;
  EXPECT_EQ(owner.data.GetClass(), SpiralEmitterData::GetClassStatic());
  const auto* rate = dynamic_cast<const vix::reflect::IObjectPropertyType<float>*>(
      SpiralEmitterData::GetClassStatic()->Description().FindProperty("EmissionRate"));
  ASSERT_NE(rate, nullptr);
  // The property gets the address of the embedded settings, not of the owner, since it works on a
  // SpiralEmitterData.
  rate->Set(12.0f, &owner.data);
  EXPECT_EQ(owner.data.mfEmissionRate, 12.0f);
  EXPECT_EQ(owner.before, 1);
  EXPECT_EQ(owner.after, 2);
}

} // namespace
