// Byte classes and number words of the XML object form, shared by the
// scanner and the value readers.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace vix::reflect::serialize::xmlscan {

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

// Bytes that may start and continue an entity name (bytes of multi-byte
// UTF-8 characters included).
inline bool IsNameStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' ||
         static_cast<unsigned char>(c) >= 0x80;
}
inline bool IsNameByte(char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// What an '&' starts: a named entity ("&amp;"), a character reference
// ("&#65;", "&#x41;"), or nothing (a raw '&', as in "Tom & Jerry", which
// stands for itself).
enum class ReferenceKind { kLiteral, kEntity, kCharacter };

struct ReferenceScan {
  ReferenceKind kind = ReferenceKind::kLiteral;
  // Bytes the reference takes from its '&' up to and including its ';'
  // (a character reference without its ';' ends before the first byte that
  // cannot continue it).
  size_t length = 1;
  bool ended = false;
  // The name between '&' and ';'.
  const char* name = nullptr;
  size_t name_length = 0;
};

constexpr size_t kMaxReferenceName = 64;

// Scans the reference that starts at text[0] == '&', over the avail bytes
// visible there.
inline ReferenceScan ScanReference(const char* text, size_t avail) {
  ReferenceScan scan;
  if (avail < 2)
    return scan;
  size_t limit = avail < kMaxReferenceName + 2 ? avail : kMaxReferenceName + 2;
  size_t i = 1;
  if (text[1] == '#') {
    ++i;
    while (i < limit && ((text[i] >= '0' && text[i] <= '9') || (text[i] >= 'a' && text[i] <= 'z') ||
                         (text[i] >= 'A' && text[i] <= 'Z')))
      ++i;
    scan.kind = ReferenceKind::kCharacter;
    scan.ended = i < avail && text[i] == ';';
  } else {
    if (!IsNameStart(text[1]))
      return scan;
    while (i < limit && IsNameByte(text[i]))
      ++i;
    if (i >= avail || text[i] != ';')
      return scan;
    scan.kind = ReferenceKind::kEntity;
    scan.ended = true;
  }
  scan.name = text + 1;
  scan.name_length = i - 1;
  scan.length = scan.ended ? i + 1 : i;
  return scan;
}

// The byte a predefined entity stands for, or 0 for another name.
inline char PredefinedEntity(const char* name, size_t length) {
  static const struct {
    const char* name;
    size_t length;
    char value;
  } kEntities[] = {{"amp", 3, '&'}, {"lt", 2, '<'}, {"gt", 2, '>'}, {"apos", 4, '\''}, {"quot", 4, '"'}};
  for (const auto& entity : kEntities) {
    if (entity.length == length && std::memcmp(entity.name, name, length) == 0)
      return entity.value;
  }
  return 0;
}

// The UTF-8 bytes of a character; 0 for a value that names no character
// (zero, a surrogate or beyond U+10FFFF).
inline size_t EncodeUtf8(unsigned long code, char* out) {
  if (code == 0 || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
    return 0;
  if (code < 0x80) {
    out[0] = char(code);
    return 1;
  }
  if (code < 0x800) {
    out[0] = char(0xC0 | (code >> 6));
    out[1] = char(0x80 | (code & 0x3F));
    return 2;
  }
  if (code < 0x10000) {
    out[0] = char(0xE0 | (code >> 12));
    out[1] = char(0x80 | ((code >> 6) & 0x3F));
    out[2] = char(0x80 | (code & 0x3F));
    return 3;
  }
  out[0] = char(0xF0 | (code >> 18));
  out[1] = char(0x80 | ((code >> 12) & 0x3F));
  out[2] = char(0x80 | ((code >> 6) & 0x3F));
  out[3] = char(0x80 | (code & 0x3F));
  return 4;
}

// The UTF-8 bytes of a character reference's name ("#65" or "#x41"), or 0
// when the digits are not a number of that base or name no character.
inline size_t DecodeCharacterReference(const char* name, size_t length, char* out) {
  if (length < 2)
    return 0;
  bool hex = name[1] == 'x' || name[1] == 'X';
  size_t first = hex ? 2 : 1;
  if (first >= length)
    return 0;
  unsigned long value = 0;
  for (size_t i = first; i < length; ++i) {
    int digit = hex ? HexDigit(name[i]) : (name[i] >= '0' && name[i] <= '9' ? name[i] - '0' : -1);
    if (digit < 0)
      return 0;
    value = value * (hex ? 16 : 10) + unsigned(digit);
    if (value > 0x10FFFF)
      value = 0x110000; // stays out of range without overflowing
  }
  return EncodeUtf8(value, out);
}

// A whole word as a decimal number.
inline bool ParseInteger(const char* word, long& value) {
  errno = 0;
  char* end = nullptr;
  long parsed = std::strtol(word, &end, 10);
  if (end == word || *end != '\0' || errno != 0)
    return false;
  value = parsed;
  return true;
}

} // namespace vix::reflect::serialize::xmlscan
