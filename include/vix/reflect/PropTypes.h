// Type names, codes and text forms of the scalar, text and reference value
// types of properties (the maths types have theirs in vix/math/proptypes.h).
//
// ToString replaces the text with the value's text form; a form longer than
// the text's 1023 characters is cut there. Numbers are printed and read in the
// "C" locale; a number that does not parse reads as 0. Texts that go into a
// value of fixed capacity (a tag, the character-pointer buffer) are cut at
// that capacity; a path is never cut (see below).
//
// Object references never come from text: FromString of an object pointer
// refuses every text. A class pointer travels as the class's registered name.
#pragma once

#include "vix/math/proptypes.h"
#include "vix/kernel/fixed_string.h"
#include "vix/kernel/string_pool.h"
#include "vix/kernel/string_tags.h"

#include <string>

namespace vix {

class Object;
namespace file {
class Path;
}
namespace rtti {
class ICastable;
class Class;
} // namespace rtti
namespace event {
class Event;
}

// Type codes of the property value types; types that share a type name share
// its code. The maths types use 11 to 15.
enum EPropTypeCode {
  EPROPTYPE_BOOL = 0,
  EPROPTYPE_S8 = 1,
  EPROPTYPE_S16 = 2,
  EPROPTYPE_S32 = 3,
  EPROPTYPE_S64 = 4,
  EPROPTYPE_U16 = 6,
  EPROPTYPE_U32 = 7,
  EPROPTYPE_REAL = 8,
  EPROPTYPE_STRING = 9,
  EPROPTYPE_OBJECTPTR = 17,
  EPROPTYPE_CLASSPTR = 18,
};

namespace proptype {

// The members every value type shares: its name and code, and no value set.
template <typename T> struct Traits {
  static void GetValueSet(const T*& list, int& count) { list = nullptr, count = 0; }
};

} // namespace proptype

#define VIX_PROPTYPE_COMMON(Type, Name, Code)                                                      \
  static const char* GetTypeName() { return Name; }                                                \
  static int GetTypeCode() { return Code; }                                                        \
  static void ToString(Type const& value, FixedString<1024>& text)

// A value type whose FromString answers the value read from the text.
#define VIX_PROPTYPE_VALUE(Type, Name, Code)                                                       \
  template <> struct PropType<Type> : proptype::Traits<Type> {                                     \
    VIX_PROPTYPE_COMMON(Type, Name, Code);                                                         \
    static Type FromString(const char* text);                                                      \
  }

// A reference type: FromString fills out and answers whether it could.
#define VIX_PROPTYPE_REFERENCE(Type, Name, Code)                                                   \
  template <> struct PropType<Type> : proptype::Traits<Type> {                                     \
    VIX_PROPTYPE_COMMON(Type, Name, Code);                                                         \
    static bool FromString(const char* text, Type& out);                                           \
  }

// "true" or "false"; true exactly when the text is "true".
VIX_PROPTYPE_VALUE(bool, "BOOL", EPROPTYPE_BOOL);
// The character itself; its first character (0 for an empty text).
VIX_PROPTYPE_VALUE(char, "S8", EPROPTYPE_S8);
// Signed decimal, read as an int and kept to 16 bits.
VIX_PROPTYPE_VALUE(short, "S16", EPROPTYPE_S16);
VIX_PROPTYPE_VALUE(int, "S32", EPROPTYPE_S32);
VIX_PROPTYPE_VALUE(long long, "S64", EPROPTYPE_S64);
// Signed decimal of the whole value.
VIX_PROPTYPE_VALUE(long, "S32", EPROPTYPE_S32);
VIX_PROPTYPE_VALUE(unsigned short, "U16", EPROPTYPE_U16);
// Unsigned decimal both ways.
VIX_PROPTYPE_VALUE(unsigned int, "U32", EPROPTYPE_U32);
// "%g".
VIX_PROPTYPE_VALUE(float, "REAL", EPROPTYPE_REAL);
// The value narrowed to a float, "%f"; read as a float and widened.
VIX_PROPTYPE_VALUE(double, "REAL", EPROPTYPE_REAL);
VIX_PROPTYPE_VALUE(std::string, "STRING", EPROPTYPE_STRING);
// FromString copies the text into one static buffer of 1023 characters that
// each call overwrites, and answers the buffer.
VIX_PROPTYPE_VALUE(const char*, "STRING", EPROPTYPE_STRING);
// A tag's characters; a longer text keeps its first four (eight) characters.
VIX_PROPTYPE_VALUE(Char4, "STRING", EPROPTYPE_STRING);
VIX_PROPTYPE_VALUE(Char8, "STRING", EPROPTYPE_STRING);
// An empty text for a null string; FromString interns the text in the
// current context's pool.
VIX_PROPTYPE_VALUE(PoolString, "STRING", EPROPTYPE_STRING);
// The path's text; FromString parses the text. A text that cannot be a path
// (longer than the 254 characters a path holds, or a part too long) gives
// an empty path and an "ERROR: " line.
VIX_PROPTYPE_VALUE(file::Path, "STRING", EPROPTYPE_STRING);

// The address in hexadecimal, at least eight digits. FromString prints an
// error and answers false, leaving out unchanged.
VIX_PROPTYPE_REFERENCE(rtti::ICastable*, "OBJECTPTR", EPROPTYPE_OBJECTPTR);
VIX_PROPTYPE_REFERENCE(const rtti::ICastable*, "OBJECTPTR", EPROPTYPE_OBJECTPTR);
VIX_PROPTYPE_REFERENCE(Object*, "OBJECTPTR", EPROPTYPE_OBJECTPTR);
VIX_PROPTYPE_REFERENCE(const Object*, "OBJECTPTR", EPROPTYPE_OBJECTPTR);
VIX_PROPTYPE_REFERENCE(event::Event*, "OBJECTPTR", EPROPTYPE_OBJECTPTR);
VIX_PROPTYPE_REFERENCE(const event::Event*, "OBJECTPTR", EPROPTYPE_OBJECTPTR);

// The class's registered name, an empty text for null. FromString finds the
// class registered under the text (an empty text gives null); an unknown name
// prints an error and answers false, leaving out unchanged.
VIX_PROPTYPE_REFERENCE(rtti::Class*, "CLASSPTR", EPROPTYPE_CLASSPTR);
VIX_PROPTYPE_REFERENCE(const rtti::Class*, "CLASSPTR", EPROPTYPE_CLASSPTR);

#undef VIX_PROPTYPE_VALUE
#undef VIX_PROPTYPE_REFERENCE
#undef VIX_PROPTYPE_COMMON

} // namespace vix
