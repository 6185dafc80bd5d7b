// Non-owning string views: PieceString (a character range, not necessarily
// terminated, with searches and substrings), ConstString (a terminated text
// and its length) and WritableString (a bounded writer over a caller's buffer
// and length word, always terminated).
#pragma once

#include <cstddef>
#include <cstdint>

namespace vix {

class PieceString;
class ConstString;

namespace detail {

// The searches and substrings shared by every view; Derived supplies Piece().
template <typename Derived> class PieceSearches {
public:
  static constexpr size_t npos = static_cast<size_t>(-1);

  PieceString substr(size_t pos = 0, size_t n = npos) const;
  size_t find(char c, size_t pos = 0) const;
  size_t count(char c, size_t from, size_t to) const;
  size_t find(const char* text, size_t pos, size_t len = npos) const;
  size_t find(const PieceString& text, size_t pos = 0) const;
  size_t rfind(char c, size_t pos = npos) const;
  size_t rfind(const char* text, size_t pos, size_t len = npos) const;
  size_t rfind(const PieceString& text, size_t pos = npos) const;
  size_t find_last_of(char c, size_t pos = npos) const;
  size_t find_first_of(const ConstString& set, size_t pos = 0) const;
  size_t find_last_of(const ConstString& set, size_t pos = npos) const;

private:
  PieceString View() const;
};

} // namespace detail

// A character range {data, length}. The empty piece has a null pointer.
class PieceString {
public:
  static constexpr size_t npos = static_cast<size_t>(-1);

  PieceString() : mData(nullptr), mLength(0) {}
  PieceString(const char* data, size_t length)
      : mData(data), mLength(static_cast<uint32_t>(length)) {}
  // A null text gives "" with length 0.
  PieceString(const char* text);

  const char* data() const { return mData; }
  size_t length() const { return mLength; }
  size_t size() const { return mLength; }
  bool empty() const { return mLength == 0; }
  const char* begin() const { return mData; }
  const char* end() const { return mData + mLength; }

  // Byte order as unsigned characters; on a common prefix the shorter sorts
  // first. Returns -1, 0 or 1.
  int compare(const PieceString& other) const;

  friend bool operator==(const PieceString& a, const PieceString& b) { return a.compare(b) == 0; }
  friend bool operator!=(const PieceString& a, const PieceString& b) { return a.compare(b) != 0; }
  friend bool operator<(const PieceString& a, const PieceString& b) { return a.compare(b) < 0; }
  friend bool operator<=(const PieceString& a, const PieceString& b) { return a.compare(b) <= 0; }
  friend bool operator>(const PieceString& a, const PieceString& b) { return a.compare(b) > 0; }
  friend bool operator>=(const PieceString& a, const PieceString& b) { return a.compare(b) >= 0; }

  // The searches; positions out of range are clamped or answered with npos.
  size_t find(char c, size_t pos = 0) const;
  size_t count(char c, size_t from, size_t to) const;
  size_t find(const char* text, size_t pos, size_t len = npos) const;
  size_t find(const PieceString& text, size_t pos = 0) const;
  size_t rfind(char c, size_t pos = npos) const;
  size_t rfind(const char* text, size_t pos, size_t len = npos) const;
  size_t rfind(const PieceString& text, size_t pos = npos) const;
  size_t find_last_of(char c, size_t pos = npos) const { return rfind(c, pos); }
  size_t find_first_of(const ConstString& set, size_t pos = 0) const;
  size_t find_last_of(const ConstString& set, size_t pos = npos) const;
  PieceString substr(size_t pos = 0, size_t n = npos) const;

private:
  const char* mData;
  uint32_t mLength;
};

// A terminated text with its length; never null.
class ConstString : public detail::PieceSearches<ConstString> {
public:
  ConstString() : mText(""), mLength(0) {}
  // A null text gives "" with length 0.
  ConstString(const char* text);
  ConstString(const char* text, size_t length) : mText(text), mLength(static_cast<uint32_t>(length)) {}

  const char* c_str() const { return mText; }
  const char* data() const { return mText; }
  size_t length() const { return mLength; }
  bool empty() const { return mLength == 0; }
  const char* begin() const { return mText; }
  const char* end() const { return mText + mLength; }

  operator PieceString() const { return Piece(); }
  PieceString Piece() const { return PieceString(mText, mLength); }

  friend bool operator==(const ConstString& a, const PieceString& b) { return a.Piece() == b; }
  friend bool operator!=(const ConstString& a, const PieceString& b) { return a.Piece() != b; }
  friend bool operator<(const ConstString& a, const PieceString& b) { return a.Piece() < b; }
  friend bool operator<=(const ConstString& a, const PieceString& b) { return a.Piece() <= b; }
  friend bool operator>(const ConstString& a, const PieceString& b) { return a.Piece() > b; }
  friend bool operator>=(const ConstString& a, const PieceString& b) { return a.Piece() >= b; }
  // Two of them compare as their texts; these exact forms keep the
  // comparison from meeting its own reversed form.
  friend bool operator==(const ConstString& a, const ConstString& b) { return a.Piece() == b.Piece(); }
  friend bool operator!=(const ConstString& a, const ConstString& b) { return a.Piece() != b.Piece(); }
  friend bool operator<(const ConstString& a, const ConstString& b) { return a.Piece() < b.Piece(); }

private:
  const char* mText;
  uint32_t mLength;
};

// A bounded writer over a buffer of `size` bytes and the owner's length word:
// at most size - 1 characters plus a terminator are ever stored.
class WritableString : public detail::PieceSearches<WritableString> {
public:
  WritableString(char* buffer, size_t size, uint32_t* plength);
  WritableString(const WritableString&) = default;

  const char* c_str() const { return mBuffer; }
  // Characters currently held (same as length()).
  size_t size() const { return *mpLength; }
  size_t length() const { return *mpLength; }
  size_t capacity() const { return mCapacity; }
  const char* begin() const { return mBuffer; }
  const char* end() const { return mBuffer + *mpLength; }

  operator PieceString() const { return Piece(); }
  operator ConstString() const { return ConstString(mBuffer, *mpLength); }
  PieceString Piece() const { return PieceString(mBuffer, *mpLength); }

  friend bool operator==(const WritableString& a, const PieceString& b) { return a.Piece() == b; }
  friend bool operator!=(const WritableString& a, const PieceString& b) { return a.Piece() != b; }
  friend bool operator<(const WritableString& a, const PieceString& b) { return a.Piece() < b; }
  friend bool operator<=(const WritableString& a, const PieceString& b) { return a.Piece() <= b; }
  friend bool operator>(const WritableString& a, const PieceString& b) { return a.Piece() > b; }
  friend bool operator>=(const WritableString& a, const PieceString& b) { return a.Piece() >= b; }

  // Copies the first min(capacity, length) characters.
  WritableString& operator=(const PieceString& text);
  // Copies the other view's text (the view itself is not rebound).
  WritableString& operator=(const WritableString& other);
  // Appends what fits.
  WritableString& operator+=(const PieceString& text);
  WritableString& operator+=(char c);
  // Replaces the n characters at pos with text, cutting what does not fit;
  // nothing changes when the range lies past the current length.
  void replace(size_t pos, size_t n, const PieceString& text);
  // printf-style; a text longer than the capacity (or a formatting error)
  // leaves the string empty.
  void format(const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
  void SetLength(size_t length);

  char* mBuffer;
  uint32_t* mpLength;
  uint32_t mCapacity;
};

namespace detail {

template <typename D> PieceString PieceSearches<D>::View() const {
  return static_cast<const D*>(this)->Piece();
}
template <typename D> PieceString PieceSearches<D>::substr(size_t pos, size_t n) const {
  return View().substr(pos, n);
}
template <typename D> size_t PieceSearches<D>::find(char c, size_t pos) const {
  return View().find(c, pos);
}
template <typename D> size_t PieceSearches<D>::count(char c, size_t from, size_t to) const {
  return View().count(c, from, to);
}
template <typename D> size_t PieceSearches<D>::find(const char* text, size_t pos, size_t len) const {
  return View().find(text, pos, len);
}
template <typename D> size_t PieceSearches<D>::find(const PieceString& text, size_t pos) const {
  return View().find(text, pos);
}
template <typename D> size_t PieceSearches<D>::rfind(char c, size_t pos) const {
  return View().rfind(c, pos);
}
template <typename D> size_t PieceSearches<D>::rfind(const char* text, size_t pos, size_t len) const {
  return View().rfind(text, pos, len);
}
template <typename D> size_t PieceSearches<D>::rfind(const PieceString& text, size_t pos) const {
  return View().rfind(text, pos);
}
template <typename D> size_t PieceSearches<D>::find_last_of(char c, size_t pos) const {
  return View().rfind(c, pos);
}
template <typename D>
size_t PieceSearches<D>::find_first_of(const ConstString& set, size_t pos) const {
  return View().find_first_of(set, pos);
}
template <typename D>
size_t PieceSearches<D>::find_last_of(const ConstString& set, size_t pos) const {
  return View().find_last_of(set, pos);
}

} // namespace detail

} // namespace vix
