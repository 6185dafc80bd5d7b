// The reflected axis-aligned box: its class, its two corner properties and the
// planes it rebuilds after loading and cloning.
#include "prop_test_classes.h"

#include "vix/object/AABox.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace vix;
using V3 = TVector3<float>;

// The tests look classes up by name and create objects through them, so the shared class setup has
// to run before each test body.
class AABoxTest : public ::testing::Test {
protected:
  void SetUp() override { vixtest::InitializeClassesOnce(); }
};

// The planes a box from Min (-1, -2, -3) to Max (1, 2, 3) must have.
void ExpectPlanesOfTheReferenceBox(const AABoxShape& box) {
  // Planes come in pairs per axis. The reference box is symmetric about the origin, so both planes
  // of a pair share one distance: 1 for x, 2 for y, 3 for z.
  const float d[6] = {1, 1, 2, 2, 3, 3};
  for (int i = 0; i < 6; i++) {
    V3 normal;
    // Even indices face the positive direction and odd ones the negative: i = 3 gives axis 1 and
    // -1, so (0, -1, 0). The other two components keep what the default constructor set.
    normal[unsigned(i / 2)] = (i % 2 == 0) ? 1.0f : -1.0f;
    EXPECT_EQ(box.Plane(i).GetNormal(), normal) << i;
    EXPECT_EQ(box.Plane(i).GetD(), d[i]) << i;
  }
}

TEST_F(AABoxTest, IsRegisteredWithAFactoryAndTwoCornerProperties) {
  rtti::Class* clazz = rtti::Class::FindClass("AABox");
  ASSERT_EQ(clazz, AABox::GetClassStatic());
  EXPECT_EQ(clazz->Parent(), Object::GetClassStatic());
  const reflect::Description& description = AABox::GetClassStatic()->Description();
  EXPECT_EQ(description.Properties().size(), 2u);
  EXPECT_NE(description.FindProperty("Min"), nullptr);
  EXPECT_NE(description.FindProperty("Max"), nullptr);

  // The caller owns what the factory returns, hence the unique_ptr.
  std::unique_ptr<rtti::ICastable> made(clazz->CreateObject());
  ASSERT_NE(made, nullptr);
  ASSERT_EQ(made->GetClass(), clazz);
  const AABox& box = *static_cast<AABox*>(made.get());
  EXPECT_EQ(box.Min(), V3(0, 0, 0));
  EXPECT_EQ(box.Max(), V3(0, 0, 0));
  // Creating a box builds no planes, so all six normals are still zero here.
  for (int i = 0; i < 6; i++)
    EXPECT_EQ(box.Plane(i).GetNormal(), V3(0, 0, 0));
}

TEST_F(AABoxTest, WritesMaxThenMinInsideOneObjectCommand) {
  AABox box;
  box.mMin = V3(-1, -2, -3);
  box.mMax = V3(1, 2, 3);
  vixtest::RecordingSerializer writer;
  ASSERT_TRUE(box.Write(writer));
  std::vector<std::string> commands;
  // Property values are skipped. The begin tokens alone show the nesting and the order of the
  // properties.
  for (const vixtest::Token& token : writer.tokens)
    if (token.kind == "begin")
      commands.push_back(token.text);
  EXPECT_EQ(commands, (std::vector<std::string>{"AABox", "Max", "Min"}));
}

TEST_F(AABoxTest, ALoadedBoxHasItsCornersAndItsPlanes) {
  AABox box;
  box.mMin = V3(-1, -2, -3);
  box.mMax = V3(1, 2, 3);
  std::unique_ptr<Object> read(vixtest::ReadBinary(vixtest::WriteBinary(box)));
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(read->GetClass(), AABox::GetClassStatic());
  const AABox& loaded = *static_cast<AABox*>(read.get());
  EXPECT_EQ(loaded.Min(), box.Min());
  EXPECT_EQ(loaded.Max(), box.Max());
  // The source box had its corners assigned directly and its planes never built, so right planes
  // here must come from the rebuild after reading.
  ExpectPlanesOfTheReferenceBox(loaded);
}

TEST_F(AABoxTest, AClonedBoxHasItsCornersAndItsPlanes) {
  AABox box;
  box.mMin = V3(-1, -2, -3);
  box.mMax = V3(1, 2, 3);
  // Clone prints a line to standard output, which is captured so that its text can be checked.
  testing::internal::CaptureStdout();
  std::unique_ptr<Object> copy(box.Clone());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "slowclone class<AABox>\n");
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->GetClass(), AABox::GetClassStatic());
  const AABox& cloned = *static_cast<AABox*>(copy.get());
  EXPECT_EQ(cloned.Min(), box.Min());
  EXPECT_EQ(cloned.Max(), box.Max());
  ExpectPlanesOfTheReferenceBox(cloned);
}

} // namespace
