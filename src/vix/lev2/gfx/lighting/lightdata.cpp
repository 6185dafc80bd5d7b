/*
 * Registers the light settings as reflected properties, together with the hints an editor uses to
 * show them. Colour and number properties bind straight to their members, while the spot light's
 * texture goes through a pair of accessors that end in SetTexture.
 */
#include "vix/lev2/gfx/lighting/lightdata.h"

#include "vix/lev2/gfx/texture.h"
#include "vix/reflect/ObjectPropertyType.h"

namespace vix::lev2 {

using reflect::DirectObjectPropertyType;

void LightData::Describe() {
  auto& description = GetClassStatic()->Description();
  description.AddProperty("Color", new DirectObjectPropertyType<TVector3<float>>(&LightData::mColor));
}

void PointLightData::Describe() {
  auto& description = GetClassStatic()->Description();
  // The range annotations are only text attached to the property. Nothing here clamps the member,
  // so code that sets it directly can go outside them.
  description.AddProperty("Radius", new DirectObjectPropertyType<float>(&PointLightData::mfRadius));
  description.AnnotateProperty("Radius", "editor.range.min", "1");
  description.AnnotateProperty("Radius", "editor.range.max", "100000.00");
  description.AnnotateProperty("Radius", "editor.range.log", "true");
}

void SpotLightData::Describe() {
  auto& description = GetClassStatic()->Description();
  description.AddProperty("Fovy", new DirectObjectPropertyType<float>(&SpotLightData::mfFovy));
  // Annotations find their property by name, so the string has to match the one given to
  // AddProperty.
  description.AnnotateProperty("Fovy", "editor.range.min", "0.0");
  description.AnnotateProperty("Fovy", "editor.range.max", "180.0");
  description.AddProperty("Range", new DirectObjectPropertyType<float>(&SpotLightData::mfRange));
  description.AnnotateProperty("Range", "editor.range.min", "1");
  description.AnnotateProperty("Range", "editor.range.max", "100000.00");
  description.AnnotateProperty("Range", "editor.range.log", "true");
  // The property deals in ICastable pointers while the member is a CTexture pointer, so a direct
  // binding like the ones above would not fit.
  description.AddProperty("Texture", new reflect::AccessorObjectPropertyType<rtti::ICastable*>(
                                         &SpotLightData::GetTextureAccessor, &SpotLightData::SetTextureAccessor));
  description.AnnotateProperty("Texture", "editor.class", "ged.factory.oldassetlist");
  description.AnnotateProperty("Texture", "editor.assettype", "lev2tex");
}

// The cast goes through CTexture's runtime class, so the static_cast is applied to its result and
// not to the raw object. The const_cast only undoes the const that CastConst adds; the object came
// in as non-const.
void SpotLightData::SetTexture(rtti::ICastable* object) {
  const rtti::ICastable* cast = CTexture::GetClassStatic()->CastConst(object);
  mpTexture = const_cast<CTexture*>(static_cast<const CTexture*>(cast));
}

void SpotLightData::GetTextureAccessor(rtti::ICastable*& out) const { out = mpTexture; }

// Shares SetTexture, so a write through the property gets the same cast as a direct call.
void SpotLightData::SetTextureAccessor(rtti::ICastable* const& object) { SetTexture(object); }

} // namespace vix::lev2

VIX_RTTI_IMPLEMENT(vix::lev2::LightData, "LightData");
VIX_RTTI_IMPLEMENT(vix::lev2::PointLightData, "PointLightData");
VIX_RTTI_IMPLEMENT(vix::lev2::DirectionalLightData, "DirectionalLightData");
VIX_RTTI_IMPLEMENT(vix::lev2::HeadLightData, "HeadLightData");
VIX_RTTI_IMPLEMENT(vix::lev2::SpotLightData, "SpotLightData");
