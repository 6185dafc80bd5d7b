// Reflected classes for the property, binary form and category tests, and
// helpers that write an object in the binary form and read it back.
#pragma once

#include "reflect_test_support.h"

#include "vix/file/path.h"
#include "vix/kernel/string_tags.h"
#include "vix/kernel/vixlut.h"
#include "vix/kernel/vixvector.h"
#include "vix/math/matrix4.h"
#include "vix/math/transform.h"
#include "vix/math/vector.h"
#include "vix/object/Object.h"
#include "vix/reflect/EnumMap.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vixtest {

// A small object to refer to and to embed.
class Leaf : public vix::rtti::RTTI<Leaf, vix::Object> {
public:
  static void Describe();
  int value = 0;
};

// Derives from Leaf: a reference to it fits a Leaf pointer.
class BigLeaf : public vix::rtti::RTTI<BigLeaf, Leaf> {};

// Registered, but cannot be created by name.
class AbstractThing : public vix::rtti::RTTI<AbstractThing, vix::Object, vix::rtti::AbstractPolicy> {};

// One direct property per basic value type, and accessor properties.
class Scalars : public vix::rtti::RTTI<Scalars, vix::Object> {
public:
  static void Describe();

  char c = 0;
  short s = 0;
  int i = 0;
  long l = 0;
  float f = 0;
  double d = 0;
  bool b = false;
  vix::PoolString pooled;
  vix::Char4 tag4;
  vix::Char8 tag8;
  vix::file::Path path;
  vix::TVector2<float> v2;
  vix::TVector3<float> v3;
  vix::TVector4<float> v4;
  vix::TMatrix4<float> matrix;
  vix::TransformNode node;
  vix::Object* ref = nullptr;
  Leaf* leaf = nullptr;

  // Reached through accessors only.
  int hidden = 0;
  vix::TVector3<float> hidden_vector;
  void GetHidden(int& out) const { out = hidden; }
  void SetHidden(const int& value) { hidden = value; }
  bool GetHiddenVector(vix::TVector3<float>& out) const {
    out = hidden_vector;
    return true;
  }
  void SetHiddenVector(const vix::TVector3<float>& value) { hidden_vector = value; }
  // A getter that leaves its argument alone.
  void GetNothing(long&) const {}
  void SetNothing(const long&) {}
};

enum class Colour { kRed = 1, kGreen = 2, kBlue = 7 };
extern const vix::reflect::EnumMapEntry kColourNames[];

class Sequences : public vix::rtti::RTTI<Sequences, vix::Object> {
public:
  static void Describe();

  int fixed[7] = {};
  char letters[2] = {};
  vix::vector<int> numbers;
  vix::vector<vix::PoolString> names;
  vix::vector<vix::TVector2<float>> points;
  vix::vector<vix::Object*> objects;
  vix::vector<Leaf*> leaves;
  std::vector<float> floats; // reached through accessors with a resizer
  std::vector<short> shorts; // reached through accessors without a resizer

  void GetFloat(float& out, size_t index) const { out = floats[index]; }
  void SetFloat(const float& value, size_t index) { floats[index] = value; }
  size_t CountFloats() const { return floats.size(); }
  void ResizeFloats(size_t size) { floats.resize(size); }
  void GetShort(short& out, size_t index) const { out = shorts[index]; }
  void SetShort(const short& value, size_t index) { shorts[index] = value; }
  size_t CountShorts() const { return shorts.size(); }
};

class Maps : public vix::rtti::RTTI<Maps, vix::Object> {
public:
  static void Describe();
  Maps();

  std::map<int, int> ordered;
  std::multimap<vix::PoolString, vix::PoolString> multi;
  vix::vixlut<int, int> single_lut;
  vix::vixlut<float, vix::PoolString> multi_lut;
  std::map<vix::PoolString, vix::Object*> objects;
  vix::vixlut<int, Colour> colours;
  std::map<int, char> letters; // reached through accessors only

  bool ReadLetter(const int& key, int multi_index, char& out) const;
  void WriteLetter(const int& key, int multi_index, const char& value);
  void EraseLetter(const int& key, int multi_index);
  void SerializeLetters(bool (*function)(vix::reflect::BidirectionalSerializer&, const int&,
                                         const char&),
                        vix::reflect::BidirectionalSerializer& bidi) const;
};

// A map of objects and an enumeration, and an embedded sub-object.
class Composite : public vix::rtti::RTTI<Composite, vix::Object> {
public:
  static void Describe();
  ~Composite() override;

  Colour colour = Colour::kRed;
  Leaf embedded;
  std::map<int, Leaf*> leaves;

  vix::Object* GetEmbedded() { return &embedded; }
  const vix::Object* GetLeaf(const int& key, int multi_index) const;
  vix::Object* AccessLeaf(const int& key, int multi_index);
  void EraseLeaf(const int& key, int multi_index);
  void SerializeLeaves(bool (*function)(vix::reflect::BidirectionalSerializer&, const int&,
                                        const vix::Object*),
                       vix::reflect::BidirectionalSerializer& bidi) const;
};

// Records the hints given to the writer as well.
class HintRecorder : public vixtest::RecordingSerializer {
public:
  std::vector<std::pair<std::string, intptr_t>> hints;
  void Hint(const vix::PieceString& name, intptr_t value) override {
    hints.emplace_back(std::string(name.data(), name.length()), value);
  }
  void Hint(const vix::PieceString& name) override {
    hints.emplace_back(std::string(name.data(), name.length()), -1);
  }
  std::vector<intptr_t> MultiIndices() const {
    std::vector<intptr_t> out;
    for (const auto& hint : hints)
      if (hint.first == "MultiIndex")
        out.push_back(hint.second);
    return out;
  }
};

// The property of the class (or of its parents) with that name.
const vix::reflect::IObjectProperty* FindProperty(const vix::rtti::Class* clazz, const char* name);

// Writes the object in full in the binary form.
std::string WriteBinary(const vix::Object& object);
// Writes one property's value in the binary form, without its property
// command; *result (when given) receives the property's result.
std::string WriteProperty(const vix::reflect::IObjectProperty* property,
                          const vix::Object& object, bool* result = nullptr);
// Reads one property's value from bytes in the binary form.
bool ReadProperty(const vix::reflect::IObjectProperty* property, vix::Object& object,
                  const std::string& bytes);
// Reads an object written in full through the object category; null on failure
// (the partly read object is destroyed).
vix::Object* ReadBinary(const std::string& bytes, bool* result = nullptr);

// Little-endian bytes of a 32-bit value, and a string entry for a new string.
std::string Int32(int32_t value);
std::string NewString(const std::string& text);

} // namespace vixtest

VIX_REFLECT_ENUM_TABLE(vixtest::Colour, vixtest::kColourNames);
