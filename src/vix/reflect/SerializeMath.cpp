#include "vix/reflect/SerializeMath.h"

namespace vix::reflect {
namespace {

// Writes count floats, or reads them into a scratch copy that reaches out
// only when every float was read.
void SerializeFloats(const PieceString& hint, const float* in, float* out, int count,
                     BidirectionalSerializer& bidi) {
  if (bidi.Serializing()) {
    ISerializer& writer = *bidi.Serializer();
    writer.Hint(hint);
    for (int i = 0; i < count; ++i)
      bidi.Check(writer.Serialize(in[i]));
    return;
  }
  IDeserializer& reader = *bidi.Deserializer();
  reader.Hint(hint);
  float values[16] = {};
  for (int i = 0; i < count; ++i) {
    if (!reader.Deserialize(values[i])) {
      bidi.Fail();
      return;
    }
  }
  for (int i = 0; i < count; ++i)
    out[i] = values[i];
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
  SerializeFloats(kHintVector2, &in->x, &out->x, 2, bidi);
}

template <>
void Serialize<TVector3<float>>(const TVector3<float>* in, TVector3<float>* out,
                                BidirectionalSerializer& bidi) {
  SerializeFloats(kHintVector3, &in->x, &out->x, 3, bidi);
}

template <>
void Serialize<TVector4<float>>(const TVector4<float>* in, TVector4<float>* out,
                                BidirectionalSerializer& bidi) {
  SerializeFloats(kHintVector4, &in->x, &out->x, 4, bidi);
}

template <>
void Serialize<TMatrix4<float>>(const TMatrix4<float>* in, TMatrix4<float>* out,
                                BidirectionalSerializer& bidi) {
  SerializeFloats(kHintMatrix4, in->GetArray(), out->GetArray(), 16, bidi);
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
  BidirectionalSerializer local(*bidi.Deserializer());
  Serialize<TMatrix4<float>>(&matrix, &matrix, local);
  if (local.Succeeded())
    out->GetTransform()->SetMatrix(matrix);
  else
    bidi.Fail();
}

} // namespace vix::reflect
