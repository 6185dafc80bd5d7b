// Transforms and transform nodes: a local matrix that can also be read and
// written as position, rotation and uniform scale, and a node that owns one
// and links to an optional parent, so that world matrices follow the chain
// (world = local * parent's world).
#pragma once

#include "vix/math/matrix4.h"
#include "vix/math/quaternion.h"

namespace vix {

class ITransform3D {
public:
  virtual void SetMatrix(const TMatrix4<float>& m) = 0;
  virtual const TMatrix4<float>& GetMatrix() const = 0;
  virtual void GetPosition(TVector3<float>& out) const = 0;
  virtual void GetRotation(TQuaternion<float>& out) const = 0;
  virtual float GetScale() const = 0;
  // Each setter replaces its part and keeps the other two.
  virtual void SetRotation(const TQuaternion<float>& q) = 0;
  virtual void SetScale(float s) = 0;
  virtual void SetPosition(const TVector3<float>& p) = 0;
  virtual ~ITransform3D() = default;
};

// A transform over one matrix. The setters decompose and recompose the
// matrix, so non-uniform scale and shear are lost on the first setter call.
class Transform3DMatrix final : public ITransform3D {
public:
  void SetMatrix(const TMatrix4<float>& m) override { mMatrix = m; }
  const TMatrix4<float>& GetMatrix() const override { return mMatrix; }
  void GetPosition(TVector3<float>& out) const override { out = mMatrix.GetTranslation(); }
  void GetRotation(TQuaternion<float>& out) const override;
  float GetScale() const override;
  void SetRotation(const TQuaternion<float>& q) override;
  void SetScale(float s) override;
  void SetPosition(const TVector3<float>& p) override;

private:
  TMatrix4<float> mMatrix;
};

class TransformNode {
public:
  TransformNode();
  // A new transform with the other node's local matrix, and the same parent.
  TransformNode(const TransformNode& other);
  TransformNode& operator=(const TransformNode& other);
  ~TransformNode();

  ITransform3D* GetTransform() { return mpTransform; }
  const ITransform3D* GetTransform() const { return mpTransform; }

  // The world matrix: local, times the parent's world matrix when there is one.
  void GetMatrix(TMatrix4<float>& out) const;
  // Space 0 is the local transform; other spaces change nothing.
  void SetPosition(int space, const TVector3<float>& position);

  // Stores the parent and nothing else: the local matrix becomes relative to it.
  void SetParentLink(TransformNode* parent) { mpParent = parent; }
  // Links to a parent, keeping the world position; a node that already has a
  // parent keeps it. A null parent stops the program.
  void SetParent(TransformNode* parent);
  // Unlinks, keeping the world position and rotation.
  void UnParent();
  TransformNode* GetParent() const { return mpParent; }

private:
  ITransform3D* mpTransform;
  TransformNode* mpParent = nullptr;
};

} // namespace vix
