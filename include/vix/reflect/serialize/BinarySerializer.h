// The binary object form (".qsb"): one-letter tag bytes, little-endian numbers
// at their width and strings as entries of a sorted string table that both
// sides build as the stream goes.
#pragma once

#include "vix/kernel/string_pool.h"
#include "vix/kernel/vixvector.h"
#include "vix/reflect/IDeserializer.h"
#include "vix/reflect/ISerializer.h"
#include "vix/reflect/serialize/InputStreamBuffer.h"
#include "vix/reflect/serialize/ObjectTable.h"
#include "vix/stream/output_stream.h"

namespace vix::reflect::serialize {

namespace binary {
enum Tag : char {
  kObjectBegin = 'O',
  kObjectEnd = 'o',
  kAttributeBegin = 'A',
  kAttributeEnd = 'a',
  kPropertyBegin = 'P',
  kPropertyEnd = 'p',
  kItemBegin = 'I',
  kItemEnd = 'i',
  kNullReference = 'N',
  kBackReference = 'B',
  kReference = 'R',
  kReferenceEnd = 'r',
};
char BeginTag(int type);
char EndTag(int type);
} // namespace binary

class BinarySerializer : public ISerializer {
public:
  // The stream is borrowed and never closed.
  explicit BinarySerializer(stream::IOutputStream& stream);
  BinarySerializer(const BinarySerializer&) = delete;
  BinarySerializer& operator=(const BinarySerializer&) = delete;

  using ISerializer::Serialize;
  bool Serialize(const PieceString& text) override;
  bool Serialize(const rtti::ICastable* reference) override;
  bool Serialize(double value) override;
  bool Serialize(float value) override;
  // Written as 32 bits.
  bool Serialize(long value) override;
  bool Serialize(int value) override;
  bool Serialize(short value) override;
  bool Serialize(char value) override;
  bool Serialize(bool value) override;
  void Hint(const PieceString&, intptr_t) override {}
  void Hint(const PieceString&) override {}
  bool SerializeData(const unsigned char* data, size_t size) override;
  // An object may enter the table once only.
  bool ReferenceObject(const rtti::ICastable* object) override;
  bool BeginCommand(Command& command) override;
  bool EndCommand(Command& command) override;

  // The object's index in the object table, or -1.
  int FindObject(const rtti::ICastable* object) const;

private:
  bool Write(const void* data, size_t size);
  template <typename T> bool WriteValue(T value) { return Write(&value, sizeof(value)); }

  stream::IOutputStream& mStream;
  ObjectTable<const rtti::ICastable*> mObjects;
  StringPool mStrings;
  Command* mpCurrentCommand = nullptr;
};

class BinaryDeserializer : public IDeserializer {
public:
  // The stream is borrowed and never closed.
  explicit BinaryDeserializer(stream::IInputStream& stream);
  BinaryDeserializer(const BinaryDeserializer&) = delete;
  BinaryDeserializer& operator=(const BinaryDeserializer&) = delete;

  using IDeserializer::Deserialize;
  bool Deserialize(ResizableString& text) override;
  bool Deserialize(WritableString& text) override;
  bool Deserialize(rtti::ICastable*& reference) override;
  bool Deserialize(double& value) override;
  bool Deserialize(float& value) override;
  bool Deserialize(long& value) override;
  bool Deserialize(int& value) override;
  bool Deserialize(short& value) override;
  bool Deserialize(char& value) override;
  bool Deserialize(bool& value) override;
  bool DeserializeData(unsigned char* data, size_t size) override;
  bool ReferenceObject(rtti::ICastable* object) override;
  // Clears the entries of the object and of everything read after it, unless
  // a back reference has already handed the object out.
  bool Discard(rtti::ICastable* object) override;
  void GiveUp(rtti::ICastable* object) override { mObjects.GiveUp(object); }
  bool Forget(rtti::ICastable* object) override { return mObjects.Forget(object); }
  void LetGo(const rtti::ICastable* object) override { mObjects.LetGo(object); }
  void Adopt(rtti::ICastable* object) override { mObjects.Adopt(object); }
  // False, consuming nothing, when the next byte begins no command.
  bool BeginCommand(Command& command) override;
  bool EndCommand(Command& command) override;

  int FindObject(const rtti::ICastable* object) const;
  // Whether it has looked at bytes of the stream that it has not consumed
  // yet (a tag it matched against and did not take): while it holds none,
  // what it reads next is what the stream delivers next.
  bool HoldsBack() const { return mInput.Held() != 0; }
  // The objects read so far, by id (null where one was skipped or given up).
  const ObjectTable<rtti::ICastable*>& Objects() const { return mObjects; }

private:
  bool Read(void* data, size_t size);
  template <typename T> bool ReadValue(T& value) { return Read(&value, sizeof(value)); }
  // Consumes the next byte when it is the tag.
  bool MatchTag(char tag);
  // A string entry, checked against the table and the stream.
  bool ReadString(PieceString& text);

  stream::InputStreamBuffer<1> mInput;
  ObjectTable<rtti::ICastable*> mObjects; // a released object's entry is null
  StringPool mStrings;
  Command* mpCurrentCommand = nullptr;
};

} // namespace vix::reflect::serialize
