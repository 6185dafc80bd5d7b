// Test fixtures for the object model: a serializer pair that records every
// transfer as a token list (so tests can look at what was written and feed
// hand-made input back), a direct-member property, and the one-time class
// initialisation every test program of the object model needs.
#pragma once

#include "vix/asset/AssetClass.h"
#include "vix/object/Object.h"
#include "vix/reflect/BidirectionalSerializer.h"
#include "vix/reflect/Command.h"
#include "vix/reflect/IDeserializer.h"
#include "vix/reflect/IObjectProperty.h"
#include "vix/reflect/ISerializer.h"
#include "vix/reflect/Serialize.h"
#include "vix/rtti/Class.h"
#include "vix/stream/resizable_string.h"

#include <map>
#include <string>
#include <vector>

namespace vixtest {

// Runs the class initialisation pass and the start-up alias once per process.
inline void InitializeClassesOnce() {
  // The initialiser of a local static runs once, on the first call. Every suite can therefore call
  // this in its set-up, whichever suite runs first.
  static bool sDone = [] {
    vix::rtti::Class::InitializeClasses();
    // Registered after the initialisation pass, and refers to the class object that the pass has
    // dealt with.
    vix::rtti::Class::RegisterAlias("OldAssetClass", vix::asset::AssetClass::GetClassStatic());
    return true;
  }();
  (void)sDone;
}

// One record serves all kinds of transfer, and kind tells which of the other fields matter. The
// helpers below leave the unused fields at their defaults, so tokens made by hand compare equal to
// recorded ones.
struct Token {
  std::string kind; // begin, end, text, double, float, long, int, short, char, bool, data, ref, refobj
  std::string text; // command name, text or data bytes
  // Holds numbers of every kind, bool and char included. A long beyond 2^53 may be rounded here.
  double number = 0;
  vix::reflect::Command::EType type = vix::reflect::Command::EOBJECT;
  const vix::rtti::ICastable* reference = nullptr;

  // Compares all fields, the reference by address. Number("int", 1) and Number("long", 1) differ
  // because of their kind.
  bool operator==(const Token&) const = default;
};

inline Token Begin(vix::reflect::Command::EType type, const std::string& name) {
  Token t;
  t.kind = "begin";
  t.type = type;
  t.text = name;
  return t;
}
inline Token End() {
  Token t;
  t.kind = "end";
  return t;
}
inline Token Number(const std::string& kind, double value) {
  Token t;
  t.kind = kind;
  t.number = value;
  return t;
}
inline Token Text(const std::string& text) {
  Token t;
  t.kind = "text";
  t.text = text;
  return t;
}
inline Token Ref(const vix::rtti::ICastable* reference) {
  Token t;
  t.kind = "ref";
  t.reference = reference;
  return t;
}
inline Token RefObj(const vix::rtti::ICastable* object) {
  Token t;
  t.kind = "refobj";
  t.reference = object;
  return t;
}

// Records every transfer; the operation named by failKind (and only the
// failCount-th of that kind, or all of them when failCount is 0) fails.
class RecordingSerializer : public vix::reflect::ISerializer {
public:
  std::vector<Token> tokens;
  std::string failKind;
  int failCount = 0;

  using ISerializer::Serialize;
  bool Serialize(const vix::PieceString& text) override {
    // An empty piece may have a null data pointer, which std::string must not be given, so an
    // empty literal takes its place.
    return Add(Text(std::string(text.data() ? text.data() : "", text.length())));
  }
  bool Serialize(const vix::rtti::ICastable* reference) override { return Add(Ref(reference)); }
  bool Serialize(double value) override { return Add(Number("double", value)); }
  bool Serialize(float value) override { return Add(Number("float", value)); }
  bool Serialize(long value) override { return Add(Number("long", double(value))); }
  bool Serialize(int value) override { return Add(Number("int", value)); }
  bool Serialize(short value) override { return Add(Number("short", value)); }
  bool Serialize(char value) override { return Add(Number("char", value)); }
  bool Serialize(bool value) override { return Add(Number("bool", value)); }
  // Hints leave no token, so expected lists need not mention them.
  void Hint(const vix::PieceString&, intptr_t) override {}
  void Hint(const vix::PieceString&) override {}
  bool SerializeData(const unsigned char* data, size_t size) override {
    Token t;
    t.kind = "data";
    t.text.assign(reinterpret_cast<const char*>(data), size);
    return Add(t);
  }
  // Gets its own kind, apart from "ref", because it announces the object being written and is not
  // a value that a reader asks for.
  bool ReferenceObject(const vix::rtti::ICastable* object) override { return Add(RefObj(object)); }
  bool BeginCommand(vix::reflect::Command& command) override {
    vix::PieceString name = command.Name();
    return Add(Begin(command.Type(), std::string(name.data(), name.length())));
  }
  bool EndCommand(vix::reflect::Command&) override { return Add(End()); }

private:
  // Records first and decides afterwards, so a refused transfer is still in the list. With
  // failKind "int" and failCount 2, the first int gives 1 != 2 and passes, the second gives 2 and
  // fails, the third passes again. With failCount 0 the first test is false and each int fails.
  bool Add(const Token& token) {
    tokens.push_back(token);
    if (token.kind != failKind)
      return true;
    ++mSeen[token.kind];
    return failCount != 0 && mSeen[token.kind] != failCount;
  }
  // Counts only tokens of the kind in failKind, since Add returns before counting the others.
  std::map<std::string, int> mSeen;
};

// Reads a token list back. BeginCommand opens only at a "begin" token;
// EndCommand skips to the matching "end".
class TokenDeserializer : public vix::reflect::IDeserializer {
public:
  // Object-table entries recorded by a writer are not data: they are dropped.
  explicit TokenDeserializer(const std::vector<Token>& input) {
    // Copies the tokens that are kept, so the caller's list may change or go away afterwards.
    for (const Token& token : input)
      if (token.kind != "refobj")
        tokens.push_back(token);
  }

  std::vector<Token> tokens;
  // Index of the next unread token. After a successful Next the token just taken is at position -
  // 1.
  size_t position = 0;
  // Objects announced by the code under test, in order, for a test to inspect.
  std::vector<const vix::rtti::ICastable*> referenced;

  using IDeserializer::Deserialize;
  bool Deserialize(vix::ResizableString& text) override {
    if (!Next("text"))
      return false;
    text.Assign(vix::PieceString(tokens[position - 1].text.data(), tokens[position - 1].text.size()));
    return true;
  }
  bool Deserialize(vix::WritableString& text) override {
    if (!Next("text"))
      return false;
    text = vix::PieceString(tokens[position - 1].text.data(), tokens[position - 1].text.size());
    return true;
  }
  bool Deserialize(vix::rtti::ICastable*& reference) override {
    if (!Next("ref"))
      return false;
    // Tokens keep const pointers so that a writer can record const objects. Readers hand out
    // mutable ones, hence the cast.
    reference = const_cast<vix::rtti::ICastable*>(tokens[position - 1].reference);
    return true;
  }
  bool Deserialize(double& value) override { return Get("double", value); }
  bool Deserialize(float& value) override { return Get("float", value); }
  bool Deserialize(long& value) override { return Get("long", value); }
  bool Deserialize(int& value) override { return Get("int", value); }
  bool Deserialize(short& value) override { return Get("short", value); }
  bool Deserialize(char& value) override { return Get("char", value); }
  bool Deserialize(bool& value) override { return Get("bool", value); }
  bool DeserializeData(unsigned char* data, size_t size) override {
    // The size is compared after Next has moved on, so a block of the wrong size is used up
    // although nothing is copied.
    if (!Next("data") || tokens[position - 1].text.size() != size)
      return false;
    std::copy(tokens[position - 1].text.begin(), tokens[position - 1].text.end(), data);
    return true;
  }
  bool ReferenceObject(vix::rtti::ICastable* object) override {
    referenced.push_back(object);
    return !refuseReferences;
  }
  // Lets a test make every ReferenceObject call fail. The object is noted in the list either way.
  bool refuseReferences = false;
  bool BeginCommand(vix::reflect::Command& command) override {
    // On any other token nothing is used up, so a caller can try to open a command and, when
    // refused, go on to close the enclosing one.
    if (position >= tokens.size() || tokens[position].kind != "begin")
      return false;
    command.SetType(tokens[position].type);
    command.SetName(vix::PieceString(tokens[position].text.data(), tokens[position].text.size()));
    ++position;
    return true;
  }
  // Also skips whatever the caller left unread in the command. With "begin, int, end, end" ahead,
  // the begin raises depth to 1, the first end lowers it to 0, and the second finds 0 and closes
  // the command. Without the count the inner end would be taken for the outer one.
  bool EndCommand(vix::reflect::Command&) override {
    int depth = 0;
    for (; position < tokens.size(); ++position) {
      if (tokens[position].kind == "begin")
        ++depth;
      else if (tokens[position].kind == "end" && depth-- == 0) {
        ++position;
        return true;
      }
    }
    return false;
  }

private:
  // Moves on only when the kind matches. A mismatch leaves the token for the next call, so
  // repeated reads of the wrong kind all fail at the same place.
  bool Next(const char* kind) {
    if (position >= tokens.size() || tokens[position].kind != kind)
      return false;
    ++position;
    return true;
  }
  // Writes the value only after the kind has matched, so a failed read leaves the caller's
  // variable as it was.
  template <typename T> bool Get(const char* kind, T& value) {
    if (!Next(kind))
      return false;
    value = static_cast<T>(tokens[position - 1].number);
    return true;
  }
};

// A property on a data member of a reflected class, enough for the tests.
template <typename ClassType, typename T> class MemberProperty : public vix::reflect::IObjectProperty {
public:
  explicit MemberProperty(T ClassType::*member) : mMember(member) {}

  bool Deserialize(vix::reflect::IDeserializer& deserializer, vix::Object* object) const override {
    // Reads into a local and copies it to the member only on success, so a failed read leaves the
    // object unchanged.
    T value{};
    vix::reflect::BidirectionalSerializer bidi(deserializer);
    // The same address serves as source and target. The direction of the wrapper decides which of
    // the two is used.
    vix::reflect::Serialize<T>(&value, &value, bidi);
    if (bidi)
      static_cast<ClassType*>(object)->*mMember = value;
    return bidi.Succeeded();
  }
  bool Serialize(vix::reflect::ISerializer& serializer, const vix::Object* object) const override {
    // The cast is not checked: the object must be a ClassType. Working on a copy keeps the const
    // object out of the transfer.
    T value = static_cast<const ClassType*>(object)->*mMember;
    vix::reflect::BidirectionalSerializer bidi(serializer);
    vix::reflect::Serialize<T>(&value, &value, bidi);
    return bidi.Succeeded();
  }

private:
  T ClassType::*mMember;
};

} // namespace vixtest
