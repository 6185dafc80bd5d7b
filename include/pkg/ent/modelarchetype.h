// Two engine archetypes a scene file can name directly: one that shows a
// model through the model component, and one that draws a textured sky
// sphere through a callback drawable.
#pragma once

#include "pkg/ent/archetype.h"
#include "pkg/ent/drawable.h"

#include <map>
#include <memory>

namespace vix::lev2 {
class XgmModel;
class CTexture;
class GfxMaterial3DSolid;
} // namespace vix::lev2

namespace vix::ent {

// Completes its table with an editor property map and a model component
// carrying its model, unless the table has them already.
class ModelArchetype : public rtti::RTTI<ModelArchetype, Archetype> {
public:
  static void Describe();

  void DoStartEntity(SceneInst*, const TMatrix4<float>&, Entity*) const override {}
  void DoCompose() override;

  lev2::XgmModel* GetModel() const { return mpModel; }
  void SetModel(lev2::XgmModel* model) { mpModel = model; }
  // The "Model" accessors: the setter takes null or a model; any other
  // object stops the program.
  void GetModelAccessor(rtti::ICastable*& out) const;
  void SetModelAccessor(rtti::ICastable* const& object);

private:
  lev2::XgmModel* mpModel = nullptr; // an asset, not owned
};

class SkyScreenArchetype;

// What a sky drawable's callback finds in its renderable's user data.
struct SkyScreenUserData {
  SkyScreenArchetype* mpArchetype;
  Entity* mpEntity;
};

// Each entity gets one callback drawable and no component. The archetype
// owns the drawables and their user-data records; they go with it.
class SkyScreenArchetype : public rtti::RTTI<SkyScreenArchetype, Archetype> {
public:
  static constexpr float kSkyScale = 3000.0f;
  static constexpr const char* kSkyShaderName = "tessorshader://heightmap_edit";
  static constexpr const char* kSkyTechniqueName = "skytest";

  static void Describe();

  SkyScreenArchetype();
  ~SkyScreenArchetype() override;

  void ComposeEntity(Entity* entity) const override;
  void DoStartEntity(SceneInst*, const TMatrix4<float>&, Entity*) const override {}
  void DoCompose() override {}

  lev2::CTexture* GetSkyTexture() const { return mpSkyTexture; }
  void SetSkyTexture(lev2::CTexture* texture) { mpSkyTexture = texture; }
  void GetSkyTextureAccessor(rtti::ICastable*& out) const;
  // Null or a texture; any other object stops the program.
  void SetSkyTextureAccessor(rtti::ICastable* const& object);

  // Made on the drawing target by the first draw, then shared by every
  // entity of the archetype.
  lev2::GfxMaterial3DSolid* GetSkyMaterial() const { return mpSkyMaterial; }
  lev2::GfxMaterial3DSolid* RefSkyMaterial(lev2::GfxTarget* target);

  // The drawable made for the entity, or null.
  CallbackDrawable* FindSkyDrawable(const Entity* entity) const;

private:
  struct SkyEntry;

  lev2::CTexture* mpSkyTexture = nullptr; // an asset, not owned
  lev2::GfxMaterial3DSolid* mpSkyMaterial = nullptr;
  // Keyed by the entity's address: an entity made where a forgotten one
  // lived takes over its record, so re-composed scenes do not pile records up.
  mutable std::map<const Entity*, std::unique_ptr<SkyEntry>> mSkyEntries;
};

// Draws the sky sphere of the renderable's entity: the sky material with the
// current sky texture, opaque white, under the description's local matrix
// scaled by kSkyScale. A named sky texture that did not load draws nothing.
void SkyScreenDrawCallback(lev2::RenderDrawContext& context, lev2::GfxTarget* target,
                           const lev2::CallbackRenderable* renderable);

} // namespace vix::ent
