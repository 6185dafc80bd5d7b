/*
 * Checks how a class's Description writes and reads an object's properties and how it looks up
 * properties, annotations, signals and functors. Writes go into a RecordingSerializer that keeps
 * them as tokens, and reads come from a TokenDeserializer over a hand-made token list, so the
 * expected order can be spelled out without a file format. A property travels as a begin command
 * with its name, its value and an end. Property lookup starts at the class itself and goes on to
 * its parents, while property annotations stay with the class that registered the property.
 */
#include "object_test_classes.h"
#include "reflect_test_support.h"
#include "testing/death.h"

#include "vix/reflect/Description.h"
#include "vix/reflect/IObjectFunctor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

using vix::reflect::Command;
using vix::reflect::Description;
using namespace vixtest;

class DescriptionTest : public ::testing::Test {
protected:
  // Runs before the first test of the suite, since the tests reach the descriptions through the
  // static class objects.
  static void SetUpTestSuite() { InitializeClassesOnce(); }
};

// Gives read-only access. Tests that try to add or annotate something go through GetClassStatic()
// instead.
template <typename T> const Description& DescriptionOf() {
  return T::GetClassStatic()->Description();
}

// Only the opening token of a property; each list has to add the value and its End() itself.
Token Property(const std::string& name) { return Begin(Command::EPROPERTY, name); }

TEST_F(DescriptionTest, DescriptionsChainToTheParentObjectClass) {
  EXPECT_EQ(DescriptionOf<vix::Object>().ParentDescription(), nullptr);
  EXPECT_EQ(DescriptionOf<Point>().ParentDescription(), &DescriptionOf<vix::Object>());
  EXPECT_EQ(DescriptionOf<Point3>().ParentDescription(), &DescriptionOf<Point>());
}

TEST_F(DescriptionTest, AClassWithoutOwnPropertiesWritesItsParentsInNameOrder) {
  PlainPoint point;
  point.x = 1;
  point.y = 2;
  RecordingSerializer writer;
  EXPECT_TRUE(DescriptionOf<PlainPoint>().SerializeProperties(writer, &point));
  EXPECT_EQ(writer.tokens, (std::vector<Token>{Property("x"), Number("int", 1), End(),
                                                Property("y"), Number("int", 2), End()}));
}

TEST_F(DescriptionTest, AHidingPropertyIsFoundFirstAndBothAreWritten) {
  const Description& shadow = DescriptionOf<ShadowPoint>();
  // Properties() holds only what the class registered itself, so this shows that the lookup stops
  // at the hiding property.
  EXPECT_EQ(shadow.FindProperty("x"), shadow.Properties().find("x")->second);
  EXPECT_NE(shadow.FindProperty("x"), DescriptionOf<Point>().FindProperty("x"));
  EXPECT_EQ(shadow.FindProperty("y"), DescriptionOf<Point>().FindProperty("y"));

  ShadowPoint point;
  point.x = 1;
  point.y = 2;
  point.shadow_x = 3;
  RecordingSerializer writer;
  // Parents are written first: x = 1 and y = 2 from Point, then the x = 3 of ShadowPoint under the
  // same name.
  EXPECT_TRUE(shadow.SerializeProperties(writer, &point));
  EXPECT_EQ(writer.tokens,
            (std::vector<Token>{Property("x"), Number("int", 1), End(), Property("y"),
                                Number("int", 2), End(), Property("x"), Number("int", 3), End()}));
}

TEST_F(DescriptionTest, AFailedPropertyOrCommandFailsTheWriteAndTheRestIsStillWritten) {
  for (const char* kind : {"begin", "int", "end"}) {
    SCOPED_TRACE(kind);
    Point point;
    RecordingSerializer writer;
    writer.failKind = kind;
    // The single failure falls on x, the first property, whichever of its three calls is made to
    // fail.
    writer.failCount = 1;
    EXPECT_FALSE(DescriptionOf<Point>().SerializeProperties(writer, &point));
    // The second property is written in full.
    ASSERT_GE(writer.tokens.size(), 3u);
    // Comparing just the last three tokens keeps the check independent of what was recorded for
    // the failed x.
    EXPECT_EQ(std::vector<Token>(writer.tokens.end() - 3, writer.tokens.end()),
              (std::vector<Token>{Property("y"), Number("int", 0), End()}));
  }
}

TEST_F(DescriptionTest, PropertiesReadInAnyOrder) {
  const std::vector<std::vector<Token>> inputs = {
      {Property("x"), Number("int", 1), End(), Property("y"), Number("int", 2), End(),
       Property("z"), Number("int", 3), End()},
      {Property("z"), Number("int", 3), End(), Property("y"), Number("int", 2), End(),
       Property("x"), Number("int", 1), End()},
  };
  for (const auto& input : inputs) {
    // A new object for each input, so that values from the first order cannot hide a failure in
    // the second.
    Point3 point;
    TokenDeserializer reader(input);
    EXPECT_TRUE(DescriptionOf<Point3>().DeserializeProperties(reader, &point));
    EXPECT_EQ(point.x, 1);
    EXPECT_EQ(point.y, 2);
    EXPECT_EQ(point.z, 3);
  }
}

TEST_F(DescriptionTest, AnEmptyBodyIsAValidObject) {
  Point point;
  TokenDeserializer reader({});
  EXPECT_TRUE(DescriptionOf<Point>().DeserializeProperties(reader, &point));
  // The end belongs to the command around the object. The read stops in front of it and leaves it
  // to the caller, hence position 0.
  TokenDeserializer at_end({End()});
  EXPECT_TRUE(DescriptionOf<Point>().DeserializeProperties(at_end, &point));
  EXPECT_EQ(at_end.position, 0u);
}

TEST_F(DescriptionTest, AnUnknownPropertyIsReportedAndSkipped) {
  Point point;
  // The unknown property holds a nested command. The skip has to pair each end with its begin:
  // stopping at the first End() would leave Number 5 where the next property should start, and y
  // would not be read.
  TokenDeserializer reader({Property("x"), Number("int", 1), End(), Property("ghost"),
                            Property("nested"), Text("deep"), End(), Number("int", 5), End(),
                            Property("y"), Number("int", 2), End()});
  testing::internal::CaptureStdout();
  EXPECT_TRUE(DescriptionOf<Point>().DeserializeProperties(reader, &point));
  // The report leaves the read successful. The pattern accepts any class name made of letters.
  EXPECT_THAT(testing::internal::GetCapturedStdout(),
              testing::MatchesRegex("ERROR: <no file>: a [A-Za-z]+ has no property \"ghost\"; it is skipped\n"));
  EXPECT_EQ(point.x, 1);
  EXPECT_EQ(point.y, 2);
}

TEST_F(DescriptionTest, AnUnknownPropertyThatCannotBeSkippedFailsTheRead) {
  Point point;
  // The end is missing, so the input runs out while the property is being skipped.
  TokenDeserializer reader({Property("ghost"), Number("int", 5)});
  testing::internal::CaptureStdout();
  EXPECT_FALSE(DescriptionOf<Point>().DeserializeProperties(reader, &point));
  EXPECT_THAT(testing::internal::GetCapturedStdout(),
              testing::EndsWith("ERROR: Description::DeserializeProperties: could not skip property!\n"));
}

TEST_F(DescriptionTest, ACommandThatIsNotAPropertyFailsTheRead) {
  Point point;
  // The item is well formed; it is refused only because the body of an object may hold nothing but
  // properties.
  TokenDeserializer reader({Begin(Command::EITEM, ""), Number("int", 1), End()});
  testing::internal::CaptureStdout();
  EXPECT_FALSE(DescriptionOf<Point>().DeserializeProperties(reader, &point));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Description::DeserializeProperties:: got command EITEM, wanted EPROPERTY\n"
            "ERROR: Description::DeserializeProperties: expected a property!\n");
}

TEST_F(DescriptionTest, AFailingPropertyReadClosesItsCommandAndStops) {
  Point point;
  TokenDeserializer reader({Property("x"), Text("one"), End(), Property("y"), Number("int", 2), End()});
  EXPECT_FALSE(DescriptionOf<Point>().DeserializeProperties(reader, &point));
  // Position 3 is just past the End() of x: its begin, the text that is no int, and its end are
  // used up. The command is closed even though its value failed, and y is never started.
  EXPECT_EQ(reader.position, 3u);
  EXPECT_EQ(point.y, 0);
}

TEST_F(DescriptionTest, LongPropertyNamesAreCutTo64Characters) {
  const std::string long_name(80, 'q');
  Point point;
  // The name matches no property, so the shortened form can be seen in the report. The read itself
  // succeeds, as with other unknown properties that can be skipped.
  TokenDeserializer reader({Property(long_name), End()});
  testing::internal::CaptureStdout();
  EXPECT_TRUE(DescriptionOf<Point>().DeserializeProperties(reader, &point));
  EXPECT_THAT(testing::internal::GetCapturedStdout(),
              testing::HasSubstr("\"" + std::string(64, 'q') + "\"; it is skipped\n"));
}

TEST_F(DescriptionTest, ClassAnnotations) {
  const Description& description = DescriptionOf<Signalling>();
  EXPECT_STREQ(description.GetClassAnnotation("editor.class").c_str(), "Signalling");
  // A missing key gives an empty text, so it looks the same as a key annotated with "".
  EXPECT_STREQ(description.GetClassAnnotation("editor.never").c_str(), "");
  // A key can be set once per class. The statement runs in a child process, so the description
  // shared by the other tests stays as it was.
  EXPECT_DEATH(Signalling::GetClassStatic()->Description().AnnotateClass("editor.class", "again"),
               AssertCondition("false"));
}

TEST_F(DescriptionTest, PropertyAnnotationsBelongToPropertiesOfThisVeryDescription) {
  const Description& point = DescriptionOf<Point>();
  EXPECT_STREQ(point.GetPropertyAnnotation("x", "editor.range.min").c_str(), "-10");
  EXPECT_STREQ(point.GetPropertyAnnotation("x", "editor.range.max").c_str(), "");
  EXPECT_STREQ(point.GetPropertyAnnotation("y", "editor.range.min").c_str(), "");
  // Point3 inherits "x" but does not register it.
  EXPECT_DEATH(DescriptionOf<Point3>().GetPropertyAnnotation("x", "editor.range.min"),
               AssertCondition("false"));
  EXPECT_DEATH(Point3::GetClassStatic()->Description().AnnotateProperty("x", "editor.visible", "1"),
               AssertCondition("false"));
}

TEST_F(DescriptionTest, ARepeatedNameStopsTheProgram) {
  // The table of one class takes each name once. Hiding a parent's property works because the
  // derived class has a table of its own.
  EXPECT_DEATH(Point::GetClassStatic()->Description().AddProperty(
                   "x", new MemberProperty<Point, int>(&Point::x)),
               "lut is a singlekey lut and can not have multiple items with the same key");
}

TEST_F(DescriptionTest, SignalsAndFunctorsAreFoundUpTheChain) {
  const Description& description = DescriptionOf<Signalling>();
  // Only -1 means "not found"; the index itself is left open.
  EXPECT_GE(description.FindSignal("changed"), 0);
  EXPECT_EQ(description.FindSignal("other"), -1);
  EXPECT_EQ(DescriptionOf<Point3>().FindSignal("changed"), -1);
  EXPECT_EQ(DescriptionOf<Point3>().FindFunctor("Bump"), nullptr);
  EXPECT_EQ(DescriptionOf<Point3>().FindProperty("nothing"), nullptr);

  const vix::reflect::IObjectFunctor* bump = description.FindFunctor("Bump");
  ASSERT_NE(bump, nullptr);
  EXPECT_FALSE(bump->GetFlag());

  // Call it the way a script does: fill the arguments, invoke, read the result.
  Signalling target;
  target.before = 10;
  // The caller owns the invocation, which holds the arguments between ApplyParam and Invoke.
  std::unique_ptr<vix::reflect::IInvokation> call(bump->CreateInvokation());
  ASSERT_EQ(call->GetNumParameters(), 1);
  // Bump takes one argument, yet two numbers are supplied. The second is there so that
  // ApplyParam(in, 1) fails because of its index and not because the input has run out.
  TokenDeserializer arguments({Number("int", 5), Number("int", 6)});
  vix::reflect::BidirectionalSerializer in(arguments);
  call->ApplyParam(in, 0);
  EXPECT_TRUE(in.Succeeded());
  call->ApplyParam(in, 1);
  EXPECT_FALSE(in.Succeeded());
  RecordingSerializer result;
  vix::reflect::BidirectionalSerializer out(result);
  // The failed second argument does not disturb the first. Bump adds 5 to the 10 in before, and
  // the result, 15, is also written through out.
  bump->Invoke(&target, call.get(), &out);
  EXPECT_EQ(target.before, 15);
  EXPECT_EQ(result.tokens, (std::vector<Token>{Number("int", 15)}));
}

} // namespace
