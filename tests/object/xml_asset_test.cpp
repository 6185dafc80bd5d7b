// References to assets in the XML object form: written in full (type and
// name) at every reference, read back by declaring the name.
#include "asset_test_classes.h"
#include "xml_test_classes.h"

#include <gtest/gtest.h>

using namespace vixtest;

namespace {

using XmlAssetTest = AssetFixture;

TEST_F(XmlAssetTest, AssetReferencesAreTypeAndNameEveryTime) {
  PushAssets();
  AssetHolder holder;
  // Two properties share one asset, to show that the second reference is written in full and not
  // as a link back to the first.
  holder.first = holder.second = Declare<TestAsset>("tex/shared");
  // An asset without a name is written under the name "none".
  TestAsset unnamed;
  holder.any = &unnamed;
  std::string text = WriteXml(holder);
  const std::string reference = "        <reference category='AssetClass'>\n"
                                "            \"TestAsset\" \"tex/shared\"\n"
                                "        </reference>\n";
  EXPECT_NE(text.find("    <property name='First'>\n" + reference), std::string::npos) << text;
  EXPECT_NE(text.find("    <property name='Second'>\n" + reference), std::string::npos) << text;
  EXPECT_NE(text.find("\"TestAsset\" \"none\""), std::string::npos) << text;
  PopAssets();
  // The asset must be gone before the read; otherwise the read could find the old one and would
  // not prove that it declares the name itself.
  ASSERT_EQ(TestAsset::GetClassStatic()->FindAsset("tex/shared"), nullptr);

  bool ok = false;
  AssetHolder* copy = static_cast<AssetHolder*>(ReadXml(text, &ok));
  ASSERT_TRUE(ok);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->first, nullptr);
  // The read declared this asset, not the fixture's Declare, so the test enters it in the
  // fixture's set by hand.
  mDeclared.insert(copy->first);
  // The second reference has to find the asset that the first one declared, so both pointers are
  // equal again.
  EXPECT_EQ(copy->second, copy->first);
  EXPECT_STREQ(copy->first->GetName().c_str(), "tex/shared");
  // The name "none" reads back as null, although the property pointed at an asset when it was
  // written.
  EXPECT_EQ(copy->any, nullptr);
  delete copy;
}

TEST_F(XmlAssetTest, TheOldCategoryNameReadsAssets) {
  bool ok = false;
  AssetHolder* copy = static_cast<AssetHolder*>(
      ReadXml("<object type='AssetHolder' id='0'><property name='First'>"
              "<reference category=\"OldAssetClass\">\"TestAsset\" \"tex/old\"</reference>"
              "</property></object>",
              &ok));
  ASSERT_TRUE(ok);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->first, nullptr);
  // As above, an asset declared by the read is entered by hand.
  mDeclared.insert(copy->first);
  EXPECT_STREQ(copy->first->GetName().c_str(), "tex/old");
  delete copy;
}

// A reference whose type cannot make assets (the root asset class, a class
// without factory) fails the read with an "ERROR: " line, under either
// category name; the program goes on.
TEST_F(XmlAssetTest, AReferenceToATypeThatCannotMakeAssetsFailsTheRead) {
  struct Case {
    const char* category;
    const char* type;
  };
  // The root class is tried under both category names, to show that the old name leads to the same
  // refusal as the current one.
  const Case cases[] = {
      {"AssetClass", "Asset2"},
      {"OldAssetClass", "Asset2"},
      {"AssetClass", "AbstractAsset"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.category) + " " + c.type);
    // Starts as true, so that the false expected below can only come from the read.
    bool ok = true;
    std::string out;
    vix::Object* copy = ReadXml(std::string("<object type='AssetHolder' id='0'><property name='Any'>"
                                            "<reference category='") +
                                    c.category + "'>\"" + c.type + "\" \"abstract/any\"</reference>"
                                                                   "</property></object>",
                                &ok, &out);
    EXPECT_FALSE(ok);
    // The bad reference sits in one property, yet no object comes back: unlike a bad number, it
    // costs the whole read.
    EXPECT_EQ(copy, nullptr);
    EXPECT_NE(out.find(std::string("ERROR: Virtual Asset of type \"") + c.type +
                       "\" created! Virtual Assets not supported yet\n"),
              std::string::npos)
        << out;
  }
}

} // namespace
