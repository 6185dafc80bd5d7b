// Shared archetypes: an archetype kept in a file of its own under
// "archetypes/" is an asset; a level refers to it through a reference
// archetype, which hands the archetype's work on to the loaded one.
#pragma once

#include "pkg/ent/archetype.h"
#include "vix/asset/Asset.h"
#include "vix/asset/AssetClass.h"
#include "vix/asset/FileAsset.h"

namespace vix::ent {

class ArchetypeAsset : public rtti::RTTI<ArchetypeAsset, asset::Asset> {
public:
  static void Describe();

  Archetype* GetArchetype() const { return mpArchetype; }
  void SetArchetype(Archetype* archetype) { mpArchetype = archetype; }

private:
  Archetype* mpArchetype = nullptr;
};

// Reads ".qsx" files in the XML form and ".qsb" files in the binary form.
class ArchetypeAssetLoader : public asset::FileAssetLoader {
public:
  ArchetypeAssetLoader();
  // Keeps the archetype it read for the asset: the loaded archetype lives as
  // long as the program.
  bool LoadAsset(asset::Asset* asset, const file::Path& path) override;
  void DestroyAsset(asset::Asset*) override {}
};

class ReferenceArchetype : public rtti::RTTI<ReferenceArchetype, Archetype> {
public:
  static void Describe();

  void ComposeEntity(Entity* entity) const override;
  void DoLinkEntity(SceneInst* scene, Entity* entity) const override;
  void DoStartEntity(SceneInst* scene, const TMatrix4<float>& start, Entity* entity) const override;
  void DoCompose() override;

  ArchetypeAsset* GetAsset() const { return mpAsset; }
  void SetAsset(ArchetypeAsset* asset) { mpAsset = asset; }
  // The loaded archetype, or null.
  Archetype* GetReferenced() const;
  // The loaded archetype that linking, starting and composing are handed
  // on to: null when following references from it leads back to one already
  // passed (archetype assets naming each other in a ring).
  Archetype* Forwarded() const;

private:
  ArchetypeAsset* mpAsset = nullptr;
};

} // namespace vix::ent
