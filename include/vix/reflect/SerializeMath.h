// Transfers of the maths value types: vectors and matrices travel as their
// floats after a type hint ("CVector2", "CVector3", "CVector4", "CMatrix4");
// a transform node travels as its local matrix.
#pragma once

#include "vix/math/matrix4.h"
#include "vix/math/transform.h"
#include "vix/math/vector.h"
#include "vix/reflect/Serialize.h"

namespace vix::reflect {

template <>
void Serialize<TVector2<float>>(const TVector2<float>* in, TVector2<float>* out,
                                BidirectionalSerializer& bidi);
template <>
void Serialize<TVector3<float>>(const TVector3<float>* in, TVector3<float>* out,
                                BidirectionalSerializer& bidi);
template <>
void Serialize<TVector4<float>>(const TVector4<float>* in, TVector4<float>* out,
                                BidirectionalSerializer& bidi);
template <>
void Serialize<TMatrix4<float>>(const TMatrix4<float>* in, TMatrix4<float>* out,
                                BidirectionalSerializer& bidi);
template <>
void Serialize<TransformNode>(const TransformNode* in, TransformNode* out,
                              BidirectionalSerializer& bidi);

} // namespace vix::reflect
