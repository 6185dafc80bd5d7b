/*
 * Reads values from plain text, one token per value, so that a parameter can be set from a string.
 * Numbers and booleans go through ReadToken, while strings take raw bytes up to the next white
 * space. Commands, raw data and object references are not supported and fail.
 * SetParameterFromString ties it together: it wraps the text in a stream, applies it to one
 * parameter and returns whether the transfer succeeded.
 */
#include "vix/reflect/serialize/TextDeserializer.h"

#include "vix/kernel/debug.h"
#include "vix/math/text.h"
#include "vix/reflect/BidirectionalSerializer.h"
#include "vix/reflect/IObjectFunctor.h"
#include "vix/stream/resizable_string.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace vix::reflect::serialize {
namespace {

bool IsSpace(char byte) { return std::isspace(static_cast<unsigned char>(byte)) != 0; }

// strchr also finds the terminating zero of its string, so a zero byte needs the second test to
// stay out of the set.
bool IsDelimiter(char byte) { return std::strchr("\"'<>=", byte) != nullptr && byte != '\0'; }

// Equal lengths and equal bytes after lower-casing both.
bool EqualNoCase(const char* a, const char* b) {
  if (std::strlen(a) != std::strlen(b))
    return false;
  for (; *a != '\0'; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
      return false;
  return true;
}

} // namespace

TextDeserializer::TextDeserializer(stream::IInputStream& stream) : mInput(stream) {}

bool TextDeserializer::PeekByte(char& byte) { return mInput.Peek(&byte, 1) == 1; }

// Skips leading white space and stops in front of white space or a delimiter, so 12=x yields 12
// and leaves =x unread. Characters beyond kMaxTokenLength are consumed but dropped.
bool TextDeserializer::ReadToken(char (&token)[kMaxTokenLength + 1]) {
  char byte = 0;
  while (PeekByte(byte) && IsSpace(byte))
    mInput.Skip(1);
  int length = 0;
  while (PeekByte(byte) && !IsSpace(byte) && !IsDelimiter(byte)) {
    if (length < kMaxTokenLength)
      token[length++] = byte;
    mInput.Skip(1);
  }
  token[length] = '\0';
  return length > 0;
}

template <typename T> bool TextDeserializer::ReadInteger(T& value) {
  char token[kMaxTokenLength + 1];
  if (!ReadToken(token))
    return false;
  // strtol takes the leading number: 12abc gives 12, and a token without one gives 0.
  value = static_cast<T>(std::strtol(token, nullptr, 10));
  return true;
}

// Leading white space is not skipped, so a text that starts with a space reads as empty, and an
// empty text still succeeds.
bool TextDeserializer::Deserialize(ResizableString& text) {
  text.Assign("");
  char byte = 0;
  while (PeekByte(byte) && !IsSpace(byte)) {
    text.Append(byte);
    mInput.Skip(1);
  }
  return true;
}

bool TextDeserializer::Deserialize(WritableString& text) {
  ResizableString whole;
  Deserialize(whole);
  text = whole.Piece();
  return true;
}

bool TextDeserializer::Deserialize(rtti::ICastable*&) {
  char token[kMaxTokenLength + 1];
  ReadToken(token);
  vixprintf("ERROR: an object reference can not be read from the text <%s>\n", token);
  return false;
}

bool TextDeserializer::Deserialize(double& value) {
  char token[kMaxTokenLength + 1];
  if (!ReadToken(token))
    return false;
  // Gives value a defined result when Scan finds no number.
  value = 0;
  mathtext::Scan(token, "%lf", &value);
  return true;
}

bool TextDeserializer::Deserialize(float& value) {
  double wide = 0;
  if (!Deserialize(wide))
    return false;
  value = static_cast<float>(wide);
  return true;
}

bool TextDeserializer::Deserialize(long& value) { return ReadInteger(value); }

bool TextDeserializer::Deserialize(int& value) { return ReadInteger(value); }
bool TextDeserializer::Deserialize(short& value) { return ReadInteger(value); }
// Reads a number, not a letter: the text 65 gives the character with code 65.
bool TextDeserializer::Deserialize(char& value) { return ReadInteger(value); }

bool TextDeserializer::Deserialize(bool& value) {
  char token[kMaxTokenLength + 1];
  ReadToken(token);
  if (EqualNoCase(token, "true") || EqualNoCase(token, "1")) {
    value = true;
    return true;
  }
  if (EqualNoCase(token, "false") || EqualNoCase(token, "0")) {
    value = false;
    return true;
  }
  return false;
}

bool TextDeserializer::DeserializeData(unsigned char*, size_t) { return false; }
bool TextDeserializer::ReferenceObject(rtti::ICastable*) { return false; }
bool TextDeserializer::BeginCommand(Command&) { return false; }
bool TextDeserializer::EndCommand(Command&) { return false; }

} // namespace vix::reflect::serialize

namespace vix::reflect {

bool SetParameterFromString(IInvokation& invokation, int index, const char* text) {
  if (index < 0 || index >= invokation.GetNumParameters())
    return false;
  stream::StringInputStream input(PieceString(text != nullptr ? text : ""));
  serialize::TextDeserializer reader(input);
  BidirectionalSerializer bidi(reader);
  invokation.ApplyParam(bidi, index);
  return bidi.Succeeded();
}

} // namespace vix::reflect
