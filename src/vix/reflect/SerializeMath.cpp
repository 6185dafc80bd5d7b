/*
 * Transfers vectors, matrices and transforms as plain runs of floats, preceded by a type hint. The
 * vector and matrix specializations go through one template that takes the float count, and the
 * transform goes through the matrix specialization. A read is applied only after it succeeded as a
 * whole, so a failure leaves the target as it was and marks the BidirectionalSerializer as failed.
 */
#include "vix/reflect/SerializeMath.h"

#include <cstring>

namespace vix::reflect {
namespace {

// Writes the object's N floats, or reads them into a scratch copy that
// reaches the object only when every float was read.
template <int N>
void SerializeFloats(const PieceString& hint, const float* in, void* out,
                     BidirectionalSerializer& bidi) {
  if (bidi.Serializing()) {
    ISerializer& writer = *bidi.Serializer();
    writer.Hint(hint);
    for (int i = 0; i < N; ++i)
      bidi.Check(writer.Serialize(in[i]));
    return;
  }
  IDeserializer& reader = *bidi.Deserializer();
  reader.Hint(hint);
  float values[N] = {};
  for (int i = 0; i < N; ++i) {
    if (!reader.Deserialize(values[i])) {
      bidi.Fail();
      return;
    }
  }
  std::memcpy(out, values, sizeof(values));
}

// The type hints, measured once rather than on every transfer.
const PieceString kHintVector2("CVector2", 8);
const PieceString kHintVector3("CVector3", 8);
const PieceString kHintVector4("CVector4", 8);
const PieceString kHintMatrix4("CMatrix4", 8);

} // namespace

template <>
void Serialize<TVector2<float>>(const TVector2<float>* in, TVector2<float>* out,
                                BidirectionalSerializer& bidi) {
  // Indexing from &in->x and copying 2 floats over out both rely on the vector being exactly its
  // two floats, with no padding or extra member.
  static_assert(sizeof(TVector2<float>) == 2 * sizeof(float));
  SerializeFloats<2>(kHintVector2, &in->x, out, bidi);
}

template <>
void Serialize<TVector3<float>>(const TVector3<float>* in, TVector3<float>* out,
                                BidirectionalSerializer& bidi) {
  static_assert(sizeof(TVector3<float>) == 3 * sizeof(float));
  SerializeFloats<3>(kHintVector3, &in->x, out, bidi);
}

template <>
void Serialize<TVector4<float>>(const TVector4<float>* in, TVector4<float>* out,
                                BidirectionalSerializer& bidi) {
  static_assert(sizeof(TVector4<float>) == 4 * sizeof(float));
  SerializeFloats<4>(kHintVector4, &in->x, out, bidi);
}

template <>
void Serialize<TMatrix4<float>>(const TMatrix4<float>* in, TMatrix4<float>* out,
                                BidirectionalSerializer& bidi) {
  SerializeFloats<16>(kHintMatrix4, in->GetArray(), out->GetArray(), bidi);
}

template <>
void Serialize<TransformNode>(const TransformNode* in, TransformNode* out,
                              BidirectionalSerializer& bidi) {
  if (bidi.Serializing()) {
    TMatrix4<float> matrix = in->GetTransform()->GetMatrix();
    Serialize<TMatrix4<float>>(&matrix, &matrix, bidi);
    return;
  }
  TMatrix4<float> matrix = out->GetTransform()->GetMatrix();
  // A serializer of its own over the same reader tells whether this matrix was read: bidi may
  // already carry a failure from an earlier value, which would keep a good matrix from being set.
  BidirectionalSerializer local(*bidi.Deserializer());
  Serialize<TMatrix4<float>>(&matrix, &matrix, local);
  if (local.Succeeded())
    out->GetTransform()->SetMatrix(matrix);
  else
    bidi.Fail();
}

} // namespace vix::reflect
