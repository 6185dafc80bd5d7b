// The binary object form: exact bytes, and input from outside that must fail.
#include "prop_test_classes.h"

#include "vix/object/ObjectCategory.h"
#include "vix/reflect/Command.h"
#include "vix/reflect/serialize/BinarySerializer.h"
#include "vix/stream/input_stream.h"
#include "vix/stream/output_stream.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using vixtest::Int32;
using vixtest::NewString;

class BinaryChecks : public ::testing::Test {
protected:
  // Objects and categories are named in the bytes and looked up by name, so the classes must be
  // registered before a test reads anything.
  void SetUp() override { vixtest::InitializeClassesOnce(); }
};

TEST_F(BinaryChecks, ALeafIsWrittenByteForByte) {
  vixtest::Leaf leaf;
  leaf.value = 5;
  // Each capital opens what the same small letter closes: "O" with a class name begins the object
  // and "P" with a property name begins a property. The int value has no tag of its own.
  EXPECT_EQ(vixtest::WriteBinary(leaf),
            "O" + NewString("PropLeaf") + "P" + NewString("Value") + Int32(5) + "po");
}

TEST_F(BinaryChecks, BadInputFailsTheRead) {
  // Opens an object and its "Ref" property, so a case that adds a bad value ends with "po" to
  // close both, and only the value is left to fail.
  const std::string head = "O" + NewString("PropScalars") + "P" + NewString("Ref");
  // A string starts with an int: 3 points into the table of strings already read, which is too
  // short here, while ~100 (-101) announces a new string longer than the three bytes that follow.
  // The abstract class is put behind a reference, and the embedded object is given twice in one
  // composite.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"back reference outside the table", head + "B" + Int32(7) + "po"},
      {"negative back reference", head + "B" + Int32(-2) + "po"},
      {"unknown category", head + "R" + NewString("NoSuchCategory") + "r" + "po"},
      {"class that is not a category", head + "R" + NewString("PropLeaf") + "r" + "po"},
      {"string index outside the table", "O" + Int32(3)},
      {"string cut short", "O" + Int32(~100) + "abc"},
      {"int cut short", "O" + NewString("PropLeaf") + "P" + NewString("Value") + "\x01\x02"},
      {"abstract class", head + "R" + NewString("ObjectClass") + "O" +
                             NewString("PropAbstractThing") + "o" + "r" + "po"},
      {"embedded object read twice",
       "O" + NewString("PropComposite") + "P" + NewString("Embedded") + "O" + NewString("PropLeaf") + "o" +
           "p" + "P" + NewString("Embedded") + "O" + NewString("PropLeaf") + "o" + "p" + "o"},
      {"path whose file name does not fit",
       "O" + NewString("PropScalars") + "P" + NewString("Path") + NewString(std::string(64, 'n')) + "po"},
      {"path longer than a path", "O" + NewString("PropScalars") + "P" + NewString("Path") +
                                      NewString(std::string(255, 'p')) + "po"},
      {"referenced object cut short", "O" + NewString("PropScalars") + "P" + NewString("Leaf") +
                                          "R" + NewString("ObjectClass") + "O" +
                                          NewString("PropLeaf") + "P" + NewString("Value") + "\x01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::internal::CaptureStdout();
    // Starts as true so that the failure has to come from the read itself.
    bool result = true;
    vix::Object* read = vixtest::ReadBinary(c.bytes, &result);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(result) << out;
    EXPECT_EQ(read, nullptr);
  }
}

// A byte the reader looked at for a tag and left is held back, and is the
// first byte of what it reads next; a matched tag is taken.
TEST_F(BinaryChecks, ATagLookedAtAndLeftIsHeldBackUntilRead) {
  // "Z" is not the tag BeginCommand wants, so it stays held back, and the next int is made of "Z"
  // and "abc". After that "I" and "i" match and are taken at once, leaving nothing held.
  const std::string bytes = "Zabc" + std::string("I") + Int32(9) + "i";
  vix::stream::StringInputStream input(vix::PieceString(bytes.data(), bytes.size()));
  vix::reflect::serialize::BinaryDeserializer reader(input);
  EXPECT_FALSE(reader.HoldsBack());
  vix::reflect::Command command;
  EXPECT_FALSE(reader.BeginCommand(command));
  EXPECT_TRUE(reader.HoldsBack());
  int value = 0;
  ASSERT_TRUE(reader.Deserialize(value));
  int expected = 0;
  // Copying the bytes gives the int they form in this machine's byte order, so the expected value
  // need not be spelled out.
  std::memcpy(&expected, "Zabc", 4);
  EXPECT_EQ(value, expected);
  EXPECT_FALSE(reader.HoldsBack());
  ASSERT_TRUE(reader.BeginCommand(command));
  EXPECT_FALSE(reader.HoldsBack());
  ASSERT_TRUE(reader.Deserialize(value));
  EXPECT_EQ(value, 9);
  EXPECT_TRUE(reader.EndCommand(command));
  EXPECT_FALSE(reader.HoldsBack());
}

// Index 1 is the smallest that falls outside, so a bounds test that let the index equal the table
// size would be caught here and not by the index 7 used above.
TEST_F(BinaryChecks, ABackReferenceOnePastTheTableFails) {
  // The object being read is the table's only entry: index 1 is one past it.
  const std::string bytes =
      "O" + NewString("PropScalars") + "P" + NewString("Ref") + "B" + Int32(1) + "po";
  testing::internal::CaptureStdout();
  bool result = true;
  EXPECT_EQ(vixtest::ReadBinary(bytes, &result), nullptr);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(result);
  EXPECT_NE(out.find("back reference 1 outside the object table of 1\n"), std::string::npos) << out;
}

TEST_F(BinaryChecks, AnAbstractClassIsReportedAndLeftNull) {
  std::string bytes = "O" + NewString("PropAbstractThing") + "o";
  testing::internal::CaptureStdout();
  bool result = true;
  EXPECT_EQ(vixtest::ReadBinary(bytes, &result), nullptr);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(result);
  EXPECT_NE(out.find("not an object class<PropAbstractThing>\n"), std::string::npos) << out;
}

TEST_F(BinaryChecks, AReferenceToAClassThatIsNoObjectClassReadsAsNull) {
  struct Case {
    const char* name;
    const char* messages;
  } cases[] = {
      {"NoSuchClass", "ERROR: could not find class<NoSuchClass>\nnot an object class<NoSuchClass>\n"},
      {"ClassCategory", "not an object class<ClassCategory>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vixtest::Scalars object;
    // Pointing at itself first makes a null afterwards proof that the read wrote it.
    object.ref = &object;
    std::string reference = "R" + NewString("ObjectClass") + "O" + NewString(c.name) + "o" + "r";
    testing::internal::CaptureStdout();
    EXPECT_TRUE(vixtest::ReadProperty(
        vixtest::FindProperty(vixtest::Scalars::GetClassStatic(), "Ref"), object, reference));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(object.ref, nullptr);
    // The whole output must match: an unknown name is reported by the lookup and again by the
    // reader, a class of the wrong kind only by the reader.
    EXPECT_EQ(out, c.messages);

    // A body the reader cannot skip makes the end of the object fail.
    reference = "R" + NewString("ObjectClass") + "O" + NewString(c.name) + "P" +
                NewString("Value") + Int32(1) + "po" + "r";
    testing::internal::CaptureStdout();
    EXPECT_FALSE(vixtest::ReadProperty(
        vixtest::FindProperty(vixtest::Scalars::GetClassStatic(), "Ref"), object, reference));
    testing::internal::GetCapturedStdout();
  }
}

TEST_F(BinaryChecks, AnObjectWhoseBodyFailsIsDestroyedAndTheReferenceIsNull) {
  // The int needs four bytes and gets two, so the read breaks off after the object has been begun.
  std::string bytes = "O" + NewString("PropLeaf") + "P" + NewString("Value") + "\x01\x02";
  vix::stream::StringInputStream input(vix::PieceString(bytes.data(), bytes.size()));
  vix::reflect::serialize::BinaryDeserializer reader(input);
  vix::rtti::ICastable* instance = nullptr;
  testing::internal::CaptureStdout();
  // Called on the category directly, so the bytes start at "O" without the "R" and category name
  // of a reference.
  EXPECT_FALSE(
      vix::object::ObjectClass::GetClassStatic()->DeserializeReference(reader, instance));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(instance, nullptr);
}

TEST_F(BinaryChecks, ABackReferenceToARejectedObjectFails) {
  // "Leaves" holds Leaf pointers. The first item names an object of another
  // class, which is rejected and destroyed; the second refers back to it, or
  // to the Leaf embedded in it.
  vixtest::Scalars scalars;
  vixtest::Composite composite;
  // The casts carry objects of other classes through a list of Leaf pointers. The index is the
  // place in the table of objects: the first item takes 0, and the Leaf embedded in the composite
  // takes 1, because it is met while its owner is being written.
  struct Case {
    const char* what;
    vixtest::Leaf* first;
    vixtest::Leaf* second;
    int index;
  } cases[] = {
      {"the rejected object", reinterpret_cast<vixtest::Leaf*>(&scalars),
       reinterpret_cast<vixtest::Leaf*>(&scalars), 0},
      {"an object read inside it", reinterpret_cast<vixtest::Leaf*>(&composite),
       &composite.embedded, 1},
  };
  const auto* leaves = vixtest::FindProperty(vixtest::Sequences::GetClassStatic(), "Leaves");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vixtest::Sequences source;
    source.leaves.push_back(c.first);
    source.leaves.push_back(c.second);
    std::string bytes = vixtest::WriteProperty(leaves, source);
    // Makes sure the second item really was written as a back reference; otherwise the read below
    // would test something else.
    ASSERT_NE(bytes.find("B" + Int32(c.index)), std::string::npos);

    vixtest::Sequences target;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(vixtest::ReadProperty(leaves, target, bytes));
    std::string out = testing::internal::GetCapturedStdout();
    // Rejected items keep their slots as null, so the sequence still has two.
    ASSERT_EQ(target.leaves.size(), 2u);
    EXPECT_EQ(target.leaves[0], nullptr);
    EXPECT_EQ(target.leaves[1], nullptr);
    EXPECT_NE(out.find("back reference " + std::to_string(c.index) +
                       " to an object that was rejected"),
              std::string::npos)
        << out;
  }
}

TEST_F(BinaryChecks, ARejectedBackReferenceLeavesTheSharedObjectAlive) {
  // "Ref" takes any object; "Leaf" then refers back to it and rejects it.
  vixtest::Scalars source;
  vixtest::Scalars other;
  other.i = 31;
  source.ref = &other;
  source.leaf = reinterpret_cast<vixtest::Leaf*>(&other);
  const auto* ref = vixtest::FindProperty(vixtest::Scalars::GetClassStatic(), "Ref");
  const auto* leaf = vixtest::FindProperty(vixtest::Scalars::GetClassStatic(), "Leaf");
  vix::ResizableString bytes;
  {
    vix::stream::ResizableStringOutputStream output(bytes);
    // One writer serves both properties: its table already holds the object when "Leaf" is
    // written, which makes that a back reference.
    vix::reflect::serialize::BinarySerializer writer(output);
    ASSERT_TRUE(ref->Serialize(writer, &source));
    ASSERT_TRUE(leaf->Serialize(writer, &source));
  }
  // A back reference is "B" and a four-byte int, so the "B" stands five from the end.
  ASSERT_EQ(bytes.c_str()[bytes.length() - 5], 'B');

  vix::stream::StringInputStream input(bytes.Piece());
  // The table has to last from "Ref" to "Leaf" here as well, so one reader does both.
  vix::reflect::serialize::BinaryDeserializer reader(input);
  vixtest::Scalars target;
  EXPECT_TRUE(ref->Deserialize(reader, &target));
  testing::internal::CaptureStdout();
  EXPECT_FALSE(leaf->Deserialize(reader, &target));
  testing::internal::GetCapturedStdout();
  ASSERT_NE(target.ref, nullptr);
  EXPECT_EQ(target.ref->GetClass(), vixtest::Scalars::GetClassStatic());
  EXPECT_EQ(static_cast<vixtest::Scalars*>(target.ref)->i, 31);
  EXPECT_EQ(target.leaf, nullptr);
  // Rejecting the second pointer freed nothing, so the test still has to delete the object.
  delete target.ref;
}

// An object read in place for a property that does not own it, with no
// owning property around it, is its maker's, not the reader's to free; a back
// reference to it from such a property leaves it so.
TEST_F(BinaryChecks, AnObjectReadInPlaceWithNoOwnerAroundItIsNotTheReaders) {
  vixtest::Scalars source;
  vixtest::Scalars other;
  source.ref = &other;
  const auto* ref = vixtest::FindProperty(vixtest::Scalars::GetClassStatic(), "Ref");
  vix::ResizableString bytes;
  {
    vix::stream::ResizableStringOutputStream output(bytes);
    vix::reflect::serialize::BinarySerializer writer(output);
    ASSERT_TRUE(ref->Serialize(writer, &source));
    // Writing the same pointer again gives the back reference that the second Deserialize
    // resolves.
    ASSERT_TRUE(ref->Serialize(writer, &source));
  }
  vix::stream::StringInputStream input(bytes.Piece());
  vix::reflect::serialize::BinaryDeserializer reader(input);
  vixtest::Scalars first;
  vixtest::Scalars second;
  ASSERT_TRUE(ref->Deserialize(reader, &first));
  ASSERT_NE(first.ref, nullptr);
  const int position = reader.FindObject(first.ref);
  ASSERT_GE(position, 0);
  // False means the reader will not free the object. It is asked again after the back reference,
  // which must not change the answer.
  EXPECT_FALSE(reader.Objects().IsReaders(size_t(position)));
  ASSERT_TRUE(ref->Deserialize(reader, &second));
  EXPECT_EQ(second.ref, first.ref);
  EXPECT_FALSE(reader.Objects().IsReaders(size_t(position)));
  EXPECT_EQ(reader.FindObject(&other), -1) << "an object the reader never read";
  // first.ref and second.ref are one object, so a single delete frees it.
  delete first.ref;
}

} // namespace
