// Material-instance items: per-draw values (a texture-coordinate matrix, a
// block of skinning matrices) that a model instance hands to its material,
// and the applicators through which a material turns such a value into
// shader parameters.
#pragma once

#include "vix/kernel/string_pool.h"
#include "vix/math/matrix4.h"
#include "vix/object/Object.h"

namespace vix::lev2 {

class GfxTarget;
class GfxMaterial;
class XgmMaterialInstApplicator;

class XgmMaterialInstItem
    : public rtti::RTTI<XgmMaterialInstItem, Object, rtti::AbstractPolicy> {
public:
  // Refreshes the item's value before it is applied.
  virtual void Set() = 0;

  const PoolString& GetObjectName() const { return mObjectName; }
  void SetObjectName(const PoolString& name) { mObjectName = name; }
  const PoolString& GetChannelName() const { return mChannelName; }
  void SetChannelName(const PoolString& name) { mChannelName = name; }
  GfxMaterial* GetMaterial() const { return mMaterial; }
  void SetMaterial(GfxMaterial* material) { mMaterial = material; }
  XgmMaterialInstApplicator* GetApplicator() const { return mApplicator; }
  void SetApplicator(XgmMaterialInstApplicator* applicator) { mApplicator = applicator; }

  // Refreshes the value, then applies it when the material gave the item an
  // applicator; an item without one is skipped.
  void Apply(GfxTarget* target);

private:
  PoolString mObjectName;  // the material the item targets
  PoolString mChannelName; // the animation channel that drives it
  GfxMaterial* mMaterial = nullptr;                  // not owned
  XgmMaterialInstApplicator* mApplicator = nullptr; // not owned
};

// A texture-coordinate transform.
class XgmMaterialInstItemMatrix : public rtti::RTTI<XgmMaterialInstItemMatrix, XgmMaterialInstItem> {
public:
  void Set() override {}

  TMatrix4<float>& GetMatrix() { return mMatrix; }
  void SetMatrix(const TMatrix4<float>& matrix) { mMatrix = matrix; }

protected:
  TMatrix4<float> mMatrix;
};

// A skinning palette: a count of consecutive matrices owned by the caller.
class XgmMaterialInstItemMatrixBlock
    : public rtti::RTTI<XgmMaterialInstItemMatrixBlock, XgmMaterialInstItem> {
public:
  void Set() override {}

  int GetNumMatrices() const { return miNumMatrices; }
  const TMatrix4<float>* GetMatrices() const { return mpMatrices; }
  void SetNumMatrices(int count) { miNumMatrices = count; }
  void SetMatrices(const TMatrix4<float>* matrices) { mpMatrices = matrices; }

private:
  int miNumMatrices = 0;
  const TMatrix4<float>* mpMatrices = nullptr; // not owned
};

// Owned by the material that creates it; refers to its item and material
// without owning them.
class XgmMaterialInstApplicator
    : public rtti::RTTI<XgmMaterialInstApplicator, Object, rtti::AbstractPolicy> {
public:
  // Sets the shader parameters that the item feeds.
  virtual void ApplyToTarget(GfxTarget* target) = 0;
};

} // namespace vix::lev2
