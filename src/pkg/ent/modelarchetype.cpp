/*
 * Provides two archetypes: one puts component data for a model into its table, the other draws a
 * textured sky sphere through a callback drawable. Composing an entity with the sky archetype
 * makes or reuses an entry for it, whose user data leads the draw callback back to archetype and
 * entity. The callback asks the archetype for texture and material at each draw, so a texture set
 * later is picked up. Entry, archetype and entity must all be alive when the renderer calls back.
 */
#include "pkg/ent/modelarchetype.h"

#include "pkg/ent/entity.h"
#include "pkg/ent/modelcomponent.h"
#include "vix/lev2/gfx/gfxmaterial_solid.h"
#include "vix/lev2/gfx/gfxprimitives.h"
#include "vix/lev2/gfx/gfxtarget.h"
#include "vix/lev2/gfx/model/xgmodel.h"
#include "vix/lev2/gfx/texture.h"
#include "vix/math/transform.h"
#include "vix/reflect/ObjectPropertyType.h"

namespace vix::ent {

void ModelArchetype::Describe() {
  auto& description = GetClassStatic()->Description();
  description.AddProperty("Model", new reflect::AccessorObjectPropertyType<rtti::ICastable*>(
                                       &ModelArchetype::GetModelAccessor,
                                       &ModelArchetype::SetModelAccessor));
  description.AnnotateProperty("Model", "editor.class", "ged.factory.oldassetlist");
  description.AnnotateProperty("Model", "editor.assettype", "xgmodel");
  description.AnnotateProperty("Model", "editor.visible", "false");
}

void ModelArchetype::GetModelAccessor(rtti::ICastable*& out) const { out = mpModel; }

void ModelArchetype::SetModelAccessor(rtti::ICastable* const& object) {
  mpModel = rtti::downcast<lev2::XgmModel*>(object);
}

// Composing again adds nothing, as each kind of data is looked up first. A ModelComponentData
// already in the table is left as it is, so a model set on the archetype afterwards is not passed
// on to it here.
void ModelArchetype::DoCompose() {
  ComponentDataTable& table = GetComponentDataTable();
  if (table.GetTypedData<EditorPropMapData>() == nullptr)
    table.AddComponent(new EditorPropMapData());
  if (table.GetTypedData<ModelComponentData>() != nullptr)
    return;
  auto* data = new ModelComponentData();
  table.AddComponent(data);
  data->SetModel(mpModel);
}

///////////////////////////////////////////////////////////////////////////////

struct SkyScreenArchetype::SkyEntry {
  explicit SkyEntry(Entity* entity) : mDrawable(entity) {}

  CallbackDrawable mDrawable;
  // The drawable keeps this member's address as an integer, so an entry must not move once
  // composed; the map holds it by unique_ptr, which leaves it in place when the map changes.
  SkyScreenUserData mUserData{nullptr, nullptr};
};

void SkyScreenArchetype::Describe() {
  auto& description = GetClassStatic()->Description();
  description.AddProperty("SkyTexture", new reflect::AccessorObjectPropertyType<rtti::ICastable*>(
                                            &SkyScreenArchetype::GetSkyTextureAccessor,
                                            &SkyScreenArchetype::SetSkyTextureAccessor));
  description.AnnotateProperty("SkyTexture", "editor.class", "ged.factory.oldassetlist");
  description.AnnotateProperty("SkyTexture", "editor.assettype", "lev2tex");
}

SkyScreenArchetype::SkyScreenArchetype() = default;

// Defined here, where SkyEntry is a complete type, because destroying the entries needs its
// destructor. The material was made by this object and is deleted by it; the texture is not.
SkyScreenArchetype::~SkyScreenArchetype() { delete mpSkyMaterial; }

void SkyScreenArchetype::GetSkyTextureAccessor(rtti::ICastable*& out) const { out = mpSkyTexture; }

void SkyScreenArchetype::SetSkyTextureAccessor(rtti::ICastable* const& object) {
  mpSkyTexture = rtti::downcast<lev2::CTexture*>(object);
}

void SkyScreenArchetype::ComposeEntity(Entity* entity) const {
  std::unique_ptr<SkyEntry>& entry = mSkyEntries[entity];
  // A record left by an entity that lived at this address is taken over; it
  // is rebuilt in place, so an entity composed twice lists one drawable twice
  // rather than a freed one.
  if (entry == nullptr)
    entry = std::make_unique<SkyEntry>(entity);
  // A reused entry was built with this same entity address, so the drawable's entity pointer needs
  // no update.
  CallbackDrawable& drawable = entry->mDrawable;
  entity->AddDrawable(&drawable);
  drawable.SetRenderCallback(&SkyScreenDrawCallback);
  drawable.SetOwner(const_cast<EntData*>(entity->GetEntData()));
  // Assigned in place: the address of the user data stays the same, so a renderable that already
  // carries it still points at a live record.
  entry->mUserData = SkyScreenUserData{const_cast<SkyScreenArchetype*>(this), entity};
  drawable.SetUserData(reinterpret_cast<uintptr_t>(&entry->mUserData));
}

// Uses find because operator[] would add an empty entry for an entity that was never composed.
CallbackDrawable* SkyScreenArchetype::FindSkyDrawable(const Entity* entity) const {
  auto it = mSkyEntries.find(entity);
  return it != mSkyEntries.end() ? &it->second->mDrawable : nullptr;
}

// Made at first use, since the constructor needs a target. Later calls return the same material
// whatever target they pass.
lev2::GfxMaterial3DSolid* SkyScreenArchetype::RefSkyMaterial(lev2::GfxTarget* target) {
  if (mpSkyMaterial == nullptr)
    mpSkyMaterial = new lev2::GfxMaterial3DSolid(target, kSkyShaderName, kSkyTechniqueName);
  return mpSkyMaterial;
}

void SkyScreenDrawCallback(lev2::RenderDrawContext&, lev2::GfxTarget* target,
                           const lev2::CallbackRenderable* renderable) {
  const auto* data = reinterpret_cast<const SkyScreenUserData*>(renderable->mUserData);
  SkyScreenArchetype* archetype = data->mpArchetype;
  // A sky whose file did not load (its loader printed the error) leaves the
  // background as it is: no sphere of undefined texels.
  const lev2::CTexture* texture = archetype->GetSkyTexture();
  // A null texture, or one without a name, passes this test and the sphere is still drawn.
  if (texture != nullptr && texture->GetName().IsSet() && !texture->IsLoaded())
    return;
  lev2::GfxMaterial3DSolid* material = archetype->RefSkyMaterial(target);
  material->SetTexture(archetype->GetSkyTexture());

  // The placement comes from the description, not from the entity's own node or the renderable, so
  // the sky stays put when the entity moves.
  TMatrix4<float> matrix =
      data->mpEntity->GetEntData()->GetDagNode().GetTransformNode().GetTransform()->GetMatrix();
  const float scale = SkyScreenArchetype::kSkyScale;
  matrix.Scale(scale, scale, scale);
  // Opaque white: the renderable's data word is the owner's address, not a
  // colour.
  TVector4<float> color;
  color.SetRGBAU32(0xFFFFFFFFu);

  target->BindMaterial(material);
  target->PushModColor(color);
  target->PushMMatrix(matrix);
  lev2::CGfxPrimitives::Init(target);
  lev2::CGfxPrimitives::RenderSkySphere(target);
  // Undone in the reverse order of the pushes, which gives the target back its former matrix and
  // colour. The material is unbound, not restored to an earlier one.
  target->PopMMatrix();
  target->PopModColor();
  target->BindMaterial(nullptr);
}

} // namespace vix::ent

VIX_RTTI_IMPLEMENT(vix::ent::ModelArchetype, "ModelArchetype");
VIX_RTTI_IMPLEMENT(vix::ent::SkyScreenArchetype, "SkyScreenArchetype");
