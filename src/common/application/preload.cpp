/*
 * Declares the archetypes and textures to preload, and loads the asset sets of eight classes until
 * a whole pass reports nothing loaded. Each list goes as a bare pointer to one shared template,
 * instantiated for that list's asset class. DeclarePreloadLists hands over the lists and
 * LoadPendingAssets runs the passes; neither calls the other, so the caller decides when each
 * happens.
 */
#include "common/application/preload.h"

#include "pkg/chsm/asset.h"
#include "pkg/ent/archetypeasset.h"
#include "pkg/script/scriptasset.h"
#include "vix/lev2/aud/audiobank.h"
#include "vix/lev2/aud/audiostream.h"
#include "vix/lev2/gfx/anim/animation.h"
#include "vix/lev2/gfx/model/xgmodel.h"
#include "vix/lev2/gfx/texture.h"

namespace tolv {

// The list travels without a length, so the closing null is its only end mark: new entries go
// before it. Entries carry no file extension.
const char* const kPreloadArchetypes[] = {"data://archetypes/player/grix",
                                          "data://archetypes/player/kesh",
                                          "data://archetypes/player/tobble",
                                          "data://archetypes/player/quorr",
                                          "data://archetypes/pickup/salvage01",
                                          "data://archetypes/pickup/salvage02",
                                          "data://archetypes/pickup/salvage03",
                                          "data://archetypes/pickup/salvage04",
                                          "data://archetypes/pickup/secretskull",
                                          nullptr};

const char* const kPreloadTextures[] = {"data://menuhud/textures/grix_portrait",
                                        "data://menuhud/textures/kesh_portrait",
                                        "data://menuhud/textures/quorr_portrait",
                                        "data://menuhud/textures/tobble_portrait",
                                        "data://menuhud/textures/grix_lifebar",
                                        "data://menuhud/textures/kesh_lifebar",
                                        "data://menuhud/textures/quorr_lifebar",
                                        "data://menuhud/textures/tobble_lifebar",
                                        "data://menuhud/textures/questionmark",
                                        "data://menuhud/textures/exclamation",
                                        "data://menuhud/textures/ring",
                                        "data://menuhud/textures/ringshadow",
                                        "data://menuhud/textures/skull_icon",
                                        "data://menuhud/textures/salvage_icon",
                                        "data://menuhud/textures/flower_icon",
                                        "data://menuhud/textures/powercell_icon",
                                        "data://menuhud/textures/key_icon",
                                        "data://menuhud/textures/menubg",
                                        "data://menuhud/textures/letterbox",
                                        nullptr};

// Nothing is listed for models or animations, but the null must stay: C++ has no empty array of
// unknown size, and DeclarePreloadLists passes these like the other lists.
const char* const kPreloadModels[] = {nullptr};
const char* const kPreloadAnimations[] = {nullptr};

int PreloadArchetypes(const char* const* names) { return PreloadAssets<vix::ent::ArchetypeAsset>(names); }
int PreloadTextures(const char* const* names) { return PreloadAssets<vix::lev2::CTexture>(names); }
int PreloadModels(const char* const* names) { return PreloadAssets<vix::lev2::XgmModel>(names); }
int PreloadAnimations(const char* const* names) { return PreloadAssets<vix::lev2::XgmAnim>(names); }

void DeclarePreloadLists() {
  PreloadArchetypes(kPreloadArchetypes);
  PreloadTextures(kPreloadTextures);
  PreloadModels(kPreloadModels);
  PreloadAnimations(kPreloadAnimations);
}

bool LoadPendingAssetsOnce() {
  // The order matters within a pass. Were a model's load to add a texture, the texture set,
  // further on, would still be reached in this pass; an added script would wait for the next one.
  vix::asset::AssetClass* const classes[] = {
      vix::script::ScriptAsset::GetClassStatic(), vix::ent::ArchetypeAsset::GetClassStatic(),
      vix::chsm::ComponentAsset::GetClassStatic(), vix::lev2::XgmAnim::GetClassStatic(),
      vix::lev2::XgmModel::GetClassStatic(),       vix::lev2::CTexture::GetClassStatic(),
      vix::lev2::AudioBank::GetClassStatic(),      vix::lev2::AudioStream::GetClassStatic()};
  bool loaded = false;
  // Load stands left of the || so that it runs for every class. With the operands swapped, the
  // first class to report a load would make the rest be skipped in that pass.
  for (vix::asset::AssetClass* clazz : classes)
    loaded = clazz->GetAssetSet().Load(-1) || loaded;
  return loaded;
}

// The count includes the last pass, the one that loads nothing: with nothing pending the result is
// 1, and after two passes that load something it is 3. The loop ends only when all eight classes
// report false in the same pass.
int LoadPendingAssets() {
  int passes = 1;
  while (LoadPendingAssetsOnce())
    ++passes;
  return passes;
}

} // namespace tolv
