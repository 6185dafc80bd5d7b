// The XML object form (".qsx"), reader side: a scanner over a byte stream
// that knows the five element names of the form (object, property, item,
// reference, backreference), accepts free white space between tokens, both
// kinds of attribute quotes, unquoted values and elements closed by "/>", and
// skips elements the caller does not ask for. Its object table resolves
// back-references; a skipped object keeps a null entry so that later ids
// still line up.
//
// Every word, name and attribute value is read into bounded storage: a longer
// one fails the read with an "ERROR: " line. Data errors (bad ids, dangling
// back-references, nesting too deep) leave the reader failed: every later
// operation fails too, so a damaged file never reads as a whole.
#pragma once

#include "vix/kernel/vixvector.h"
#include "vix/reflect/IDeserializer.h"
#include "vix/reflect/serialize/ObjectTable.h"
#include "vix/stream/input_stream.h"

#include <cstddef>

namespace vix::reflect::serialize {

class XMLDeserializer : public IDeserializer {
public:
  // Longest word, attribute name or attribute value, in bytes.
  static constexpr size_t kMaxWord = 127;
  // Deepest nesting of open commands and skipped elements.
  static constexpr int kMaxDepth = 256;

  // The stream is borrowed and never closed.
  explicit XMLDeserializer(stream::IInputStream& stream);
  XMLDeserializer(const XMLDeserializer&) = delete;
  XMLDeserializer& operator=(const XMLDeserializer&) = delete;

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
  // Enters the object at the next table position, reading its "id"
  // attribute when the start tag holds one; the id must be that position.
  bool ReferenceObject(rtti::ICastable* object) override;
  bool ReleaseObject(rtti::ICastable* object) override;
  // False, consuming nothing, at a closing tag, a reference, text or the end.
  bool BeginCommand(Command& command) override;
  // Closes the command, skipping whatever of its body was not read.
  bool EndCommand(Command& command) override;

  // The current line, from 1.
  int Line() const { return miLine; }
  // True once a data error made the read fail.
  bool Failed() const { return mbFailed; }
  // The object's table position, or -1.
  int FindObject(const rtti::ICastable* object) const;

private:
  enum class Skip { kNothing, kSkipped, kError };
  static constexpr size_t kLookahead = 128;
  static constexpr size_t kBlock = 8192;

  // Input with look-ahead: Have(n) makes up to n bytes visible (fewer only at
  // the end of the stream) and returns how many are.
  size_t Have(size_t n);
  int PeekByte();
  const char* Ahead() const { return mBuffer + miBegin; }
  // Bytes consumed since the start.
  size_t Position() const { return miShift + miBegin; }
  void Consume(size_t n);
  void SkipWhitespace();
  // Matches a pattern over the look-ahead: a blank stands for any white space
  // (possibly none), '%' for the name followed by a byte that cannot continue
  // it. Returns the matched length or 0.
  size_t Match(const char* pattern, const PieceString& name = PieceString());
  // Consumes a match; a pattern ending in a blank also skips the white space
  // after it.
  bool MatchAndConsume(const char* pattern, const PieceString& name = PieceString());

  // A word into out (kMaxWord + 1 bytes); false when there is none or it is
  // too long (which fails the read).
  bool ReadWord(char* out, size_t* length = nullptr);
  // Reads the word as a whole decimal number.
  bool ReadInteger(long& value);
  bool ReadScalarWord(char* out);

  bool OpenTag(const char* name);
  bool CloseTag(const char* name);
  bool BeginAttribute(char* name);
  bool AttributeValue(char* value);
  bool ReadAttribute(char* name, char* value);
  bool EndAttribute();
  // Reads start-tag attributes of the element until one has the wanted name;
  // the others are reported.
  bool FindAttribute(const char* wanted, char* value, const char* element);

  // Text up to its terminator, with entity references decoded; append is
  // called with each decoded run.
  template <typename Append> bool ReadText(Append&& append);
  // An entity reference; it ends at its ';' or at the text's own end.
  bool ReadEntity(char terminator, bool unquoted, char* out);
  bool ReadBackReference(rtti::ICastable*& reference);
  bool ReadReference(rtti::ICastable*& reference);

  // Enters an object (null for a skipped one) at the next position.
  bool EnterObject(rtti::ICastable* object);
  bool TryClose(Command& command);
  Skip SkipOne();
  Skip SkipText();
  Skip SkipReference();
  // Skips the rest of an element of unknown name whose tag was consumed.
  bool SkipUnknownElement(const char* tag);
  bool InAttribute() const;
  bool ScalarAllowed() const;
  // Reports a data error and leaves the reader failed.
  bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
  bool EnterLevel();

  stream::IInputStream& mStream;
  char mBuffer[kBlock];
  size_t miBegin = 0;
  size_t miEnd = 0;
  size_t miShift = 0;
  bool mbStreamEnded = false;

  int miLine = 1;
  ObjectTable<rtti::ICastable*> mObjects;
  bool mbReadingAttributes = false;
  char mcAttributeQuote = 0;
  Command* mpCurrentCommand = nullptr;
  // One flag per open object command: whether it has its table entry.
  vector<char> mObjectEntered;
  int miDepth = 0;
  bool mbFailed = false;
};

} // namespace vix::reflect::serialize
