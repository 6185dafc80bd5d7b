// Cloning: the properties of an object are written into a byte buffer through
// a shallow serializer and read back into a new object of the same class, so
// that values are copied and references to other objects are shared.
#include "vix/object/Object.h"

#include "vix/kernel/debug.h"
#include "vix/kernel/vixvector.h"
#include "vix/reflect/Command.h"
#include "vix/reflect/Description.h"
#include "vix/reflect/serialize/ShallowSerializer.h"
#include "vix/stream/resizable_string.h"

#include <cstdio>
#include <cstring>

namespace vix {
namespace {

using reflect::Command;

// The byte form of a clone: each item is a one-byte tag followed by its
// payload. Commands are bracketed by kBegin (type, name) and kEnd.
enum Tag : unsigned char {
  kBegin = 'B',
  kEnd = 'E',
  kText = 's',
  kDouble = 'd',
  kFloat = 'f',
  kLong = 'l',
  kInt = 'i',
  kShort = 'h',
  kChar = 'c',
  kBool = 'b',
  kData = 'x',
};

using ByteBuffer = vector<unsigned char>;

class CloneWriter : public reflect::ISerializer {
public:
  explicit CloneWriter(ByteBuffer& bytes) : mBytes(bytes) {}

  using ISerializer::Serialize;
  bool Serialize(const PieceString& text) override {
    Put(kText);
    PutSized(text.data(), text.length());
    return true;
  }
  // References travel through the shallow layer above as table indices; a raw
  // reference reaching this writer has no byte form.
  bool Serialize(const rtti::ICastable*) override { return false; }
  bool Serialize(double value) override { return PutValue(kDouble, value); }
  bool Serialize(float value) override { return PutValue(kFloat, value); }
  bool Serialize(long value) override { return PutValue(kLong, value); }
  bool Serialize(int value) override { return PutValue(kInt, value); }
  bool Serialize(short value) override { return PutValue(kShort, value); }
  bool Serialize(char value) override { return PutValue(kChar, value); }
  bool Serialize(bool value) override { return PutValue(kBool, value); }
  void Hint(const PieceString&, intptr_t) override {}
  void Hint(const PieceString&) override {}
  bool SerializeData(const unsigned char* data, size_t size) override {
    Put(kData);
    PutSized(data, size);
    return true;
  }
  bool ReferenceObject(const rtti::ICastable*) override { return true; }
  bool BeginCommand(Command& command) override {
    Put(kBegin);
    Put(static_cast<unsigned char>(command.Type()));
    PieceString name = command.Name();
    PutSized(name.data(), name.length());
    return true;
  }
  bool EndCommand(Command&) override {
    Put(kEnd);
    return true;
  }

private:
  void Put(unsigned char byte) { mBytes.push_back(byte); }
  void PutRaw(const void* data, size_t size) {
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i)
      mBytes.push_back(bytes[i]);
  }
  void PutSized(const void* data, size_t size) {
    uint64_t length = size;
    PutRaw(&length, sizeof(length));
    PutRaw(data, size);
  }
  template <typename T> bool PutValue(Tag tag, T value) {
    Put(tag);
    PutRaw(&value, sizeof(value));
    return true;
  }

  ByteBuffer& mBytes;
};

class CloneReader : public reflect::IDeserializer {
public:
  explicit CloneReader(const ByteBuffer& bytes) : mBytes(bytes) {}

  using IDeserializer::Deserialize;
  bool Deserialize(ResizableString& text) override {
    PieceString piece;
    if (!GetText(piece))
      return false;
    text.Assign(piece);
    return true;
  }
  bool Deserialize(WritableString& text) override {
    PieceString piece;
    if (!GetText(piece))
      return false;
    text = piece;
    return true;
  }
  bool Deserialize(rtti::ICastable*&) override { return false; }
  bool Deserialize(double& value) override { return GetValue(kDouble, value); }
  bool Deserialize(float& value) override { return GetValue(kFloat, value); }
  bool Deserialize(long& value) override { return GetValue(kLong, value); }
  bool Deserialize(int& value) override { return GetValue(kInt, value); }
  bool Deserialize(short& value) override { return GetValue(kShort, value); }
  bool Deserialize(char& value) override { return GetValue(kChar, value); }
  bool Deserialize(bool& value) override { return GetValue(kBool, value); }
  bool DeserializeData(unsigned char* data, size_t size) override {
    size_t position = mPosition;
    uint64_t length = 0;
    if (!Take(kData) || !GetRaw(&length, sizeof(length)) || length != size || !GetRaw(data, size)) {
      mPosition = position;
      return false;
    }
    return true;
  }
  bool ReferenceObject(rtti::ICastable*) override { return true; }
  bool BeginCommand(Command& command) override {
    size_t position = mPosition;
    unsigned char type = 0;
    PieceString name;
    if (!Take(kBegin) || !GetRaw(&type, 1) || !GetSized(name)) {
      mPosition = position;
      return false;
    }
    command.SetType(static_cast<Command::EType>(type));
    command.SetName(name);
    return true;
  }
  // Skips what is left of the command's body, then its end.
  bool EndCommand(Command&) override {
    int depth = 0;
    while (mPosition < mBytes.size()) {
      unsigned char tag = mBytes[mPosition];
      if (tag == kEnd) {
        ++mPosition;
        if (depth == 0)
          return true;
        --depth;
      } else if (tag == kBegin) {
        Command inner;
        if (!BeginCommand(inner))
          return false;
        ++depth;
      } else if (!SkipItem(static_cast<Tag>(tag))) {
        return false;
      }
    }
    return false;
  }

private:
  bool Take(Tag tag) {
    if (mPosition >= mBytes.size() || mBytes[mPosition] != tag)
      return false;
    ++mPosition;
    return true;
  }
  bool GetRaw(void* out, size_t size) {
    if (mBytes.size() - mPosition < size)
      return false;
    unsigned char* bytes = static_cast<unsigned char*>(out);
    for (size_t i = 0; i < size; ++i)
      bytes[i] = mBytes[mPosition + i];
    mPosition += size;
    return true;
  }
  bool GetSized(PieceString& piece) {
    uint64_t length = 0;
    if (!GetRaw(&length, sizeof(length)) || mBytes.size() - mPosition < length)
      return false;
    piece = PieceString(reinterpret_cast<const char*>(&mBytes[0]) + mPosition, length);
    mPosition += length;
    return true;
  }
  bool GetText(PieceString& piece) {
    size_t position = mPosition;
    if (!Take(kText) || !GetSized(piece)) {
      mPosition = position;
      return false;
    }
    return true;
  }
  template <typename T> bool GetValue(Tag tag, T& value) {
    size_t position = mPosition;
    if (!Take(tag) || !GetRaw(&value, sizeof(value))) {
      mPosition = position;
      return false;
    }
    return true;
  }
  bool SkipItem(Tag tag) {
    ++mPosition;
    PieceString ignored;
    switch (tag) {
    case kText:
    case kData:
      return GetSized(ignored);
    case kDouble:
      return Skip(sizeof(double));
    case kFloat:
      return Skip(sizeof(float));
    case kLong:
      return Skip(sizeof(long));
    case kInt:
      return Skip(sizeof(int));
    case kShort:
      return Skip(sizeof(short));
    case kChar:
      return Skip(sizeof(char));
    case kBool:
      return Skip(sizeof(bool));
    default:
      return false;
    }
  }
  bool Skip(size_t size) {
    if (mBytes.size() - mPosition < size)
      return false;
    mPosition += size;
    return true;
  }

  const ByteBuffer& mBytes;
  size_t mPosition = 0;
};

} // namespace

Object* Object::Clone() const {
  const rtti::Class* clazz = GetClass();
  const char* name = clazz->Name().IsSet() ? clazz->Name().c_str() : "";
  std::printf("slowclone class<%s>\n", name);
  rtti::ICastable* created = clazz->CreateObject();
  if (created == nullptr)
    return nullptr;
  Object* clone = static_cast<Object*>(Object::GetClassStatic()->Cast(created));
  if (clone == nullptr) {
    delete created;
    return nullptr;
  }

  const reflect::Description& description = GetObjectClass()->Description();
  ByteBuffer bytes;
  reflect::serialize::ShallowObjectTable references;
  CloneWriter writer(bytes);
  reflect::serialize::ShallowSerializer shallow_writer(writer, references);
  bool written = description.SerializeProperties(shallow_writer, this);

  CloneReader reader(bytes);
  reflect::serialize::ShallowDeserializer shallow_reader(reader, references);
  bool read = written && description.DeserializeProperties(shallow_reader, clone);

  // A clone that did not receive every value is not a copy: report it and
  // hand back nothing rather than a half-built object.
  if (!read) {
    vixprintf("ERROR: could not clone class<%s>\n", name);
    delete clone;
    return nullptr;
  }
  return clone;
}

} // namespace vix
