// The XML object form (".qsx"), reader side: a scanner over a byte stream
// that knows the five element names of the form (object, property, item,
// reference, backreference), accepts free white space between tokens, both
// kinds of attribute quotes, unquoted values and elements closed by "/>", and
// skips elements the caller does not ask for. Its object table resolves
// back-references; a skipped object keeps a null entry so that later ids
// still line up.
//
// What it accepts beyond the writer's own output: a UTF-8 byte-order mark at
// the start (it marks the encoding and is not content); the entity references
// "&amp;", "&lt;", "&gt;", "&apos;" and "&quot;" in texts, and numeric
// character references ("&#65;", "&#x41;"), decoded into the UTF-8 bytes of
// their character. A numeric reference that names no character (zero, a
// surrogate, beyond U+10FFFF, or not a number) fails the read; any other
// named entity reads as "?" with a "WARNING: " line. An XML declaration
// ("<?xml ...?>") is not part of the form and is not read.
//
// Nothing is lost without a word: every refusal prints an "ERROR: " line that
// names the line, the property or element being read and why (a value that
// does not read names its text and the type it was read as; an attribute the
// form does not have is named). A number that does not fit its type is
// refused: a short takes -32768 to 65535 and a char -128 to 255 (the upper
// halves are the unsigned spellings the writer uses for the same bits). When
// a property, item or object was read and more content follows before its end
// tag (a text cut by a raw double quote, values beyond the property's own),
// that content is reported and the read fails instead of dropping it.
// Elements nobody asked for (unknown properties, unknown tags) are still
// skipped whole, with a message.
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
  // How many values and elements were refused so far.
  int Refusals() const { return miRefusals; }
  // A quiet reader counts its refusals and fails as usual but prints nothing:
  // for callers that only ask whether a text reads as a value and report
  // the answer themselves.
  void SetQuiet(bool quiet) { mbQuiet = quiet; }
  // The object's table position, or -1.
  int FindObject(const rtti::ICastable* object) const;

protected:
  // Prints "ERROR: XMLDeserializer::[line] place: message" and counts a refusal.
  void ReportError(const char* message) override;

private:
  enum class Skip { kNothing, kSkipped, kError };
  // What the reader knows of each open command.
  struct OpenCommand {
    int refusals = 0;  // refusals counted when it opened
    bool read = false; // something of its content was read by the caller
  };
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
  // called with target and each decoded run. report: problems are reported (false while
  // skipping).
  bool ReadText(void (*append)(void*, const PieceString&), void* target, bool report);
  // An entity reference, decoded into out (up to 4 bytes); it ends at its ';'
  // or at the text's own end. The length of the decoding, or 0 when it was
  // refused.
  size_t ReadEntity(char terminator, bool unquoted, bool report, char* out);
  // A text value: checks that one can start here, reads it and reports why
  // it could not; append answers false for a text that does not fit (and
  // has reported it).
  bool ReadTextValue(const PieceString& type, bool (*append)(void*, const PieceString&),
                     void* target);
  // Checks that a value of the type can start here and reads its word.
  bool ReadValueWord(const char* type, char* word);
  // Reads a floating-point number whose finite values stay within largest.
  bool ReadFloating(const char* type, double largest, double& value);
  // Reads a whole decimal integer in [low, high].
  bool ReadRangedInteger(const char* type, long low, long high, long& value);
  // The place being read, as "property 'Min'", "an item of property 'List'".
  void DescribePlace(char* out, size_t size) const;
  // Up to size - 1 bytes of what lies ahead, for messages.
  void Preview(char* out, size_t size);
  // The name of the attribute that comes next in a start tag.
  void PeekAttributeName(char* out, size_t size);
  // Refuses an attribute the element does not have; false when it does.
  bool RefuseAttribute(const PieceString& name);
  void MarkRead();
  void Warn(const char* format, ...) __attribute__((format(printf, 2, 3)));
  bool Skipping() const { return miSkipping > 0; }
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
  // Per open object command: whether it has its table entry, and an id that
  // came before its type.
  struct OpenObject {
    bool entered = false;
    bool early = false;
    long id = 0;
  };
  vector<OpenObject> mObjectEntered;
  bool mbEarlyId = false;
  long mlEarlyId = 0;
  int miDepth = 0;
  bool mbFailed = false;
  bool mbQuiet = false;
  vector<OpenCommand> mOpen;
  int miRefusals = 0;
  int miSkipping = 0;
  bool mbMarkChecked = false;
  // The last text ended at a double quote that something other than white
  // space or a tag follows: likely a raw '"' inside the text.
  bool mbQuoteInText = false;
};

} // namespace vix::reflect::serialize
