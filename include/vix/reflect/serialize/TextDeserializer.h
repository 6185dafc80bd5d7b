// Reads values from plain text: each value is one token, tokens being
// separated by white space (a token also ends before any of " ' < > =, which
// stay for the next token). Texts have no commands, object table or raw data:
// those reads fail.
#pragma once

#include "vix/reflect/IDeserializer.h"
#include "vix/reflect/serialize/InputStreamBuffer.h"

namespace vix::reflect {
class IInvokation;
}

namespace vix::reflect::serialize {

class TextDeserializer : public IDeserializer {
public:
  // Tokens longer than this are cut; the rest of such a token is skipped.
  static constexpr int kMaxTokenLength = 128;

  // The stream is borrowed.
  explicit TextDeserializer(stream::IInputStream& stream);
  TextDeserializer(const TextDeserializer&) = delete;
  TextDeserializer& operator=(const TextDeserializer&) = delete;

  using IDeserializer::Deserialize;
  // A string is the run of bytes up to the next white space or the end of the
  // input; white space in front of it is not skipped. Always succeeds.
  bool Deserialize(ResizableString& text) override;
  bool Deserialize(WritableString& text) override;
  // Object references never come from text: the token is read and refused.
  bool Deserialize(rtti::ICastable*& reference) override;
  // Numbers: decimal integers narrowed to the width, and reals, read in the
  // "C" locale; a token that is not a number reads as 0. False only when the
  // input holds no further token.
  bool Deserialize(double& value) override;
  bool Deserialize(float& value) override;
  bool Deserialize(long& value) override;
  bool Deserialize(int& value) override;
  bool Deserialize(short& value) override;
  bool Deserialize(char& value) override;
  // "true" or "1", "false" or "0", in any case; any other token fails.
  bool Deserialize(bool& value) override;
  bool DeserializeData(unsigned char* data, size_t size) override;
  bool ReferenceObject(rtti::ICastable* object) override;
  bool BeginCommand(Command& command) override;
  bool EndCommand(Command& command) override;

private:
  // Skips white space, then reads the next token; false when there is none.
  bool ReadToken(char (&token)[kMaxTokenLength + 1]);
  // Reads a token as a decimal integer narrowed to T.
  template <typename T> bool ReadInteger(T& value);
  // The next byte without consuming it; false at the end of the input.
  bool PeekByte(char& byte);

  stream::InputStreamBuffer<kMaxTokenLength> mInput;
};

} // namespace vix::reflect::serialize

namespace vix::reflect {

// Reads argument index of a call's arguments from the text; false when the
// index is not one of the call's arguments or the text does not hold the
// argument.
bool SetParameterFromString(IInvokation& invokation, int index, const char* text);

} // namespace vix::reflect
