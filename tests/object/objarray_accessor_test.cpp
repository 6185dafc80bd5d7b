// Arrays of objects reached through their owner's accessors.
#include "object_test_classes.h"
#include "reflect_test_support.h"

#include "vix/kernel/vixvector.h"
#include "vix/reflect/AccessorObjectArrayPropertyObject.h"

#include <gtest/gtest.h>

namespace vixtest {

// Two slots holding points or nothing; the array has a fixed length.
class Rack : public vix::rtti::RTTI<Rack, vix::Object> {
public:
  static void Describe();
  // There is no range check, so the index has to stay below Count().
  vix::Object* Item(size_t index) { return items[index]; }
  size_t Count() const { return 2; }
  // The slots are not owned. The tests put the addresses of local objects here, and Rack never
  // deletes them.
  vix::Object* items[2] = {nullptr, nullptr};
};

// A growable list of points.
class Shelf : public vix::rtti::RTTI<Shelf, vix::Object> {
public:
  static void Describe();
  ~Shelf() override {
    for (Point* point : points)
      delete point;
  }
  Point* Item(size_t index) { return points[index]; }
  size_t Count() const { return points.size(); }
  // At most one of the two loops runs. Shrinking deletes from the back, so from 3 to 1 the last
  // two points go, and growing appends new ones. The points that stay keep their addresses and
  // values, which reading in place relies on.
  void Resize(size_t count) {
    while (points.size() > count) {
      delete points.back();
      points.pop_back();
    }
    while (points.size() < count)
      points.push_back(new Point);
  }
  // The shelf owns these points: they are deleted when the list shrinks and in the destructor.
  vix::vector<Point*> points;
};

// The null in place of a resize accessor is what gives the array its fixed length: Resize on the
// property then accepts the current count only.
void Rack::Describe() {
  vix::reflect::AccessorObjectArrayPropertyObject::Add(GetClassStatic()->Description(), "items",
                                                       &Rack::Item, &Rack::Count, nullptr);
}

void Shelf::Describe() {
  vix::reflect::AccessorObjectArrayPropertyObject::Add(GetClassStatic()->Description(), "points",
                                                       &Shelf::Item, &Shelf::Count,
                                                       &Shelf::Resize);
}

} // namespace vixtest

VIX_RTTI_IMPLEMENT(vixtest::Rack, "Rack");
VIX_RTTI_IMPLEMENT(vixtest::Shelf, "Shelf");

namespace {

using vix::reflect::AccessorObjectArrayPropertyObject;
using vix::reflect::Command;
using namespace vixtest;

class ObjectArrayTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { InitializeClassesOnce(); }

  // Finds a property by name and casts it in two steps. Cast() checks it against the interface
  // class, which is also the class such a property reports. The last step down to the accessor
  // type is unchecked, so this fits only properties added through
  // AccessorObjectArrayPropertyObject.
  template <typename T> static const AccessorObjectArrayPropertyObject* PropertyOf(const char* name) {
    auto* property = T::GetClassStatic()->Description().FindProperty(name);
    auto* array = vix::reflect::IObjectArrayPropertyObject::GetClassStatic()->Cast(property);
    return static_cast<const AccessorObjectArrayPropertyObject*>(
        static_cast<const vix::reflect::IObjectArrayPropertyObject*>(array));
  }

  // Eight tokens for one Point, without the table entry that a writer puts after the opening.
  // Tests that compare written output have to insert that entry themselves.
  static std::vector<Token> PointTokens(int x, int y) {
    return {Begin(Command::EOBJECT, "Point"),
            Begin(Command::EPROPERTY, "x"), Number("int", x), End(),
            Begin(Command::EPROPERTY, "y"), Number("int", y), End(),
            End()};
  }
};

TEST_F(ObjectArrayTest, IsAnObjectArrayProperty) {
  auto* property = Rack::GetClassStatic()->Description().FindProperty("items");
  ASSERT_NE(property, nullptr);
  EXPECT_EQ(property->GetClass(), vix::reflect::IObjectArrayPropertyObject::GetClassStatic());
  ASSERT_NE(PropertyOf<Rack>("items"), nullptr);
}

TEST_F(ObjectArrayTest, CountAndElementsComeFromTheAccessors) {
  Point first;
  Rack rack;
  rack.items[0] = &first;
  const AccessorObjectArrayPropertyObject* items = PropertyOf<Rack>("items");
  EXPECT_EQ(items->Count(&rack), 2u);
  EXPECT_EQ(items->GetObject(&rack, 0), &first);
  // The const overload is used here, and an empty slot comes back as null.
  EXPECT_EQ(items->GetObject(static_cast<const vix::Object*>(&rack), 1), nullptr);
}

TEST_F(ObjectArrayTest, WithoutAResizeAccessorOnlyTheCurrentCountIsAccepted) {
  Rack rack;
  const AccessorObjectArrayPropertyObject* items = PropertyOf<Rack>("items");
  // Asking for the length the array already has succeeds without a resize accessor, so an input of
  // matching size can still be read. Both 3 and 0 are refused and leave the count at 2.
  EXPECT_TRUE(items->Resize(&rack, 2));
  EXPECT_FALSE(items->Resize(&rack, 3));
  EXPECT_FALSE(items->Resize(&rack, 0));
  EXPECT_EQ(items->Count(&rack), 2u);

  Shelf shelf;
  const AccessorObjectArrayPropertyObject* points = PropertyOf<Shelf>("points");
  EXPECT_TRUE(points->Resize(&shelf, 3));
  EXPECT_EQ(points->Count(&shelf), 3u);
  EXPECT_TRUE(points->Resize(&shelf, 1));
  EXPECT_EQ(shelf.points.size(), 1u);
}

TEST_F(ObjectArrayTest, ElementsAreWrittenAndReadWholeAndInPlace) {
  Shelf source;
  source.Resize(2);
  source.points[1]->x = 7;
  source.points[1]->y = -3;
  const AccessorObjectArrayPropertyObject* points = PropertyOf<Shelf>("points");
  RecordingSerializer writer;
  EXPECT_TRUE(points->SerializeItem(writer, &source, 1));
  std::vector<Token> expected = PointTokens(7, -3);
  // The writer enters the object in its table right after the opening command, so the entry
  // belongs at position 1.
  expected.insert(expected.begin() + 1, RefObj(source.points[1]));
  EXPECT_EQ(writer.tokens, expected);

  Shelf target;
  ASSERT_TRUE(points->Resize(&target, 2));
  // Remembers the address to show that reading fills the existing point and does not replace it.
  // The tokens were written from index 1 and are read into index 0, so they carry no index.
  Point* element = target.points[0];
  TokenDeserializer reader(writer.tokens);
  EXPECT_TRUE(points->DeserializeItem(reader, &target, 0));
  EXPECT_EQ(target.points[0], element);
  EXPECT_EQ(element->x, 7);
  EXPECT_EQ(element->y, -3);
  EXPECT_EQ(reader.position, reader.tokens.size());
}

TEST_F(ObjectArrayTest, AnItemThatDoesNotMatchItsElementFailsAfterClosingTheCommand) {
  // The rack holds a Point3 in slot 0 and nothing in slot 1, while the input describes a Point.
  // Index 1 therefore has no element to fill and index 0 has one of another class.
  Point3 other;
  Rack rack;
  rack.items[0] = &other;
  const AccessorObjectArrayPropertyObject* items = PropertyOf<Rack>("items");
  struct Case {
    const char* what;
    std::vector<Token> input;
    size_t index;
  } cases[] = {
      {"no element", PointTokens(1, 2), 1},
      {"another class", PointTokens(1, 2), 0},
      {"not an object", {Begin(Command::EPROPERTY, "x"), Number("int", 1), End()}, 0},
  };
  for (const Case& c : cases) {
    std::vector<Token> input = c.input;
    // A marker behind the item. A failed read must consume the item up to its closing token and
    // stop before the marker: with PointTokens that is position 8 of 9 tokens. Otherwise the
    // caller would go on reading in the middle of an item.
    input.push_back(Number("int", 99));
    TokenDeserializer reader(input);
    EXPECT_FALSE(items->DeserializeItem(reader, &rack, c.index)) << c.what;
    EXPECT_EQ(reader.position, input.size() - 1) << c.what;
  }
  // The input held x = 1, so the 0 proves that the refused item wrote nothing into the element.
  EXPECT_EQ(other.x, 0);

  // With no tokens there is no command to open, and the read reports failure. In the same way an
  // empty slot cannot be written.
  TokenDeserializer empty({});
  EXPECT_FALSE(items->DeserializeItem(empty, &rack, 0));
  RecordingSerializer writer;
  EXPECT_FALSE(items->SerializeItem(writer, &rack, 1));
}

TEST_F(ObjectArrayTest, TheWholeArrayIsNeitherWrittenNorRead) {
  Point first;
  Rack rack;
  rack.items[0] = &first;
  const AccessorObjectArrayPropertyObject* items = PropertyOf<Rack>("items");

  // The capture spans the direct calls and those through the owner, because the error text is
  // checked once at the end.
  testing::internal::CaptureStdout();
  RecordingSerializer writer;
  EXPECT_FALSE(items->Serialize(writer, &rack));
  EXPECT_TRUE(writer.tokens.empty());
  TokenDeserializer reader(PointTokens(1, 2));
  EXPECT_FALSE(items->Deserialize(reader, &rack));
  // Unlike a failed item, the whole array is refused before a single token is taken.
  EXPECT_EQ(reader.position, 0u);

  // Through the owner: writing or reading it fails instead of stopping.
  RecordingSerializer owner;
  EXPECT_FALSE(rack.Write(owner));
  TokenDeserializer body({Begin(Command::EPROPERTY, "items"), End()});
  EXPECT_FALSE(rack.Read(body));
  EXPECT_NE(testing::internal::GetCapturedStdout().find("ERROR: "), std::string::npos);
  EXPECT_EQ(rack.items[0], &first);
}

} // namespace
