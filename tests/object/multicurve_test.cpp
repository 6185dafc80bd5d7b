// The reflected multi-segment curve: its class, its saved vertices and the
// segments it rebuilds after loading and cloning.
#include "prop_test_classes.h"

#include "testing/death.h"
#include "vix/object/MultiCurve1D.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace vix;
using V2 = TVector2<float>;

class MultiCurve1DTest : public ::testing::Test {
protected:
  void SetUp() override { vixtest::InitializeClassesOnce(); }
};

// Writes the curve in the binary form and reads it back as a new object.
std::unique_ptr<MultiCurve1D> RoundTrip(const MultiCurve1D& curve) {
  // The class is compared exactly before the downcast, so a subclass would give null too. On that
  // path the unique_ptr still owns the object and deletes it.
  std::unique_ptr<Object> read(vixtest::ReadBinary(vixtest::WriteBinary(curve)));
  if (read == nullptr || read->GetClass() != MultiCurve1D::GetClassStatic())
    return nullptr;
  // release() hands the object over to the returned pointer, which leaves a single owner.
  return std::unique_ptr<MultiCurve1D>(static_cast<MultiCurve1D*>(read.release()));
}

TEST_F(MultiCurve1DTest, IsRegisteredWithAFactoryAndTheVertexProperty) {
  rtti::Class* clazz = rtti::Class::FindClass("MultiCurve1D");
  ASSERT_EQ(clazz, MultiCurve1D::GetClassStatic());
  EXPECT_EQ(clazz->Parent(), Object::GetClassStatic());
  const reflect::Description& description = MultiCurve1D::GetClassStatic()->Description();
  // The count of one keeps the segments out of the saved form. A second property would change what
  // is stored and has to be a deliberate step.
  EXPECT_EQ(description.Properties().size(), 1u);
  EXPECT_NE(description.FindProperty("Verts"), nullptr);

  std::unique_ptr<rtti::ICastable> made(clazz->CreateObject());
  ASSERT_NE(made, nullptr);
  ASSERT_EQ(made->GetClass(), clazz);
  const MultiCurve1D& curve = *static_cast<MultiCurve1D*>(made.get());
  EXPECT_EQ(curve.NumVertices(), 0);
  EXPECT_EQ(curve.NumSegments(), 0);
}

TEST_F(MultiCurve1DTest, SavesOnlyTheVertices) {
  MultiCurve1D curve;
  curve.Init(2);
  vixtest::RecordingSerializer writer;
  ASSERT_TRUE(curve.Write(writer));
  std::vector<std::string> named;
  int items = 0;
  for (const vixtest::Token& token : writer.tokens) {
    // Values and closing tokens are passed over, so each command counts once. Items are counted
    // and attributes ignored, which leaves the class and property names in order.
    if (token.kind != "begin")
      continue;
    if (token.type == reflect::Command::EITEM)
      ++items;
    else if (token.type != reflect::Command::EATTRIBUTE)
      named.push_back(token.text);
  }
  EXPECT_EQ(named, (std::vector<std::string>{"MultiCurve1D", "Verts"}));
  // Init(2) makes two segments, and these share their middle vertex, hence three items.
  EXPECT_EQ(items, 3);
}

TEST_F(MultiCurve1DTest, ALoadedCurveHasAStraightSegmentBetweenEachPairOfVertices) {
  MultiCurve1D curve;
  curve.Init(2);
  // Raises the middle vertex, so the curve runs (0,0), (0.5,1), (1,0). Distinct heights make a
  // lost or swapped vertex visible after loading.
  curve.SetPointAndCheck(1, 0.5f, 1);
  std::unique_ptr<MultiCurve1D> loaded = RoundTrip(curve);
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(loaded->NumVertices(), 3);
  EXPECT_EQ(loaded->Vertex(0), V2(0, 0));
  EXPECT_EQ(loaded->Vertex(1), V2(0.5f, 1));
  EXPECT_EQ(loaded->Vertex(2), V2(1, 0));
  ASSERT_EQ(loaded->NumSegments(), 2);
  EXPECT_EQ(loaded->SegmentType(0), MultiCurve1D::kLinearSegment);
  EXPECT_EQ(loaded->SegmentType(1), MultiCurve1D::kLinearSegment);
  EXPECT_TRUE(loaded->IsOk());
  // 0.25 lies halfway between the first two vertices, so a straight segment gives half of the
  // height 1.
  EXPECT_FLOAT_EQ(loaded->Sample(0.25f), 0.5f);
  // The split puts a new vertex in the middle of (0.5,1) and (1,0), which is (0.75,0.5). It
  // becomes vertex 2 and shows that a loaded curve can still be edited.
  loaded->SplitSegment(1);
  EXPECT_EQ(loaded->Vertex(2), V2(0.75f, 0.5f));
}

TEST_F(MultiCurve1DTest, ACurveLoadedOutsideTheUnitRangeIsNotValidButSamples) {
  MultiCurve1D curve;
  curve.Init(2);
  // The end points move to x = 0.2 and x = 0.8, so the curve no longer spans 0 to 1 and IsOk()
  // must refuse it. Sampling still works: 0.65 is halfway between the middle vertex (0.5,0) and
  // (0.8,3), which gives 1.5.
  curve.SetPoint(0, 0.2f, 0);
  curve.SetPoint(2, 0.8f, 3);
  std::unique_ptr<MultiCurve1D> loaded = RoundTrip(curve);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->NumSegments(), 2);
  EXPECT_FALSE(loaded->IsOk());
  EXPECT_FLOAT_EQ(loaded->Sample(0.65f), 1.5f);
}

TEST_F(MultiCurve1DTest, ACurveLoadedWithoutVerticesStops) {
  MultiCurve1D empty;
  // Writing happens outside the death check, so the expected stop can only come from reading the
  // bytes back.
  std::string bytes = vixtest::WriteBinary(empty);
  EXPECT_DEATH(vixtest::ReadBinary(bytes), vixtest::AssertCondition("inumV>0"));
}

TEST_F(MultiCurve1DTest, AClonedCurveHasItsVerticesAndSegments) {
  MultiCurve1D curve;
  curve.Init(2);
  curve.SetPointAndCheck(1, 0.5f, 1);
  // Splitting the first segment adds (0.25,0.5), which makes four vertices and three segments. The
  // sample at 0.125 below is then half of 0.5.
  curve.SplitSegment(0);
  testing::internal::CaptureStdout();
  std::unique_ptr<Object> copy(curve.Clone());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "slowclone class<MultiCurve1D>\n");
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->GetClass(), MultiCurve1D::GetClassStatic());
  const MultiCurve1D& cloned = *static_cast<MultiCurve1D*>(copy.get());
  ASSERT_EQ(cloned.NumVertices(), 4);
  for (int i = 0; i < 4; i++)
    EXPECT_EQ(cloned.Vertex(i), curve.Vertex(i)) << i;
  EXPECT_EQ(cloned.NumSegments(), 3);
  EXPECT_TRUE(cloned.IsOk());
  EXPECT_FLOAT_EQ(cloned.Sample(0.125f), 0.25f);

  // An empty curve clones into an empty curve.
  std::unique_ptr<Object> empty(MultiCurve1D().Clone());
  // Reading an empty curve from its binary form stops the program, as tested above, while cloning
  // one must return an object.
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(static_cast<MultiCurve1D*>(empty.get())->NumSegments(), 0);
}

} // namespace
