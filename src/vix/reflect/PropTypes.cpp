/*
 * Converts property values to text and back, one PropType specialization for each type. ToString
 * fills a fixed buffer of the caller, while FromString mostly returns the value itself and falls
 * back to an empty or zero one instead of reporting an error. Pointers differ: their FromString
 * returns success and has an out parameter, since a class can be found by name but an object can
 * not be found from its text. The helpers at the top hold the rules that several types share.
 */
#include "vix/reflect/PropTypes.h"

#include "vix/file/path.h"
#include "vix/kernel/debug.h"
#include "vix/math/text.h"
#include "vix/object/Object.h"
#include "vix/rtti/Class.h"

#include <cstdint>
#include <cstring>

namespace vix {
namespace {

using mathtext::Format;
using mathtext::Scan;

// Lets the conversions treat null as an empty text.
const char* TextOrEmpty(const char* text) { return text != nullptr ? text : ""; }

// Copies at most capacity characters of the text into buffer (of capacity + 1
// bytes) and terminates it.
const char* CutText(const char* text, char* buffer, size_t capacity) {
  size_t length = std::strlen(TextOrEmpty(text));
  if (length > capacity)
    length = capacity;
  std::memcpy(buffer, TextOrEmpty(text), length);
  buffer[length] = '\0';
  return buffer;
}

// The format must match T exactly, because Scan writes through a pointer to it: "%d" with a short
// would write past the variable. The value starts at 0, which is what comes back if Scan stores
// nothing.
template <typename T> T ScanValue(const char* text, const char* format) {
  T value = 0;
  Scan(text, format, &value);
  return value;
}

// The address is for display only, in hexadecimal padded to eight digits. It passes through
// unsigned long, which on 64-bit Windows keeps just the lower 32 bits.
void AddressToString(const void* address, FixedString<1024>& text) {
  Format(text, "%08lX", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(address)));
}

bool RefuseReference(const char* text) {
  vixprintf("ERROR: an object reference can not be read from the text <%s>\n", TextOrEmpty(text));
  return false;
}

// No class becomes an empty text, which ClassFromString turns back into null.
void ClassToString(const rtti::Class* clazz, FixedString<1024>& text) {
  Format(text, "%s", clazz != nullptr ? TextOrEmpty(clazz->Name().c_str()) : "");
}

// Null or empty text is a valid "no class" and succeeds with null. An unknown name fails and
// leaves out as it was, so the caller keeps its former class.
bool ClassFromString(const char* text, rtti::Class*& out) {
  if (TextOrEmpty(text)[0] == '\0') {
    out = nullptr;
    return true;
  }
  rtti::Class* found = rtti::Class::FindClass(PieceString(text));
  if (found == nullptr) {
    vixprintf("ERROR: no class is registered under the name <%s>\n", text);
    return false;
  }
  out = found;
  return true;
}

} // namespace

void PropType<bool>::ToString(const bool& value, FixedString<1024>& text) {
  Format(text, "%s", value ? "true" : "false");
}
bool PropType<bool>::FromString(const char* text) {
  // Only the exact text "true" counts: "TRUE", "1" and null all give false.
  return std::strcmp(TextOrEmpty(text), "true") == 0;
}

void PropType<char>::ToString(const char& value, FixedString<1024>& text) {
  Format(text, "%c", value);
}
// Takes the first character alone; an empty text gives the zero character.
char PropType<char>::FromString(const char* text) { return TextOrEmpty(text)[0]; }

void PropType<short>::ToString(const short& value, FixedString<1024>& text) {
  Format(text, "%d", value);
}
short PropType<short>::FromString(const char* text) {
  // Scanned as an int and then narrowed without a range check: with a 16-bit short, 70000 comes
  // back as 4464.
  return static_cast<short>(ScanValue<int>(text, "%d"));
}

void PropType<int>::ToString(const int& value, FixedString<1024>& text) {
  Format(text, "%d", value);
}
int PropType<int>::FromString(const char* text) { return ScanValue<int>(text, "%d"); }

void PropType<long long>::ToString(const long long& value, FixedString<1024>& text) {
  Format(text, "%lld", value);
}
long long PropType<long long>::FromString(const char* text) {
  return ScanValue<long long>(text, "%lld");
}

void PropType<long>::ToString(const long& value, FixedString<1024>& text) {
  Format(text, "%ld", value);
}
long PropType<long>::FromString(const char* text) { return ScanValue<long>(text, "%ld"); }

void PropType<unsigned short>::ToString(const unsigned short& value, FixedString<1024>& text) {
  Format(text, "%d", value);
}
unsigned short PropType<unsigned short>::FromString(const char* text) {
  return ScanValue<unsigned short>(text, "%hu");
}

void PropType<unsigned int>::ToString(const unsigned int& value, FixedString<1024>& text) {
  Format(text, "%u", value);
}
unsigned int PropType<unsigned int>::FromString(const char* text) {
  return ScanValue<unsigned int>(text, "%u");
}

void PropType<float>::ToString(const float& value, FixedString<1024>& text) {
  Format(text, "%g", double(value));
}
float PropType<float>::FromString(const char* text) { return ScanValue<float>(text, "%g"); }

void PropType<double>::ToString(const double& value, FixedString<1024>& text) {
  // Doubles pass through float here and in FromString, so they keep float precision only: 16777217
  // is written as 16777216.
  Format(text, "%f", double(float(value)));
}
double PropType<double>::FromString(const char* text) {
  return double(ScanValue<float>(text, "%f"));
}

void PropType<std::string>::ToString(const std::string& value, FixedString<1024>& text) {
  // Passed as a C string, so a zero byte inside the value ends the text there.
  Format(text, "%s", value.c_str());
}
std::string PropType<std::string>::FromString(const char* text) {
  return std::string(TextOrEmpty(text));
}

void PropType<const char*>::ToString(const char* const& value, FixedString<1024>& text) {
  Format(text, "%s", TextOrEmpty(value));
}
const char* PropType<const char*>::FromString(const char* text) {
  // One buffer serves all calls: the result holds only until the next call, from whichever thread,
  // and must be copied to be kept. Texts over 1023 characters are cut.
  static char buffer[1024];
  return CutText(text, buffer, sizeof(buffer) - 1);
}

void PropType<Char4>::ToString(const Char4& value, FixedString<1024>& text) {
  // The fifth byte stays zero, because four used characters leave no room for a terminator in the
  // value itself.
  char characters[5] = {};
  std::memcpy(characters, &value.mValue, 4);
  Format(text, "%s", characters);
}
Char4 PropType<Char4>::FromString(const char* text) {
  char characters[5];
  // Longer texts are cut, so "abcdef" becomes "abcd".
  return Char4(CutText(text, characters, 4));
}

void PropType<Char8>::ToString(const Char8& value, FixedString<1024>& text) {
  char characters[9] = {};
  std::memcpy(characters, value.mValue, 8);
  Format(text, "%s", characters);
}
Char8 PropType<Char8>::FromString(const char* text) {
  char characters[9];
  return Char8(CutText(text, characters, 8));
}

void PropType<PoolString>::ToString(const PoolString& value, FixedString<1024>& text) {
  Format(text, "%s", TextOrEmpty(value.c_str()));
}
PoolString PropType<PoolString>::FromString(const char* text) {
  // The text is handed to the string pool, so the result does not point into the caller's buffer;
  // null gives the pooled empty string.
  return AddPooledString(PieceString(TextOrEmpty(text)));
}

void PropType<file::Path>::ToString(const file::Path& value, FixedString<1024>& text) {
  Format(text, "%s", value.c_str());
}
file::Path PropType<file::Path>::FromString(const char* text) {
  // Never cut: two long texts must not become one path.
  const char* whole = TextOrEmpty(text);
  if (!file::Path::Fits(whole)) {
    vixprintf("ERROR: \"%.64s...\" (%zu characters) does not fit a path\n", whole, std::strlen(whole));
    // The caller gets a default path and no other sign of the failure than the printed line, which
    // shows at most 64 characters of the text.
    return file::Path();
  }
  return file::Path(whole);
}

// Defines both conversions for one object pointer type. Reading always fails and leaves the out
// parameter unnamed, so the caller's pointer is untouched.
#define VIX_OBJECT_POINTER_TEXT(Type)                                                              \
  void PropType<Type>::ToString(Type const& value, FixedString<1024>& text) {                    \
    AddressToString(value, text);                                                                  \
  }                                                                                                \
  bool PropType<Type>::FromString(const char* text, Type&) { return RefuseReference(text); }

VIX_OBJECT_POINTER_TEXT(rtti::ICastable*)
VIX_OBJECT_POINTER_TEXT(const rtti::ICastable*)
VIX_OBJECT_POINTER_TEXT(Object*)
VIX_OBJECT_POINTER_TEXT(const Object*)
VIX_OBJECT_POINTER_TEXT(event::Event*)
VIX_OBJECT_POINTER_TEXT(const event::Event*)

#undef VIX_OBJECT_POINTER_TEXT

void PropType<rtti::Class*>::ToString(rtti::Class* const& value, FixedString<1024>& text) {
  ClassToString(value, text);
}
bool PropType<rtti::Class*>::FromString(const char* text, rtti::Class*& out) {
  return ClassFromString(text, out);
}

void PropType<const rtti::Class*>::ToString(const rtti::Class* const& value,
                                           FixedString<1024>& text) {
  ClassToString(value, text);
}
bool PropType<const rtti::Class*>::FromString(const char* text, const rtti::Class*& out) {
  // A separate variable is needed because a reference to a non-const class pointer can not bind to
  // out. It is assigned only on success, so a failure leaves out unchanged.
  rtti::Class* found = nullptr;
  if (!ClassFromString(text, found))
    return false;
  out = found;
  return true;
}

} // namespace vix
