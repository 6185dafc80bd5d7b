/*
 * Keeps a transform as a single matrix and links transforms into a parent chain. Position,
 * rotation and scale are not stored separately: Parts splits the matrix for reading, and a setter
 * splits it, replaces one part and rebuilds it. TransformNode owns its transform but only points
 * at its parent, which must outlive the link.
 */
#include "vix/math/transform.h"

#include "vix/kernel/assert.h"

namespace vix {

namespace {

struct Parts {
  TVector3<float> mPosition;
  TQuaternion<float> mRotation;
  float mScale = 1.0f;

  explicit Parts(const TMatrix4<float>& m) { m.DecomposeMatrix(mPosition, mRotation, mScale); }
  // Rebuilding knows one uniform scale, so even SetPosition discards shear or uneven scaling held
  // in the matrix.
  void ComposeInto(TMatrix4<float>& m) const { m.ComposeMatrix(mPosition, mRotation, mScale); }
};

} // namespace

void Transform3DMatrix::GetRotation(TQuaternion<float>& out) const { out = Parts(mMatrix).mRotation; }

float Transform3DMatrix::GetScale() const { return Parts(mMatrix).mScale; }

void Transform3DMatrix::SetRotation(const TQuaternion<float>& q) {
  Parts parts(mMatrix);
  parts.mRotation = q;
  parts.ComposeInto(mMatrix);
}

void Transform3DMatrix::SetScale(float s) {
  Parts parts(mMatrix);
  // Zero must not be used: the next split divides by the scale, and the rotation could not be
  // recovered.
  parts.mScale = s;
  parts.ComposeInto(mMatrix);
}

void Transform3DMatrix::SetPosition(const TVector3<float>& p) {
  Parts parts(mMatrix);
  parts.mPosition = p;
  parts.ComposeInto(mMatrix);
}

TransformNode::TransformNode() : mpTransform(new Transform3DMatrix) {}

TransformNode::TransformNode(const TransformNode& other)
    : mpTransform(new Transform3DMatrix), mpParent(other.mpParent) {
  // The copy gets its own transform with equal contents, so each destructor deletes a different
  // object; the parent is shared.
  mpTransform->SetMatrix(other.mpTransform->GetMatrix());
}

TransformNode& TransformNode::operator=(const TransformNode& other) {
  if (this != &other) {
    mpTransform->SetMatrix(other.mpTransform->GetMatrix());
    mpParent = other.mpParent;
  }
  return *this;
}

TransformNode::~TransformNode() { delete mpTransform; }

void TransformNode::GetMatrix(TMatrix4<float>& out) const {
  if (!mpParent) {
    out = mpTransform->GetMatrix();
    return;
  }
  TMatrix4<float> parentWorld;
  mpParent->GetMatrix(parentWorld);
  // Own matrix first, then the parent's, which already includes its ancestors. The recursion ends
  // at a node without a parent, so the chain must not loop.
  mpTransform->GetMatrix().Mul(parentWorld, out);
}

void TransformNode::SetPosition(int space, const TVector3<float>& position) {
  if (space == 0)
    mpTransform->SetPosition(position);
}

void TransformNode::SetParent(TransformNode* parent) {
  VIX_ASSERT_MSG(parent != nullptr, "Trying to set Null Parent, if trying to unparent, use the UnParent() call");
  // An existing parent is kept; call UnParent before choosing another.
  if (mpParent)
    return;
  mpParent = parent;
  TMatrix4<float> parentWorld;
  parent->GetMatrix(parentWorld);
  TMatrix4<float> relative;
  relative.InverseTimes(parentWorld, mpTransform->GetMatrix());
  mpTransform->SetPosition(relative.GetTranslation());
}

void TransformNode::UnParent() {
  if (!mpParent)
    return;
  TMatrix4<float> world;
  // The world matrix has to be read while the parent is still linked, or it would be just the
  // local one.
  GetMatrix(world);
  mpParent = nullptr;
  // The rotation of a world matrix that carries scale is read with the scale
  // divided out; the node's own scale stays.
  const Parts parts(world);
  mpTransform->SetPosition(parts.mPosition);
  mpTransform->SetRotation(parts.mRotation);
}

} // namespace vix
