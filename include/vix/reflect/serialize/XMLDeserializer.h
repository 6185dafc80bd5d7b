// The XML object form (".qsx"), reader side: a scanner over a byte stream
// that knows the five element names of the form (object, property, item,
// reference, backreference), accepts free white space between tokens, both
// kinds of attribute quotes, unquoted values and elements closed by "/>", and
// skips elements the caller does not ask for. Its object table resolves
// back-references; a skipped object keeps a null entry so that later ids
// still line up.
//
// What it accepts beyond the writer's own output, as XML tools and people
// write it:
// - a UTF-8 byte-order mark at the start (it marks the encoding and is not
//   content);
// - an XML declaration ("<?xml version='1.0' encoding='UTF-8'?>", either
//   quote) before the first element, with the encoding UTF-8 or ASCII;
// - comments ("<!-- ... -->") between elements and before a value;
// - the predefined entities "&amp;", "&lt;", "&gt;", "&apos;" and "&quot;"
//   and numeric character references ("&#65;", "&#x41;") in every text and
//   attribute value, decoded into the UTF-8 bytes of their character; a
//   text whose quotes are written "&quot;" (tools that escape every double
//   quote) reads like the same text in raw quotes;
// - a raw '&' that starts no reference ("Tom & Jerry"), kept as it stands;
// - attributes in any order: an object's id before its type, an array's
//   size before its name;
// - double quotes inside element text as tools that escape none there write
//   them ('"say "hi" now"', as lxml, xmllint and ElementTree do), or with
//   every quote escaped ('&quot;say &quot;hi&quot;&quot;', as minidom
//   does): a text's closing quote is the one that a tag, the end of the
//   input or, after white space, the next text's quote follows; every other
//   double quote is part of the text.
// What it refuses, each with an "ERROR: " line naming the construct and the
// line: another encoding, a DOCTYPE, CDATA sections, processing
// instructions, a declaration after the first element, an unfinished
// comment, a numeric reference that names no character (zero, a surrogate,
// beyond U+10FFFF, not a number, no ';'), and a text whose closing quote is
// missing before the element's end (that value alone). A named entity other
// than the five reads as "?" with a "WARNING: " line.
//
// One bad value costs that value, not the file: a value that does not read
// (a number out of range or with letters, a text too long for its field, a
// value cut short with content left behind it, an attribute the element does
// not have, a word or attribute value longer than kMaxWord) is refused with
// an "ERROR: " line that names the line, the property and why; the property
// keeps the value it had (an array keeps the items read), and reading goes on
// with the next property (ResumesAfter). A short takes -32768 to 65535 and a
// char -128 to 255 (the upper halves are the unsigned spellings the writer
// uses for the same bits). Elements nobody asked for (unknown properties,
// unknown tags) are skipped whole, with a message.
//
// A file whose structure is broken fails the read: truncated, an element not
// closed, a name the structure depends on (tag, attribute, class) longer than
// the reader takes, a bad object id, a back-reference or reference category
// that does not resolve, nesting too deep. Such data errors leave the reader
// failed: every later operation fails too, so a damaged file never reads as
// a whole.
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
  bool Discard(rtti::ICastable* object) override;
  void GiveUp(rtti::ICastable* object) override { mObjects.GiveUp(object); }
  bool Forget(rtti::ICastable* object) override { return mObjects.Forget(object); }
  void LetGo(const rtti::ICastable* object) override { mObjects.LetGo(object); }
  void Adopt(rtti::ICastable* object) override { mObjects.Adopt(object); }
  // False, consuming nothing, at a closing tag, a reference, text or the end.
  bool BeginCommand(Command& command) override;
  // Closes the command, skipping whatever of its body was not read.
  bool EndCommand(Command& command) override;
  // True at the end of a property's content; else reports what follows.
  bool ValueEnds() override;
  // True when the property closed and what failed inside it was refused
  // with an "ERROR: " line, and the file's structure is whole so far.
  bool ResumesAfter(const Command& property) override;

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
  // The objects read so far, by id (null where one was skipped or given up).
  const ObjectTable<rtti::ICastable*>& Objects() const { return mObjects; }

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
  // White space, and between elements comments and the XML declaration.
  void SkipWhitespace();
  void SkipSpaces();
  bool SkipComment();
  bool ReadDeclaration();
  // Matches a pattern over the look-ahead: a blank stands for any white space
  // (possibly none), '%' for the name followed by a byte that cannot continue
  // it. Returns the matched length or 0.
  size_t Match(const char* pattern, const PieceString& name = PieceString());
  // Consumes a match; a pattern ending in a blank also skips the white space
  // after it.
  bool MatchAndConsume(const char* pattern, const PieceString& name = PieceString());

  // A word into out (kMaxWord + 1 bytes); false when there is none or it is
  // too long: a name (structural) fails the read, a value is refused alone.
  bool ReadWord(char* out, size_t* length = nullptr, bool structural = false);

  bool OpenTag(const char* name);
  bool CloseTag(const char* name);
  bool BeginAttribute(char* name);
  bool AttributeValue(char* value);
  // Decodes the references of an attribute value in place.
  bool DecodeAttribute(char* value);
  bool ReadAttribute(char* name, char* value);
  bool EndAttribute();
  // Reads start-tag attributes of the element until one has the wanted name;
  // the others are reported.
  bool FindAttribute(const char* wanted, char* value, const char* element);

  // Text up to its terminator, with entity references decoded; append is
  // called with target and each decoded run. report: problems are reported (false while
  // skipping).
  bool ReadText(void (*append)(void*, const PieceString&), void* target, bool report);
  // What an '&' starts, decoded into out (up to 4 bytes): a reference, or
  // the '&' itself when it starts none. The length of the decoding, or 0
  // when it was refused.
  size_t ReadEntity(bool report, char* out);
  // A text value: checks that one can start here, reads it and reports why
  // it could not; append answers false for a text that does not fit (and
  // has reported it).
  bool ReadTextValue(const PieceString& type, bool (*append)(void*, const PieceString&),
                     void* target);
  // Whether the double quote (skip bytes) at the start of the look-ahead ends
  // the element text it is in.
  bool ClosesText(size_t skip);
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
  // An end tag could not be found: the structure is broken.
  bool mbBroken = false;
  bool mbSeenElement = false;
  bool mbDeclarationRead = false;
  // The last attribute value was refused for its length (and consumed).
  bool mbLongValue = false;
  // The property closed last, and whether reading goes on after it.
  const Command* mpLastProperty = nullptr;
  bool mbLastPropertyResumes = false;
  // A "size" attribute written before a property's name, handed to the
  // property's reader when it asks for the property's attributes.
  struct EarlySize {
    bool held = false;
    bool serving = false;
    const Command* owner = nullptr;
    char value[kMaxWord + 1] = {};
  };
  EarlySize mEarlySize;
};

} // namespace vix::reflect::serialize
