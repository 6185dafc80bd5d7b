// The XML object form, reader side: values (texts with their entity and
// character references, numbers, bools, raw bytes), each refused with the
// place and the reason when it does not read.
#include "vix/reflect/serialize/XMLDeserializer.h"

#include "XMLScan.h"

#include "vix/kernel/debug.h"
#include "vix/math/text.h"
#include "vix/reflect/Command.h"
#include "vix/stream/resizable_string.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string_view>
#include <strings.h>

namespace vix::reflect::serialize {

using namespace xmlscan;

namespace {

constexpr std::string_view kQuoteEntity = "&quot;";

} // namespace

// A double quote (raw, or "&quot;", skip bytes long) at the start of the
// look-ahead ends the element text it is in when what follows it, past white
// space, is a tag, the end of the input, or the quote of another text ("type"
// "name" of an asset reference; the writer puts no space between them:
// "type""name"). Any other double quote is one inside the text, as tools that
// escape no double quote in element text write it ('"say "hi" now"', as
// lxml, xmllint and ElementTree do); so is the first of two adjacent quotes
// that end the element ('"say "hi""').
bool XMLDeserializer::ClosesText(size_t skip) {
  const size_t avail = Have(kLookahead);
  const char* d = Ahead();
  auto quote_at = [&](size_t at) -> size_t {
    if (at < avail && d[at] == '"')
      return 1;
    if (avail - at >= kQuoteEntity.length() &&
        std::memcmp(d + at, kQuoteEntity.data(), kQuoteEntity.length()) == 0)
      return kQuoteEntity.length();
    return 0;
  };
  auto ends_element = [&](size_t at) {
    while (at < avail && IsSpace(d[at]))
      ++at;
    return at >= avail || d[at] == '<';
  };
  size_t i = skip;
  while (i < avail && IsSpace(d[i]))
    ++i;
  if (i >= avail || d[i] == '<')
    return true;
  const size_t next = quote_at(i);
  if (next == 0)
    return false;
  // Another quote: the next text's opening one, unless it is the last thing
  // in the element (then this one is inside the text and that one ends it).
  return i > skip || !ends_element(i + next);
}

bool XMLDeserializer::ReadValueWord(const char* type, char* word) {
  if (mbFailed)
    return false;
  mbQuoteInText = false;
  if (mEarlySize.serving && InAttribute()) {
    std::strcpy(word, mEarlySize.value);
    return true;
  }
  if (mbReadingAttributes && !InAttribute()) {
    char name[kMaxWord + 1];
    PeekAttributeName(name, sizeof(name));
    Error("unexpected attribute '%s' where the %s value belongs", name, type);
    return false;
  }
  if (!ScalarAllowed()) {
    Error("a %s value where the start tag has already ended", type);
    return false;
  }
  const int refusals = miRefusals;
  if (!ReadWord(word)) {
    if (!mbFailed && refusals == miRefusals) {
      char found[48];
      Preview(found, sizeof(found));
      Error("expected a %s value, found '%s'", type, found);
    }
    return false;
  }
  return true;
}

bool XMLDeserializer::ReadRangedInteger(const char* type, long low, long high, long& value) {
  char word[kMaxWord + 1];
  if (!ReadValueWord(type, word))
    return false;
  long parsed = 0;
  if (!ParseInteger(word, parsed)) {
    Error("'%s' is not a whole decimal number (read as %s)", word, type);
    return false;
  }
  if (parsed < low || parsed > high) {
    Error("%s does not fit a %s (%ld to %ld)", word, type, low, high);
    return false;
  }
  value = parsed;
  MarkRead();
  return true;
}

size_t XMLDeserializer::ReadEntity(bool report, char* out) {
  size_t avail = Have(kLookahead);
  ReferenceScan scan = ScanReference(Ahead(), avail);
  size_t length = scan.length;
  if (scan.kind == ReferenceKind::kLiteral) {
    // A raw '&' that starts no reference stands for itself.
    Consume(1);
    *out = '&';
    return 1;
  }
  char name[kMaxReferenceName + 2];
  std::memcpy(name, scan.name, scan.name_length);
  name[scan.name_length] = '\0';
  Consume(length);
  if (scan.kind == ReferenceKind::kCharacter) {
    size_t decoded = scan.ended ? DecodeCharacterReference(name, scan.name_length, out) : 0;
    if (decoded == 0 && report)
      Error(scan.ended ? "the character reference '&%s;' names no character"
                       : "the character reference '&%s' lacks its ';'",
            name);
    if (decoded == 0 && !report) {
      *out = '?';
      return 1;
    }
    return decoded;
  }
  char value = PredefinedEntity(name, scan.name_length);
  if (value != 0) {
    *out = value;
    return 1;
  }
  *out = '?';
  if (report)
    Warn("'&%s;' is not an entity this reader knows: it reads as '?'", name);
  return 1;
}

bool XMLDeserializer::ReadText(void (*append)(void*, const PieceString&), void* target,
                               bool report) {
  if (mbFailed)
    return false;
  char terminator = '"';
  bool unquoted = false;
  bool entity_quoted = false;
  bool in_attribute = InAttribute();
  if (in_attribute) {
    if (mcAttributeQuote != 0)
      terminator = mcAttributeQuote;
    else
      unquoted = true;
    if (Have(1) == 0)
      return false;
  } else {
    // Element text in double quotes; tools that escape every double quote
    // write the quotes around it as "&quot;", which is the same text.
    SkipWhitespace();
    if (PeekByte() == '"') {
      Consume(1);
    } else if (Have(kQuoteEntity.length()) >= kQuoteEntity.length() &&
               std::memcmp(Ahead(), kQuoteEntity.data(), kQuoteEntity.length()) == 0) {
      Consume(kQuoteEntity.length());
      entity_quoted = true;
    } else {
      return false;
    }
  }
  size_t total = 0;
  bool refused = false;
  while (Have(1) > 0) {
    const char* d = Ahead();
    size_t avail = miEnd - miBegin;
    size_t i = 0;
    if (unquoted) {
      while (i < avail && d[i] != '&' && !IsSpace(d[i]) && d[i] != '>')
        ++i;
    } else {
      // Element text holds no raw '<': one ends a text whose closing quote
      // is missing.
      while (i < avail && d[i] != '&' && d[i] != terminator && (in_attribute || d[i] != '<'))
        ++i;
    }
    if (i > 0 && refused) {
      Consume(i);
      continue;
    }
    if (i > 0) {
      append(target, PieceString(d, i));
      Consume(i);
      total += i;
      continue;
    }
    if (d[0] == '&' && entity_quoted && Have(kQuoteEntity.length()) >= kQuoteEntity.length() &&
        std::memcmp(Ahead(), kQuoteEntity.data(), kQuoteEntity.length()) == 0) {
      // The closing "&quot;", or one inside the text.
      const bool closes = ClosesText(kQuoteEntity.length());
      Consume(kQuoteEntity.length());
      if (closes)
        break;
      if (!refused)
        append(target, PieceString("\"", 1));
      ++total;
      continue;
    }
    if (d[0] == '<') {
      // The text ended without its closing quote; the tag is left for the
      // element it closes, so that only this value is lost.
      if (report)
        Error("the text has no closing double quote before '<'");
      return !report;
    }
    if (d[0] == '&') {
      char decoded[4];
      size_t length = ReadEntity(report, decoded);
      // A refused reference refuses the text, which is still read to its
      // end so that what follows it reads on.
      if (length == 0 || refused) {
        refused = true;
        continue;
      }
      append(target, PieceString(decoded, length));
      total += length;
      continue;
    }
    // The terminator: a closing double quote is consumed, an attribute's
    // quote is left for the end of the attribute. A raw double quote that
    // does not end the text (ClosesText), or any inside a text in "&quot;"
    // quotes, is part of it.
    if (!in_attribute) {
      const bool closes = !entity_quoted && ClosesText(1);
      Consume(1);
      if (!closes) {
        if (!refused)
          append(target, PieceString("\"", 1));
        ++total;
        continue;
      }
    }
    break;
  }
  return !refused && (!unquoted || total > 0);
}

bool XMLDeserializer::ReadTextValue(const PieceString& type, bool (*append)(void*, const PieceString&),
                                    void* target) {
  if (mbFailed)
    return false;
  int refusals = miRefusals;
  mbQuoteInText = false;
  if (mbReadingAttributes && !InAttribute()) {
    char name[kMaxWord + 1];
    PeekAttributeName(name, sizeof(name));
    Error("unexpected attribute '%s' where the %.*s belongs", name, int(type.length()), type.data());
    return false;
  }
  struct Sink {
    bool (*append)(void*, const PieceString&);
    void* target;
    bool overflow;
  } sink{append, target, false};
  bool read = ReadText(
      [](void* opaque, const PieceString& piece) {
        Sink& s = *static_cast<Sink*>(opaque);
        if (!s.append(s.target, piece))
          s.overflow = true;
      },
      &sink, true);
  if (!read) {
    if (miRefusals == refusals && !mbFailed) {
      char found[48];
      Preview(found, sizeof(found));
      if (InAttribute())
        Error("an empty %.*s", int(type.length()), type.data());
      else
        Error("expected a %.*s in double quotes, found '%s'", int(type.length()), type.data(),
              found);
    }
    return false;
  }
  if (sink.overflow)
    return false;
  MarkRead();
  return true;
}

bool XMLDeserializer::Deserialize(ResizableString& text) {
  text.Assign("");
  return ReadTextValue(
      "text",
      [](void* target, const PieceString& piece) {
        static_cast<ResizableString*>(target)->Append(piece);
        return true;
      },
      &text);
}

bool XMLDeserializer::Deserialize(WritableString& text) {
  text = PieceString();
  struct Target {
    WritableString* text;
    size_t length; // of the whole text, kept or not
  } target{&text, 0};
  const int refusals = miRefusals;
  bool read = ReadTextValue(
      "text",
      [](void* opaque, const PieceString& piece) {
        Target& t = *static_cast<Target*>(opaque);
        t.length += piece.length();
        if (t.length > t.text->capacity())
          return false;
        *t.text += piece;
        return true;
      },
      &target);
  if (target.length > text.capacity() && refusals == miRefusals && !mbFailed) {
    Error("a text of %zu bytes, longer than the %zu bytes this value holds", target.length,
          size_t(text.capacity()));
    read = false;
  }
  return read;
}

bool XMLDeserializer::ReadFloating(const char* type, double largest, double& value) {
  char word[kMaxWord + 1];
  if (!ReadValueWord(type, word))
    return false;
  char* end = nullptr;
  errno = 0;
  double parsed = strtod_l(word, &end, mathtext::CLocale());
  if (end == word || *end != '\0') {
    Error("'%s' is not a number (read as %s)", word, type);
    return false;
  }
  // "inf" and "nan" are what the writer prints for those values; a finite
  // spelling beyond the type's range is not.
  bool spelled_infinite = std::isinf(parsed) && errno != ERANGE;
  if (!std::isnan(parsed) && !spelled_infinite && std::fabs(parsed) > largest) {
    Error("%s does not fit a %s", word, type);
    return false;
  }
  value = parsed;
  MarkRead();
  return true;
}

bool XMLDeserializer::Deserialize(double& value) {
  return ReadFloating("double", DBL_MAX, value);
}

bool XMLDeserializer::Deserialize(float& value) {
  double parsed = 0;
  if (!ReadFloating("float", FLT_MAX, parsed))
    return false;
  value = float(parsed);
  return true;
}

bool XMLDeserializer::Deserialize(long& value) {
  // Stored as 32 bits in the binary form: the same range here.
  long parsed = 0;
  if (!ReadRangedInteger("long", INT32_MIN, INT32_MAX, parsed))
    return false;
  value = parsed;
  return true;
}

bool XMLDeserializer::Deserialize(int& value) {
  long parsed = 0;
  if (!ReadRangedInteger("int", INT32_MIN, INT32_MAX, parsed))
    return false;
  value = int(parsed);
  return true;
}

bool XMLDeserializer::Deserialize(short& value) {
  // 65535 and the like are the unsigned spelling of the same 16 bits.
  long parsed = 0;
  if (!ReadRangedInteger("short", SHRT_MIN, USHRT_MAX, parsed))
    return false;
  value = static_cast<short>(parsed);
  return true;
}

bool XMLDeserializer::Deserialize(char& value) {
  // The writer spells a char as its byte taken unsigned (0 to 255).
  long parsed = 0;
  if (!ReadRangedInteger("char", SCHAR_MIN, UCHAR_MAX, parsed))
    return false;
  value = static_cast<char>(parsed);
  return true;
}

bool XMLDeserializer::Deserialize(bool& value) {
  char word[kMaxWord + 1];
  if (!ReadValueWord("bool", word))
    return false;
  if (strcasecmp(word, "false") == 0 || std::strcmp(word, "0") == 0) {
    value = false;
  } else if (strcasecmp(word, "true") == 0 || std::strcmp(word, "1") == 0) {
    value = true;
  } else {
    Error("'%s' is not a bool (true, false, 1 or 0)", word);
    return false;
  }
  MarkRead();
  return true;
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
    if (high < 0 || low < 0) {
      char found[48];
      Preview(found, sizeof(found));
      Error("'%s' is not a pair of hexadecimal digits (byte %zu of %zu)", found, stored, size);
      return false;
    }
    data[stored] = static_cast<unsigned char>(high * 16 + low);
    Consume(2);
    SkipWhitespace();
    MarkRead();
  }
  return true;
}

} // namespace vix::reflect::serialize
