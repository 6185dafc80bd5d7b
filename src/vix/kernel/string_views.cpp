/*
 * Implements views over text of known length and a writer over a caller's fixed buffer. A piece is
 * a run of bytes that need not end in a terminator, so its searches go by length and return npos
 * on failure. The writer keeps its length in a variable of the owner and ends its text with a zero
 * byte after each change. Assigning, appending and replacing cut what does not fit, while
 * formatting empties the buffer instead.
 */
#include "vix/kernel/string_views.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace vix {

namespace {

bool MatchesAt(const char* data, size_t at, const char* text, size_t len) {
  // An empty text matches everywhere, and memcmp is not called with a pointer that could be null.
  return len == 0 || std::memcmp(data + at, text, len) == 0;
}

bool InSet(const ConstString& set, char c) {
  return c != '\0' && std::memchr(set.c_str(), c, set.length()) != nullptr;
}

} // namespace

///////////////////////////////////////////////////////////////////////////////
// PieceString

PieceString::PieceString(const char* text)
    : mData(text ? text : ""), mLength(text ? static_cast<uint32_t>(std::strlen(text)) : 0) {}

// Orders by unsigned bytes, then puts the shorter piece first, so "ab" comes before "abc". The
// result is exactly -1, 0 or 1.
int PieceString::compare(const PieceString& other) const {
  size_t common = std::min<size_t>(mLength, other.mLength);
  if (common > 0) {
    int r = std::memcmp(mData, other.mData, common);
    if (r != 0)
      return r < 0 ? -1 : 1;
  }
  if (mLength == other.mLength)
    return 0;
  return mLength < other.mLength ? -1 : 1;
}

// Out-of-range arguments are clamped. Comparing n with the rest, not pos + n with the length,
// keeps npos from overflowing: on "hello", substr(3, npos) has a rest of 2 and gives "lo".
PieceString PieceString::substr(size_t pos, size_t n) const {
  if (pos > mLength)
    pos = mLength;
  size_t rest = mLength - pos;
  if (n > rest)
    n = rest;
  return PieceString(mData ? mData + pos : mData, n);
}

size_t PieceString::find(char c, size_t pos) const {
  for (size_t i = pos; i < mLength; ++i)
    if (mData[i] == c)
      return i;
  return npos;
}

// Counts in the half-open range from "from" up to but not including "to".
size_t PieceString::count(char c, size_t from, size_t to) const {
  to = std::min<size_t>(to, mLength);
  size_t n = 0;
  for (size_t i = from; i < to; ++i)
    if (mData[i] == c)
      ++n;
  return n;
}

size_t PieceString::find(const char* text, size_t pos, size_t len) const {
  if (len == npos)
    len = text ? std::strlen(text) : 0;
  // A start of npos is refused here because i + len would wrap round to a small number and pass
  // the loop's test.
  if (pos == npos || len > mLength)
    return npos;
  for (size_t i = pos; i + len <= mLength; ++i)
    if (MatchesAt(mData, i, text, len))
      return i;
  return npos;
}

size_t PieceString::find(const PieceString& text, size_t pos) const {
  return find(text.data(), pos, text.length());
}

size_t PieceString::rfind(char c, size_t pos) const {
  if (mLength == 0)
    return npos;
  // The index starts one too high and is lowered before use, so position 0 is still visited and
  // the unsigned counter does not wrap inside the loop. Taking the minimum before adding 1 does
  // the same for npos.
  for (size_t i = std::min<size_t>(pos, mLength - 1) + 1; i-- > 0;)
    if (mData[i] == c)
      return i;
  return npos;
}

size_t PieceString::rfind(const char* text, size_t pos, size_t len) const {
  if (len == npos)
    len = text ? std::strlen(text) : 0;
  if (mLength == 0 || len > mLength)
    return npos;
  // The search starts no later than where the whole text still fits: for "bc" in "abcabc" that is
  // 6 - 2 = 4, where it matches.
  size_t start = std::min<size_t>({pos, mLength - 1, mLength - len});
  for (size_t i = start + 1; i-- > 0;)
    if (MatchesAt(mData, i, text, len))
      return i;
  return npos;
}

size_t PieceString::rfind(const PieceString& text, size_t pos) const {
  return rfind(text.data(), pos, text.length());
}

size_t PieceString::find_first_of(const ConstString& set, size_t pos) const {
  for (size_t i = pos; i < mLength; ++i)
    if (InSet(set, mData[i]))
      return i;
  return npos;
}

size_t PieceString::find_last_of(const ConstString& set, size_t pos) const {
  if (mLength == 0)
    return npos;
  for (size_t i = std::min<size_t>(pos, mLength - 1) + 1; i-- > 0;)
    if (InSet(set, mData[i]))
      return i;
  return npos;
}

///////////////////////////////////////////////////////////////////////////////
// ConstString

ConstString::ConstString(const char* text)
    : mText(text ? text : ""), mLength(text ? static_cast<uint32_t>(std::strlen(text)) : 0) {}

///////////////////////////////////////////////////////////////////////////////
// WritableString

WritableString::WritableString(char* buffer, size_t size, uint32_t* plength)
    : mBuffer(buffer), mpLength(plength), mCapacity(static_cast<uint32_t>(size - 1)) {
  // One byte of the size is set aside for the terminator, so the size must be at least 1.
  mBuffer[mCapacity] = '\0';
  // A view narrower than the owner's text keeps the length within the view,
  // so that later appends can never run past the buffer.
  if (*mpLength > mCapacity)
    *mpLength = mCapacity;
}

// The length is not checked here; callers must first clamp it to the capacity, or the terminator
// lands outside the buffer.
void WritableString::SetLength(size_t length) {
  *mpLength = static_cast<uint32_t>(length);
  mBuffer[length] = '\0';
}

WritableString& WritableString::operator=(const PieceString& text) {
  size_t n = std::min<size_t>(mCapacity, text.length());
  // The source may be a part of this same buffer, so the copy must allow overlap.
  if (n > 0)
    std::memmove(mBuffer, text.data(), n);
  SetLength(n);
  return *this;
}

// Copies the characters, not the view: both writers stay on their own buffers.
WritableString& WritableString::operator=(const WritableString& other) {
  return *this = other.Piece();
}

WritableString& WritableString::operator+=(const PieceString& text) {
  size_t length = *mpLength;
  // The length never exceeds the capacity, so this subtraction cannot wrap.
  size_t n = std::min<size_t>(mCapacity - length, text.length());
  if (n > 0)
    std::memmove(mBuffer + length, text.data(), n);
  SetLength(length + n);
  return *this;
}

WritableString& WritableString::operator+=(char c) { return *this += PieceString(&c, 1); }

void WritableString::replace(size_t pos, size_t n, const PieceString& text) {
  size_t length = *mpLength;
  // A range that does not lie within the text leaves it unchanged.
  if (pos > length || n > length - pos)
    return;
  // The replacement may be a part of this buffer, which the tail move below
  // would overwrite: take a copy first.
  std::string copy;
  PieceString with = text;
  if (text.data() >= mBuffer && text.data() < mBuffer + mCapacity + 1) {
    copy.assign(text.data(), text.length());
    with = PieceString(copy.data(), copy.size());
  }
  size_t textlen = with.length();
  size_t tail = length - pos - n;
  // The tail gives way first, then the new text. With a capacity of 8, replacing two characters at
  // 1 in "abcdef" by "VWXYZ" needs 1 + 5 + 3 = 9, so the tail shrinks to 2 and the result is
  // "aVWXYZde".
  if (pos + textlen + tail > mCapacity)
    tail = (pos + textlen < mCapacity) ? mCapacity - pos - textlen : 0;
  if (pos + textlen > mCapacity)
    textlen = mCapacity - pos;
  // The tail moves before the new text is written, since a longer replacement covers the tail's
  // old place.
  if (tail > 0)
    std::memmove(mBuffer + pos + textlen, mBuffer + pos + n, tail);
  if (textlen > 0)
    std::memcpy(mBuffer + pos, with.data(), textlen);
  SetLength(pos + textlen + tail);
}

void WritableString::format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  int written = std::vsnprintf(mBuffer, size_t(mCapacity) + 1, fmt, args);
  va_end(args);
  // vsnprintf returns the length the full text needs, so a value above the capacity means it was
  // cut.
  if (written < 0 || static_cast<size_t>(written) > mCapacity)
    SetLength(0);
  else
    SetLength(static_cast<size_t>(written));
}

} // namespace vix
