/*
 * Checks how single values move through the serialization layer in both directions: scalars,
 * strings, tags, paths, object pointers and class pointers. Most tests write into a recorder and
 * compare its tokens, then feed hand-made tokens to a reader and look at the value and the result
 * flag. That flag is shared by all transfers made through one BidirectionalSerializer and stays
 * cleared after a failure, so the successful reads are checked before a failing one is tried. The
 * rule repeated throughout is that a refused read leaves its target unchanged. Further tests cover
 * the layers that wrap another serializer, for command nesting and for references sent as table
 * indices.
 */
#include "class_test_classes.h"
#include "object_test_classes.h"
#include "reflect_test_support.h"
#include "testing/death.h"

#include "vix/application/app_context.h"
#include "vix/asset/AssetClass.h"
#include "vix/file/path.h"
#include "vix/reflect/Serialize.h"
#include "vix/reflect/serialize/LayerSerializer.h"
#include "vix/reflect/serialize/ShallowSerializer.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cstring>
#include <memory>

namespace {

using vix::reflect::BidirectionalSerializer;
using vix::reflect::Command;
using vix::reflect::Serialize;
using namespace vixtest;

class SerializerTest : public ::testing::Test {
protected:
  // Runs before the first test of the suite, since typed pointer reads and property look-ups need
  // the classes initialised.
  static void SetUpTestSuite() { InitializeClassesOnce(); }
};

TEST_F(SerializerTest, TheResultFlagStartsSetAndOnlyFailClearsIt) {
  RecordingSerializer writer;
  BidirectionalSerializer out(writer);
  EXPECT_TRUE(out.Serializing());
  EXPECT_EQ(out.Serializer(), &writer);
  EXPECT_EQ(out.Deserializer(), nullptr);
  EXPECT_TRUE(out.Succeeded());
  out.Fail();
  EXPECT_FALSE(out.Succeeded());
  EXPECT_FALSE(static_cast<bool>(out));

  // An empty token list is enough, as only the direction is examined and nothing is read.
  TokenDeserializer reader({});
  BidirectionalSerializer in(reader);
  EXPECT_FALSE(in.Serializing());
  EXPECT_EQ(in.Deserializer(), &reader);
}

// Writes the value, checks that it gave exactly one token of the named kind, and reads that token
// back. The kind check catches a type that slips through the transfer of another one, such as a
// short written as an int. T is given explicitly at each call, so a literal can't pick a different
// type.
template <typename T> void ExpectRoundTrip(T value, const char* kind) {
  SCOPED_TRACE(kind);
  RecordingSerializer writer;
  BidirectionalSerializer out(writer);
  // The first pointer is the source for writing and the second the target for reading. The side
  // that is not used may be null.
  Serialize<T>(&value, nullptr, out);
  ASSERT_TRUE(out.Succeeded());
  ASSERT_EQ(writer.tokens.size(), 1u);
  EXPECT_EQ(writer.tokens[0].kind, kind);

  // Starts at zero while each tested value is non-zero, so equality at the end proves that the
  // read stored something.
  T read{};
  TokenDeserializer reader(writer.tokens);
  BidirectionalSerializer in(reader);
  Serialize<T>(nullptr, &read, in);
  EXPECT_TRUE(in.Succeeded());
  EXPECT_EQ(read, value);
}

TEST_F(SerializerTest, ScalarsGoThroughTheirOwnTransfer) {
  ExpectRoundTrip<bool>(true, "bool");
  ExpectRoundTrip<char>('q', "char");
  // Limits of the type are used where a detour through a narrower type would show. All the values
  // here fit exactly into the double in which a token keeps them.
  ExpectRoundTrip<short>(SHRT_MIN, "short");
  ExpectRoundTrip<int>(INT_MAX, "int");
  ExpectRoundTrip<long>(-123456789L, "long");
  ExpectRoundTrip<float>(FLT_MIN, "float");
  ExpectRoundTrip<double>(-1.0e300, "double");
}

TEST_F(SerializerTest, AFailedTransferIsReportedAndLaterTransfersStillRun) {
  RecordingSerializer writer;
  // With failCount 1 only the first int is refused. The second succeeds, yet the flag must stay
  // cleared.
  writer.failKind = "int";
  writer.failCount = 1;
  BidirectionalSerializer out(writer);
  int a = 1, b = 2;
  out | a | b;
  EXPECT_FALSE(out.Succeeded());
  // Both values appear because the recorder notes a transfer before it decides whether to refuse
  // it.
  EXPECT_EQ(writer.tokens, (std::vector<Token>{Number("int", 1), Number("int", 2)}));

  // A failed read leaves the value as it was.
  TokenDeserializer reader({Text("not a number"), Number("int", 9)});
  BidirectionalSerializer in(reader);
  int x = 77;
  float f = 1.5f;
  in | x;
  // The reader does not move past a token of the wrong kind. The float read therefore meets the
  // same text token that the int read refused, and fails as well.
  Serialize<float>(nullptr, &f, in);
  EXPECT_EQ(x, 77);
  EXPECT_EQ(f, 1.5f);
  EXPECT_FALSE(in.Succeeded());
}

TEST_F(SerializerTest, StandardStringsTravelAsTextUpToTheirFirstNul) {
  // The explicit length 5 keeps the embedded NUL and the "cd" behind it in the string. Without it
  // the constructor would stop at "ab" and the test would prove nothing.
  std::string text("ab\0cd", 5);
  RecordingSerializer writer;
  BidirectionalSerializer out(writer);
  Serialize<std::string>(&text, nullptr, out);
  EXPECT_TRUE(out.Succeeded());
  EXPECT_EQ(writer.tokens, (std::vector<Token>{Text("ab")}));

  // The old content must be replaced by the longer text, not extended or cut.
  std::string read = "old";
  TokenDeserializer reader({Text("a longer text than any fixed buffer would hold")});
  BidirectionalSerializer in(reader);
  Serialize<std::string>(nullptr, &read, in);
  EXPECT_TRUE(in.Succeeded());
  EXPECT_EQ(read, "a longer text than any fixed buffer would hold");
}

TEST_F(SerializerTest, TypedPointersAcceptOnlyObjectsOfTheirClass) {
  Point point;
  TestEvent event;
  vix::Object* object = &point;
  RecordingSerializer writer;
  BidirectionalSerializer out(writer);
  Serialize<vix::Object*>(&object, nullptr, out);
  EXPECT_EQ(writer.tokens, (std::vector<Token>{Ref(&point)}));

  vix::Object* read_object = nullptr;
  vix::event::Event* read_event = nullptr;
  const vix::rtti::ICastable* read_castable = nullptr;
  // The tokens serve the four reads below in order: two that match, one of the wrong class, and a
  // null.
  TokenDeserializer reader({Ref(&point), Ref(&event), Ref(&point), Ref(nullptr)});
  BidirectionalSerializer in(reader);
  Serialize<vix::Object*>(nullptr, &read_object, in);
  Serialize<vix::event::Event*>(nullptr, &read_event, in);
  EXPECT_TRUE(in.Succeeded());
  EXPECT_EQ(read_object, &point);
  EXPECT_EQ(read_event, &event);

  // A point is not an event: the read fails and the pointer keeps its value.
  testing::internal::CaptureStdout();
  // The reference token itself is taken from the reader before its class is checked. The refused
  // read therefore uses up the third token, and the next read gets the null one.
  Serialize<vix::event::Event*>(nullptr, &read_event, in);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ERROR: a reference to a Point can't be read into a Event pointer\n");
  EXPECT_FALSE(in.Succeeded());
  EXPECT_EQ(read_event, &event);

  // Set to an object first, so that the null afterwards shows a stored null reference rather than
  // a pointer nobody touched. It is stored although the flag is already cleared.
  read_castable = &point;
  Serialize<const vix::rtti::ICastable*>(nullptr, &read_castable, in);
  EXPECT_EQ(read_castable, nullptr);
}

TEST_F(SerializerTest, LayersTrackTheirOwnCommandNesting) {
  RecordingSerializer inner;
  vix::reflect::serialize::LayerSerializer layer(inner);
  Command outer_command(Command::EOBJECT, "Point");
  Command property(Command::EPROPERTY, "x");
  ASSERT_TRUE(layer.BeginCommand(outer_command));
  // The first command opened in a layer has no predecessor. Each further one is linked to the
  // command open at that moment, and EndCommand goes back along that link.
  EXPECT_EQ(outer_command.PreviousCommand(), nullptr);
  ASSERT_TRUE(layer.BeginCommand(property));
  EXPECT_EQ(property.PreviousCommand(), &outer_command);
  EXPECT_EQ(layer.CurrentCommand(), &property);
  // A value passes straight through the layer and lands in the inner recorder between the opening
  // and closing tokens.
  EXPECT_TRUE(layer.Serialize(3));
  EXPECT_TRUE(layer.EndCommand(property));
  EXPECT_EQ(layer.CurrentCommand(), &outer_command);
  EXPECT_TRUE(layer.EndCommand(outer_command));
  EXPECT_EQ(layer.CurrentCommand(), nullptr);
  EXPECT_EQ(inner.tokens, (std::vector<Token>{Begin(Command::EOBJECT, "Point"), Begin(Command::EPROPERTY, "x"),
                                              Number("int", 3), End(), End()}));

  // A refused opening leaves the current command alone.
  RecordingSerializer refusing;
  // failCount stays 0, so every opening is refused.
  refusing.failKind = "begin";
  vix::reflect::serialize::LayerSerializer refusing_layer(refusing);
  Command refused(Command::EOBJECT, "Point");
  EXPECT_FALSE(refusing_layer.BeginCommand(refused));
  // The command is made current only after the inner serializer has accepted it. Otherwise a
  // refused command would stay on the chain with no EndCommand to take it off.
  EXPECT_EQ(refusing_layer.CurrentCommand(), nullptr);
}

TEST_F(SerializerTest, AReaderLayerMustCloseTheCurrentCommand) {
  TokenDeserializer inner({Begin(Command::EOBJECT, "Point"), Begin(Command::EPROPERTY, "x"), End(), End()});
  vix::reflect::serialize::LayerDeserializer layer(inner);
  Command outer_command;
  Command property;
  ASSERT_TRUE(layer.BeginCommand(outer_command));
  ASSERT_TRUE(layer.BeginCommand(property));
  EXPECT_EQ(property.PreviousCommand(), &outer_command);
  // The statement runs in a child process, so the failed close does not touch the layer here. Both
  // commands are still open and can be closed in the right order below.
  EXPECT_DEATH(layer.EndCommand(outer_command), AssertCondition("mCurrentCommand == &command"));
  EXPECT_TRUE(layer.EndCommand(property));
  EXPECT_TRUE(layer.EndCommand(outer_command));
}

TEST_F(SerializerTest, ShallowWritersSendTableIndicesNotAddresses) {
  Point first, second;
  Holder holder;
  vix::reflect::serialize::ShallowObjectTable table;
  RecordingSerializer inner;
  vix::reflect::serialize::ShallowSerializer shallow(inner, table);
  // The casts give the list one element type and pick the reference overload, also for the null
  // entry.
  for (const vix::rtti::ICastable* reference : {static_cast<vix::rtti::ICastable*>(&first),
                                                static_cast<vix::rtti::ICastable*>(&second),
                                                static_cast<vix::rtti::ICastable*>(&first),
                                                static_cast<vix::rtti::ICastable*>(nullptr)})
    EXPECT_TRUE(shallow.Serialize(reference));
  // A new object gets the next free index and a known one keeps its own, so first, second, first
  // gives 0, 1, 0. Null is sent as -1 and takes no entry, which leaves the table at two.
  EXPECT_EQ(inner.tokens, (std::vector<Token>{Number("long", 0), Number("long", 1),
                                              Number("long", 0), Number("long", -1)}));
  EXPECT_EQ(table.Size(), 2u);

  // Properties written through the layer go through its reference transfer.
  holder.target = &second;
  // A new recorder with the same table: second is already entered, so the property must come out
  // as its existing index 1.
  RecordingSerializer properties;
  vix::reflect::serialize::ShallowSerializer shallow_properties(properties, table);
  EXPECT_TRUE(Holder::GetClassStatic()->Description().SerializeProperties(shallow_properties, &holder));
  EXPECT_EQ(properties.tokens[1], Number("long", 1));
}

// A table that lives on (the script compiler's result buffer) keeps what it
// entered during a level whose memory has gone since, and the memory taken
// after the level does not overwrite it.
TEST_F(SerializerTest, AShallowTableGrownDuringALevelKeepsItsEntriesAfterIt) {
  // Static storage keeps the objects themselves out of the level, so only the memory of the table
  // is put to the test.
  static Point points[64];
  vix::reflect::serialize::ShallowObjectTable table;
  vix::AppContextStack& contexts = vix::AppContextStack::GetRef();
  contexts.Push();
  // Sixty-four entries are meant to make the table grow while the pushed level is current.
  for (Point& point : points)
    table.Enter(&point);
  contexts.Pop();
  // Takes 64 blocks of 1 KiB and fills them with a pattern. If the table still pointed into memory
  // given back by Pop, these writes could land in its entries and the look-ups below would fail.
  std::vector<std::unique_ptr<char[]>> after;
  for (int i = 0; i < 64; ++i) {
    after.emplace_back(new char[1024]);
    std::memset(after.back().get(), 0xAB, 1024);
  }
  ASSERT_EQ(table.Size(), 64u);
  for (long i = 0; i < 64; ++i) {
    vix::rtti::ICastable* object = nullptr;
    ASSERT_TRUE(table.Lookup(i, object));
    EXPECT_EQ(object, &points[i]) << i;
  }
}

TEST_F(SerializerTest, ShallowReadersAcceptOnlyIndicesOfTheTable) {
  Point first;
  vix::reflect::serialize::ShallowObjectTable table;
  table.Enter(&first);

  // With one entry, 0 is the only valid index and -1 stands for null.
  TokenDeserializer good({Number("long", 0), Number("long", -1)});
  vix::reflect::serialize::ShallowDeserializer reader(good, table);
  vix::rtti::ICastable* reference = nullptr;
  EXPECT_TRUE(reader.Deserialize(reference));
  EXPECT_EQ(reference, &first);
  EXPECT_TRUE(reader.Deserialize(reference));
  EXPECT_EQ(reference, nullptr);

  // The values lie just past the table, just below the null marker, far beyond the table, and at
  // the number an object's address would give. None may be taken for a reference.
  for (long index : {1L, -2L, 0x7fffffffL, static_cast<long>(reinterpret_cast<intptr_t>(&first))}) {
    SCOPED_TRACE(index);
    TokenDeserializer bad({Number("long", double(index))});
    vix::reflect::serialize::ShallowDeserializer bad_reader(bad, table);
    // Starts non-null, so a refused index that stored null would be noticed.
    vix::rtti::ICastable* untouched = &first;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(bad_reader.Deserialize(untouched));
    // rfind with start position 0 matches only at the beginning, so this checks the prefix and
    // leaves the rest of the message open.
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("ERROR: shallow reference ", 0), 0u);
    EXPECT_EQ(untouched, &first);
  }
}

} // namespace

namespace {

TEST_F(SerializerTest, PooledStringsAreInternedAndCutTo2048Characters) {
  vix::PoolString name = vix::AddPooledString("Grix");
  RecordingSerializer writer;
  BidirectionalSerializer out(writer);
  Serialize<vix::PoolString>(&name, nullptr, out);
  vix::ConstString view("Kesh");
  Serialize<vix::ConstString>(&view, nullptr, out);
  EXPECT_EQ(writer.tokens, (std::vector<Token>{Text("Grix"), Text("Kesh")}));

  const std::string long_text(3000, 'k');
  TokenDeserializer reader({Text("Grix"), Text(long_text), Text("Quorr"), Number("int", 1)});
  BidirectionalSerializer in(reader);
  vix::PoolString read;
  Serialize<vix::PoolString>(nullptr, &read, in);
  // Compares addresses, not characters: reading a text that is already pooled must give back the
  // same pooled string.
  EXPECT_EQ(read.c_str(), name.c_str()); // the same pooled text
  Serialize<vix::PoolString>(nullptr, &read, in);
  // The 3000 characters are cut to the first 2048 and the read still counts as a success, as the
  // flag check further down shows.
  EXPECT_EQ(std::string(read.c_str()), std::string(2048, 'k'));
  vix::ConstString read_view;
  Serialize<vix::ConstString>(nullptr, &read_view, in);
  EXPECT_STREQ(read_view.c_str(), "Quorr");
  // The view must point at pooled text. If it pointed into the reader's buffer, it would dangle
  // once that buffer was gone.
  EXPECT_EQ(read_view.c_str(), vix::FindPooledString("Quorr").c_str());
  EXPECT_TRUE(in.Succeeded());
  // The int token is of the wrong kind, so the read fails and the view keeps its last text.
  Serialize<vix::ConstString>(nullptr, &read_view, in);
  EXPECT_FALSE(in.Succeeded());
  EXPECT_STREQ(read_view.c_str(), "Quorr");
}

TEST_F(SerializerTest, TagsAcceptTextsThatFitAndRejectLongerOnes) {
  vix::Char4 tag("abcd");
  vix::Char8 wide("abcdefgh");
  RecordingSerializer writer;
  BidirectionalSerializer out(writer);
  Serialize<vix::Char4>(&tag, nullptr, out);
  Serialize<vix::Char8>(&wide, nullptr, out);
  EXPECT_EQ(writer.tokens, (std::vector<Token>{Text("abcd"), Text("abcdefgh")}));

  // The first two texts fit, the second being shorter than its tag. The last two are one character
  // too long: 5 for a tag of 4 and 9 for a tag of 8.
  TokenDeserializer reader({Text("wxyz"), Text("ab"), Text("vwxyz"), Text("123456789")});
  BidirectionalSerializer in(reader);
  vix::Char4 read4;
  vix::Char8 read8;
  Serialize<vix::Char4>(nullptr, &read4, in);
  EXPECT_EQ(read4, vix::Char4("wxyz"));
  Serialize<vix::Char8>(nullptr, &read8, in);
  EXPECT_EQ(read8, vix::Char8("ab"));
  EXPECT_TRUE(in.Succeeded());

  testing::internal::CaptureStdout();
  // A text that is too long is refused as a whole, not cut as pooled strings are. Its token is
  // used up all the same, so the next read reports its own text.
  Serialize<vix::Char4>(nullptr, &read4, in);
  Serialize<vix::Char8>(nullptr, &read8, in);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ERROR: the tag text <vwxyz> has 5 characters, more than the 4 a tag holds\n"
            "ERROR: the tag text <123456789> has 9 characters, more than the 8 a tag holds\n");
  EXPECT_FALSE(in.Succeeded());
  EXPECT_EQ(read4, vix::Char4("wxyz"));
  EXPECT_EQ(read8, vix::Char8("ab"));
}

} // namespace

namespace {

TEST_F(SerializerTest, ClassObjectPointersAcceptOnlyClassObjectsOfTheirKind) {
  vix::rtti::Class* point_class = Point::GetClassStatic();
  vix::rtti::Class* asset_category = vix::asset::AssetClass::GetClassStatic();
  // A class object is itself an object with a class, so it can travel as an ordinary reference.
  TokenDeserializer reader({Ref(point_class), Ref(point_class), Ref(asset_category), Ref(point_class)});
  BidirectionalSerializer in(reader);
  vix::rtti::Class* any_class = nullptr;
  vix::object::ObjectClass* object_class = nullptr;
  const vix::rtti::Class* category = nullptr;
  Serialize<vix::rtti::Class*>(nullptr, &any_class, in);
  // The class object of Point is itself of the kind ObjectClass, so the narrower pointer type
  // accepts it too.
  Serialize<vix::object::ObjectClass*>(nullptr, &object_class, in);
  Serialize<const vix::rtti::Class*>(nullptr, &category, in);
  EXPECT_TRUE(in.Succeeded());
  EXPECT_EQ(any_class, point_class);
  EXPECT_EQ(object_class, point_class);
  EXPECT_EQ(category, asset_category);

  // An object class is not an asset class.
  vix::asset::AssetClass* asset_class = nullptr;
  testing::internal::CaptureStdout();
  // The message names the kind of the class object, ObjectClass, and not Point, the class it
  // describes.
  Serialize<vix::asset::AssetClass*>(nullptr, &asset_class, in);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ERROR: a reference to a ObjectClass can't be read into a AssetClass pointer\n");
  EXPECT_FALSE(in.Succeeded());
  EXPECT_EQ(asset_class, nullptr);
}

} // namespace

namespace {

TEST_F(SerializerTest, PathsTravelAsTheirText) {
  vix::file::Path path("data://levels/menu/menu.qsx");
  RecordingSerializer writer;
  BidirectionalSerializer out(writer);
  Serialize<vix::file::Path>(&path, nullptr, out);
  EXPECT_EQ(writer.tokens, (std::vector<Token>{Text("data://levels/menu/menu.qsx")}));

  // The first text has backslashes, which the path turns into forward slashes when read. The
  // second is too long for a path.
  TokenDeserializer reader({Text("lev2://textures\\ui\\frame.dds"), Text(std::string(300, 'p'))});
  BidirectionalSerializer in(reader);
  vix::file::Path read;
  Serialize<vix::file::Path>(nullptr, &read, in);
  EXPECT_TRUE(in.Succeeded());
  EXPECT_STREQ(read.c_str(), "lev2://textures/ui/frame.dds");
  EXPECT_TRUE(read.HasUrlBase());
  EXPECT_TRUE(read.HasExtension());

  testing::internal::CaptureStdout();
  // A path that does not fit is refused rather than cut, since a shortened path would name a
  // different file. The one read before stays in place.
  Serialize<vix::file::Path>(nullptr, &read, in);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ERROR: a path of 300 characters does not fit a path\n");
  EXPECT_FALSE(in.Succeeded());
  EXPECT_STREQ(read.c_str(), "lev2://textures/ui/frame.dds");
}

} // namespace
