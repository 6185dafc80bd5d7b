// What a level file stores for a light: its colour and, per kind, the point
// light's radius and the spot light's field of view, range and texture. The
// light component owns the data; the light reads it.
#pragma once

#include "vix/math/vector.h"
#include "vix/object/Object.h"

namespace vix::lev2 {

class CTexture;

class LightData : public rtti::RTTI<LightData, Object, rtti::AbstractPolicy> {
public:
  static void Describe();

  const TVector3<float>& GetColor() const { return mColor; }
  void SetColor(const TVector3<float>& color) { mColor = color; }

protected:
  TVector3<float> mColor{0.0f, 0.0f, 0.0f};
};

class PointLightData : public rtti::RTTI<PointLightData, LightData> {
public:
  static void Describe();

  float GetRadius() const { return mfRadius; }
  void SetRadius(float radius) { mfRadius = radius; }

private:
  float mfRadius = 0.0f;
};

class DirectionalLightData : public rtti::RTTI<DirectionalLightData, LightData> {};

class HeadLightData : public rtti::RTTI<HeadLightData, LightData> {};

class SpotLightData : public rtti::RTTI<SpotLightData, LightData> {
public:
  static void Describe();

  // Vertical field of view in degrees.
  float GetFovy() const { return mfFovy; }
  void SetFovy(float fovy) { mfFovy = fovy; }
  float GetRange() const { return mfRange; }
  void SetRange(float range) { mfRange = range; }
  CTexture* GetTexture() const { return mpTexture; }
  // Stores the object when it is a texture, null otherwise.
  void SetTexture(rtti::ICastable* object);

private:
  void GetTextureAccessor(rtti::ICastable*& out) const;
  void SetTextureAccessor(rtti::ICastable* const& object);

  float mfFovy = 0.0f;
  float mfRange = 0.0f;
  CTexture* mpTexture = nullptr; // an asset, not owned
};

} // namespace vix::lev2
