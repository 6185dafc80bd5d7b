/*
 * Describes the sample classes of the property tests and turns objects and single properties into
 * bytes and back. Each Describe method adds named property objects, built on member pointers or
 * accessor functions, to its class's description, and FindProperty later picks them out by name. A
 * class therefore has to be described before its properties can be looked up. The write helpers
 * return the binary form as a string, which the read helpers take back through a new reader for
 * each call. Int32 and NewString build the same encoding by hand, so tests can compare exact
 * bytes.
 */
#include "prop_test_classes.h"

#include "vix/object/ObjectCategory.h"
#include "vix/reflect/DirectObjectMapProperty.h"
#include "vix/reflect/ObjectArrayProperty.h"
#include "vix/reflect/ObjectPropertyObject.h"
#include "vix/reflect/ObjectPropertyType.h"
#include "vix/reflect/serialize/BinarySerializer.h"
#include "vix/stream/input_stream.h"
#include "vix/stream/output_stream.h"

#include <iterator>

// The quoted name is the one the binary form carries: a Leaf is written as "PropLeaf". Tests spell
// these names out in their expected bytes and messages, so changing one here breaks them.
VIX_RTTI_IMPLEMENT(vixtest::Leaf, "PropLeaf");
VIX_RTTI_IMPLEMENT(vixtest::BigLeaf, "PropBigLeaf");
VIX_RTTI_IMPLEMENT(vixtest::AbstractThing, "PropAbstractThing");
VIX_RTTI_IMPLEMENT(vixtest::Scalars, "PropScalars");
VIX_RTTI_IMPLEMENT(vixtest::Sequences, "PropSequences");
VIX_RTTI_IMPLEMENT(vixtest::Maps, "PropMaps");
VIX_RTTI_IMPLEMENT(vixtest::Composite, "PropComposite");

namespace vixtest {

using namespace vix;
using namespace vix::reflect;

// The entry with a null name ends the table, as lookups receive no count. The values leave gaps on
// purpose for the tests: 3 and 5 have no name. The table's address matters too, since it is passed
// to the writer as a hint.
const EnumMapEntry kColourNames[] = {
    {1, "COLOUR_RED"}, {2, "COLOUR_GREEN"}, {7, "COLOUR_BLUE"}, {0, nullptr}};

void Leaf::Describe() {
  GetClassStatic()->Description().AddProperty("Value", new DirectObjectPropertyType<int>(&Leaf::value));
}

void Scalars::Describe() {
  auto& d = GetClassStatic()->Description();
  d.AddProperty("Char", new DirectObjectPropertyType<char>(&Scalars::c));
  d.AddProperty("Short", new DirectObjectPropertyType<short>(&Scalars::s));
  d.AddProperty("Int", new DirectObjectPropertyType<int>(&Scalars::i));
  d.AddProperty("Long", new DirectObjectPropertyType<long>(&Scalars::l));
  d.AddProperty("Float", new DirectObjectPropertyType<float>(&Scalars::f));
  d.AddProperty("Double", new DirectObjectPropertyType<double>(&Scalars::d));
  d.AddProperty("Bool", new DirectObjectPropertyType<bool>(&Scalars::b));
  d.AddProperty("Pooled", new DirectObjectPropertyType<PoolString>(&Scalars::pooled));
  d.AddProperty("Tag4", new DirectObjectPropertyType<Char4>(&Scalars::tag4));
  d.AddProperty("Tag8", new DirectObjectPropertyType<Char8>(&Scalars::tag8));
  d.AddProperty("Path", new DirectObjectPropertyType<file::Path>(&Scalars::path));
  d.AddProperty("V2", new DirectObjectPropertyType<TVector2<float>>(&Scalars::v2));
  d.AddProperty("V3", new DirectObjectPropertyType<TVector3<float>>(&Scalars::v3));
  d.AddProperty("V4", new DirectObjectPropertyType<TVector4<float>>(&Scalars::v4));
  d.AddProperty("Matrix", new DirectObjectPropertyType<TMatrix4<float>>(&Scalars::matrix));
  d.AddProperty("Node", new DirectObjectPropertyType<TransformNode>(&Scalars::node));
  d.AddProperty("Ref", new DirectObjectPropertyType<Object*>(&Scalars::ref));
  // Ref can hold any Object, but Leaf accepts only a PropLeaf or a class derived from it. Reading
  // a reference to another class into it fails.
  d.AddProperty("Leaf", new DirectObjectPropertyType<Leaf*>(&Scalars::leaf));
  d.AddProperty("Hidden",
                new AccessorObjectPropertyType<int>(&Scalars::GetHidden, &Scalars::SetHidden));
  d.AddProperty("HiddenVector", new AccessorObjectPropertyType<TVector3<float>>(
                                    &Scalars::GetHiddenVector, &Scalars::SetHiddenVector));
  d.AddProperty("Nothing",
                new AccessorObjectPropertyType<long>(&Scalars::GetNothing, &Scalars::SetNothing));
}

void Sequences::Describe() {
  auto& d = GetClassStatic()->Description();
  d.AddProperty("Fixed", new DirectObjectArrayPropertyType<int>(&Sequences::fixed));
  d.AddProperty("Letters", new DirectObjectArrayPropertyType<char>(&Sequences::letters));
  d.AddProperty("Numbers", new DirectObjectVectorPropertyType<vector<int>>(&Sequences::numbers));
  d.AddProperty("Names", new DirectObjectVectorPropertyType<vector<PoolString>>(&Sequences::names));
  d.AddProperty("Points",
                new DirectObjectVectorPropertyType<vector<TVector2<float>>>(&Sequences::points));
  d.AddProperty("Objects",
                new DirectObjectVectorPropertyType<vector<Object*>>(&Sequences::objects));
  d.AddProperty("Leaves", new DirectObjectVectorPropertyType<vector<Leaf*>>(&Sequences::leaves));
  d.AddProperty("Floats", new AccessorObjectArrayPropertyType<float>(
                              &Sequences::GetFloat, &Sequences::SetFloat, &Sequences::CountFloats,
                              &Sequences::ResizeFloats));
  // Shorts passes null where Floats passes a resize function, so the property has no means of
  // changing how many elements there are.
  d.AddProperty("Shorts", new AccessorObjectArrayPropertyType<short>(
                              &Sequences::GetShort, &Sequences::SetShort, &Sequences::CountShorts,
                              nullptr));
}

// One vixlut type serves both for unique and for repeated keys. The policy given at construction
// makes the difference, so it has to be set here and can't be told from the member's type.
Maps::Maps() : single_lut(EKEYPOLICY_LUT), multi_lut(EKEYPOLICY_MULTILUT) {}

// A key holds at most one letter, so an index above 0 asks for a further value that can't exist
// and gets false. When the result is false, out is left as it was.
bool Maps::ReadLetter(const int& key, int multi_index, char& out) const {
  auto it = letters.find(key);
  if (it == letters.end() || multi_index > 0)
    return false;
  out = it->second;
  return true;
}

// Writing to a key that is present replaces its letter. The index is ignored because there is only
// one value per key.
void Maps::WriteLetter(const int& key, int, const char& value) { letters[key] = value; }

void Maps::EraseLetter(const int& key, int) { letters.erase(key); }

// Visits the letters in the container's order and passes each pair to the function, carrying on
// whatever it returns.
void Maps::SerializeLetters(bool (*function)(BidirectionalSerializer&, const int&, const char&),
                            BidirectionalSerializer& bidi) const {
  for (const auto& item : letters)
    function(bidi, item.first, item.second);
}

// The accessor kind leaves the count, the kind of map, the keys by position
// and the first-element lookup to the class that uses it.
class LetterMapProperty : public AccessorObjectMapPropertyType<int, char> {
public:
  using AccessorObjectMapPropertyType<int, char>::AccessorObjectMapPropertyType;
  using AccessorObjectMapPropertyType<int, char>::ReadElement;
  // The cast is unchecked, so this property may only be added to the description of Maps or used
  // with objects derived from it.
  int ItemCount(const Object* object) const override {
    return int(static_cast<const Maps*>(object)->letters.size());
  }
  bool IsMultiMap(const Object*) const override { return false; }
  bool GetKey(const Object* object, int index, int& out) const override {
    const auto& letters = static_cast<const Maps*>(object)->letters;
    // The bounds check has to come before std::next, because stepping past the end is undefined.
    // With three letters, indexes 0 to 2 give a key, while -1 and 3 return false and leave out
    // unchanged.
    if (index < 0 || index >= int(letters.size()))
      return false;
    out = std::next(letters.begin(), index)->first;
    return true;
  }
  // A lookup without an index means the first element, so it is passed on with index 0. The using
  // declaration for ReadElement above is needed for this: without it, this override would hide the
  // inherited four-argument form and the call would not compile.
  bool ReadElement(const Object* object, const int& key, char& out) const override {
    return ReadElement(object, key, 0, out);
  }
};

void Maps::Describe() {
  auto& d = GetClassStatic()->Description();
  // The same property template handles std::map, std::multimap and vixlut, with the container type
  // as its argument. Only Letters goes through accessor functions.
  d.AddProperty("Ordered", new DirectObjectMapPropertyType<std::map<int, int>>(&Maps::ordered));
  d.AddProperty("Multi", new DirectObjectMapPropertyType<std::multimap<PoolString, PoolString>>(
                             &Maps::multi));
  d.AddProperty("SingleLut", new DirectObjectMapPropertyType<vixlut<int, int>>(&Maps::single_lut));
  d.AddProperty("MultiLut",
                new DirectObjectMapPropertyType<vixlut<float, PoolString>>(&Maps::multi_lut));
  d.AddProperty("Objects", new DirectObjectMapPropertyType<std::map<PoolString, Object*>>(
                               &Maps::objects));
  d.AddProperty("Colours", new DirectObjectMapPropertyType<vixlut<int, Colour>>(&Maps::colours));
  d.AddProperty("Letters", new LetterMapProperty(&Maps::ReadLetter, &Maps::WriteLetter,
                                                 &Maps::EraseLetter, &Maps::SerializeLetters));
}

// Adds the count and the kind of map to the accessor property. The leaves themselves are reached
// through the four Composite functions passed in Composite::Describe, with the same unchecked cast
// to the owner.
class LeafMapProperty : public AccessorObjectMapPropertyObject<int> {
public:
  using AccessorObjectMapPropertyObject<int>::AccessorObjectMapPropertyObject;
  int ItemCount(const Object* object) const override {
    return int(static_cast<const Composite*>(object)->leaves.size());
  }
  bool IsMultiMap(const Object*) const override { return false; }
};

void Composite::Describe() {
  auto& d = GetClassStatic()->Description();
  d.AddProperty("Colour", new DirectObjectPropertyType<Colour>(&Composite::colour));
  d.AddProperty("Embedded", new AccessorObjectPropertyObject(&Composite::GetEmbedded));
  d.AddProperty("Leaves", new LeafMapProperty(&Composite::GetLeaf, &Composite::AccessLeaf,
                                              &Composite::EraseLeaf, &Composite::SerializeLeaves));
}

// Composite owns its leaves, so every pointer in the map must come from new and belong to this map
// alone.
Composite::~Composite() {
  for (auto& item : leaves)
    delete item.second;
}

// An absent key gives null, and nothing is created, unlike in AccessLeaf.
const Object* Composite::GetLeaf(const int& key, int) const {
  auto it = leaves.find(key);
  return it == leaves.end() ? nullptr : it->second;
}

// Returns the leaf under the key whatever the index is. If there is none, only index -1 creates
// one. On an empty map, AccessLeaf(4, 0) returns null and adds nothing, AccessLeaf(4, -1) adds a
// leaf, and after that both calls return that same leaf.
Object* Composite::AccessLeaf(const int& key, int multi_index) {
  auto it = leaves.find(key);
  if (it != leaves.end())
    return it->second;
  if (multi_index != -1)
    return nullptr;
  Leaf* leaf = new Leaf;
  // The map takes ownership here, so the caller gets a pointer it may fill in but must not delete.
  leaves[key] = leaf;
  return leaf;
}

void Composite::EraseLeaf(const int& key, int) {
  auto it = leaves.find(key);
  if (it != leaves.end()) {
    // The leaf is deleted first because erasing makes the iterator invalid and frees only the
    // map's entry, not the object it points to. An absent key is left alone.
    delete it->second;
    leaves.erase(it);
  }
}

void Composite::SerializeLeaves(bool (*function)(BidirectionalSerializer&, const int&,
                                                 const Object*),
                                BidirectionalSerializer& bidi) const {
  for (const auto& item : leaves)
    function(bidi, item.first, item.second);
}

// The cast is unchecked: clazz must really be an ObjectClass, as the classes with a Describe
// method here are.
const IObjectProperty* FindProperty(const rtti::Class* clazz, const char* name) {
  return static_cast<const object::ObjectClass*>(clazz)->Description().FindProperty(name);
}

std::string WriteProperty(const IObjectProperty* property, const Object& object, bool* result) {
  ResizableString bytes;
  {
    // The inner block destroys the writer and the stream before the bytes are copied out, so
    // anything they still do on destruction is included.
    stream::ResizableStringOutputStream output(bytes);
    serialize::BinarySerializer writer(output);
    bool written = property->Serialize(writer, &object);
    if (result != nullptr)
      *result = written;
  }
  // The length is passed explicitly because the binary form contains zero bytes. Int32(9) alone
  // has three, and a copy that stopped at the first zero would lose the rest.
  return std::string(bytes.c_str(), bytes.length());
}

// The bytes hold only the property's value, without the P, name and p around it. The object may be
// partly changed even when the result is false.
bool ReadProperty(const IObjectProperty* property, Object& object, const std::string& bytes) {
  stream::StringInputStream input(PieceString(bytes.data(), bytes.size()));
  serialize::BinaryDeserializer reader(input);
  return property->Deserialize(reader, &object);
}

std::string WriteBinary(const Object& object) {
  ResizableString bytes;
  {
    stream::ResizableStringOutputStream output(bytes);
    serialize::BinarySerializer writer(output);
    object.Write(writer);
  }
  return std::string(bytes.c_str(), bytes.length());
}

// The caller owns the returned object. On failure the result is null, and the optional flag is
// false.
Object* ReadBinary(const std::string& bytes, bool* result) {
  stream::StringInputStream input(PieceString(bytes.data(), bytes.size()));
  serialize::BinaryDeserializer reader(input);
  rtti::ICastable* instance = nullptr;
  bool ok = object::ObjectClass::GetClassStatic()->DeserializeReference(reader, instance);
  if (result != nullptr)
    *result = ok;
  Object* object = static_cast<Object*>(instance);
  if (!ok) {
    // The read may have created an object before it failed, so it is deleted here. If nothing was
    // created the pointer is still null, and deleting null does nothing.
    delete object;
    return nullptr;
  }
  return object;
}

std::string Int32(int32_t value) {
  std::string bytes(4, '\0');
  // Puts the lowest byte first, so 9 becomes 09 00 00 00. The conversion to unsigned keeps the
  // shifts well defined for negative values, and -1 becomes four ff bytes.
  for (int k = 0; k < 4; ++k)
    bytes[size_t(k)] = char((uint32_t(value) >> (8 * k)) & 0xff);
  return bytes;
}

// A text written in full has the bitwise complement of its length in front. "PropLeaf" has 8
// characters, ~8 is -9, and so the bytes f7 ff ff ff come before the text. A complemented length
// is negative even for length 0, where a plain minus sign would give 0.
std::string NewString(const std::string& text) { return Int32(~int32_t(text.size())) + text; }

} // namespace vixtest
