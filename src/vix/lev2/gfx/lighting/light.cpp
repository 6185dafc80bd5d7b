/*
 * Decides whether a light reaches a shape or shows in a view, and queues a debug shape for it. A
 * point light is tested as a sphere around its world position, with the radius read from its data
 * at each call. A spot light is tested as a cached frustum, so SetFrustum has to run first, and
 * again after a change of range, field of view or placement.
 */
#include "vix/lev2/gfx/lighting/light.h"

#include "vix/gfx/renderer/renderer.h"
#include "vix/math/gjk.h"
#include "vix/math/intersect.h"

namespace vix::lev2 {

namespace {

TVector4<float> LightDebugColor(const LightData* data) {
  const TVector3<float>& c = data->GetColor();
  return TVector4<float>(c.x, c.y, c.z, 1.0f);
}

} // namespace

///////////////////////////////////////////////////////////////////////////////

bool PointLight::IsInFrustum(const vix::Frustum& frustum) const {
  return FrustumContainsSphere(frustum, Sphere(GetWorldPosition(), mpPointData->GetRadius()));
}

void PointLight::QueueDebugShape(Renderer* renderer) const {
  SphereRenderable sphere;
  sphere.mColor = LightDebugColor(mpData);
  sphere.mCenter = GetWorldPosition();
  sphere.mRadius = mpPointData->GetRadius();
  renderer->RenderSphere(sphere);
}

// The comparison is strict, so spheres that only touch do not count: radii 5 and 2 at distance 7
// give false.
bool PointLight::AffectsSphere(const TVector3<float>& center, float radius) const {
  const float reach = mpPointData->GetRadius() + radius;
  return reach > (GetWorldPosition() - center).Mag();
}

bool PointLight::AffectsBox(const AABoxShape& box) const {
  return SphereIntersectsBox(Sphere(GetWorldPosition(), mpPointData->GetRadius()), box);
}

// The circle is packed as x, z and radius in the vector's x, y and z.
bool PointLight::AffectsCircleXZ(const TVector3<float>& circle) const {
  const TVector3<float> position = GetWorldPosition();
  // Lifting the centre to the light's height leaves only the horizontal distance. For a light of
  // radius 5 at the origin, circle (3, 4, 1) lies 5 away within a reach of 6, so it is affected.
  const TVector3<float> onLevel(circle.x, position.y, circle.y);
  const float reach = mpPointData->GetRadius() + circle.z;
  return reach > (position - onLevel).Mag();
}

///////////////////////////////////////////////////////////////////////////////

bool SpotLight::IsInFrustum(const vix::Frustum& frustum) const {
  return FrustumIntersectsFrustum(frustum, mFrustum);
}

void SpotLight::QueueDebugShape(Renderer* renderer) const {
  FrustumRenderable shape;
  // The shape points at the light's own frustum rather than a copy, so the light has to outlive
  // the shape's use.
  shape.mpFrustum = const_cast<vix::Frustum*>(&mFrustum);
  shape.mColor = LightDebugColor(mpData);
  renderer->RenderFrustum(shape);
}

bool SpotLight::AffectsSphere(const TVector3<float>& center, float radius) const {
  return FrustumContainsSphere(mFrustum, Sphere(center, radius));
}

bool SpotLight::AffectsBox(const AABoxShape& box) const { return FrustumIntersectsBox(mFrustum, box); }

bool SpotLight::AffectsCircleXZ(const TVector3<float>& circle) const {
  return FrustumContainsCircleXZ(mFrustum, circle);
}

void SpotLight::SetFrustum(const TVector3<float>& eye, const TVector3<float>& target, const TVector3<float>& up,
                           float) {
  // The near plane follows the range, at a thousandth of it: range 500 gives 0.5. The last
  // parameter is ignored.
  const float range = mpSpotData->GetRange();
  mProjection.Perspective(mpSpotData->GetFovy(), 1.0f, range / 1000.0f, range);
  mView.LookAt(eye, target, up);
  mFrustum.SetFromMatrices(mView, mProjection);
}

} // namespace vix::lev2

VIX_RTTI_IMPLEMENT(vix::lev2::Light, "Light");
VIX_RTTI_IMPLEMENT(vix::lev2::DirectionalLight, "DirectionalLight");
VIX_RTTI_IMPLEMENT(vix::lev2::HeadLight, "HeadLight");
VIX_RTTI_IMPLEMENT(vix::lev2::SpotLight, "SpotLight");
VIX_RTTI_IMPLEMENT(vix::lev2::PointLight, "PointLight");
