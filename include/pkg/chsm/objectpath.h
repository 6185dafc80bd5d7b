// Object paths: "/Machine/Trigger/Swap"-style texts of at most 256
// characters naming a component of a state-machine tree, read element by
// element ("/" name, "." name, "[" name "]").
#pragma once

#include "vix/kernel/string_views.h"

#include <cstddef>

namespace vix {

namespace chsm {
class Component;
}

class ObjectPath {
public:
  static constexpr size_t kMaxLength = 256;

  enum EElementKind { EPATH_NONE = 0, EPATH_SLASH = 1, EPATH_DOT = 2, EPATH_BRACKET = 3 };

  class Iterator {
  public:
    explicit Iterator(const ObjectPath& path);

    bool IsValid() const { return miPosition != -1; }
    EElementKind GetKind() const { return meKind; }
    PieceString GetName() const { return mName; }
    // An unmatched "[" stops the program ("Bad Path!, unmatched []").
    void Next();

  private:
    void ReadName();

    const ObjectPath* mpPath;
    PieceString mName;
    EElementKind meKind;
    long miPosition;
  };

  ObjectPath();
  // Keeps at most the first 256 characters.
  ObjectPath(const PieceString& text);
  ObjectPath(const char* text) : ObjectPath(PieceString(text ? text : "")) {}
  // The path of the component from its root; the empty path for null, and for
  // a path longer than 256 characters (with a "WARNING: " line).
  explicit ObjectPath(const chsm::Component* component);

  const char* c_str() const { return mText; }
  size_t length() const { return miLength; }
  PieceString Piece() const { return PieceString(mText, miLength); }

  Iterator Begin() const { return Iterator(*this); }
  EElementKind GetLastKind() const;
  // The text before the last occurrence of the last element's separator.
  ObjectPath GetParentPath() const;
  // A copy with the element added (cut to 256 characters).
  ObjectPath Append(EElementKind kind, const PieceString& name) const;

private:
  void Assign(const PieceString& text);

  char mText[kMaxLength + 1];
  size_t miLength;
};

} // namespace vix
