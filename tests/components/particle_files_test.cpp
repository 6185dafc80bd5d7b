// Particle data in object files: the controllable's "Systems" table with both
// item kinds, read from a file and kept across the XML and binary forms.
#include "particle_fixtures.h"

#include "vix/reflect/Command.h"
#include "vix/reflect/serialize/XMLDeserializer.h"
#include "vix/stream/input_stream.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace particletest;
using tolv::ent::ModParticleItem;
using tolv::ent::ParticleControllableData;
using tolv::ent::ParticleItem;

// Gives null for an absent name, and also for a null item stored under it. The table keeps
// ownership of what is returned.
vix::Object* Named(const ParticleControllableData& data, const char* name) {
  auto it = data.GetSystems().find(vix::AddPooledString(name));
  return it == data.GetSystems().end() ? nullptr : it->second;
}

// Every setting of "embers" in particle_systems.qsx.
void ExpectEmbers(const ParticleItem& item) {
  // Wherever ItemDefaultsAndAnnotations states a default, the value here differs from it, apart
  // from the null texture, so a setting lost in reading shows up instead of passing by chance. The
  // numbers are all exact in binary, which allows comparing for equality.
  EXPECT_EQ(item.GetBlendMode(), vix::lev2::EBLENDING_ADDITIVE);
  EXPECT_EQ(item.GetSort(), 1.5f);
  EXPECT_EQ(item.GetScale(), 2.0f);
  EXPECT_EQ(item.GetPreCharge(), 0.5f);
  EXPECT_EQ(item.GetStartTime(), 0.25f);
  EXPECT_EQ(item.GetDuration(), 3.0f);
  EXPECT_EQ(item.GetAlignment(), tolv::ent::EPIA_XZ);
  EXPECT_EQ(item.GetTexture(), nullptr);
  const auto& e = item.GetEmitter();
  EXPECT_EQ(e.mfLifespan, 1.5f);
  EXPECT_EQ(e.mfEmitScale, 4.0f);
  EXPECT_EQ(e.mfEmissionRate, 12.0f);
  EXPECT_EQ(e.mfEmissionUp, 30.0f);
  EXPECT_EQ(e.mfEmissionOut, 5.0f);
  EXPECT_EQ(e.mfSpinRate, 0.75f);
  const auto& c = item.GetController();
  EXPECT_EQ(c.mePrimType, vix::lev2::EPRIM_TRIANGLES);
  EXPECT_EQ(c.mfPointSizeStart, 3.0f);
  EXPECT_EQ(c.mfPointSizeEnd, 9.0f);
  EXPECT_EQ(c.mfSpinRate, 2.0f);
  EXPECT_EQ(c.mfSpinBase, 0.5f);
  EXPECT_EQ(c.mfColorScaleStart, 1.0f);
  EXPECT_EQ(c.mfColorScaleEnd, 0.0f);
  EXPECT_EQ(c.mForceFields.mfTurbulence, 20.0f);
  EXPECT_EQ(c.mForceFields.mfGravity, -5.0f);
  EXPECT_EQ(c.mForceFields.mfCentrifugal, 3.0f);
}

void ExpectSystems(const ParticleControllableData& data) {
  EXPECT_FALSE(data.IsDefaultEnable());
  // The assertion guards the indexing below, but it leaves only this helper; the calling test goes
  // on.
  ASSERT_EQ(data.GetSystems().size(), 3u);
  const char* order[] = {"embers", "plain", "shaped"};
  for (size_t i = 0; i < 3; ++i)
    EXPECT_STREQ(data.GetSystems()[i].first.c_str(), order[i]);
  // The downcast gives null for an item of another class, so each lookup checks the kind of item
  // as well as its name.
  auto* embers = vix::rtti::downcast<ParticleItem*>(Named(data, "embers"));
  ASSERT_NE(embers, nullptr);
  ExpectEmbers(*embers);
  auto* plain = vix::rtti::downcast<ParticleItem*>(Named(data, "plain"));
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->GetController().mfColorScaleStart, 0.2f) << "defaults where the file says nothing";
  EXPECT_EQ(plain->GetController().mePrimType, vix::lev2::EPRIM_POINTSPRITES);
  EXPECT_EQ(plain->GetAlignment(), tolv::ent::EPIA_BILLBOARD);
  auto* shaped = vix::rtti::downcast<ModParticleItem*>(Named(data, "shaped"));
  ASSERT_NE(shaped, nullptr);
  tolv::ent::psys_module& module = shaped->RefModule();
  EXPECT_EQ(module.GetPlugValue(), 0.0f);
  // Each module's plug has to point back to the module that holds it, also when the module was
  // made by a reader.
  EXPECT_EQ(module.RefTestInPlug().GetModule(), &module);
  EXPECT_EQ(module.RefTestInPlug().GetConnectedOutput(), nullptr);
  // This changes the item although the table came in as const, because the table holds plain
  // pointers. A caller that writes the data afterwards writes it with this value set.
  module.SetPlugValue(2.5f);
  EXPECT_EQ(*module.RefTestInPlug().GetValue(), 2.5f) << "the plug holds the module's value";
}

std::unique_ptr<ParticleControllableData> ReadData(const std::string& file, Form form, std::string* printed = nullptr) {
  std::unique_ptr<vix::Object> object = ReadObject(file, form, printed);
  if (object == nullptr)
    return nullptr;
  auto* data = vix::rtti::downcast<ParticleControllableData*>(object.get());
  // Ownership passes from the general pointer to the typed one; without the release both would
  // delete the same object.
  object.release();
  return std::unique_ptr<ParticleControllableData>(data);
}

TEST(ParticleFiles, TheSystemsFileReadsBothItemKinds) {
  InitParticleClasses();
  auto data = ReadData(ReadDataFile("particle_systems.qsx"), Form::kXml);
  ASSERT_NE(data, nullptr);
  ExpectSystems(*data);
}

TEST(ParticleFiles, TheSystemsTableRoundTripsThroughBothForms) {
  InitParticleClasses();
  auto original = ReadData(ReadDataFile("particle_systems.qsx"), Form::kXml);
  ASSERT_NE(original, nullptr);
  // The original always comes from XML, so the binary pass also shows that data read in one form
  // can be carried over to the other.
  for (Form form : {Form::kXml, Form::kBinary}) {
    const std::string file = WriteObject(*original, form);
    auto copy = ReadData(file, form);
    ASSERT_NE(copy, nullptr) << int(form);
    ExpectSystems(*copy);
    // ExpectSystems has set the plug value of "shaped" to 2.5 by now, so equal output also shows
    // that this value is not part of what is written.
    EXPECT_EQ(WriteObject(*copy, form), file) << "written again the same";
  }
}

TEST(ParticleFiles, AnEmptyTableWritesNoItemsAndReadsBackEmpty) {
  InitParticleClasses();
  ParticleControllableData data;
  for (Form form : {Form::kXml, Form::kBinary}) {
    auto copy = ReadData(WriteObject(data, form), form);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->GetSystems().empty());
    // The enable flag is true here and false in the systems file, so between them the tests carry
    // both values through both forms.
    EXPECT_TRUE(copy->IsDefaultEnable());
  }
}

// A repeated name keeps the first item and fails the read; the refused item
// is freed (the sanitizer build checks that nothing leaks).
TEST(ParticleFiles, ARepeatedItemNameKeepsTheFirstAndFailsTheRead) {
  InitParticleClasses();
  const std::string file = ReadDataFile("particle_repeated_name.qsx");
  // An empty string would make the next check pass for the wrong reason, as nothing could be read
  // from it either.
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(ReadData(file, Form::kXml), nullptr);
  // The same body read into an object of our own, to see what the table kept.
  vix::stream::StringInputStream input(vix::PieceString(file.data(), file.size()));
  vix::reflect::serialize::XMLDeserializer reader(input);
  vix::reflect::Command command;
  // Taking the object's opening command by hand puts the reader at the start of the body, which is
  // where Read expects to begin. ReadData cannot serve here, since it returns nothing after a
  // failed read.
  ASSERT_TRUE(reader.BeginCommand(command));
  auto data = std::make_unique<ParticleControllableData>();
  // Keeps whatever the failing read prints out of the test's own output; the captured text is
  // thrown away.
  testing::internal::CaptureStdout();
  EXPECT_FALSE(data->Read(reader));
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(data->GetSystems().size(), 2u) << "reading went on after the refused item";
  auto* smoke = vix::rtti::downcast<ParticleItem*>(Named(*data, "smoke"));
  ASSERT_NE(smoke, nullptr);
  EXPECT_EQ(smoke->GetSort(), 1.0f) << "the first item kept";
  auto* steam = vix::rtti::downcast<ParticleItem*>(Named(*data, "steam"));
  ASSERT_NE(steam, nullptr);
  // The value shows that "steam" was read with its settings and not merely entered by name.
  EXPECT_EQ(steam->GetSort(), 3.0f);
}

} // namespace
