// The run-time lights: each is bound to the world matrix of the entity it
// belongs to and to its light data (neither owned), answers whether it
// touches a frustum, a sphere, a box or a horizontal circle, and can hand a
// debug shape of itself to a renderer. The light manager sets the light bit
// at each gathering.
#pragma once

#include "vix/lev2/gfx/lighting/lightdata.h"
#include "vix/math/box.h"
#include "vix/math/frustum.h"
#include "vix/math/matrix4.h"

#include <cstdint>

namespace vix::lev2 {

class Renderer;

enum ELightType : int {
  ELIGHTTYPE_DIRECTIONAL = 0,
  ELIGHTTYPE_HEAD = 1,
  ELIGHTTYPE_SPOT = 2,
  ELIGHTTYPE_POINT = 3,
};

class Light : public rtti::RTTI<Light, Object, rtti::AbstractPolicy> {
public:
  static constexpr uint32_t kInactiveBit = 0xFFFFFFFF;

  Light(TMatrix4<float>* worldMatrix, LightData* data) : mpData(data), mpWorldMatrix(worldMatrix) {}

  virtual bool IsInFrustum(const vix::Frustum& frustum) const = 0;
  // Draws the shape at once through the renderer (it is not queued).
  virtual void QueueDebugShape(Renderer* renderer) const = 0;
  virtual bool AffectsSphere(const TVector3<float>& center, float radius) const = 0;
  virtual bool AffectsBox(const AABoxShape& box) const = 0;
  // circle = (x, z, radius) in the horizontal plane.
  virtual bool AffectsCircleXZ(const TVector3<float>& circle) const = 0;
  virtual ELightType GetLightType() const = 0;

  LightData* GetData() const { return mpData; }
  TMatrix4<float>* GetWorldMatrix() const { return mpWorldMatrix; }
  // The translation row of the world matrix.
  TVector3<float> GetWorldPosition() const { return mpWorldMatrix->GetTranslation(); }
  float GetContainerKey() const { return mfContainerKey; }
  uint32_t GetLightBit() const { return muLightBit; }
  void SetLightBit(uint32_t bit) { muLightBit = bit; }

protected:
  LightData* mpData;              // owned by the component data
  TMatrix4<float>* mpWorldMatrix; // the entity's
  float mfContainerKey = 0.0f;
  uint32_t muLightBit = 0;
};

// Lights without a place of their own reach everything.
class DirectionalLight : public rtti::RTTI<DirectionalLight, Light, rtti::AbstractPolicy> {
public:
  DirectionalLight(TMatrix4<float>* worldMatrix, DirectionalLightData* data) : RTTI(worldMatrix, data) {}

  bool IsInFrustum(const vix::Frustum&) const override { return true; }
  void QueueDebugShape(Renderer*) const override {}
  bool AffectsSphere(const TVector3<float>&, float) const override { return true; }
  bool AffectsBox(const AABoxShape&) const override { return true; }
  bool AffectsCircleXZ(const TVector3<float>&) const override { return true; }
  ELightType GetLightType() const override { return ELIGHTTYPE_DIRECTIONAL; }
};

class HeadLight : public rtti::RTTI<HeadLight, Light, rtti::AbstractPolicy> {
public:
  HeadLight(TMatrix4<float>* worldMatrix, HeadLightData* data) : RTTI(worldMatrix, data) {}

  bool IsInFrustum(const vix::Frustum&) const override { return true; }
  void QueueDebugShape(Renderer*) const override {}
  bool AffectsSphere(const TVector3<float>&, float) const override { return true; }
  bool AffectsBox(const AABoxShape&) const override { return true; }
  bool AffectsCircleXZ(const TVector3<float>&) const override { return true; }
  ELightType GetLightType() const override { return ELIGHTTYPE_HEAD; }
};

// A sphere of the data's "Radius" around the world position.
class PointLight : public rtti::RTTI<PointLight, Light, rtti::AbstractPolicy> {
public:
  PointLight(TMatrix4<float>* worldMatrix, PointLightData* data) : RTTI(worldMatrix, data), mpPointData(data) {}

  bool IsInFrustum(const vix::Frustum& frustum) const override;
  void QueueDebugShape(Renderer* renderer) const override;
  bool AffectsSphere(const TVector3<float>& center, float radius) const override;
  bool AffectsBox(const AABoxShape& box) const override;
  bool AffectsCircleXZ(const TVector3<float>& circle) const override;
  ELightType GetLightType() const override { return ELIGHTTYPE_POINT; }

  PointLightData* GetPointData() const { return mpPointData; }

private:
  PointLightData* mpPointData;
};

// The volume of its own frustum, which stays all zero until SetFrustum.
class SpotLight : public rtti::RTTI<SpotLight, Light, rtti::AbstractPolicy> {
public:
  SpotLight(TMatrix4<float>* worldMatrix, SpotLightData* data) : RTTI(worldMatrix, data), mpSpotData(data) {}

  bool IsInFrustum(const vix::Frustum& frustum) const override;
  void QueueDebugShape(Renderer* renderer) const override;
  bool AffectsSphere(const TVector3<float>& center, float radius) const override;
  bool AffectsBox(const AABoxShape& box) const override;
  bool AffectsCircleXZ(const TVector3<float>& circle) const override;
  ELightType GetLightType() const override { return ELIGHTTYPE_SPOT; }

  // Projection of the data's "Fovy" (aspect 1, near "Range" / 1000, far
  // "Range"), the view from eye towards target, and the frustum of the two.
  // The fourth argument is not used.
  void SetFrustum(const TVector3<float>& eye, const TVector3<float>& target, const TVector3<float>& up,
                  float unused = 0.0f);

  SpotLightData* GetSpotData() const { return mpSpotData; }
  const TMatrix4<float>& GetProjection() const { return mProjection; }
  const TMatrix4<float>& GetView() const { return mView; }
  const vix::Frustum& GetFrustum() const { return mFrustum; }

private:
  SpotLightData* mpSpotData;
  TMatrix4<float> mProjection;
  TMatrix4<float> mView;
  vix::Frustum mFrustum{};
};

} // namespace vix::lev2
