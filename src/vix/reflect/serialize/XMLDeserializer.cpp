/*
 * Reads objects from XML by pulling bytes through one buffer, matching small patterns against it
 * and turning elements and attributes into nested commands. mbReadingAttributes tells whether the
 * reader is still inside a start tag, and mpCurrentCommand and mOpen track the open commands,
 * which must be ended innermost first. Errors come in two strengths: Error counts a refusal and
 * loses one value, Fail also sets mbFailed and stops further reading. What a caller leaves unread
 * is skipped in EndCommand, and skipped objects still take their place in the object table so that
 * ids agree with positions.
 */
#include "vix/reflect/serialize/XMLDeserializer.h"

#include "XMLScan.h"

#include "vix/kernel/assert.h"
#include "vix/kernel/debug.h"
#include "vix/reflect/Command.h"
#include "vix/rtti/Category.h"
#include "vix/stream/resizable_string.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace vix::reflect::serialize {

using namespace xmlscan;

namespace {

// Limits the names of properties and classes: a property name over 64 bytes is refused and
// replaced by an empty one, while a class name over 64 bytes fails the whole read.
constexpr size_t kMaxCommandName = 64;

// The attribute a command of each type may have (by type: object, attribute,
// property, item).
const char* const kOnlyAttribute[] = {"id", "", "size", "key"};

} // namespace

XMLDeserializer::XMLDeserializer(stream::IInputStream& stream) : mStream(stream) {}

// Walks outward from the current command and stops at the nearest property or object, so an item
// in the property list gives: an item of property 'list'.
void XMLDeserializer::DescribePlace(char* out, size_t size) const {
  const Command* command = mpCurrentCommand;
  size_t n = 0;
  // snprintf returns the length it wanted, so n can pass size after a cut; the test then keeps
  // later parts from writing outside the buffer.
  auto add = [&](const char* format, const char* name) {
    if (n < size)
      n += size_t(std::snprintf(out + n, size - n, format, name));
  };
  if (command == nullptr)
    add("%sthe top level", "");
  while (command != nullptr) {
    const char* name = command->Name().c_str();
    switch (command->Type()) {
    case Command::EATTRIBUTE:
      add("attribute '%s' of ", name);
      break;
    case Command::EITEM:
      add("an item of%s ", "");
      break;
    case Command::EPROPERTY:
      add("property '%s'", name);
      return;
    case Command::EOBJECT:
      add("object '%s'", name);
      return;
    }
    command = command->PreviousCommand();
    if (command == nullptr)
      add("%sthe top level", "");
  }
}

// Copies up to 40 bytes of what comes next, without consuming them, for use in messages. It stops
// at a line end or at a '<' after the first byte, and shows control characters as '?'.
void XMLDeserializer::Preview(char* out, size_t size) {
  size_t avail = Have(kLookahead);
  const char* d = Ahead();
  size_t n = 0;
  while (n < avail && n + 1 < size && n < 40) {
    char c = d[n];
    if (c == '\n' || c == '\r' || (c == '<' && n > 0))
      break;
    out[n] = (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
    ++n;
  }
  out[n] = '\0';
  if (n == 0 && avail == 0)
    std::snprintf(out, size, "%s", "the end of the input");
}

void XMLDeserializer::PeekAttributeName(char* out, size_t size) {
  size_t avail = Have(kLookahead);
  const char* d = Ahead();
  size_t i = 0;
  while (i < avail && IsSpace(d[i]))
    ++i;
  size_t n = 0;
  while (i < avail && IsWordByte(d[i]) && n + 1 < size)
    out[n++] = d[i++];
  out[n] = '\0';
}

// Counts the refusal even when nothing is printed. EndCommand compares this count with the one
// saved when a command was opened to learn whether anything inside was refused.
void XMLDeserializer::ReportError(const char* message) {
  ++miRefusals;
  if (mbQuiet)
    return;
  char place[200];
  DescribePlace(place, sizeof(place));
  vixprintf("ERROR: XMLDeserializer::[%d] %s: %s\n", miLine, place, message);
}

// Unlike Error, a warning does not raise miRefusals, so the value it concerns can still count as
// read.
void XMLDeserializer::Warn(const char* format, ...) {
  char message[400];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof(message), format, args);
  va_end(args);
  char place[200];
  DescribePlace(place, sizeof(place));
  vixprintf("WARNING: XMLDeserializer::[%d] %s: %s\n", miLine, place, message);
}

// Notes on the innermost open command that something of it was used. EndCommand then reports
// leftover content as a loss instead of skipping it silently.
void XMLDeserializer::MarkRead() {
  if (!Skipping() && !mOpen.empty())
    mOpen.back().read = true;
}

bool XMLDeserializer::Fail(const char* format, ...) {
  va_list args;
  va_start(args, format);
  ErrorV(format, args);
  va_end(args);
  mbFailed = true;
  return false;
}

// Input --------------------------------------------------------------------

size_t XMLDeserializer::Have(size_t n) {
  // The flag is set before Have is called again from here, since the nested call would otherwise
  // repeat this check without end.
  if (!mbMarkChecked) {
    // A UTF-8 byte-order mark marks the encoding; it is not content.
    mbMarkChecked = true;
    if (Have(3) >= 3 && std::memcmp(Ahead(), "\xEF\xBB\xBF", 3) == 0)
      miBegin += 3;
  }
  // Returns all bytes held, which can be more than n; fewer than n means that the stream has
  // ended.
  size_t held = miEnd - miBegin;
  if (held >= n || mbStreamEnded)
    return held;
  // Makes room by moving the unread bytes to the front, so a pointer from Ahead() is stale after a
  // call that refills. miShift adds up the bytes dropped.
  if (miBegin > 0) {
    std::memmove(mBuffer, mBuffer + miBegin, held);
    miShift += miBegin;
    miEnd = held;
    miBegin = 0;
  }
  while (miEnd < n) {
    int got = mStream.Read(mBuffer + miEnd, int(kBlock - miEnd));
    if (got <= 0) {
      mbStreamEnded = true;
      break;
    }
    miEnd += size_t(got);
  }
  return miEnd - miBegin;
}

int XMLDeserializer::PeekByte() {
  if (Have(1) == 0)
    return -1;
  // Unsigned, so that bytes from 0x80 up can't be mistaken for the -1 that means end of input.
  return static_cast<unsigned char>(mBuffer[miBegin]);
}

// n must not exceed the bytes held. Line breaks are counted here, which keeps miLine right for
// messages.
void XMLDeserializer::Consume(size_t n) {
  const char* p = mBuffer + miBegin;
  const char* end = p + n;
  while ((p = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)))) != nullptr) {
    ++miLine;
    ++p;
  }
  miBegin += n;
}

// Inside a start tag only the spaces go, since comments can't stand there. A comment's opening
// mark takes 4 bytes, hence the test on what is held.
void XMLDeserializer::SkipWhitespace() {
  for (;;) {
    SkipSpaces();
    // Between elements, comments and (before the first element) the XML
    // declaration are skipped like white space.
    if (mbReadingAttributes || mbFailed || Have(6) < 4)
      return;
    const char* d = Ahead();
    if (std::memcmp(d, "<!--", 4) == 0) {
      if (!SkipComment())
        return;
      continue;
    }
    // The sixth byte must end the word, so an instruction whose name merely begins with xml is not
    // taken for the declaration. It is read once at most, and only before the first element.
    if (!mbSeenElement && !mbDeclarationRead && Have(6) >= 6 && std::memcmp(Ahead(), "<?xml", 5) == 0 &&
        (IsSpace(Ahead()[5]) || Ahead()[5] == '?')) {
      if (!ReadDeclaration())
        return;
      continue;
    }
    return;
  }
}

// Searches all held bytes for the end mark, and otherwise drops all but the last two, which may be
// its two dashes. The opening mark is consumed first so that its own dashes can't serve as the
// end.
bool XMLDeserializer::SkipComment() {
  const int line = miLine;
  Consume(4);
  for (;;) {
    size_t avail = Have(3);
    const char* d = Ahead();
    const void* end = avail >= 3 ? memmem(d, avail, "-->", 3) : nullptr;
    if (end != nullptr) {
      Consume(size_t(static_cast<const char*>(end) - d) + 3);
      return true;
    }
    if (mbStreamEnded) {
      Consume(avail);
      return Fail("a comment from line %d without its end '-->'", line);
    }
    // Keep what may be the start of "-->".
    Consume(avail - 2);
  }
}

// Reads settings as name, '=' and quoted value up to the closing mark. Only encoding is checked,
// ignoring case: utf-8 passes, ISO-8859-1 fails the read.
bool XMLDeserializer::ReadDeclaration() {
  mbDeclarationRead = true;
  Consume(5); // "<?xml"
  for (;;) {
    SkipSpaces();
    if (Match("?>") != 0) {
      Consume(2);
      return true;
    }
    char name[kMaxWord + 1];
    size_t n = 0;
    for (int c = PeekByte(); c >= 0 && n < kMaxWord; c = PeekByte()) {
      if (IsSpace(char(c)) || c == '=' || c == '?' || c == '>' || c == '"' || c == '\'')
        break;
      name[n++] = char(c);
      Consume(1);
    }
    name[n] = '\0';
    SkipSpaces();
    if (n == 0 || PeekByte() != '=')
      return Fail("a broken XML declaration: expected a setting and '=', found '%s'", name);
    Consume(1);
    SkipSpaces();
    int quote = PeekByte();
    if (quote != '"' && quote != '\'')
      return Fail("a broken XML declaration: the value of '%s' is not in quotes", name);
    Consume(1);
    char value[kMaxWord + 1];
    n = 0;
    for (;;) {
      int c = PeekByte();
      if (c < 0)
        return Fail("a broken XML declaration: the value of '%s' has no end", name);
      Consume(1);
      if (c == quote)
        break;
      if (n < kMaxWord)
        value[n++] = char(c);
    }
    value[n] = '\0';
    if (std::strcmp(name, "encoding") == 0 && strcasecmp(value, "UTF-8") != 0 &&
        strcasecmp(value, "UTF8") != 0 && strcasecmp(value, "US-ASCII") != 0 &&
        strcasecmp(value, "ASCII") != 0)
      return Fail("the XML declaration names the encoding '%s': object files are read as UTF-8 "
                  "(ASCII is a part of it)",
                  value);
  }
}

void XMLDeserializer::SkipSpaces() {
  while (Have(1) > 0) {
    size_t i = miBegin;
    while (i < miEnd && IsSpace(mBuffer[i]))
      ++i;
    Consume(i - miBegin);
    if (miBegin < miEnd)
      return;
  }
}

// Compares the input with a small pattern without consuming it: a space stands for any amount of
// white space or none, '%' for name, and other characters for themselves. The result is the
// matched byte count, or 0. The end-tag pattern with the name item, applied to an end tag with one
// space before its '>', gives 8. Only kLookahead bytes are examined, so callers skip long white
// space first.
size_t XMLDeserializer::Match(const char* pattern, const PieceString& name) {
  size_t avail = Have(kLookahead);
  if (avail > kLookahead)
    avail = kLookahead;
  const char* d = Ahead();
  size_t i = 0;
  for (const char* p = pattern; *p != '\0'; ++p) {
    if (*p == ' ') {
      while (i < avail && IsSpace(d[i]))
        ++i;
    } else if (*p == '%') {
      if (i + name.length() > avail || std::memcmp(d + i, name.data(), name.length()) != 0)
        return 0;
      i += name.length();
      // "<items" is no "<item".
      if (i < avail && !IsSpace(d[i]) && d[i] != '>' && d[i] != '/')
        return 0;
    } else {
      if (i >= avail || d[i] != *p)
        return 0;
      ++i;
    }
  }
  return i;
}

// The match covers white space only within the lookahead, so a pattern ending in a space skips the
// rest here, together with comments when outside a start tag.
bool XMLDeserializer::MatchAndConsume(const char* pattern, const PieceString& name) {
  size_t length = Match(pattern, name);
  if (length == 0)
    return false;
  Consume(length);
  if (pattern[std::strlen(pattern) - 1] == ' ')
    SkipWhitespace();
  return true;
}

// out must hold kMaxWord + 1 bytes. A longer word is consumed whole and *length gets its real
// size. With structural set that fails the read; otherwise it is one refused value, or accepted as
// cut while skipping. An empty word returns false without a message.
bool XMLDeserializer::ReadWord(char* out, size_t* length, bool structural) {
  SkipWhitespace();
  size_t n = 0;
  for (;;) {
    if (miBegin == miEnd && Have(1) == 0)
      break;
    char c = mBuffer[miBegin];
    if (!IsWordByte(c))
      break;
    if (n < kMaxWord)
      out[n] = c;
    ++n;
    ++miBegin;
  }
  out[n < kMaxWord ? n : kMaxWord] = '\0';
  if (length != nullptr)
    *length = n;
  if (n > kMaxWord) {
    // The whole word was consumed: a value that long fails only itself.
    if (structural)
      return Fail("a name of %zu bytes, longer than %zu", n, kMaxWord);
    if (Skipping())
      return true;
    Error("a word of %zu bytes, longer than the %zu this reader takes", n, kMaxWord);
    return false;
  }
  return n > 0;
}

bool XMLDeserializer::InAttribute() const {
  return mpCurrentCommand != nullptr && mpCurrentCommand->Type() == Command::EATTRIBUTE;
}

// A scalar may be read either as the value of an open attribute or as element content after the
// start tag has ended; the comparison rules out the two mixed states.
bool XMLDeserializer::ScalarAllowed() const {
  return !mbFailed && mbReadingAttributes == InAttribute();
}


// Callers undo a success with --miDepth, on their error paths as well.
bool XMLDeserializer::EnterLevel() {
  if (miDepth >= kMaxDepth)
    return Fail("elements nested deeper than %d", kMaxDepth);
  ++miDepth;
  return true;
}

// Tags and attributes -------------------------------------------------------

bool XMLDeserializer::OpenTag(const char* name) {
  VIX_ASSERT(!mbReadingAttributes);
  SkipWhitespace();
  if (!MatchAndConsume(" < % ", name))
    return false;
  mbSeenElement = true;
  mbReadingAttributes = !MatchAndConsume(" > ");
  return true;
}

bool XMLDeserializer::CloseTag(const char* name) {
  SkipWhitespace();
  // The short form '/>' closes an element only while its start tag is open; once content has
  // begun, the named end tag is needed.
  if (mbReadingAttributes && MatchAndConsume(" /> ")) {
    mbReadingAttributes = false;
    return true;
  }
  return MatchAndConsume(" </ % > ", name);
}

// Consumes the name, the '=' and an opening quote, leaving the input at the first byte of the
// value. mcAttributeQuote remembers which quote must close it, with 0 for an unquoted value.
bool XMLDeserializer::BeginAttribute(char* name) {
  if (!mbReadingAttributes)
    return false;
  SkipWhitespace();
  if (Match(" /> ") != 0)
    return false;
  if (!ReadWord(name, nullptr, true))
    return false;
  if (!MatchAndConsume(" = ")) {
    vixprintf("%sXMLDeserializer::BeginAttribute::[%d] expected '=' after '%s'\n",
              Skipping() ? "" : "ERROR: ", miLine, name);
    // This message bypasses Error, so the refusal is counted by hand.
    if (!Skipping())
      ++miRefusals;
    return false;
  }
  int next = PeekByte();
  if (next == '\'' || next == '"') {
    Consume(1);
    mcAttributeQuote = char(next);
  } else {
    mcAttributeQuote = 0;
  }
  return true;
}

// mbLongValue set together with a false result means that the value was refused for its length but
// consumed whole, so the caller can go on with the start tag.
bool XMLDeserializer::AttributeValue(char* value) {
  mbLongValue = false;
  if (mcAttributeQuote == 0) {
    size_t length = 0;
    if (ReadWord(value, &length))
      return DecodeAttribute(value);
    mbLongValue = length > kMaxWord && !mbFailed;
    return false;
  }
  // n counts the full length across buffer refills, while only the first kMaxWord bytes are
  // stored.
  size_t n = 0;
  for (;;) {
    if (Have(1) == 0)
      return false;
    const char* d = Ahead();
    size_t avail = miEnd - miBegin;
    size_t i = 0;
    while (i < avail && d[i] != mcAttributeQuote)
      ++i;
    // The bytes beyond kMaxWord are counted, not kept.
    size_t kept = n < kMaxWord ? n : kMaxWord;
    size_t take = kept + i > kMaxWord ? kMaxWord - kept : i;
    std::memcpy(value + kept, d, take);
    n += i;
    bool closed = i < avail;
    Consume(closed ? i + 1 : i);
    if (closed && n > kMaxWord) {
      // Consumed whole: only this value is lost.
      value[0] = '\0';
      mcAttributeQuote = 0;
      if (Skipping())
        return true;
      mbLongValue = true;
      Error("an attribute value of %zu bytes, longer than the %zu this reader takes", n, kMaxWord);
      return false;
    }
    if (closed)
      break;
  }
  value[n] = '\0';
  mcAttributeQuote = 0;
  return DecodeAttribute(value);
}

// Decodes in place, which works because the output never gets ahead of the input: a&lt;b shrinks
// from 6 bytes to 3. A '&' that starts no reference stays, an unknown entity becomes '?' with a
// warning, and a bad character reference refuses the value unless it is being skipped.
bool XMLDeserializer::DecodeAttribute(char* value) {
  char* out = value;
  for (const char* p = value; *p != '\0';) {
    if (*p != '&') {
      *out++ = *p++;
      continue;
    }
    ReferenceScan scan = ScanReference(p, std::strlen(p));
    char decoded[4];
    size_t length = 1;
    decoded[0] = '&';
    if (scan.kind == ReferenceKind::kCharacter) {
      length = scan.ended ? DecodeCharacterReference(scan.name, scan.name_length, decoded) : 0;
      if (length == 0) {
        if (Skipping())
          return true;
        Error(scan.ended ? "the character reference '&%.*s;' names no character"
                         : "the character reference '&%.*s' lacks its ';'",
              int(scan.name_length), scan.name);
        return false;
      }
    } else if (scan.kind == ReferenceKind::kEntity) {
      decoded[0] = PredefinedEntity(scan.name, scan.name_length);
      if (decoded[0] == 0) {
        decoded[0] = '?';
        if (!Skipping())
          Warn("'&%.*s;' is not an entity this reader knows: it reads as '?'", int(scan.name_length),
               scan.name);
      }
    }
    // A decoding is never longer than its reference.
    std::memcpy(out, decoded, length);
    out += length;
    p += scan.length;
  }
  *out = '\0';
  return true;
}

// Clears mbReadingAttributes when '>' follows the value, which is how callers notice the end of
// the start tag; a '/>' is left for CloseTag.
bool XMLDeserializer::ReadAttribute(char* name, char* value) {
  mbLongValue = false;
  if (!BeginAttribute(name))
    return false;
  bool read = AttributeValue(value);
  // A value refused for its length was consumed whole: the tag goes on.
  if (read || mbLongValue) {
    SkipWhitespace();
    if (MatchAndConsume(" > "))
      mbReadingAttributes = false;
  }
  return read;
}

// For a quoted value the closing quote must come next. If other bytes remain, false sends
// EndCommand into its skipping loop, after which it tries again.
bool XMLDeserializer::EndAttribute() {
  if (!mbReadingAttributes)
    return false;
  SkipWhitespace();
  if (mcAttributeQuote != 0) {
    if (PeekByte() != static_cast<unsigned char>(mcAttributeQuote))
      return false;
    Consume(1);
    mcAttributeQuote = 0;
  }
  if (MatchAndConsume(" > "))
    mbReadingAttributes = false;
  return true;
}

// Reads attributes until the wanted one, leaving later ones for the element's reader. An id before
// an object's type, or a size before a property's name, is kept aside: an object with id 3 before
// its type leaves 3 in mlEarlyId for EnterObject to check. Other attributes on the way get a
// warning.
bool XMLDeserializer::FindAttribute(const char* wanted, char* value, const char* element) {
  char name[kMaxWord + 1];
  name[0] = '\0';
  const bool object = std::strcmp(element, "object") == 0;
  const bool property = std::strcmp(element, "property") == 0;
  if (property)
    mEarlySize = EarlySize();
  bool read = mbReadingAttributes && ReadAttribute(name, value);
  for (;;) {
    if (!read) {
      const bool refused_long = mbLongValue;
      mbLongValue = false;
      if (!refused_long || mbFailed)
        break;
      // A value too long was refused; the element still opens (with an
      // empty value when it was the wanted one) so that only it is lost.
      if (std::strcmp(name, wanted) == 0) {
        value[0] = '\0';
        return true;
      }
      if (!mbReadingAttributes)
        break;
      read = ReadAttribute(name, value);
      continue;
    }
    if (std::strcmp(name, wanted) == 0)
      return true;
    if (object && std::strcmp(name, "id") == 0 && !mbEarlyId) {
      // Writers that sort attributes put the id before the type: it is
      // checked when the object enters the table, as if it came second.
      long id = 0;
      if (!ParseInteger(value, id))
        return Fail("an object id '%s' that is not a number (result)", value);
      mbEarlyId = true;
      mlEarlyId = id;
    } else if (property && std::strcmp(name, "size") == 0 && !mEarlySize.held) {
      // The same for an array's size before its name: it is handed to the
      // property's reader when it asks for its attributes.
      mEarlySize.held = true;
      std::strcpy(mEarlySize.value, value);
    } else if (property || object) {
      vixprintf("WARNING: XMLDeserializer::unrecognized first %s attribute '%s' (line %d)\n",
                element, name, miLine);
    } else if (std::strcmp(element, "backreference") == 0) {
      vixprintf("WARNING: XMLDeserializer:: <backreference ... expected id attribute, not '%s' "
                "(line %d)\n",
                name, miLine);
    } else {
      vixprintf("WARNING: XMLDeserializer:: <reference ... unknown attribute '%s' (line %d)\n",
                name, miLine);
    }
    read = mbReadingAttributes && ReadAttribute(name, value);
  }
  if (!mbFailed)
    Error("<%s> without its '%s' attribute", element, wanted);
  return false;
}

// Commands -----------------------------------------------------------------

namespace {

// What a tag that starts with '!' or '?' is, by its own name.
const char* MarkupName(const char* tag) {
  if (std::strncmp(tag, "![CDATA[", 8) == 0)
    return "a CDATA section";
  if (std::strncmp(tag, "!DOCTYPE", 8) == 0)
    return "a DOCTYPE declaration";
  if (std::strncmp(tag, "!--", 3) == 0)
    return "a comment inside a tag";
  if (tag[0] == '!')
    return "a markup declaration";
  if (std::strcmp(tag, "?xml") == 0)
    return "an XML declaration after the first element";
  return "a processing instruction";
}

} // namespace

// Opens the next attribute, property, item or object as a nested command. Inside another command,
// false without a message can simply mean that text, a reference or a closing tag comes next,
// which the caller handles.
bool XMLDeserializer::BeginCommand(Command& command) {
  if (mbFailed)
    return false;
  // Saved before the start tag is read, so that a refusal in it, such as a value too long, can be
  // charged to a property.
  int refusals_before = miRefusals;
  char value[kMaxWord + 1];
  for (;;) {
    if (mEarlySize.owner != nullptr && mEarlySize.owner == mpCurrentCommand) {
      // The size that came before the property's name.
      mEarlySize.owner = nullptr;
      mEarlySize.serving = true;
      command.SetType(Command::EATTRIBUTE);
      command.SetName("size");
      break;
    }
    if (mbReadingAttributes) {
      if (!BeginAttribute(value))
        return false;
      if (RefuseAttribute(PieceString(value))) {
        // Its value goes with it, so that the start tag can still be closed.
        char ignored[kMaxWord + 1];
        const int refusals = miRefusals;
        bool stepped = AttributeValue(ignored) || mbLongValue;
        if (stepped) {
          SkipWhitespace();
          if (MatchAndConsume(" > "))
            mbReadingAttributes = false;
        }
        // An object keeps reading past an attribute it does not have: only
        // the attribute is lost.
        if (stepped && !mbFailed && !mOpen.empty() && mpCurrentCommand != nullptr &&
            mpCurrentCommand->Type() == Command::EOBJECT) {
          // Raises the object's baseline by as much as the counter rose: 1 for the refused
          // attribute plus any for its value. If the value was too long as well, both go up by 2,
          // and EndCommand sees no refusal in the object itself.
          mOpen.back().refusals += miRefusals - refusals + 1;
          refusals_before = miRefusals;
          continue;
        }
        return false;
      }
      command.SetType(Command::EATTRIBUTE);
      command.SetName(value);
      break;
    }
    if (OpenTag("property")) {
      if (!FindAttribute("name", value, "property"))
        return false;
      if (std::strlen(value) > kMaxCommandName) {
        // No property has such a name: the element is skipped whole.
        Error("a property name of %zu bytes, longer than %zu", std::strlen(value), kMaxCommandName);
        value[0] = '\0';
      }
      command.SetType(Command::EPROPERTY);
      command.SetName(value);
      break;
    }
    if (OpenTag("item")) {
      command.SetType(Command::EITEM);
      command.SetName(PieceString());
      break;
    }
    if (OpenTag("object")) {
      mbEarlyId = false;
      if (!FindAttribute("type", value, "object"))
        return false;
      if (std::strlen(value) > kMaxCommandName)
        return Fail("a class name longer than %zu bytes", kMaxCommandName);
      command.SetType(Command::EOBJECT);
      command.SetName(value);
      // Marks the object as not yet in the table; EnterObject sets entered, and EndCommand removes
      // the entry.
      mObjectEntered.push_back(OpenObject{false, mbEarlyId, mlEarlyId});
      mbEarlyId = false;
      break;
    }
    if (mbFailed)
      return false;
    // References are read by the reference operation; a closing tag belongs
    // to the caller.
    if (Match(" < % ", "reference") != 0 || Match(" < % ", "backreference") != 0 ||
        Match(" </ ") != 0) {
      if (mpCurrentCommand == nullptr && !Skipping()) {
        char found[48];
        Preview(found, sizeof(found));
        Error("expected an <object> element, found '%s'", found);
      }
      return false;
    }
    if (!MatchAndConsume(" < ")) {
      if (mpCurrentCommand == nullptr && !Skipping()) {
        // A UTF-16 byte-order mark, either byte order.
        const unsigned char* ahead = reinterpret_cast<const unsigned char*>(Ahead());
        if (Have(2) >= 2 && ((ahead[0] == 0xFF && ahead[1] == 0xFE) || (ahead[0] == 0xFE && ahead[1] == 0xFF))) {
          Error("the file is UTF-16 (it starts with a UTF-16 byte-order mark): object files are read as UTF-8");
          return false;
        }
        char found[48];
        Preview(found, sizeof(found));
        Error("expected an <object> element, found '%s'", found);
      }
      return false;
    }
    char tag[kMaxWord + 1];
    if (!ReadWord(tag, nullptr, true)) {
      if (!mbFailed)
        vixprintf("XMLDeserializer::BeginCommand::[%d] unknown tag %s\n", miLine, tag);
      return false;
    }
    // DOCTYPE, CDATA and processing instructions are not part of the form:
    // there is no end tag to skip to.
    if (tag[0] == '!' || tag[0] == '?')
      return Fail("<%.12s...> is %s, which object files do not have", tag, MarkupName(tag));
    mbSeenElement = true;
    vixprintf("%sXMLDeserializer::BeginCommand::[%d] unknown tag %s\n",
              Skipping() ? "" : "WARNING: ", miLine, tag);
    // An element of any other name is skipped whole; the next command follows.
    if (!SkipUnknownElement(tag))
      return false;
  }
  // The object entry was pushed before this test and has to be taken back, since no EndCommand
  // follows a failed begin.
  if (!EnterLevel()) {
    if (command.Type() == Command::EOBJECT)
      mObjectEntered.pop_back();
    mEarlySize = EarlySize();
    return false;
  }
  // Called before the push, so that it is the enclosing command that counts as read.
  MarkRead();
  // What was refused in a property's start tag belongs to the property.
  mOpen.push_back(OpenCommand{command.Type() == Command::EPROPERTY ? refusals_before : miRefusals, false});
  command.SetPreviousCommand(mpCurrentCommand);
  mpCurrentCommand = &command;
  // Passes the early size to this property: the next BeginCommand inside it serves it as a size
  // attribute.
  if (command.Type() == Command::EPROPERTY && mEarlySize.held) {
    mEarlySize.held = false;
    mEarlySize.owner = &command;
  }
  return true;
}

bool XMLDeserializer::RefuseAttribute(const PieceString& name) {
  // The form gives an object its "id", an array property its "size" and a
  // map item its "key"; while skipping anything goes.
  if (Skipping() || mpCurrentCommand == nullptr)
    return false;
  // A type takes only its own attribute from the table: key is accepted on an item, size there is
  // refused. An object not yet entered lets any name through, because EnterObject checks for id.
  Command::EType type = mpCurrentCommand->Type();
  if (type == Command::EOBJECT) {
    // Its id is checked where the object enters the table; after that it has
    // no attribute left.
    if (!mObjectEntered.empty() && !mObjectEntered.back().entered)
      return false;
  } else if (type != Command::EATTRIBUTE && name == PieceString(kOnlyAttribute[type])) {
    return false;
  }
  Error("unexpected attribute '%.*s'", int(name.length()), name.data());
  return true;
}

bool XMLDeserializer::TryClose(Command& command) {
  switch (command.Type()) {
  case Command::EOBJECT:
    return CloseTag("object");
  case Command::EATTRIBUTE:
    return EndAttribute();
  case Command::EPROPERTY:
    return CloseTag("property");
  case Command::EITEM:
    return CloseTag("item");
  }
  return false;
}

// Closes the innermost command, skipping whatever its reader left. The result is true only if the
// end was found, nothing unread was lost and no refusal inside it still counts against it.
bool XMLDeserializer::EndCommand(Command& command) {
  if (&command != mpCurrentCommand) {
    vixprintf("Mismatched Serializer commands! expected: %s got: %s\n",
              mpCurrentCommand != nullptr ? mpCurrentCommand->Name().c_str() : "<no command>",
              command.Name().c_str());
    return false;
  }
  // An object nobody read (an unknown class, a skipped property) still
  // takes its table position, so that later ids line up.
  if (command.Type() == Command::EOBJECT && !mObjectEntered.empty() && !mObjectEntered.back().entered) {
    ++miSkipping;
    EnterObject(nullptr);
    --miSkipping;
  }
  OpenCommand state;
  if (!mOpen.empty()) {
    state = mOpen.back();
    mOpen.pop_back();
  }
  if (command.Type() == Command::EATTRIBUTE && mEarlySize.serving) {
    // Its value was read from the start tag already.
    mEarlySize.serving = false;
    mpCurrentCommand = command.PreviousCommand();
    --miDepth;
    return state.refusals == miRefusals;
  }
  bool closed = false;
  bool dropped = false;
  // An attribute can't be ended once the start tag has ended, so there is nothing to search for;
  // mbBroken then keeps ResumesAfter from letting the reader go on.
  if (command.Type() == Command::EATTRIBUTE && !mbReadingAttributes) {
    mbBroken = true;
    vixprintf("%sXMLDeserializer::EndCommand::[%d] failed to match end for tag '%s'\n",
              Skipping() ? "" : "ERROR: ", miLine, command.Name().c_str());
  } else {
    // Each round either closes the command or skips one thing and tries again. The loss is
    // reported once, before the first skip, and makes the result false even when the element still
    // closes.
    while (!mbFailed) {
      if (TryClose(command)) {
        closed = true;
        break;
      }
      // What was read of it is not all it holds: the rest would be lost.
      // (An element nobody read, or whose reading was refused already, is
      // skipped without another word.)
      if (!dropped && state.read && state.refusals == miRefusals && !Skipping()) {
        char found[48];
        Preview(found, sizeof(found));
        Error("'%s' follows what was read and would be lost%s", found,
              mbQuoteInText ? " (a double quote inside a text is written &quot;)" : "");
        dropped = true;
      }
      ++miSkipping;
      Skip skipped = SkipOne();
      --miSkipping;
      if (skipped == Skip::kSkipped)
        continue;
      if (skipped == Skip::kNothing) {
        mbBroken = true;
        vixprintf("%sXMLDeserializer::EndCommand::[%d] failed to match end for tag '%s'\n",
                  Skipping() ? "" : "ERROR: ", miLine, command.Name().c_str());
      }
      break;
    }
  }
  mpCurrentCommand = command.PreviousCommand();
  --miDepth;
  if (command.Type() == Command::EOBJECT && !mObjectEntered.empty())
    mObjectEntered.pop_back();
  if (command.Type() == Command::EPROPERTY) {
    if (mEarlySize.owner == &command)
      mEarlySize = EarlySize();
    // A property that closed holds what was refused inside it: the elements
    // around it read on (see ResumesAfter).
    const int inside = miRefusals - state.refusals;
    mpLastProperty = &command;
    mbLastPropertyResumes = closed && !mbFailed && inside > 0;
    // The refusals stay with this property: the open commands around it get their baselines
    // raised. If the property opened at 2 and ended at 5, inside is 3, and an outer baseline of 2
    // becomes 5, so the outer command can still succeed.
    if (mbLastPropertyResumes) {
      for (OpenCommand& open : mOpen)
        open.refusals += inside;
    }
  }
  // Whatever was refused inside the command fails it, even where the caller
  // took the refusal for the end of what it reads.
  return closed && !dropped && state.refusals == miRefusals;
}

// Skipping -----------------------------------------------------------------

XMLDeserializer::Skip XMLDeserializer::SkipOne() {
  size_t start = Position();
  Command command;
  // SkipText takes text, references and words; nested elements are left to EndCommand, whose loop
  // comes back here.
  if (BeginCommand(command)) {
    if (SkipText() == Skip::kError) {
      // Needed on the error path too: command is a local, and mpCurrentCommand must not keep
      // pointing at it.
      EndCommand(command);
      return Skip::kError;
    }
    return EndCommand(command) ? Skip::kSkipped : Skip::kError;
  }
  if (mbFailed)
    return Skip::kError;
  Skip skipped = SkipText();
  // A failed attempt that still consumed input (a stray word in a start tag)
  // is progress too.
  if (skipped == Skip::kNothing && Position() != start)
    return Skip::kSkipped;
  return skipped;
}

XMLDeserializer::Skip XMLDeserializer::SkipText() {
  bool any = false;
  auto discard = [](void*, const PieceString&) {};
  for (;;) {
    if (mbFailed)
      return Skip::kError;
    // Stops at the closing quote, which EndAttribute needs to find.
    if (InAttribute() && mcAttributeQuote != 0 &&
        PeekByte() == static_cast<unsigned char>(mcAttributeQuote))
      break;
    if (ReadText(discard, nullptr, false)) {
      any = true;
      continue;
    }
    Skip reference = SkipReference();
    if (reference == Skip::kError)
      return Skip::kError;
    if (reference == Skip::kSkipped) {
      any = true;
      continue;
    }
    if (!mbReadingAttributes) {
      char word[kMaxWord + 1];
      if (ReadWord(word)) {
        any = true;
        continue;
      }
    }
    break;
  }
  if (mbFailed)
    return Skip::kError;
  return any ? Skip::kSkipped : Skip::kNothing;
}

XMLDeserializer::Skip XMLDeserializer::SkipReference() {
  if (mbReadingAttributes)
    return Skip::kNothing;
  const char* element = nullptr;
  if (OpenTag("backreference"))
    element = "backreference";
  else if (OpenTag("reference"))
    element = "reference";
  else
    return Skip::kNothing;
  if (!EnterLevel())
    return Skip::kError;
  char name[kMaxWord + 1];
  char value[kMaxWord + 1];
  while (mbReadingAttributes && Match(" /> ") == 0) {
    if (!ReadAttribute(name, value)) {
      --miDepth;
      Fail("a broken start tag of <%s>", element);
      return Skip::kError;
    }
  }
  // Objects inside a skipped reference are skipped as well: they are not
  // created, and their ids keep null entries.
  Skip result = Skip::kSkipped;
  while (!CloseTag(element)) {
    if (SkipOne() != Skip::kSkipped) {
      Fail("expected </%s>", element);
      result = Skip::kError;
      break;
    }
  }
  --miDepth;
  return result;
}

// Expects '<' and the tag word to be consumed already. After the start tag, content is skipped
// piece by piece until the end tag of the same name; nested elements of that name are consumed
// whole by SkipOne, so the first end tag matched here is the right one.
bool XMLDeserializer::SkipUnknownElement(const char* tag) {
  if (!EnterLevel())
    return false;
  char name[kMaxWord + 1];
  std::strcpy(name, tag);
  size_t length = std::strlen(name);
  // "<tag/>": the word took the slash.
  bool closed = false;
  if (length > 1 && name[length - 1] == '/' && Match(">") != 0) {
    Consume(1);
    closed = true;
  }
  char value[kMaxWord + 1];
  char attribute[kMaxWord + 1];
  while (!closed) {
    SkipWhitespace();
    if (MatchAndConsume(" /> ")) {
      closed = true;
      break;
    }
    if (MatchAndConsume(" > "))
      break;
    // Another attribute: name, "=", a quoted or unquoted value.
    mbReadingAttributes = true;
    // ReadAttribute works only while the flag is set and clears it at '>', which is how the tag's
    // end is noticed. The flag is dropped again afterwards because the loop tests for both
    // closings itself.
    bool read = ReadAttribute(attribute, value);
    bool tag_ended = !mbReadingAttributes;
    mbReadingAttributes = false;
    if (!read) {
      --miDepth;
      return Fail("could not skip <%s>", name);
    }
    if (tag_ended)
      break;
  }
  while (!closed) {
    if (MatchAndConsume(" </ % > ", name))
      break;
    if (SkipOne() != Skip::kSkipped) {
      --miDepth;
      return Fail("could not skip <%s>: no end tag", name);
    }
  }
  --miDepth;
  return true;
}

// References ---------------------------------------------------------------

bool XMLDeserializer::Deserialize(rtti::ICastable*& reference) {
  if (mbFailed)
    return false;
  if (mbReadingAttributes) {
    char name[kMaxWord + 1];
    PeekAttributeName(name, sizeof(name));
    Error("unexpected attribute '%s' where a reference belongs", name);
    return false;
  }
  bool read = false;
  CurrentProperty().Remember(-1, PropertyFrame::kNone);
  if (OpenTag("backreference")) {
    read = ReadBackReference(reference);
  } else if (OpenTag("reference")) {
    // Compared afterwards so that the general message appears only when nothing more exact was
    // reported.
    int refusals = miRefusals;
    read = ReadReference(reference);
    if (!read && refusals == miRefusals && !mbFailed)
      Error("the <reference> could not be read");
  } else {
    char found[48];
    Preview(found, sizeof(found));
    Error("expected a <reference> or <backreference>, found '%s'", found);
    return false;
  }
  if (read)
    MarkRead();
  return read;
}

// Id -1 and the entries of skipped objects both read as null and succeed, whereas
// BinaryDeserializer fails on a null entry. The element is closed before the table is asked, so a
// refusal leaves the input after it.
bool XMLDeserializer::ReadBackReference(rtti::ICastable*& reference) {
  char value[kMaxWord + 1];
  if (!FindAttribute("id", value, "backreference"))
    return false;
  long id = 0;
  if (!ParseInteger(value, id))
    return Fail("backreference id '%s' is not a number", value);
  if (id == -1) {
    reference = nullptr;
  } else if (id < 0 || size_t(id) >= mObjects.size()) {
    return Fail("backreference %ld not available!", id);
  }
  if (!CloseTag("backreference")) {
    Error("expected </backreference>");
    return false;
  }
  if (id == -1 || mObjects[size_t(id)] == nullptr) {
    reference = nullptr;
    return true;
  }
  ObjectTable<rtti::ICastable*>::Refusal refusal;
  if (!mObjects.Named(size_t(id), CurrentProperty(), refusal)) {
    RefuseBackReference(refusal == ObjectTable<rtti::ICastable*>::kHeldAlready);
    return false;
  }
  reference = mObjects[size_t(id)];
  return true;
}

bool XMLDeserializer::ReadReference(rtti::ICastable*& reference) {
  char value[kMaxWord + 1];
  if (!mbReadingAttributes) {
    Error("<reference ... expected 'category' attribute");
    return false;
  }
  if (!FindAttribute("category", value, "reference"))
    return false;
  // The class found by name is used as a Category, so its own class has to derive from Category
  // before the cast below.
  const rtti::Class* clazz = rtti::Class::FindClass(value);
  if (clazz == nullptr || clazz->GetClass() == nullptr ||
      !clazz->GetClass()->IsSubclassOf(rtti::Category::GetClassStatic())) {
    // A reference that cannot resolve breaks the file, not one value.
    return Fail("<reference ... unknown category='%s'", value);
  }
  const rtti::Category* category = static_cast<const rtti::Category*>(clazz);
  if (!category->DeserializeReference(*this, reference))
    return false;
  mObjects.Made(reference, CurrentProperty());
  if (!CloseTag("reference")) {
    char found[48];
    Preview(found, sizeof(found));
    Error("expected </reference>, found '%s'", found);
    return false;
  }
  return true;
}

// The object table ---------------------------------------------------------

int XMLDeserializer::FindObject(const rtti::ICastable* object) const {
  return mObjects.Find(object);
}

// Gives the object, or null for a skipped one, the next table position. An id is optional, but a
// given one must equal that position: the third object entered has position 2, so id 3 fails the
// read. An id held from before the type is used when none was read here.
bool XMLDeserializer::EnterObject(rtti::ICastable* object) {
  if (mbFailed)
    return false;
  long id = -1;
  bool has_id = false;
  if (mbReadingAttributes) {
    Command attribute;
    if (BeginCommand(attribute)) {
      if (attribute.Name() != PieceString("id")) {
        EndCommand(attribute);
        return Fail("object attribute '%s' where its id belongs "
                    "(referenceAttributeCommand.Name() == \"id\")", attribute.Name().c_str());
      }
      int read_id = 0;
      bool read = Deserialize(read_id);
      bool ended = EndCommand(attribute);
      if (!read || !ended)
        return Fail("an object id that is not a number (result)");
      id = read_id;
      has_id = true;
    } else if (mbFailed) {
      return false;
    }
  }
  // Null entries may repeat; a real object can be entered only once.
  if (object != nullptr && FindObject(object) != -1)
    return Fail("an object read twice (FindObject(object) == -1)");
  int position = mObjects.Add(object);
  if (!mObjectEntered.empty()) {
    mObjectEntered.back().entered = true;
    if (!has_id && mObjectEntered.back().early) {
      has_id = true;
      id = mObjectEntered.back().id;
    }
  }
  if (object != nullptr)
    MarkRead();
  if (has_id && id != position)
    return Fail("object id %ld at table position %d "
                "(assigned_id == object_id)", id, position);
  return true;
}

bool XMLDeserializer::ReferenceObject(rtti::ICastable* object) { return EnterObject(object); }

// Holds only for the property closed last, since each later property overwrites the record.
bool XMLDeserializer::ResumesAfter(const Command& property) {
  return &property == mpLastProperty && mbLastPropertyResumes && !mbFailed && !mbBroken;
}

// Tells whether a content value is complete: true at a closing tag or at the end of the input.
// Inside a start tag it is true without looking, as an attribute's end is checked by EndAttribute.
// Anything else is reported as content that would be lost.
bool XMLDeserializer::ValueEnds() {
  if (mbFailed)
    return false;
  if (InAttribute() || mbReadingAttributes)
    return true;
  SkipWhitespace();
  if (mbFailed)
    return false;
  if (Have(1) == 0 || Match(" </ ") != 0)
    return true;
  char found[48];
  Preview(found, sizeof(found));
  Error("'%s' follows what was read and would be lost%s", found,
        mbQuoteInText ? " (a double quote inside a text is written &quot;, with the text in raw "
                        "double quotes)"
                      : "");
  return false;
}

// RejectReference deletes the object when this returns true, so the table's answer decides whether
// the object lives on.
bool XMLDeserializer::Discard(rtti::ICastable* object) {
  return mObjects.Discard(object, CurrentProperty());
}

} // namespace vix::reflect::serialize
