// ResizableString: a growable text in one block from the global allocation
// operators, always followed by a zero byte. Appending grows the block
// geometrically (new capacity: appended length + twice the current length).
#pragma once

#include "vix/kernel/string_views.h"

#include <cstddef>
#include <cstdint>

namespace vix {

class ResizableString : public detail::PieceSearches<ResizableString> {
public:
  ResizableString() = default;
  // A copy of the text; the capacity is exactly its length.
  ResizableString(const char* text);
  ResizableString(const PieceString& text);
  ResizableString(const ResizableString& other);
  ResizableString& operator=(const ResizableString& other);
  ~ResizableString();

  // The text, or "" before anything was stored.
  const char* c_str() const { return mpData ? mpData : ""; }
  size_t length() const { return mLength; }
  size_t size() const { return mLength; }
  // Characters the block holds besides its zero byte.
  size_t capacity() const { return mCapacity; }

  PieceString Piece() const { return PieceString(c_str(), mLength); }
  operator PieceString() const { return Piece(); }
  operator ConstString() const { return ConstString(c_str(), mLength); }

  int compare(const PieceString& other) const { return Piece().compare(other); }
  friend bool operator==(const ResizableString& a, const PieceString& b) { return a.Piece() == b; }
  friend bool operator!=(const ResizableString& a, const PieceString& b) { return a.Piece() != b; }
  friend bool operator<(const ResizableString& a, const PieceString& b) { return a.Piece() < b; }
  friend bool operator<=(const ResizableString& a, const PieceString& b) { return a.Piece() <= b; }
  friend bool operator>(const ResizableString& a, const PieceString& b) { return a.Piece() > b; }
  friend bool operator>=(const ResizableString& a, const PieceString& b) { return a.Piece() >= b; }

  // Grows the block to at least n characters, keeping the text.
  void Reserve(size_t n);
  // Replaces the text; a block that is too small is replaced by one of
  // exactly the new length.
  void Assign(const char* text);
  void Assign(const PieceString& text);
  void Assign(const ResizableString& text);
  void Append(const PieceString& text);
  void Append(const char* text);
  void Append(char c);
  // Replaces count characters at pos; nothing happens when the range runs
  // past the end.
  void Replace(size_t pos, size_t count, const PieceString& text);
  // printf-style; the block grows to exactly the formatted length when the
  // text does not fit. Returns the formatted length.
  int Format(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // A bounded writer over the block (capacity + 1 bytes) and the length; a
  // string without a block first gets one of 64 characters.
  WritableString WritableView();

private:
  // Moves to a new block of the given capacity, keeping the first `keep`
  // characters, and frees the old block.
  void Regrow(size_t capacity, size_t keep);
  bool Holds(const char* p) const { return mpData && p >= mpData && p <= mpData + mCapacity; }

  char* mpData = nullptr;
  uint32_t mLength = 0;
  uint32_t mCapacity = 0;
};

} // namespace vix
