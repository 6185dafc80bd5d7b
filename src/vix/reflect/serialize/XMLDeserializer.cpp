#include "vix/reflect/serialize/XMLDeserializer.h"

#include "vix/kernel/assert.h"
#include "vix/kernel/debug.h"
#include "vix/math/text.h"
#include "vix/reflect/Command.h"
#include "vix/rtti/Category.h"
#include "vix/stream/resizable_string.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <strings.h>

namespace vix::reflect::serialize {

namespace {

// White space as the C locale's isspace has it.
inline bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

inline bool IsWordByte(char c) {
  return !IsSpace(c) && c != '"' && c != '\'' && c != '<' && c != '>' && c != '=';
}

inline int HexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// A whole word as a decimal number.
bool ParseInteger(const char* word, long& value) {
  errno = 0;
  char* end = nullptr;
  long parsed = std::strtol(word, &end, 10);
  if (end == word || *end != '\0' || errno != 0)
    return false;
  value = parsed;
  return true;
}

bool FitsInt32(long value) { return value >= INT32_MIN && value <= INT32_MAX; }

constexpr size_t kMaxCommandName = 64;

} // namespace

XMLDeserializer::XMLDeserializer(stream::IInputStream& stream) : mStream(stream) {}

bool XMLDeserializer::Fail(const char* format, ...) {
  char message[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof(message), format, args);
  va_end(args);
  vixprintf("%s", message);
  mbFailed = true;
  return false;
}

// Input --------------------------------------------------------------------

size_t XMLDeserializer::Have(size_t n) {
  size_t held = miEnd - miBegin;
  if (held >= n || mbStreamEnded)
    return held;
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
  return static_cast<unsigned char>(mBuffer[miBegin]);
}

void XMLDeserializer::Consume(size_t n) {
  const char* p = mBuffer + miBegin;
  const char* end = p + n;
  while ((p = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)))) != nullptr) {
    ++miLine;
    ++p;
  }
  miBegin += n;
}

void XMLDeserializer::SkipWhitespace() {
  while (Have(1) > 0) {
    size_t i = miBegin;
    while (i < miEnd && IsSpace(mBuffer[i]))
      ++i;
    Consume(i - miBegin);
    if (miBegin < miEnd)
      return;
  }
}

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

bool XMLDeserializer::MatchAndConsume(const char* pattern, const PieceString& name) {
  size_t length = Match(pattern, name);
  if (length == 0)
    return false;
  Consume(length);
  if (pattern[std::strlen(pattern) - 1] == ' ')
    SkipWhitespace();
  return true;
}

bool XMLDeserializer::ReadWord(char* out, size_t* length) {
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
  if (n > kMaxWord)
    return Fail("ERROR: XMLDeserializer::[%d] a word of %zu bytes, longer than %zu\n", miLine, n,
                kMaxWord);
  return n > 0;
}

bool XMLDeserializer::ReadInteger(long& value) {
  char word[kMaxWord + 1];
  return ReadScalarWord(word) && ParseInteger(word, value);
}

bool XMLDeserializer::InAttribute() const {
  return mpCurrentCommand != nullptr && mpCurrentCommand->Type() == Command::EATTRIBUTE;
}

bool XMLDeserializer::ScalarAllowed() const {
  return !mbFailed && mbReadingAttributes == InAttribute();
}

bool XMLDeserializer::ReadScalarWord(char* out) { return ScalarAllowed() && ReadWord(out); }

bool XMLDeserializer::EnterLevel() {
  if (miDepth >= kMaxDepth)
    return Fail("ERROR: XMLDeserializer::[%d] elements nested deeper than %d\n", miLine, kMaxDepth);
  ++miDepth;
  return true;
}

// Tags and attributes -------------------------------------------------------

bool XMLDeserializer::OpenTag(const char* name) {
  VIX_ASSERT(!mbReadingAttributes);
  SkipWhitespace();
  if (!MatchAndConsume(" < % ", name))
    return false;
  mbReadingAttributes = !MatchAndConsume(" > ");
  return true;
}

bool XMLDeserializer::CloseTag(const char* name) {
  SkipWhitespace();
  if (mbReadingAttributes && MatchAndConsume(" /> ")) {
    mbReadingAttributes = false;
    return true;
  }
  return MatchAndConsume(" </ % > ", name);
}

bool XMLDeserializer::BeginAttribute(char* name) {
  if (!mbReadingAttributes)
    return false;
  SkipWhitespace();
  if (Match(" /> ") != 0)
    return false;
  if (!ReadWord(name))
    return false;
  if (!MatchAndConsume(" = ")) {
    vixprintf("XMLDeserializer::BeginAttribute::[%d] expected '=' after '%s'\n", miLine, name);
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

bool XMLDeserializer::AttributeValue(char* value) {
  if (mcAttributeQuote == 0)
    return ReadWord(value);
  size_t n = 0;
  for (;;) {
    if (Have(1) == 0)
      return false;
    const char* d = Ahead();
    size_t avail = miEnd - miBegin;
    size_t i = 0;
    while (i < avail && d[i] != mcAttributeQuote)
      ++i;
    size_t take = n + i > kMaxWord ? (n < kMaxWord ? kMaxWord - n : 0) : i;
    std::memcpy(value + n, d, take);
    n += i;
    bool closed = i < avail;
    Consume(closed ? i + 1 : i);
    if (n > kMaxWord)
      return Fail("ERROR: XMLDeserializer::[%d] an attribute value longer than %zu bytes\n", miLine,
                  kMaxWord);
    if (closed)
      break;
  }
  value[n] = '\0';
  mcAttributeQuote = 0;
  return true;
}

bool XMLDeserializer::ReadAttribute(char* name, char* value) {
  if (!BeginAttribute(name) || !AttributeValue(value))
    return false;
  SkipWhitespace();
  if (MatchAndConsume(" > "))
    mbReadingAttributes = false;
  return true;
}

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

bool XMLDeserializer::FindAttribute(const char* wanted, char* value, const char* element) {
  char name[kMaxWord + 1];
  bool read = mbReadingAttributes && ReadAttribute(name, value);
  while (read && std::strcmp(name, wanted) != 0) {
    if (std::strcmp(element, "property") == 0 || std::strcmp(element, "object") == 0)
      vixprintf("XMLDeserializer::unrecognized first %s attribute '%s'\n", element, name);
    else if (std::strcmp(element, "backreference") == 0)
      vixprintf("XMLDeserializer:: <backreference ... expected id attribute\n");
    else
      vixprintf("XMLDeserializer:: <reference ... unknown attribute '%s'\n", name);
    read = mbReadingAttributes && ReadAttribute(name, value);
  }
  if (!read && !mbFailed)
    vixprintf("XMLDeserializer::[%d] <%s> without its '%s' attribute\n", miLine, element, wanted);
  return read;
}

// Commands -----------------------------------------------------------------

bool XMLDeserializer::BeginCommand(Command& command) {
  if (mbFailed)
    return false;
  char value[kMaxWord + 1];
  for (;;) {
    if (mbReadingAttributes) {
      if (!BeginAttribute(value))
        return false;
      command.SetType(Command::EATTRIBUTE);
      command.SetName(value);
      break;
    }
    if (OpenTag("property")) {
      if (!FindAttribute("name", value, "property"))
        return false;
      if (std::strlen(value) > kMaxCommandName)
        return Fail("ERROR: XMLDeserializer::[%d] a property name longer than %zu bytes\n", miLine,
                    kMaxCommandName);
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
      if (!FindAttribute("type", value, "object"))
        return false;
      if (std::strlen(value) > kMaxCommandName)
        return Fail("ERROR: XMLDeserializer::[%d] a class name longer than %zu bytes\n", miLine,
                    kMaxCommandName);
      command.SetType(Command::EOBJECT);
      command.SetName(value);
      mObjectEntered.push_back(0);
      break;
    }
    // References are read by the reference operation; a closing tag belongs
    // to the caller.
    if (Match(" < % ", "reference") != 0 || Match(" < % ", "backreference") != 0 ||
        Match(" </ ") != 0)
      return false;
    if (!MatchAndConsume(" < "))
      return false;
    char tag[kMaxWord + 1];
    if (!ReadWord(tag)) {
      if (!mbFailed)
        vixprintf("XMLDeserializer::BeginCommand::[%d] unknown tag %s\n", miLine, tag);
      return false;
    }
    vixprintf("XMLDeserializer::BeginCommand::[%d] unknown tag %s\n", miLine, tag);
    // An element of any other name is skipped whole; the next command follows.
    if (!SkipUnknownElement(tag))
      return false;
  }
  if (!EnterLevel()) {
    if (command.Type() == Command::EOBJECT)
      mObjectEntered.pop_back();
    return false;
  }
  command.SetPreviousCommand(mpCurrentCommand);
  mpCurrentCommand = &command;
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

bool XMLDeserializer::EndCommand(Command& command) {
  if (&command != mpCurrentCommand) {
    vixprintf("Mismatched Serializer commands! expected: %s got: %s\n",
              mpCurrentCommand != nullptr ? mpCurrentCommand->Name().c_str() : "<no command>",
              command.Name().c_str());
    return false;
  }
  // An object nobody read (an unknown class, a skipped property) still
  // takes its table position, so that later ids line up.
  if (command.Type() == Command::EOBJECT && !mObjectEntered.empty() && !mObjectEntered.back())
    EnterObject(nullptr);
  bool closed = false;
  if (command.Type() == Command::EATTRIBUTE && !mbReadingAttributes) {
    vixprintf("XMLDeserializer::EndCommand::[%d] failed to match end for tag '%s'\n", miLine,
              command.Name().c_str());
  } else {
    while (!mbFailed) {
      if (TryClose(command)) {
        closed = true;
        break;
      }
      Skip skipped = SkipOne();
      if (skipped == Skip::kSkipped)
        continue;
      if (skipped == Skip::kNothing)
        vixprintf("XMLDeserializer::EndCommand::[%d] failed to match end for tag '%s'\n", miLine,
                  command.Name().c_str());
      break;
    }
  }
  mpCurrentCommand = command.PreviousCommand();
  --miDepth;
  if (command.Type() == Command::EOBJECT && !mObjectEntered.empty())
    mObjectEntered.pop_back();
  return closed;
}

// Skipping -----------------------------------------------------------------

XMLDeserializer::Skip XMLDeserializer::SkipOne() {
  size_t start = Position();
  Command command;
  if (BeginCommand(command)) {
    if (SkipText() == Skip::kError) {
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
  auto discard = [](const PieceString&) {};
  for (;;) {
    if (mbFailed)
      return Skip::kError;
    if (InAttribute() && mcAttributeQuote != 0 &&
        PeekByte() == static_cast<unsigned char>(mcAttributeQuote))
      break;
    if (ReadText(discard)) {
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
      Fail("ERROR: XMLDeserializer::[%d] a broken start tag of <%s>\n", miLine, element);
      return Skip::kError;
    }
  }
  // Objects inside a skipped reference are skipped as well: they are not
  // created, and their ids keep null entries.
  Skip result = Skip::kSkipped;
  while (!CloseTag(element)) {
    if (SkipOne() != Skip::kSkipped) {
      Fail("ERROR: XMLDeserializer:: expected </%s>\n", element);
      result = Skip::kError;
      break;
    }
  }
  --miDepth;
  return result;
}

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
    bool read = ReadAttribute(attribute, value);
    bool tag_ended = !mbReadingAttributes;
    mbReadingAttributes = false;
    if (!read) {
      --miDepth;
      return Fail("ERROR: XMLDeserializer::[%d] could not skip <%s>\n", miLine, name);
    }
    if (tag_ended)
      break;
  }
  while (!closed) {
    if (MatchAndConsume(" </ % > ", name))
      break;
    if (SkipOne() != Skip::kSkipped) {
      --miDepth;
      return Fail("ERROR: XMLDeserializer::[%d] could not skip <%s>: no end tag\n", miLine, name);
    }
  }
  --miDepth;
  return true;
}

// Values -------------------------------------------------------------------

bool XMLDeserializer::ReadEntity(char terminator, bool unquoted, char* out) {
  Consume(1); // '&'
  char name[65];
  size_t n = 0;
  for (;;) {
    int next = PeekByte();
    if (next < 0)
      break;
    char c = char(next);
    // The text's own end stops an entity that lacks its ';'.
    if (unquoted ? (IsSpace(c) || c == '>') : c == terminator)
      break;
    Consume(1);
    if (c == ';')
      break;
    if (n < sizeof(name) - 1)
      name[n++] = c;
  }
  name[n] = '\0';
  static const struct {
    const char* name;
    char value;
  } kEntities[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"apos", '\''}, {"quot", '"'}};
  *out = '?';
  for (const auto& entity : kEntities)
    if (std::strcmp(name, entity.name) == 0)
      *out = entity.value;
  return true;
}

template <typename Append> bool XMLDeserializer::ReadText(Append&& append) {
  if (mbFailed)
    return false;
  char terminator = '"';
  bool unquoted = false;
  bool in_attribute = InAttribute();
  if (in_attribute) {
    if (mcAttributeQuote != 0)
      terminator = mcAttributeQuote;
    else
      unquoted = true;
    if (Have(1) == 0)
      return false;
  } else {
    SkipWhitespace();
    if (PeekByte() != '"')
      return false;
    Consume(1);
  }
  size_t total = 0;
  while (Have(1) > 0) {
    const char* d = Ahead();
    size_t avail = miEnd - miBegin;
    size_t i = 0;
    if (unquoted) {
      while (i < avail && d[i] != '&' && !IsSpace(d[i]) && d[i] != '>')
        ++i;
    } else {
      while (i < avail && d[i] != '&' && d[i] != terminator)
        ++i;
    }
    if (i > 0) {
      append(PieceString(d, i));
      Consume(i);
      total += i;
      continue;
    }
    if (d[0] == '&') {
      char decoded = 0;
      ReadEntity(terminator, unquoted, &decoded);
      append(PieceString(&decoded, 1));
      ++total;
      continue;
    }
    // The terminator: a closing double quote is consumed, an attribute's
    // quote is left for the end of the attribute.
    if (!in_attribute)
      Consume(1);
    break;
  }
  return !unquoted || total > 0;
}

bool XMLDeserializer::Deserialize(ResizableString& text) {
  text.Assign("");
  return ReadText([&text](const PieceString& piece) { text.Append(piece); });
}

bool XMLDeserializer::Deserialize(WritableString& text) {
  text = PieceString();
  return ReadText([&text](const PieceString& piece) { text += piece; });
}

bool XMLDeserializer::Deserialize(double& value) {
  char word[kMaxWord + 1];
  if (!ReadScalarWord(word))
    return false;
  char* end = nullptr;
  double parsed = strtod_l(word, &end, mathtext::CLocale());
  if (end == word || *end != '\0')
    return false;
  value = parsed;
  return true;
}

bool XMLDeserializer::Deserialize(float& value) {
  double parsed = 0;
  if (!Deserialize(parsed))
    return false;
  value = float(parsed);
  return true;
}

bool XMLDeserializer::Deserialize(long& value) {
  long parsed = 0;
  if (!ReadInteger(parsed) || !FitsInt32(parsed))
    return false;
  value = parsed;
  return true;
}

bool XMLDeserializer::Deserialize(int& value) {
  long parsed = 0;
  if (!ReadInteger(parsed) || !FitsInt32(parsed))
    return false;
  value = int(parsed);
  return true;
}

bool XMLDeserializer::Deserialize(short& value) {
  int parsed = 0;
  if (!Deserialize(parsed))
    return false;
  value = static_cast<short>(parsed);
  return true;
}

bool XMLDeserializer::Deserialize(char& value) {
  int parsed = 0;
  if (!Deserialize(parsed))
    return false;
  value = static_cast<char>(parsed);
  return true;
}

bool XMLDeserializer::Deserialize(bool& value) {
  char word[kMaxWord + 1];
  if (!ReadScalarWord(word))
    return false;
  if (strcasecmp(word, "false") == 0 || std::strcmp(word, "0") == 0) {
    value = false;
    return true;
  }
  if (strcasecmp(word, "true") == 0 || std::strcmp(word, "1") == 0) {
    value = true;
    return true;
  }
  return false;
}

bool XMLDeserializer::DeserializeData(unsigned char* data, size_t size) {
  if (mbFailed)
    return false;
  SkipWhitespace();
  for (size_t stored = 0; stored < size; ++stored) {
    if (Have(2) < 2)
      return Have(1) == 0;
    int high = HexDigit(Ahead()[0]);
    int low = HexDigit(Ahead()[1]);
    if (high < 0 || low < 0)
      return false;
    data[stored] = static_cast<unsigned char>(high * 16 + low);
    Consume(2);
    SkipWhitespace();
  }
  return true;
}

// References ---------------------------------------------------------------

bool XMLDeserializer::Deserialize(rtti::ICastable*& reference) {
  if (mbFailed || mbReadingAttributes)
    return false;
  if (OpenTag("backreference"))
    return ReadBackReference(reference);
  if (OpenTag("reference"))
    return ReadReference(reference);
  return false;
}

bool XMLDeserializer::ReadBackReference(rtti::ICastable*& reference) {
  char value[kMaxWord + 1];
  if (!FindAttribute("id", value, "backreference"))
    return false;
  long id = 0;
  if (!ParseInteger(value, id))
    return Fail("ERROR: XMLDeserializer::[%d] backreference id '%s' is not a number\n", miLine,
                value);
  if (id == -1) {
    reference = nullptr;
  } else if (id >= 0 && size_t(id) < mObjects.size()) {
    reference = mObjects[size_t(id)];
    mObjects.MarkShared(size_t(id));
  } else {
    return Fail("ERROR: backreference %ld not available!\n", id);
  }
  if (!CloseTag("backreference")) {
    vixprintf("XMLDeserializer:: expected </backreference>\n");
    return false;
  }
  return true;
}

bool XMLDeserializer::ReadReference(rtti::ICastable*& reference) {
  char value[kMaxWord + 1];
  if (!mbReadingAttributes) {
    vixprintf("XMLDeserializer:: <reference ... expected 'category' attribute\n");
    return false;
  }
  if (!FindAttribute("category", value, "reference"))
    return false;
  const rtti::Class* clazz = rtti::Class::FindClass(value);
  if (clazz == nullptr || clazz->GetClass() == nullptr ||
      !clazz->GetClass()->IsSubclassOf(rtti::Category::GetClassStatic())) {
    vixprintf("XMLDeserializer:: <reference ... unknown category='%s'\n", value);
    return false;
  }
  const rtti::Category* category = static_cast<const rtti::Category*>(clazz);
  if (!category->DeserializeReference(*this, reference))
    return false;
  if (!CloseTag("reference")) {
    vixprintf("XMLDeserializer:: expected </reference>\n");
    return false;
  }
  return true;
}

// The object table ---------------------------------------------------------

int XMLDeserializer::FindObject(const rtti::ICastable* object) const {
  return mObjects.Find(object);
}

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
        return Fail("ERROR: XMLDeserializer::[%d] object attribute '%s' where its id belongs "
                    "(referenceAttributeCommand.Name() == \"id\")\n",
                    miLine, attribute.Name().c_str());
      }
      int read_id = 0;
      bool read = Deserialize(read_id);
      bool ended = EndCommand(attribute);
      if (!read || !ended)
        return Fail("ERROR: XMLDeserializer::[%d] an object id that is not a number (result)\n",
                    miLine);
      id = read_id;
      has_id = true;
    } else if (mbFailed) {
      return false;
    }
  }
  if (object != nullptr && FindObject(object) != -1)
    return Fail("ERROR: XMLDeserializer:: an object read twice (FindObject(object) == -1)\n");
  int position = mObjects.Add(object);
  if (!mObjectEntered.empty())
    mObjectEntered.back() = 1;
  if (has_id && id != position)
    return Fail("ERROR: XMLDeserializer::[%d] object id %ld at table position %d "
                "(assigned_id == object_id)\n",
                miLine, id, position);
  return true;
}

bool XMLDeserializer::ReferenceObject(rtti::ICastable* object) { return EnterObject(object); }

bool XMLDeserializer::ReleaseObject(rtti::ICastable* object) { return mObjects.Release(object); }

} // namespace vix::reflect::serialize
