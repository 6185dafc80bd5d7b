// The XML object form (".qsx"), writer side: a sequence of top-level object
// elements; objects carry an id, properties and items their values, arrays a
// "size" attribute and maps a "key" attribute per item. A later reference to
// an object already written becomes a back-reference to its id.
#pragma once

#include "vix/kernel/vixvector.h"
#include "vix/reflect/ISerializer.h"
#include "vix/reflect/serialize/ObjectTable.h"
#include "vix/stream/output_stream.h"


namespace vix::reflect::serialize {

class XMLSerializer : public ISerializer {
public:
  // The stream is borrowed and never closed.
  explicit XMLSerializer(stream::IOutputStream& stream);
  XMLSerializer(const XMLSerializer&) = delete;
  XMLSerializer& operator=(const XMLSerializer&) = delete;

  using ISerializer::Serialize;
  bool Serialize(const PieceString& text) override;
  bool Serialize(const rtti::ICastable* reference) override;
  bool Serialize(double value) override;
  bool Serialize(float value) override;
  bool Serialize(long value) override;
  bool Serialize(int value) override;
  bool Serialize(short value) override;
  bool Serialize(char value) override;
  bool Serialize(bool value) override;
  void Hint(const PieceString&, intptr_t) override {}
  void Hint(const PieceString&) override {}
  // Raw bytes have no XML form: always false.
  bool SerializeData(const unsigned char* data, size_t size) override;
  // Enters the object (once only) and writes its "id" attribute.
  bool ReferenceObject(const rtti::ICastable* object) override;
  bool BeginCommand(Command& command) override;
  // Stops the program when the command is not the innermost open one.
  bool EndCommand(Command& command) override;

  // The object's id (its place in the object table), or -1.
  int FindObject(const rtti::ICastable* object) const;

private:
  // Formats one piece (cut to 4095 characters) and writes it after the
  // pending newline and indentation, or the pending space.
  bool Emit(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Writes the bytes as they are, after what is pending.
  bool EmitRaw(const char* data, size_t length);
  bool FlushPending();
  // "%g" of the value in the "C" locale.
  bool EmitReal(double value);
  // Writes the text with the characters the context needs replaced.
  bool EmitEscaped(const PieceString& text, bool attribute);
  void CloseStartTag();
  bool InAttribute() const;
  // A value written in an element: the next value is separated by a space.
  bool ValueWritten(bool written);
  void NewLine() {
    mbSpacePending = false;
    mbNewlinePending = true;
  }

  stream::IOutputStream& mStream;
  ObjectTable<const rtti::ICastable*> mObjects;
  int miLevel = 0;
  bool mbStartTagOpen = false;
  bool mbSpacePending = false;
  bool mbNewlinePending = false;
  Command* mpCurrentCommand = nullptr;
  // An attribute that could not be begun: its end writes nothing either.
  Command* mpRefusedAttribute = nullptr;
};

} // namespace vix::reflect::serialize
