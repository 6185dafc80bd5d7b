// Array properties: fixed arrays, vectors and accessor sequences, written as a
// "size" attribute and one item per element, in the binary object form and
// through the recording serializer pair.
#include "prop_test_classes.h"

#include "vix/reflect/ObjectArrayProperty.h"
#include "vix/reflect/serialize/BinarySerializer.h"

#include <gtest/gtest.h>

#include <climits>
#include <initializer_list>
#include <memory>

namespace {

using namespace vix;
using namespace vix::reflect;
using vixtest::Int32;
using vixtest::NewString;
using vixtest::Sequences;

class PropArrayTest : public ::testing::Test {
protected:
  void SetUp() override { vixtest::InitializeClassesOnce(); }

  static const IObjectArrayProperty* Prop(const char* name) {
    return static_cast<const IObjectArrayProperty*>(
        vixtest::FindProperty(Sequences::GetClassStatic(), name));
  }
};

template <typename T> vector<T> Vec(std::initializer_list<T> items) {
  vector<T> out;
  for (const T& item : items)
    out.push_back(item);
  return out;
}
template <typename T> std::vector<T> Std(const vector<T>& items) {
  return std::vector<T>(items.begin(), items.end());
}

// The "size" attribute with n, then items of 4-byte ints from first on.
std::string IntArray(int32_t size, int items, int32_t first = 0) {
  std::string bytes = "A" + NewString("size") + Int32(size) + "a";
  for (int k = 0; k < items; ++k)
    bytes += "I" + Int32(first + k) + "i";
  return bytes;
}

TEST_F(PropArrayTest, EveryKindRoundTripsThroughTheBinaryForm) {
  Sequences source;
  for (int k = 0; k < 7; ++k)
    source.fixed[k] = 10 * k - 3;
  source.letters[0] = 'h';
  source.letters[1] = 'm';
  source.numbers = Vec({4, 5, 6});
  source.names = Vec({AddPooledString("first"), AddPooledString("second")});
  source.points = Vec({TVector2<float>(1, 2), TVector2<float>(-3, 4.5f)});
  vixtest::Leaf* leaf = new vixtest::Leaf;
  leaf->value = 8;
  source.objects = Vec<Object*>({leaf, nullptr, leaf});
  source.leaves = Vec({leaf});
  source.floats = {0.5f, -1.25f};
  // shorts stays empty: a new object's accessor sequence without resizer
  // holds nothing and could not take more.
  std::string bytes = vixtest::WriteBinary(source);
  delete leaf;

  std::unique_ptr<Object> read(vixtest::ReadBinary(bytes));
  ASSERT_NE(read, nullptr);
  Sequences* copy = static_cast<Sequences*>(read.get());
  for (int k = 0; k < 7; ++k)
    EXPECT_EQ(copy->fixed[k], 10 * k - 3) << k;
  EXPECT_EQ(copy->letters[0], 'h');
  EXPECT_EQ(copy->letters[1], 'm');
  EXPECT_EQ(Std(copy->numbers), (std::vector<int>{4, 5, 6}));
  ASSERT_EQ(copy->names.size(), 2u);
  EXPECT_EQ(copy->names[0], source.names[0]);
  EXPECT_EQ(copy->names[1], source.names[1]);
  ASSERT_EQ(copy->points.size(), 2u);
  EXPECT_EQ(copy->points[1].x, -3);
  EXPECT_EQ(copy->points[1].y, 4.5f);
  ASSERT_EQ(copy->objects.size(), 3u);
  ASSERT_NE(copy->objects[0], nullptr);
  EXPECT_EQ(static_cast<vixtest::Leaf*>(copy->objects[0])->value, 8);
  EXPECT_EQ(copy->objects[1], nullptr);
  EXPECT_EQ(copy->objects[2], copy->objects[0]); // one object, referred to twice
  ASSERT_EQ(copy->leaves.size(), 1u);
  EXPECT_EQ(copy->leaves[0], copy->objects[0]);
  // The accessor sequence with a resizer takes the stored size.
  EXPECT_EQ(copy->floats, (std::vector<float>{0.5f, -1.25f}));
  delete copy->objects[0];
}

TEST_F(PropArrayTest, ExactBytesOfACharArrayAndAnEmptyVector) {
  Sequences object;
  object.letters[0] = 'x';
  object.letters[1] = 'y';
  // A char array is single-character items, not a string.
  EXPECT_EQ(vixtest::WriteProperty(Prop("Letters"), object),
            "A" + NewString("size") + Int32(2) + "a" + "Ixi" + "Iyi");
  EXPECT_EQ(vixtest::WriteProperty(Prop("Numbers"), object), "A" + NewString("size") + Int32(0) + "a");
}

TEST_F(PropArrayTest, ReadingAVectorTakesTheStoredSize) {
  // stored size, items present, count after reading, result
  struct Case {
    int32_t size;
    int items;
    size_t count;
    bool result;
  } cases[] = {
      {0, 0, 0, true},     // empties the vector
      {1, 1, 1, true},     // shrinks it
      {5, 5, 5, true},     // grows it before the items are read
      {5, 3, 3, false},    // the missing items fail the read; the vector holds those present
      {3000, 3000, 3000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    Sequences object;
    object.numbers = Vec({-1, -2});
    EXPECT_EQ(vixtest::ReadProperty(Prop("Numbers"), object, IntArray(c.size, c.items, 100)),
              c.result);
    ASSERT_EQ(object.numbers.size(), c.count);
    for (int k = 0; k < int(c.count); ++k)
      ASSERT_EQ(object.numbers[size_t(k)], k < c.items ? 100 + k : 0) << k;
  }
}

TEST_F(PropArrayTest, AHugeStoredSizeIsNotAllocatedBeforeItsItemsCome) {
  constexpr size_t step = IObjectArrayProperty::kFirstResizeStep;
  struct Case {
    int32_t size;
    int items;
    size_t count; // the items present: the sequence keeps no more
  } cases[] = {
      {INT_MAX, 3, 3},
      {INT_MAX, 0, 0},
      {int32_t(3 * step), int(step + step / 2), step + step / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.items);
    Sequences object;
    EXPECT_FALSE(vixtest::ReadProperty(Prop("Numbers"), object, IntArray(c.size, c.items)));
    EXPECT_EQ(object.numbers.size(), c.count);
    for (int k = 0; k < c.items; ++k)
      ASSERT_EQ(object.numbers[size_t(k)], k);

    // An accessor sequence's resizer is asked for no more either.
    std::string floats = "A" + NewString("size") + Int32(c.size) + "a";
    for (int k = 0; k < c.items; ++k)
      floats += "I" + std::string("\0\0\x80\x3f", 4) + "i";
    EXPECT_FALSE(vixtest::ReadProperty(Prop("Floats"), object, floats));
    EXPECT_EQ(object.floats.size(), c.count);
  }
}

TEST_F(PropArrayTest, AFixedArrayAlwaysVisitsItsOwnCount) {
  Sequences object;
  for (int k = 0; k < 7; ++k)
    object.fixed[k] = -1;
  // Three stored items: the other four indexes find no item and keep their values.
  EXPECT_FALSE(vixtest::ReadProperty(Prop("Fixed"), object, IntArray(3, 3, 20)));
  EXPECT_EQ(object.fixed[2], 22);
  EXPECT_EQ(object.fixed[3], -1);
  EXPECT_EQ(object.fixed[6], -1);

  // Nine stored items: seven are read; the two that do not fit fail the read
  // with an error instead of being dropped.
  testing::internal::CaptureStdout();
  EXPECT_FALSE(vixtest::ReadProperty(Prop("Fixed"), object, IntArray(9, 9, 30)));
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("ERROR: more items than the 7 the array holds"), std::string::npos) << out;
  EXPECT_EQ(object.fixed[6], 36);
}

TEST_F(PropArrayTest, AnAccessorSequenceWithoutResizerKeepsItsCount) {
  Sequences object;
  object.shorts = {1, 2};
  std::string bytes = "A" + NewString("size") + Int32(3) + "a";
  for (int16_t value : {40, 41, 42})
    bytes += "I" + std::string(reinterpret_cast<const char*>(&value), 2) + "i";
  testing::internal::CaptureStdout();
  EXPECT_FALSE(vixtest::ReadProperty(Prop("Shorts"), object, bytes));
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("ERROR: more items than the 2 the array holds"), std::string::npos) << out;
  EXPECT_EQ(object.shorts, (std::vector<short>{40, 41}));
}

TEST_F(PropArrayTest, MalformedInputFailsTheRead) {
  struct Case {
    const char* what;
    std::string bytes;
    bool untouched; // whether the vector keeps its elements
  } cases[] = {
      {"no command", "", true},
      {"an item instead of the size", "I" + Int32(1) + "i", true},
      {"an attribute of another name", "A" + NewString("count") + Int32(1) + "a", true},
      {"size cut short", "A" + NewString("size") + "\x01", true},
      {"negative size", "A" + NewString("size") + Int32(-1) + "a", true},
      {"size without its end", "A" + NewString("size") + Int32(1) + "I" + Int32(9) + "i", false},
      {"an item value cut short",
       "A" + NewString("size") + Int32(2) + "a" + "I" + Int32(9) + "iI\x01", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sequences object;
    object.numbers = Vec({7, 8});
    testing::internal::CaptureStdout();
    EXPECT_FALSE(vixtest::ReadProperty(Prop("Numbers"), object, c.bytes));
    testing::internal::GetCapturedStdout();
    if (c.untouched) {
      EXPECT_EQ(Std(object.numbers), (std::vector<int>{7, 8}));
    }
  }
}

TEST_F(PropArrayTest, AFailedWriteIsReportedAndEveryItemIsStillWritten) {
  Sequences object;
  object.numbers = Vec({1, 2, 3});
  vixtest::RecordingSerializer recorder;
  recorder.failKind = "int";
  recorder.failCount = 2; // the first item's value
  EXPECT_FALSE(Prop("Numbers")->Serialize(recorder, &object));
  using vixtest::Begin;
  using vixtest::End;
  using vixtest::Number;
  std::vector<vixtest::Token> expected = {
      Begin(Command::EATTRIBUTE, "size"), Number("int", 3), End(),
      Begin(Command::EITEM, ""), Number("int", 1), End(),
      Begin(Command::EITEM, ""), Number("int", 2), End(),
      Begin(Command::EITEM, ""), Number("int", 3), End()};
  EXPECT_EQ(recorder.tokens, expected);
}

TEST_F(PropArrayTest, EveryArrayKindAnswersTheArrayClassObject) {
  for (const char* name : {"Fixed", "Numbers", "Floats", "Leaves"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Prop(name)->GetClass(), IObjectArrayProperty::GetClassStatic());
  }
  EXPECT_EQ(IObjectArrayProperty::GetClassStatic()->Parent(), IObjectProperty::GetClassStatic());
  EXPECT_EQ(IObjectArrayPropertyObject::GetClassStatic()->Parent(),
            IObjectArrayProperty::GetClassStatic());
}

} // namespace
