/*
 * Stores a component path as text in a fixed buffer and splits it into elements, each a name and
 * the kind of separator before it. The iterator walks the text from front to back by offset, with
 * -1 marking the end, and GetParentPath relies on it to find the last element's kind. It keeps a
 * pointer to the path, which must outlive it and stay unchanged during the walk. Assigned text
 * beyond kMaxLength is cut.
 */
#include "pkg/chsm/objectpath.h"

#include "pkg/chsm/component.h"
#include "vix/kernel/debug.h"

#include <cstdio>
#include <cstring>

namespace vix {

namespace {

bool EndsName(char c, bool bracketEnds) {
  return c == '.' || c == '/' || c == '[' || (bracketEnds && c == ']');
}

char Separator(ObjectPath::EElementKind kind) {
  switch (kind) {
  case ObjectPath::EPATH_SLASH: return '/';
  case ObjectPath::EPATH_DOT: return '.';
  case ObjectPath::EPATH_BRACKET: return '[';
  default: return '\0';
  }
}

} // namespace

// A path without a leading separator counts its first element as EPATH_SLASH, so "a/b" and "/a/b"
// give the same elements.
ObjectPath::Iterator::Iterator(const ObjectPath& path)
    : mpPath(&path), meKind(EPATH_SLASH), miPosition(0) {
  const char* text = path.mText;
  switch (text[0]) {
  case '/': miPosition = 1; break;
  case '.': meKind = EPATH_DOT; miPosition = 1; break;
  case '[': meKind = EPATH_BRACKET; miPosition = 1; break;
  default: break;
  }
  if (size_t(miPosition) >= path.miLength) {
    miPosition = -1;
    return;
  }
  // The first element's name ends at any separator, "]" included.
  size_t end = size_t(miPosition);
  while (end < path.miLength && !EndsName(text[end], true))
    ++end;
  mName = PieceString(text + miPosition, end - size_t(miPosition));
  // A first element written in brackets is closed by its "]": the next
  // element starts after it (read as a separator it would open an element
  // that never closes).
  if (meKind == EPATH_BRACKET && end < path.miLength && text[end] == ']')
    ++end;
  miPosition = long(end);
}

// In a well-formed path miPosition rests on the separator before the next element, or at the
// length. For "a/b[c].d" it goes 1, 3, 6, 8 while the names are a, b, c, d; the following call
// sets -1.
void ObjectPath::Iterator::Next() {
  if (miPosition == -1)
    return;
  const char* text = mpPath->mText;
  if (size_t(miPosition) >= mpPath->miLength) {
    miPosition = -1;
    mName = PieceString();
    meKind = EPATH_NONE;
    return;
  }
  switch (text[miPosition]) {
  case '.': meKind = EPATH_DOT; break;
  case '/': meKind = EPATH_SLASH; break;
  case '[': meKind = EPATH_BRACKET; break;
  default: break;
  }
  ++miPosition;
  ReadName();
}

void ObjectPath::Iterator::ReadName() {
  const char* text = mpPath->mText;
  const size_t length = mpPath->miLength;
  size_t begin = size_t(miPosition);
  if (meKind == EPATH_BRACKET) {
    // A bracketed name runs to the first "]", so here it may hold dots and slashes: "a[b.c]" gives
    // b.c.
    const char* close =
        begin <= length ? static_cast<const char*>(std::memchr(text + begin, ']', length - begin)) : nullptr;
    VIX_ASSERT_MSG(close != nullptr, "Bad Path!, unmatched []");
    mName = PieceString(text + begin, size_t(close - text) - begin);
    miPosition = long(close - text) + 1;
    return;
  }
  size_t end = begin;
  while (end < length && !EndsName(text[end], false))
    ++end;
  mName = PieceString(text + begin, end - begin);
  miPosition = long(end);
}

ObjectPath::ObjectPath() : miLength(0) { mText[0] = '\0'; }

ObjectPath::ObjectPath(const PieceString& text) : miLength(0) { Assign(text); }

ObjectPath::ObjectPath(const chsm::Component* component) : miLength(0) {
  mText[0] = '\0';
  char scratch[kMaxLength + 1];
  // Walks up to the root, putting each name in front: "/b" becomes "/a/b". The scratch buffer is
  // needed because snprintf must not read from the buffer it writes.
  for (const chsm::Component* node = component; node != nullptr; node = node->GetParent()) {
    const char* name = node->GetName().c_str();
    int written = std::snprintf(scratch, sizeof(scratch), "/%s%s", name ? name : "", mText);
    // snprintf returns the length the full text needs, so this catches truncation; the path is
    // then emptied, not left incomplete.
    if (written < 0 || size_t(written) > kMaxLength) {
      vixprintf("WARNING: object path of <%s> is longer than %d characters\n",
                component->GetName().c_str() ? component->GetName().c_str() : "", int(kMaxLength));
      mText[0] = '\0';
      miLength = 0;
      return;
    }
    std::memcpy(mText, scratch, size_t(written) + 1);
    miLength = size_t(written);
  }
}

void ObjectPath::Assign(const PieceString& text) {
  miLength = text.length() < kMaxLength ? text.length() : kMaxLength;
  if (miLength != 0)
    std::memcpy(mText, text.data(), miLength);
  mText[miLength] = '\0';
}

ObjectPath::EElementKind ObjectPath::GetLastKind() const {
  EElementKind kind = EPATH_NONE;
  for (Iterator it = Begin(); it.IsValid(); it.Next())
    kind = it.GetKind();
  return kind;
}

// Cuts before the last separator of the last element's kind: "/a/b[c]" gives "/a/b", while "/a"
// and "a" both give an empty path.
ObjectPath ObjectPath::GetParentPath() const {
  const char separator = Separator(GetLastKind());
  if (separator == '\0')
    return ObjectPath();
  const char* last = std::strrchr(mText, separator);
  if (last == nullptr)
    return ObjectPath();
  return ObjectPath(PieceString(mText, size_t(last - mText)));
}

ObjectPath ObjectPath::Append(EElementKind kind, const PieceString& name) const {
  if (kind == EPATH_NONE)
    return *this;
  char buffer[kMaxLength + 1];
  const char* format = kind == EPATH_SLASH ? "%s/%.*s" : kind == EPATH_DOT ? "%s.%.*s" : "%s[%.*s]";
  int written = std::snprintf(buffer, sizeof(buffer), format, mText, int(name.length()),
                              name.data() ? name.data() : "");
  // The returned count can exceed the buffer, so it is limited to the characters really kept.
  size_t kept = written < 0 ? 0 : (size_t(written) < kMaxLength ? size_t(written) : kMaxLength);
  return ObjectPath(PieceString(buffer, kept));
}

} // namespace vix
