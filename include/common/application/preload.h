// What the game loads before its first level: the archetypes and interface
// textures it declares, and the loop that loads every pending asset of the
// game's asset classes until nothing more loads.
#pragma once

#include "vix/asset/Asset.h"

namespace tolv {

// Null-terminated lists of asset names.
extern const char* const kPreloadArchetypes[];
extern const char* const kPreloadTextures[];
extern const char* const kPreloadModels[];
extern const char* const kPreloadAnimations[];

// Declares each name of the null-terminated list on T's asset class (an
// asset declared before under another class stops the program); returns how
// many names it declared. Nothing is loaded.
template <typename T> int PreloadAssets(const char* const* names) {
  int count = 0;
  for (const char* const* name = names; name != nullptr && *name != nullptr; ++name, ++count)
    vix::asset::DeclareAsset<T>(vix::PieceString(*name));
  return count;
}

int PreloadArchetypes(const char* const* names);
int PreloadTextures(const char* const* names);
int PreloadModels(const char* const* names);
int PreloadAnimations(const char* const* names);

// Declares the four lists above.
void DeclarePreloadLists();

// One pass over the asset sets of the scripts, archetypes, state machines,
// animations, models, textures, audio banks and audio streams, in that
// order: loads each set's pending assets; true when anything loaded.
bool LoadPendingAssetsOnce();
// Passes until one loads nothing (a loaded archetype declares what it refers
// to, which the next pass loads); returns the number of passes.
int LoadPendingAssets();

} // namespace tolv
