// Scalar and object-pointer properties: direct members and accessors of every
// basic value type, through the binary object form.
#include "prop_test_classes.h"

#include "vix/reflect/ObjectPropertyType.h"
#include "vix/reflect/serialize/BinarySerializer.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace vix;
using namespace vix::reflect;
using vixtest::Scalars;

// Describing the classes comes before each test because the tests look properties up by name in
// the class descriptions.
class PropScalarTest : public ::testing::Test {
protected:
  void SetUp() override { vixtest::InitializeClassesOnce(); }
};

constexpr auto FindProp = &vixtest::FindProperty;

TEST_F(PropScalarTest, EveryBasicTypeRoundTripsThroughTheBinaryForm) {
  Scalars source;
  source.c = 'q';
  source.s = -1234;
  source.i = 123456789;
  source.l = -98765;
  // The fractions used in this test, such as 1.5, -2.25 and 0.125, are sums of powers of two. They
  // are held exactly, so the checks can use plain equality with no tolerance.
  source.f = 1.5f;
  source.d = -2.25;
  source.b = true;
  source.pooled = AddPooledString("pooled text");
  source.tag4 = Char4("abcd");
  source.tag8 = Char8("abcdefgh");
  source.path = file::Path("data://levels/menu.qsx");
  source.v2 = TVector2<float>(1, 2);
  source.v3 = TVector3<float>(3, 4, 5);
  source.v4 = TVector4<float>(6, 7, 8, 9);
  source.matrix.SetTranslation(10, 11, 12);
  // The node keeps its matrix behind GetTransform(), so the test sets a separate matrix on it and
  // later compares the copy's node with that one.
  TMatrix4<float> node_matrix;
  node_matrix.SetTranslation(-1, -2, -3);
  source.node.GetTransform()->SetMatrix(node_matrix);
  // These two members are set directly here, but their properties reach them through getter and
  // setter pairs. The round trip therefore covers the accessor kind as well as the direct one.
  source.hidden = 77;
  source.hidden_vector = TVector3<float>(0.5f, 0.25f, 0.125f);

  std::unique_ptr<Object> read(vixtest::ReadBinary(vixtest::WriteBinary(source)));
  ASSERT_NE(read, nullptr);
  Scalars* copy = rtti::downcast<Scalars*>(read.get());
  EXPECT_EQ(copy->c, 'q');
  EXPECT_EQ(copy->s, -1234);
  EXPECT_EQ(copy->i, 123456789);
  EXPECT_EQ(copy->l, -98765);
  EXPECT_EQ(copy->f, 1.5f);
  EXPECT_EQ(copy->d, -2.25);
  EXPECT_TRUE(copy->b);
  EXPECT_EQ(copy->pooled.c_str(), source.pooled.c_str()); // interned: the same pointer
  EXPECT_EQ(copy->tag4, source.tag4);
  EXPECT_EQ(copy->tag8, source.tag8);
  EXPECT_STREQ(copy->path.c_str(), "data://levels/menu.qsx");
  EXPECT_EQ(copy->v2.y, 2);
  EXPECT_EQ(copy->v3.z, 5);
  EXPECT_EQ(copy->v4.w, 9);
  // All sixteen elements are compared, not just the translation that was set, so a shifted or
  // transposed read would show.
  for (int k = 0; k < 16; ++k)
    EXPECT_EQ(copy->matrix.GetArray()[k], source.matrix.GetArray()[k]) << k;
  for (int k = 0; k < 16; ++k)
    EXPECT_EQ(copy->node.GetTransform()->GetMatrix().GetArray()[k], node_matrix.GetArray()[k]) << k;
  EXPECT_EQ(copy->hidden, 77);
  EXPECT_EQ(copy->hidden_vector.z, 0.125f);
}

TEST_F(PropScalarTest, CharAndShortUseTheirOwnWidths) {
  Scalars object;
  object.c = 'x';
  object.s = 0x1234;
  vixtest::RecordingSerializer recorder;
  ASSERT_TRUE(FindProp(Scalars::GetClassStatic(), "Char")->Serialize(recorder, &object));
  ASSERT_TRUE(FindProp(Scalars::GetClassStatic(), "Short")->Serialize(recorder, &object));
  ASSERT_EQ(recorder.tokens.size(), 2u);
  EXPECT_EQ(recorder.tokens[0], vixtest::Number("char", 'x'));
  EXPECT_EQ(recorder.tokens[1], vixtest::Number("short", 0x1234));

  // In the binary form: one byte for the char, two for the short.
  std::string bytes = vixtest::WriteBinary(object);
  // The x stands right between the name and the closing p, which leaves room for exactly one byte
  // of value.
  EXPECT_NE(bytes.find(vixtest::NewString("Char") + "x" + "p"), std::string::npos);
  // The low byte comes first, so 0x1234 appears as 0x34 and then 0x12.
  EXPECT_NE(bytes.find(vixtest::NewString("Short") + std::string("\x34\x12", 2) + "p"),
            std::string::npos);
}

TEST_F(PropScalarTest, AGetterThatFillsNothingWritesZero) {
  Scalars object;
  vixtest::RecordingSerializer recorder;
  ASSERT_TRUE(FindProp(Scalars::GetClassStatic(), "Nothing")->Serialize(recorder, &object));
  ASSERT_EQ(recorder.tokens.size(), 1u);
  // A getter that leaves its output alone can give a dependable 0 only if the property clears the
  // value before calling it.
  EXPECT_EQ(recorder.tokens[0], vixtest::Number("long", 0));
}

TEST_F(PropScalarTest, AMatrixReadThatFailsLeavesTheMember) {
  Scalars object;
  object.matrix.SetTranslation(4, 5, 6);
  // This copy is the reference for the check below. A reader that filled the member element by
  // element would already have changed it by the time the stream ran out.
  TMatrix4<float> before = object.matrix;
  // Three floats, then the stream ends.
  std::string bytes(12, '\0');
  stream::StringInputStream input(PieceString(bytes.data(), bytes.size()));
  serialize::BinaryDeserializer reader(input);
  EXPECT_FALSE(FindProp(Scalars::GetClassStatic(), "Matrix")->Deserialize(reader, &object));
  for (int k = 0; k < 16; ++k)
    EXPECT_EQ(object.matrix.GetArray()[k], before.GetArray()[k]) << k;
}

TEST_F(PropScalarTest, APooledTextLongerThanItsBufferIsRefusedNotCut) {
  Scalars object;
  object.pooled = AddPooledString("before");
  // 2048 bytes is the longest text that is accepted, and 2049, one more, is refused. The two reads
  // test both sides of that limit.
  const std::string fits(2048, 'f');
  EXPECT_TRUE(vixtest::ReadProperty(FindProp(Scalars::GetClassStatic(), "Pooled"), object,
                                    vixtest::NewString(fits)));
  EXPECT_EQ(std::string(object.pooled.c_str()), fits);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(vixtest::ReadProperty(FindProp(Scalars::GetClassStatic(), "Pooled"), object,
                                     vixtest::NewString(std::string(2049, 'x'))));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ERROR: BinaryDeserializer:: a text of 2049 bytes, longer than the 2048 this value "
            "holds\n");
  // The refused read must not store a shortened text either, so the value from the earlier
  // successful read is still in place.
  EXPECT_EQ(std::string(object.pooled.c_str()), fits);
}

TEST_F(PropScalarTest, ClassObjectsOfDirectAndAccessorKindsDiffer) {
  // An accessor property reports the class of its interface, IObjectPropertyType<int>, while a
  // direct property has a class of its own derived from that one. Code that tells the two kinds
  // apart by GetClass() relies on this. The interfaces for int and float are not related to each
  // other.
  AccessorObjectPropertyType<int> accessor(&Scalars::GetHidden, &Scalars::SetHidden);
  DirectObjectPropertyType<int> direct(&Scalars::i);
  EXPECT_EQ(accessor.GetClass(), IObjectPropertyType<int>::GetClassStatic());
  EXPECT_EQ(direct.GetClass(), DirectObjectPropertyType<int>::GetClassStatic());
  EXPECT_NE(direct.GetClass(), accessor.GetClass());
  EXPECT_EQ(direct.GetClass()->Parent(), IObjectPropertyType<int>::GetClassStatic());
  EXPECT_EQ(IObjectPropertyType<int>::GetClassStatic()->Parent(), IObjectProperty::GetClassStatic());
  EXPECT_TRUE(direct.GetClass()->IsSubclassOf(IObjectProperty::GetClassStatic()));
  EXPECT_FALSE(IObjectPropertyType<float>::GetClassStatic()->IsSubclassOf(
      IObjectPropertyType<int>::GetClassStatic()));
}

TEST_F(PropScalarTest, ObjectReferencesAreWrittenOnceAndSharedWhenRead) {
  Scalars object;
  vixtest::Leaf* target = new vixtest::Leaf;
  target->value = 42;
  object.ref = target;
  object.leaf = target; // the second reference is a back reference
  std::string bytes = vixtest::WriteBinary(object);
  // The bytes no longer need the target. From here on object.ref and object.leaf point to a
  // deleted object, so object must not be written again.
  delete target;

  std::unique_ptr<Object> read(vixtest::ReadBinary(bytes));
  ASSERT_NE(read, nullptr);
  Scalars* copy = static_cast<Scalars*>(read.get());
  ASSERT_NE(copy->leaf, nullptr);
  EXPECT_EQ(copy->leaf->value, 42);
  EXPECT_EQ(copy->ref, copy->leaf);
  // Reading made a single Leaf that both pointers share, so it is deleted once, through one of
  // them. Deleting copy->ref as well would free it twice.
  delete copy->leaf;
}

TEST_F(PropScalarTest, AReferenceOfTheWrongClassFailsTheRead) {
  // "Leaf" holds a pointer to a Leaf; the data names a Scalars object.
  Scalars object;
  Scalars other;
  object.leaf = reinterpret_cast<vixtest::Leaf*>(&other); // written as what it is
  std::string bytes = vixtest::WriteBinary(object);
  testing::internal::CaptureStdout();
  // The flag starts as true, so a false afterwards must have been set by ReadBinary. On failure
  // ReadBinary deletes what it had built and returns null, which leaves nothing to free here.
  bool result = true;
  Object* read = vixtest::ReadBinary(bytes, &result);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(result);
  EXPECT_EQ(read, nullptr);
  EXPECT_NE(out.find("ERROR: a reference to a PropScalars can't be read into a PropLeaf pointer"),
            std::string::npos)
      << out;
}

TEST_F(PropScalarTest, AReferenceToADerivedClassFitsTheBasePointer) {
  Scalars object;
  vixtest::BigLeaf big;
  big.value = 5;
  // The original BigLeaf lives on the stack and is only borrowed by object. The one the copy
  // points to was created by the read, so the test deletes that one itself.
  object.leaf = &big;
  std::unique_ptr<Object> read(vixtest::ReadBinary(vixtest::WriteBinary(object)));
  ASSERT_NE(read, nullptr);
  Scalars* copy = static_cast<Scalars*>(read.get());
  ASSERT_NE(copy->leaf, nullptr);
  // The pointer is declared as Leaf*, but the object behind it must be the derived class named in
  // the data, not a plain Leaf.
  EXPECT_EQ(copy->leaf->GetClass(), vixtest::BigLeaf::GetClassStatic());
  EXPECT_EQ(copy->leaf->value, 5);
  delete copy->leaf;
}

} // namespace
