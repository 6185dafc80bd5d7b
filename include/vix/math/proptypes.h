// Type names, codes and text forms of the maths value types as properties.
// Numbers are printed with "%g" and read with the C runtime's scanning, both
// in the "C" locale whatever the process locale is. Components that a text
// does not supply are zero (a matrix keeps the identity's elements, a
// transform node its default position, rotation and scale).
#pragma once

#include "vix/kernel/fixed_string.h"
#include "vix/math/matrix4.h"
#include "vix/math/transform.h"
#include "vix/math/vector.h"

namespace vix {

template <typename T> struct PropType;

// ToString replaces the text with the value's text form. GetValueSet gives no
// value set: a null list and a count of 0.
template <> struct PropType<TVector2<float>> {
  static const char* GetTypeName() { return "VEC2REAL"; }
  static int GetTypeCode() { return 12; }
  static void ToString(const TVector2<float>& value, FixedString<1024>& text);
  static TVector2<float> FromString(const char* text);
  static void GetValueSet(const TVector2<float>*& list, int& count) { list = nullptr, count = 0; }
};

template <> struct PropType<TVector3<float>> {
  static const char* GetTypeName() { return "VEC3FLOAT"; }
  static int GetTypeCode() { return 13; }
  static void ToString(const TVector3<float>& value, FixedString<1024>& text);
  static TVector3<float> FromString(const char* text);
  static void GetValueSet(const TVector3<float>*& list, int& count) { list = nullptr, count = 0; }
};

template <> struct PropType<TVector4<float>> {
  static const char* GetTypeName() { return "VEC4REAL"; }
  static int GetTypeCode() { return 14; }
  static void ToString(const TVector4<float>& value, FixedString<1024>& text);
  static TVector4<float> FromString(const char* text);
  static void GetValueSet(const TVector4<float>*& list, int& count) { list = nullptr, count = 0; }
};

template <> struct PropType<TMatrix4<float>> {
  static const char* GetTypeName() { return "MAT44REAL"; }
  static int GetTypeCode() { return 15; }
  // The sixteen elements in storage order separated by single blanks.
  static void ToString(const TMatrix4<float>& value, FixedString<1024>& text);
  static TMatrix4<float> FromString(const char* text);
  static void GetValueSet(const TMatrix4<float>*& list, int& count) { list = nullptr, count = 0; }
};

template <> struct PropType<TransformNode> {
  static const char* GetTypeName() { return "TRANSFORMNODE3D"; }
  static int GetTypeCode() { return 11; }
  // "(x y z) (qx qy qz qw) (scale)" of the node's transform.
  static void ToString(const TransformNode& value, FixedString<1024>& text);
  // Reads the text, then sets the position, the rotation and the scale in
  // that order.
  static void FromString(const char* text, TransformNode& node);
  // A default node, then read from the text.
  static TransformNode FromString(const char* text) {
    TransformNode node;
    FromString(text, node);
    return node;
  }
  static void GetValueSet(const TransformNode*& list, int& count) { list = nullptr, count = 0; }
};

} // namespace vix
