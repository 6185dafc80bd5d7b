// References to assets in the binary object form: written as type and name,
// read back by declaring the name on the asset class of the type.
#include "asset_test_classes.h"
#include "prop_test_classes.h"
#include "testing/death.h"

#include "vix/asset/VirtualAsset.h"
#include "vix/reflect/serialize/BinarySerializer.h"
#include "vix/stream/input_stream.h"
#include "vix/stream/output_stream.h"

#include <gtest/gtest.h>

using namespace vixtest;
using vix::asset::Asset;
using vix::asset::AssetClass;

namespace {

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

// The strings as the binary writer writes them.
std::string Strings(const std::vector<std::string>& texts) {
  vix::ResizableString bytes;
  {
    vix::stream::ResizableStringOutputStream output(bytes);
    vix::reflect::serialize::BinarySerializer writer(output);
    for (const std::string& text : texts)
      writer.Serialize(vix::PieceString(text.c_str()));
  }
  return std::string(bytes.c_str(), bytes.length());
}

// What the asset category writes for a reference to the asset.
std::vector<std::string> WrittenReference(const Asset& asset) {
  std::vector<std::string> texts;
  RecordingSerializer writer;
  EXPECT_TRUE(AssetClass::GetClassStatic()->SerializeReference(writer, &asset));
  for (const Token& token : writer.tokens)
    texts.push_back(token.kind == "text" ? token.text : "<" + token.kind + ">");
  return texts;
}

bool ReadReference(const std::string& bytes, vix::rtti::ICastable*& instance) {
  vix::stream::StringInputStream input(vix::PieceString(bytes.data(), bytes.size()));
  vix::reflect::serialize::BinaryDeserializer reader(input);
  return AssetClass::GetClassStatic()->DeserializeReference(reader, instance);
}

using AssetCategoryTest = AssetFixture;

TEST_F(AssetCategoryTest, AssetsAreReferencedByTypeAndName) {
  TestAsset* asset = Declare<TestAsset>("tex/stone");
  EXPECT_EQ(WrittenReference(*asset), (std::vector<std::string>{"TestAsset", "tex/stone"}));
  TestAsset unnamed;
  EXPECT_EQ(WrittenReference(unnamed), (std::vector<std::string>{"TestAsset", "none"}));
  // A platform implementation's asset is written with the generic type.
  LinkPlatformImplementation();
  GenericAsset* generic = Declare<GenericAsset>("generic/stone");
  EXPECT_EQ(WrittenReference(*generic), (std::vector<std::string>{"GenericAsset", "generic/stone"}));
  PlatformAsset::sLoader.Reset();
}

TEST_F(AssetCategoryTest, AVirtualAssetIsWrittenWithItsStoredType) {
  vix::asset::VirtualAsset asset;
  std::string banner = CaptureOutput([&] { asset.SetType("xgmodel"); });
  EXPECT_EQ(banner, "\n\n\n----------------------------------------\n Virtual Asset of type \"xgmodel\" "
                    "created!\n----------------------------------------\n");
  asset.SetName(vix::AddPooledString("models/ghost"));
  EXPECT_EQ(WrittenReference(asset), (std::vector<std::string>{"xgmodel", "models/ghost"}));
}

TEST_F(AssetCategoryTest, TwoReferencesReadBackAsOneDeclaredAsset) {
  PushAssets();
  AssetHolder holder;
  holder.first = holder.second = Declare<TestAsset>("tex/shared");
  TestAsset unnamed;
  holder.any = &unnamed;
  std::string bytes = WriteBinary(holder);
  // Written in full twice: the second time the texts are string-table indices.
  EXPECT_EQ(Occurrences(bytes, "tex/shared"), 1u);
  EXPECT_EQ(Occurrences(bytes, "none"), 1u);
  // Forget the original, so that reading must declare the asset anew.
  PopAssets();
  ASSERT_EQ(TestAsset::GetClassStatic()->FindAsset("tex/shared"), nullptr);

  bool ok = false;
  AssetHolder* copy = static_cast<AssetHolder*>(ReadBinary(bytes, &ok));
  ASSERT_TRUE(ok);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->first, nullptr);
  mDeclared.insert(copy->first);
  EXPECT_EQ(copy->second, copy->first);
  EXPECT_STREQ(copy->first->GetName().c_str(), "tex/shared");
  EXPECT_EQ(TestAsset::GetClassStatic()->FindAsset("tex/shared"), copy->first);
  EXPECT_FALSE(copy->first->IsLoaded()) << "references only declare";
  EXPECT_EQ(copy->any, nullptr);
  delete copy;
}

TEST_F(AssetCategoryTest, ReadingFindsTheAssetClassOfTheType) {
  TestAsset* existing = Declare<TestAsset>("tex/known");
  vix::rtti::ICastable* const kUntouched = existing;
  struct Case {
    std::string type, name;
    const vix::rtti::Class* clazz; // null: the reference is null
    bool untouched;                // the reference keeps what it held
  };
  const Case cases[] = {
      {"TestAsset", "tex/read", TestAsset::GetClassStatic(), false},
      {"testasset", "tex/byname", TestAsset::GetClassStatic(), false},
      {"DerivedTestAsset", "tex/derived", DerivedTestAsset::GetClassStatic(), false},
      {"TestAsset", "none", nullptr, false},
      {"Leaf", "tex/leaf", nullptr, true},
      {"no_such_type", "tex/unknown", nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type + " " + c.name);
    vix::rtti::ICastable* instance = kUntouched;
    EXPECT_TRUE(ReadReference(Strings({c.type, c.name}), instance));
    if (c.untouched) {
      EXPECT_EQ(instance, kUntouched);
      continue;
    }
    if (c.clazz == nullptr) {
      EXPECT_EQ(instance, nullptr);
      continue;
    }
    ASSERT_NE(instance, nullptr);
    Asset* asset = static_cast<Asset*>(instance);
    mDeclared.insert(asset);
    EXPECT_EQ(asset->GetClass(), c.clazz);
    EXPECT_STREQ(asset->GetName().c_str(), c.name.c_str());
    EXPECT_EQ(static_cast<AssetClass*>(asset->GetClass())->FindAsset(c.name.c_str()), asset);
  }
  // A declared name reads back as the declared asset.
  vix::rtti::ICastable* instance = nullptr;
  EXPECT_TRUE(ReadReference(Strings({"testasset", "tex/known"}), instance));
  EXPECT_EQ(instance, existing);
}

TEST_F(AssetCategoryTest, AShortStreamFailsTheRead) {
  vix::rtti::ICastable* instance = nullptr;
  EXPECT_FALSE(ReadReference(Strings({"TestAsset"}), instance));
  EXPECT_FALSE(ReadReference("", instance));
  EXPECT_EQ(instance, nullptr);
}

TEST_F(AssetCategoryTest, TheCategoryIsRegisteredUnderBothNames) {
  EXPECT_EQ(vix::rtti::Class::FindClass("AssetClass"), AssetClass::GetClassStatic());
  EXPECT_EQ(vix::rtti::Class::FindClass("OldAssetClass"), AssetClass::GetClassStatic());
  EXPECT_EQ(vix::rtti::Class::FindClass("Asset2"), Asset::GetClassStatic());
  EXPECT_EQ(Asset::GetClassStatic()->GetClass(), AssetClass::GetClassStatic());
  EXPECT_EQ(AssetClass::GetClassStatic()->Parent(), vix::object::ObjectClass::GetClassStatic());
  EXPECT_EQ(AssetClass::GetClassStatic()->FindTypeName("testasset"), TestAsset::GetClassStatic());
  // A type name entered again names the later class.
  TestAsset::GetClassStatic()->RegisterTypeName("swapped_type");
  DerivedTestAsset::GetClassStatic()->RegisterTypeName("swapped_type");
  EXPECT_EQ(AssetClass::GetClassStatic()->FindTypeName("swapped_type"),
            DerivedTestAsset::GetClassStatic());
  EXPECT_EQ(AssetClass::GetClassStatic()->FindTypeName("never_registered_type"), nullptr);
}

// Data can not ask for a virtual asset: a type whose asset class cannot make
// assets is refused with one "ERROR: " line and reads as null.
TEST_F(AssetCategoryTest, AnAssetTypeThatCannotMakeAssetsIsRefused) {
  for (const char* type : {"AbstractAsset", "Asset2"}) {
    SCOPED_TRACE(type);
    vix::rtti::ICastable* instance = Declare<TestAsset>("tex/before");
    bool read = true;
    const std::string out =
        CaptureOutput([&] { read = ReadReference(Strings({type, "abstract/ref"}), instance); });
    EXPECT_FALSE(read);
    EXPECT_EQ(instance, nullptr);
    EXPECT_EQ(out, std::string("ERROR: Virtual Asset of type \"") + type +
                       "\" created! Virtual Assets not supported yet\n");
  }
}

// The same reference inside an object fails the object's read (binary form;
// the XML form is in xml_asset_test.cpp).
TEST_F(AssetCategoryTest, ARefusedReferenceFailsTheObjectsRead) {
  AssetHolder holder;
  vix::asset::VirtualAsset abstract;
  CaptureOutput([&] { abstract.SetType("Asset2"); });
  abstract.SetName(vix::AddPooledString("abstract/any"));
  holder.any = &abstract;
  const std::string bytes = WriteBinary(holder);
  bool ok = true;
  vix::Object* copy = nullptr;
  const std::string out = CaptureOutput([&] { copy = ReadBinary(bytes, &ok); });
  EXPECT_FALSE(ok);
  EXPECT_EQ(copy, nullptr);
  EXPECT_NE(out.find("ERROR: Virtual Asset of type \"Asset2\" created! Virtual Assets not supported yet\n"),
            std::string::npos)
      << out;
}

// A name too long for an asset name is refused, never cut to a shorter one.
TEST_F(AssetCategoryTest, AnAssetNameTooLongIsRefused) {
  const std::string name(200, 'n');
  vix::rtti::ICastable* instance = nullptr;
  bool read = true;
  const std::string out = CaptureOutput([&] { read = ReadReference(Strings({"TestAsset", name}), instance); });
  EXPECT_FALSE(read);
  EXPECT_EQ(instance, nullptr);
  EXPECT_EQ(out.rfind("ERROR: ", 0), 0u) << out;
  EXPECT_EQ(TestAsset::GetClassStatic()->FindAsset(name.substr(0, 127).c_str()), nullptr);
}

using AssetCategoryDeathTest = AssetFixture;

// Called from code, declaring on a class without factory keeps its stop.
TEST_F(AssetCategoryDeathTest, DeclaringOnTheRootAssetClassFromCodeStops) {
  VIXTEST_EXPECT_DEATH_WITH_OUTPUT(static_cast<AssetClass*>(Asset::GetClassStatic())->DeclareAsset("root/one"),
               "Virtual Asset of type \"Asset2\" created!(.|\n)*" +
                   AssertMessage("Virtual Assets not supported yet"));
}

} // namespace
