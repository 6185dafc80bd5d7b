/*
 * Checks how vix::Object is written, read, cloned and searched for signals, with small reflected
 * classes and token lists held in memory. A RecordingSerializer keeps what Write emits, and a
 * TokenDeserializer feeds such a list to Read, so the tests can compare tokens and see how far a
 * reader came. The classes are initialized once, before the first test of the suite. Cloning
 * prints to standard output, so those tests capture it around the call. The failure switches of
 * Fragile are static and are cleared after each test.
 */
#include "class_test_classes.h"
#include "object_test_classes.h"
#include "reflect_test_support.h"
#include "testing/death.h"

#include "vix/reflect/Serialize.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using vix::reflect::Command;
using namespace vixtest;

class ObjectTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { InitializeClassesOnce(); }
  // TearDown also runs after a fatal failure, so a test that ends early cannot leave a switch on
  // and make later tests fail.
  void TearDown() override {
    Fragile::sFailRead = false;
    Fragile::sFailWrite = false;
  }
};

Token Property(const std::string& name) { return Begin(Command::EPROPERTY, name); }

TEST_F(ObjectTest, WriteEmitsOneObjectCommandWithParentPropertiesFirst) {
  Point3 point;
  point.x = 1;
  point.y = 2;
  point.z = 3;
  point.w = 0.5f;
  RecordingSerializer writer;
  ASSERT_TRUE(point.Write(writer));
  // The table entry follows the opening at once, then come x and y from the parent class. Of the
  // class's own properties w precedes z, so the order is neither alphabetical nor that of the
  // assignments above.
  const std::vector<Token> expected = {
      Begin(Command::EOBJECT, "Point3"), RefObj(&point),
      Property("x"), Number("int", 1), End(),
      Property("y"), Number("int", 2), End(),
      Property("w"), Number("float", 0.5), End(),
      Property("z"), Number("int", 3), End(),
      End()};
  EXPECT_EQ(writer.tokens, expected);
}

TEST_F(ObjectTest, WriteOfAnObjectWithoutPropertiesStillWritesItsCommandAndTableEntry) {
  vix::Object object;
  RecordingSerializer writer;
  ASSERT_TRUE(object.Write(writer));
  EXPECT_EQ(writer.tokens,
            (std::vector<Token>{Begin(Command::EOBJECT, "Object"), RefObj(&object), End()}));
}

// failCount picks the occurrence of the token kind that fails. For a Point, the second "int" is
// the value of y, the first "end" closes x, and the third "end" closes the object after x and y.
TEST_F(ObjectTest, AnyFailedStepFailsTheWriteButEveryStepRuns) {
  struct Case {
    const char* fail_kind;
    int fail_count;
  };
  // The object command's opening, the table entry, a property value, a
  // property command's closing and the object command's closing.
  const Case cases[] = {{"begin", 1}, {"refobj", 1}, {"int", 2}, {"end", 1}, {"end", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fail_kind) + " #" + std::to_string(c.fail_count));
    Point point;
    RecordingSerializer writer;
    writer.failKind = c.fail_kind;
    writer.failCount = c.fail_count;
    EXPECT_FALSE(point.Write(writer));
    // A complete Point takes nine tokens: the opening, the table entry, three for each of two
    // properties and the closing. The full count shows that writing does not stop at the failed
    // step, so commands stay balanced.
    EXPECT_EQ(writer.tokens.size(), 9u);
  }
}

TEST_F(ObjectTest, FailingHooksFailTheWrite) {
  // Exactly one of the two hooks fails in each round. Both must run once either way, so on writing
  // a failed first hook does not hold back the second, unlike on reading.
  for (bool pre : {true, false}) {
    Hooked hooked;
    hooked.pre_result = pre;
    hooked.post_result = !pre;
    RecordingSerializer writer;
    EXPECT_FALSE(hooked.Write(writer));
    EXPECT_EQ(hooked.pre_calls, 1);
    EXPECT_EQ(hooked.post_calls, 1);
  }
}

TEST_F(ObjectTest, ReadRunsTheHooksAroundTheProperties) {
  Hooked hooked;
  // The list holds only the body of the object. Read() starts inside the command, so whoever calls
  // it has to open and close the object command.
  TokenDeserializer reader({Property("value"), Number("int", 7), End()});
  EXPECT_TRUE(hooked.Read(reader));
  EXPECT_EQ(hooked.value, 7);
  EXPECT_EQ(hooked.pre_calls, 1);
  // The value seen by the post hook is already 7, which proves that the hook runs after the
  // properties are set.
  EXPECT_EQ(hooked.value_when_post, 7);
  EXPECT_EQ(reader.referenced, (std::vector<const vix::rtti::ICastable*>{&hooked}));
}

TEST_F(ObjectTest, AFailedPreDeserializeStillReadsThePropertiesButSkipsPostDeserialize) {
  Hooked hooked;
  hooked.pre_result = false;
  TokenDeserializer reader({Property("value"), Number("int", 7), End()});
  EXPECT_FALSE(hooked.Read(reader));
  // The property is consumed in spite of the failed hook, which keeps the reader at the right
  // place in the stream.
  EXPECT_EQ(hooked.value, 7);
  EXPECT_EQ(hooked.post_calls, 0);
}

TEST_F(ObjectTest, AFailedPostDeserializeOrPropertyFailsTheRead) {
  Hooked hooked;
  hooked.post_result = false;
  TokenDeserializer reader({Property("value"), Number("int", 7), End()});
  EXPECT_FALSE(hooked.Read(reader));

  Hooked broken;
  // Text where a number is expected makes the property itself fail. The post hook is then skipped,
  // so it never sees an object that is only partly read.
  TokenDeserializer wrong_type({Property("value"), Text("seven"), End()});
  EXPECT_FALSE(broken.Read(wrong_type));
  EXPECT_EQ(broken.post_calls, 0);
}

TEST_F(ObjectTest, AnObjectThatCannotEnterTheReadersTableFailsTheRead) {
  Hooked hooked;
  TokenDeserializer reader({Property("value"), Number("int", 7), End()});
  // The refused table entry fails the read as a whole, yet the property is still read and set to
  // 7.
  reader.refuseReferences = true;
  EXPECT_FALSE(hooked.Read(reader));
  EXPECT_EQ(hooked.value, 7);
}

TEST_F(ObjectTest, ListenersHandleNothingByDefault) {
  vix::Object object;
  TestEvent event;
  EXPECT_FALSE(object.Notify(&event));
}

TEST_F(ObjectTest, ObjectValuesRoundTripIntoTheirOwnClassOrASubclass) {
  Point point;
  point.x = 4;
  point.y = 5;
  RecordingSerializer writer;
  vix::reflect::BidirectionalSerializer out(writer);
  vix::reflect::SerializeObjectValue(out, static_cast<const vix::Object&>(point));
  ASSERT_TRUE(out.Succeeded());

  // Point3 derives from Point, so it can take the values written for its parent class. The stream
  // holds no z or w.
  Point3 into;
  TokenDeserializer reader(writer.tokens);
  vix::reflect::BidirectionalSerializer in(reader);
  vix::reflect::Serialize<vix::Object>(nullptr, &into, in);
  EXPECT_TRUE(in.Succeeded());
  EXPECT_EQ(into.x, 4);
  EXPECT_EQ(into.y, 5);
  EXPECT_EQ(reader.position, reader.tokens.size());
}

TEST_F(ObjectTest, ReadingAnObjectOfAnotherClassFailsWithAMessage) {
  struct Case {
    const char* written_class;
    const char* message;
  };
  // The target must be of the written class or derive from it. Point3 is a subclass of Point, so
  // this direction is refused, as are an unrelated class and a name that no class has. The article
  // "an" is part of the fixed message text.
  const Case cases[] = {
      {"Point3", "ERROR: Can't deserialize an Point3 into a Point\n"},
      {"Holder", "ERROR: Can't deserialize an Holder into a Point\n"},
      {"NoSuchClass", "ERROR: Can't deserialize an NoSuchClass into a Point\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written_class);
    Point into;
    TokenDeserializer reader(
        {Begin(Command::EOBJECT, c.written_class), Property("x"), Number("int", 9), End(), End()});
    vix::reflect::BidirectionalSerializer in(reader);
    testing::internal::CaptureStdout();
    vix::reflect::SerializeObjectValue(in, static_cast<vix::Object&>(into));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
    EXPECT_FALSE(in.Succeeded());
    // The stream offered x = 9, so a 0 shows that the class is checked before any property is
    // read.
    EXPECT_EQ(into.x, 0);
    // The whole object command was consumed.
    EXPECT_EQ(reader.position, reader.tokens.size());
  }
}

TEST_F(ObjectTest, ReadingIntoAConstObjectStopsTheProgram) {
  const Point point;
  TokenDeserializer reader({});
  vix::reflect::BidirectionalSerializer in(reader);
  // EXPECT_DEATH runs the statement in a child process, so the stop does not end the test program.
  EXPECT_DEATH(vix::reflect::SerializeObjectValue(in, point),
               AssertMessage("can't deserialize to a non-const object"));
}

TEST_F(ObjectTest, CloneCopiesValuesIntoANewObjectOfTheSameClass) {
  Point3 point;
  point.x = -3;
  point.y = 8;
  // 1 << 20 is 1048576, more than 16 bits can hold, so a clone that narrowed integers would be
  // noticed. 2.25 has an exact float form and can be compared with ==.
  point.z = 1 << 20;
  point.w = 2.25f;
  testing::internal::CaptureStdout();
  std::unique_ptr<vix::Object> clone(point.Clone());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "slowclone class<Point3>\n");
  ASSERT_NE(clone, nullptr);
  ASSERT_NE(clone.get(), &point);
  ASSERT_EQ(clone->GetClass(), Point3::GetClassStatic());
  const Point3& copy = *static_cast<Point3*>(clone.get());
  EXPECT_EQ(copy.x, -3);
  EXPECT_EQ(copy.y, 8);
  EXPECT_EQ(copy.z, 1 << 20);
  EXPECT_EQ(copy.w, 2.25f);
}

// The clone gets the pointer and not a copy of the object behind it. Here the target is a local
// variable that both holders point to, so neither may delete it. A null pointer stays null in the
// clone.
TEST_F(ObjectTest, CloneSharesReferencedObjects) {
  Point target;
  Holder holder;
  holder.target = &target;
  holder.value = 12;
  testing::internal::CaptureStdout();
  std::unique_ptr<vix::Object> clone(holder.Clone());
  testing::internal::GetCapturedStdout();
  ASSERT_NE(clone, nullptr);
  const Holder& copy = *static_cast<Holder*>(clone.get());
  EXPECT_EQ(copy.target, &target);
  EXPECT_EQ(copy.value, 12);

  Holder empty;
  testing::internal::CaptureStdout();
  std::unique_ptr<vix::Object> empty_clone(empty.Clone());
  testing::internal::GetCapturedStdout();
  ASSERT_NE(empty_clone, nullptr);
  EXPECT_EQ(static_cast<Holder*>(empty_clone.get())->target, nullptr);
}

TEST_F(ObjectTest, CloneOfAClassWithoutFactoryGivesNull) {
  TestEvent event; // TestEvent has a factory; its abstract base Event has none.
  // Adds nothing to TestAbstract and exists only so that an instance can be made. It registers no
  // class of its own, so Clone() asks TestAbstract for a new object and gets none.
  struct Concrete : TestAbstract {};
  Concrete concrete; // its class is TestAbstract's, which cannot be created
  testing::internal::CaptureStdout();
  EXPECT_EQ(concrete.Clone(), nullptr);
  // The "slowclone" line appears even though no clone results, so it is no sign of success.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "slowclone class<TestAbstract>\n");
  testing::internal::CaptureStdout();
  std::unique_ptr<vix::Object> event_clone(event.Clone());
  testing::internal::GetCapturedStdout();
  ASSERT_NE(event_clone, nullptr);
  EXPECT_EQ(event_clone->GetClass(), TestEvent::GetClassStatic());
}

TEST_F(ObjectTest, ACloneThatCannotCopyEveryValueIsNotHandedOut) {
  // One switch is set per round, so writing the source and reading into the copy are each shown to
  // be enough to fail the clone.
  for (bool fail_write : {true, false}) {
    SCOPED_TRACE(fail_write ? "write fails" : "read fails");
    Fragile fragile;
    fragile.value = 3;
    Fragile::sFailWrite = fail_write;
    Fragile::sFailRead = !fail_write;
    testing::internal::CaptureStdout();
    EXPECT_EQ(fragile.Clone(), nullptr);
    // The binary form cannot skip an unread value, so a failed read may also
    // report the property's unmatched end.
    std::string out = testing::internal::GetCapturedStdout();
    // rfind with position 0 matches only at the start of the text. Together with the check of the
    // ending it leaves room for further messages in between.
    EXPECT_EQ(out.rfind("slowclone class<Fragile>\n", 0), 0u) << out;
    EXPECT_TRUE(out.ends_with("ERROR: could not clone class<Fragile>\n")) << out;
  }
}

// The lookup by name returns the address of the member inside this very object, so the result is
// valid only as long as the object lives. An unknown name gives null, and so does a class without
// signals.
TEST_F(ObjectTest, FindSignalReturnsTheRegisteredMember) {
  Signalling signalling;
  EXPECT_EQ(static_cast<void*>(signalling.FindSignal("changed")),
            static_cast<void*>(&signalling.changed));
  EXPECT_EQ(signalling.FindSignal("missing"), nullptr);
  Point point;
  EXPECT_EQ(point.FindSignal("changed"), nullptr);
}

} // namespace
