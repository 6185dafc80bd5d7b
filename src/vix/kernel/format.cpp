/*
 * Formats text in the manner of printf and sends it character by character to a callback, so one
 * parser serves narrow buffers, 16-bit buffers and the console. FormatToSink reads the format, the
 * helpers lay out numbers and strings, and a final -1 tells the callback to finish its output. The
 * returned count covers the characters the callback accepted, so it falls short when a buffer is
 * full. The two functions that return a string share one static buffer.
 */
#include "vix/kernel/format.h"

#include "vix/kernel/debug.h"

#include <cstring>

namespace vix {
namespace {

enum : int32_t { kFlagPlus = 1, kFlagMinus = 2, kFlagSpace = 4, kFlagZero = 8, kFlagHash = 16 };

// One parsed conversion. A precision of -1 means none was given, which differs from 0; mHashChar
// is the character that followed '#'.
struct Spec {
  int32_t miWidth = 0;
  int32_t miPrecision = -1;
  int32_t miFlags = 0;
  char mConversion = 0;
  char mModifier = 0;
  char mHashChar = 0;
};

// A refused character is not counted, and formatting goes on, so arguments are still consumed when
// the buffer is full.
inline void Put(FormatSink& sink, int32_t c) {
  if (sink.mpCallback(sink.mpUser, c))
    ++sink.miCount;
}

// A count of zero or less writes nothing, so callers pass their padding without testing it.
inline void PutRepeated(FormatSink& sink, char c, int32_t n) {
  for (int32_t i = 0; i < n; ++i)
    Put(sink, static_cast<unsigned char>(c));
}

void PutText(FormatSink& sink, const char* text) {
  // The cast keeps bytes from 0x80 up positive; as negative values they would be taken for the end
  // mark.
  for (; *text; ++text)
    Put(sink, static_cast<unsigned char>(*text));
}

// Zero has no digits here, so FormatInteger treats it apart.
int32_t CountDigits(uint32_t magnitude, uint32_t base) {
  int32_t n = 0;
  for (; magnitude != 0; magnitude /= base)
    ++n;
  return n;
}

// Digits by recursion on the quotient: at most 32 levels, for base 2.
void PutDigits(FormatSink& sink, uint32_t magnitude, uint32_t base, const char* digits) {
  if (magnitude >= base)
    PutDigits(sink, magnitude / base, base, digits);
  Put(sink, static_cast<unsigned char>(digits[magnitude % base]));
}

void FormatString(FormatSink& sink, const Spec& spec, const char* text) {
  if (text == nullptr)
    text = "(null)";
  // The whole length is measured first, so the text needs its terminator even when a precision
  // cuts it. "abcdef" with width 6 and precision 3 gives three spaces and abc.
  int32_t n = static_cast<int32_t>(std::strlen(text));
  if (spec.miPrecision >= 0 && n > spec.miPrecision)
    n = spec.miPrecision;
  int32_t pad = spec.miWidth - n;
  bool left = (spec.miFlags & kFlagMinus) != 0;
  if (!left)
    PutRepeated(sink, ' ', pad);
  for (int32_t i = 0; i < n && text[i]; ++i)
    Put(sink, static_cast<unsigned char>(text[i]));
  if (left)
    PutRepeated(sink, ' ', pad);
}

void FormatInteger(FormatSink& sink, Spec spec, uint32_t bits, bool isSigned, uint32_t base,
                   const char* digits) {
  const int32_t value = static_cast<int32_t>(bits);
  const bool negative = isSigned && value < 0;
  // Negated as unsigned, because the lowest value has no positive counterpart in 32 signed bits:
  // 0x80000000 gives 2147483648.
  const uint32_t magnitude = negative ? 0u - bits : bits;
  const int32_t ndigits = CountDigits(magnitude, base);

  int32_t len = (bits == 0) ? 1 : ndigits;
  if (len < spec.miPrecision)
    len = spec.miPrecision;

  bool signDue = false;
  bool blankDue = false;
  if ((spec.miFlags & kFlagPlus) != 0 || negative) {
    signDue = true;
  } else if ((spec.miFlags & kFlagSpace) != 0) {
    blankDue = true;
  }
  // A sign or blank takes one place of the width, and of the precision if there is one: 42 under
  // %+5d leaves width 4 and pad 2, printing two spaces and +42.
  if (signDue || blankDue) {
    if (spec.miWidth != -1)
      --spec.miWidth;
    if (spec.miPrecision != -1)
      --spec.miPrecision;
  }

  const char* prefix = "";
  if (spec.mConversion == 'p') {
    prefix = "#";
  } else if (spec.mHashChar == '0') {
    // Raises the precision to get one leading zero: 8 under %#0o has the two digits 10 and prints
    // 010.
    if (spec.miPrecision < ndigits + 1)
      spec.miPrecision = ndigits + 1;
  } else if (spec.mHashChar == 'x') {
    prefix = "0x";
  } else if (spec.mHashChar == 'X') {
    prefix = "0X";
  }

  spec.miWidth -= static_cast<int32_t>(std::strlen(prefix));
  const int32_t pad = spec.miWidth - len;
  const bool left = (spec.miFlags & kFlagMinus) != 0;
  // A precision switches zero padding off, as it brings its own leading zeros.
  if (spec.miPrecision != -1)
    spec.miFlags &= ~kFlagZero;
  const char signChar = negative ? '-' : '+';

  // Zeros go between sign and digits, so -42 under %05d prints -0042; spaces go before the sign.
  if ((spec.miFlags & kFlagZero) != 0) {
    PutText(sink, prefix);
    if (signDue)
      Put(sink, signChar);
    else if (blankDue)
      Put(sink, ' ');
    if (!left)
      PutRepeated(sink, '0', pad);
  } else {
    if (!left)
      PutRepeated(sink, ' ', pad);
    PutText(sink, prefix);
    if (signDue)
      Put(sink, signChar);
    else if (blankDue)
      Put(sink, ' ');
  }

  // Zero prints as a single 0 without a precision. With one, its digits come from the repeated
  // zeros alone: %.3d gives 000 and %.0d gives nothing.
  if (bits == 0 && spec.miPrecision == -1) {
    Put(sink, '0');
  } else {
    PutRepeated(sink, '0', spec.miPrecision - ndigits);
    if (ndigits > 0)
      PutDigits(sink, magnitude, base, digits);
  }

  if (left)
    PutRepeated(sink, ' ', pad);
}

// Reads a width or precision: '*' takes an argument, otherwise decimal digits.
const char* ParseCount(const char* p, va_list& args, int32_t& out, int32_t none) {
  if (*p == '*') {
    out = va_arg(args, int32_t);
    return p + 1;
  }
  if (*p >= '0' && *p <= '9') {
    int32_t v = 0;
    while (*p >= '0' && *p <= '9') {
      v = v * 10 + (*p - '0');
      ++p;
    }
    out = v;
    return p;
  }
  // Leaves p where it was, so a missing count costs no character of the format.
  out = none;
  return p;
}

} // namespace

int32_t FormatToSink(const char* format, va_list argsIn, FormatSink& sink) {
  va_list args;
  // Works on a copy, so the caller's argument list is not advanced.
  va_copy(args, argsIn);
  const char* p = format ? format : "(null)";
  static const char kLower[] = "0123456789abcdef";
  static const char kUpper[] = "0123456789ABCDEF";

  while (*p) {
    if (*p != '%') {
      Put(sink, static_cast<unsigned char>(*p++));
      continue;
    }
    ++p;
    if (*p == '%') {
      Put(sink, '%');
      ++p;
      continue;
    }
    Spec spec;
    bool truncated = false;
    for (;;) {
      char c = *p;
      if (c == ' ') {
        spec.miFlags |= kFlagSpace;
      } else if (c == '+') {
        spec.miFlags |= kFlagPlus;
      } else if (c == '-') {
        spec.miFlags |= kFlagMinus;
      } else if (c == '0') {
        spec.miFlags |= kFlagZero;
      } else if (c == '#') {
        spec.miFlags |= kFlagHash;
        // A format that ends on '#' stops here, but the end mark below is still sent.
        if (p[1] == 0) {
          truncated = true;
          break;
        }
        // The character after '#' is consumed with it and picks the prefix, so the conversion
        // letter has to follow separately: 255 under %#xx prints 0xff.
        spec.mHashChar = p[1];
        ++p;
      } else {
        break;
      }
      ++p;
    }
    if (truncated)
      break;
    p = ParseCount(p, args, spec.miWidth, 0);
    // A dot without digits means precision 0; without a dot the precision stays -1.
    if (*p == '.') {
      ++p;
      p = ParseCount(p, args, spec.miPrecision, 0);
    }
    // One length letter is stepped over and does not change how the argument is read: integer
    // conversions take 32 bits.
    if (*p == 'L' || *p == 'h' || *p == 'l')
      spec.mModifier = *p++;
    if (*p == 0)
      break;
    spec.mConversion = *p++;

    switch (spec.mConversion) {
    case 'd':
    case 'i':
    case 'n':
    case 'u':
      FormatInteger(sink, spec, va_arg(args, uint32_t), true, 10, kLower);
      break;
    case 'x':
      FormatInteger(sink, spec, va_arg(args, uint32_t), false, 16, kLower);
      break;
    case 'X':
      FormatInteger(sink, spec, va_arg(args, uint32_t), false, 16, kUpper);
      break;
    case 'o':
      FormatInteger(sink, spec, va_arg(args, uint32_t), false, 8, kLower);
      break;
    case 'b':
      FormatInteger(sink, spec, va_arg(args, uint32_t), false, 2, kLower);
      break;
    case 'p':
      FormatInteger(sink, spec, va_arg(args, uint32_t), false, 16, kLower);
      break;
    case 'c':
      Put(sink, static_cast<unsigned char>(va_arg(args, int32_t) & 0xFF));
      break;
    case 's':
      FormatString(sink, spec, va_arg(args, const char*));
      break;
    default:
      break; // unknown conversion: consumes nothing, produces nothing
    }
  }
  va_end(args);
  // Sent on every way out of the loop, because the buffer callbacks write their terminator on it.
  sink.mpCallback(sink.mpUser, -1);
  return sink.miCount;
}

// ---------------------------------------------------------------------------
// Narrow buffer

namespace {

struct NarrowState {
  int32_t miLength = 0;
  int32_t miCapacity = 0;
  char* mpBuffer = nullptr;
};

// The last place is never given to a character, so the terminator fits: with capacity 4, "abcd" is
// stored as abc and the count is 3.
bool NarrowCallback(void* user, int32_t c) {
  auto* s = static_cast<NarrowState*>(user);
  if (c < 0) {
    s->mpBuffer[s->miLength] = 0;
    return false;
  }
  if (s->miLength >= s->miCapacity - 1)
    return false;
  s->mpBuffer[s->miLength++] = static_cast<char>(c);
  return true;
}

} // namespace

int32_t FormatToBufferV(char* dest, int32_t capacity, const char* format, va_list args) {
  VIX_ASSERT(dest != nullptr && capacity >= 1);
  NarrowState state{0, capacity, dest};
  FormatSink sink{&NarrowCallback, 0, &state};
  return FormatToSink(format, args, sink);
}

int32_t FormatToBuffer(char* dest, int32_t capacity, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int32_t n = FormatToBufferV(dest, capacity, format, args);
  va_end(args);
  return n;
}

// ---------------------------------------------------------------------------
// Wide buffer: UTF-8 in, 16-bit characters out. Bytes that start no valid
// sequence, and sequences cut short, become U+FFFD; the decoder then picks up
// again at the next byte. Four-byte sequences do not fit 16 bits and become
// U+FFFD once complete. At most four bytes are ever pending.

namespace {

// Capacity and length count 16-bit characters. miNeeded is the full length of the sequence being
// gathered and has a meaning only while miPending is above zero.
struct WideState {
  int32_t miLength = 0;
  int32_t miCapacity = 0;
  unsigned char mPending[4] = {0, 0, 0, 0};
  int32_t miPending = 0;
  int32_t miNeeded = 0;
  char16_t* mpBuffer = nullptr;
};

constexpr char16_t kReplacement = 0xFFFD;

bool StoreWide(WideState* s, char16_t ch) {
  if (s->miLength >= s->miCapacity - 1)
    return false;
  s->mpBuffer[s->miLength++] = ch;
  return true;
}

// The top bits of the first byte tell the length: 0xE2 is 1110 0010 and starts three bytes.
int32_t SequenceLength(unsigned char lead) {
  if (lead < 0x80)
    return 1;
  if ((lead & 0xE0) == 0xC0)
    return 2;
  if ((lead & 0xF0) == 0xE0)
    return 3;
  if ((lead & 0xF8) == 0xF0)
    return 4;
  return 0; // continuation byte or invalid lead
}

// The masks and the cast to 16 bits strip the marker bits: C3 A9 gives 0x0C0 | 0x29 = U+00E9, and
// E2 82 AC gives 0x2000 | 0x080 | 0x2C = U+20AC.
char16_t DecodePending(const WideState* s) {
  const unsigned char* b = s->mPending;
  switch (s->miNeeded) {
  case 2:
    return static_cast<char16_t>(((b[0] << 6) & 0x7FF) | (b[1] & 0x3F));
  case 3:
    return static_cast<char16_t>((b[0] << 12) | ((b[1] << 6) & 0xFFF) | (b[2] & 0x3F));
  default:
    return kReplacement;
  }
}

bool WideCallback(void* user, int32_t c) {
  auto* s = static_cast<WideState*>(user);
  if (c < 0) {
    if (s->miPending > 0) {
      StoreWide(s, kReplacement); // sequence cut short by the end of output
      s->miPending = 0;
    }
    s->mpBuffer[s->miLength] = 0;
    return false;
  }
  const auto byte = static_cast<unsigned char>(c);
  bool stored = true;
  if (s->miPending > 0) {
    if ((byte & 0xC0) == 0x80) {
      s->mPending[s->miPending++] = byte;
      // A byte that is only kept back is reported as accepted, so the count runs over input bytes,
      // not stored characters: C3 A9 counts as 2.
      if (s->miPending < s->miNeeded)
        return true;
      char16_t ch = DecodePending(s);
      s->miPending = 0;
      return StoreWide(s, ch);
    }
    // The pending sequence was interrupted: replace it, then resynchronise here.
    stored = StoreWide(s, kReplacement);
    s->miPending = 0;
  }
  const int32_t need = SequenceLength(byte);
  // This byte may follow a replacement written just above; it counts only if both were stored.
  if (need == 1)
    return StoreWide(s, byte) && stored;
  if (need == 0)
    return StoreWide(s, kReplacement) && stored;
  s->mPending[0] = byte;
  s->miPending = 1;
  s->miNeeded = need;
  return stored;
}

} // namespace

int32_t FormatToWideBufferV(char16_t* dest, int32_t sizeBytes, const char* format, va_list args) {
  VIX_ASSERT(dest != nullptr && sizeBytes >= 2);
  WideState state;
  // The size comes in bytes; an odd last byte stays unused.
  state.miCapacity = sizeBytes / 2;
  state.mpBuffer = dest;
  FormatSink sink{&WideCallback, 0, &state};
  return FormatToSink(format, args, sink);
}

int32_t FormatToWideBuffer(char16_t* dest, int32_t sizeBytes, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int32_t n = FormatToWideBufferV(dest, sizeBytes, format, args);
  va_end(args);
  return n;
}

// ---------------------------------------------------------------------------
// Console

namespace {

// Each character is a vixprintf call of its own, which also flushes the output each time. The end
// mark needs no action.
bool ConsoleCallback(void*, int32_t c) {
  if (c < 0)
    return false;
  vixprintf("%c", c);
  return true;
}

// Both views share the same 600 bytes, so a result from either function below is lost at the next
// call of either one and must be copied to be kept.
union SharedOutput {
  char16_t mWide[300];
  char mNarrow[600];
};
SharedOutput gSharedOutput;

} // namespace

int32_t FormatToConsoleV(const char* format, va_list args) {
  FormatSink sink{&ConsoleCallback, 0, nullptr};
  return FormatToSink(format, args, sink);
}

int32_t FormatToConsole(const char* format, ...) {
  va_list args;
  va_start(args, format);
  int32_t n = FormatToConsoleV(format, args);
  va_end(args);
  return n;
}

const char16_t* FormatWideString(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // sizeof gives 600 bytes, the unit this function expects, which leaves room for 299 characters
  // and the terminator.
  FormatToWideBufferV(gSharedOutput.mWide, sizeof(gSharedOutput.mWide), format, args);
  va_end(args);
  return gSharedOutput.mWide;
}

const char* FormatNarrowString(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatToBufferV(gSharedOutput.mNarrow, sizeof(gSharedOutput.mNarrow), format, args);
  va_end(args);
  return gSharedOutput.mNarrow;
}

// Counts 16-bit units up to the zero, which must be present.
int32_t WideStringLength(const char16_t* text) {
  int32_t n = 0;
  while (text[n] != 0)
    ++n;
  return n;
}

} // namespace vix
