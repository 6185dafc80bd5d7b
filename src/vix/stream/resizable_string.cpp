/*
 * An owning, growable char string keeps its text in one heap block of mCapacity + 1 chars, so the
 * terminator fits after mLength. An empty string may have no block at all until a call needs room,
 * which is why several methods test mpData or mCapacity first. Assign, Append and Replace accept
 * text that lies inside the string itself, so they copy or memmove it before its bytes are freed
 * or overwritten.
 */
#include "vix/stream/resizable_string.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace vix {

ResizableString::ResizableString(const char* text) : ResizableString(PieceString(text)) {}

ResizableString::ResizableString(const PieceString& text) {
  if (text.length() > 0)
    Assign(text);
}

ResizableString::ResizableString(const ResizableString& other) : ResizableString(other.Piece()) {}

ResizableString& ResizableString::operator=(const ResizableString& other) {
  Assign(other);
  return *this;
}

ResizableString::~ResizableString() {
  delete[] mpData;
}

// Only the first keep chars survive, so keep must not exceed the old length or the new capacity;
// mLength is left to the caller.
void ResizableString::Regrow(size_t capacity, size_t keep) {
  char* block = new char[capacity + 1];
  if (keep > 0)
    std::memcpy(block, mpData, keep);
  block[keep] = '\0';
  delete[] mpData;
  mpData = block;
  mCapacity = static_cast<uint32_t>(capacity);
}

void ResizableString::Reserve(size_t n) {
  if (n > mCapacity)
    Regrow(n, mLength);
}

void ResizableString::Assign(const PieceString& text) {
  const size_t n = text.length();
  if (n > mCapacity) {
    // The old text is dropped; the source may lie in it, so free it last.
    char* block = new char[n + 1];
    std::memcpy(block, text.data(), n);
    delete[] mpData;
    mpData = block;
    mCapacity = static_cast<uint32_t>(n);
  } else if (n > 0) {
    std::memmove(mpData, text.data(), n);
  }
  mLength = static_cast<uint32_t>(n);
  if (mpData)
    mpData[n] = '\0';
}

void ResizableString::Assign(const char* text) {
  Assign(PieceString(text));
}

void ResizableString::Assign(const ResizableString& text) {
  if (&text != this)
    Assign(text.Piece());
}

void ResizableString::Append(const PieceString& text) {
  const size_t n = text.length();
  if (n == 0)
    return;
  if (mLength + n > mCapacity) {
    // The text may be part of this string: keep the old block until it is copied.
    char* old = mpData;
    // Room for twice the old length keeps repeated appends from reallocating each time: length 10
    // plus 5 chars gives capacity 25 in a block of 26.
    char* block = new char[n + 2 * size_t(mLength) + 1];
    if (mLength > 0)
      std::memcpy(block, old, mLength);
    std::memcpy(block + mLength, text.data(), n);
    mpData = block;
    mCapacity = static_cast<uint32_t>(n + 2 * size_t(mLength));
    delete[] old;
  } else {
    std::memmove(mpData + mLength, text.data(), n);
  }
  mLength += static_cast<uint32_t>(n);
  mpData[mLength] = '\0';
}

void ResizableString::Append(const char* text) {
  Append(PieceString(text));
}

void ResizableString::Append(char c) {
  Append(PieceString(&c, 1));
}

void ResizableString::Replace(size_t pos, size_t count, const PieceString& text) {
  if (pos + count > mLength)
    return;
  // A text taken from this string is copied before the string moves.
  std::string own;
  PieceString source = text;
  if (Holds(text.data())) {
    own.assign(text.data(), text.length());
    source = PieceString(own.data(), own.size());
  }
  // Replacing 2 chars at 1 of "abcdef" with "XYZ" gives tail 3 and needed 7: "def" moves from
  // index 3 to 4, leaving "aXYZdef".
  const size_t tail = mLength - pos - count;
  const size_t needed = mLength - count + source.length();
  if (needed > mCapacity)
    Regrow(needed * 2, mLength);
  if (mpData == nullptr)
    return; // empty string, empty range, empty text
  std::memmove(mpData + pos + source.length(), mpData + pos + count, tail);
  if (source.length() > 0)
    std::memcpy(mpData + pos, source.data(), source.length());
  mLength = static_cast<uint32_t>(needed);
  mpData[mLength] = '\0';
}

int ResizableString::Format(const char* format, ...) {
  WritableView(); // makes sure there is a block
  va_list args;
  va_start(args, format);
  va_list again;
  // The first vsnprintf uses up args, so a second pass needs its own copy.
  va_copy(again, args);
  int n = std::vsnprintf(mpData, size_t(mCapacity) + 1, format, args);
  va_end(args);
  if (n >= 0 && size_t(n) > mCapacity) {
    // Nothing is kept, because the second pass prints the whole text again.
    Regrow(size_t(n), 0);
    n = std::vsnprintf(mpData, size_t(mCapacity) + 1, format, again);
  }
  va_end(again);
  if (n < 0)
    n = 0;
  mLength = static_cast<uint32_t>(n);
  mpData[mLength] = '\0';
  return n;
}

// The view points at this block and at mLength, so it goes stale once the string regrows or is
// destroyed.
WritableString ResizableString::WritableView() {
  if (mCapacity == 0)
    Regrow(64, 0);
  return WritableString(mpData, size_t(mCapacity) + 1, &mLength);
}

} // namespace vix
