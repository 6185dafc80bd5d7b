// Scene paths and the level list. A bare level name ("levels/3/2/3_2") names
// the folder "levels", the world, the scene and a file made of both; its full
// form "data://levels/3/2/3_2.qsx" is what a running scene holds. World 0 is
// a menu or other scene outside the game's seven worlds.
#pragma once

#include "vix/kernel/string_pool.h"
#include "vix/kernel/vixvector.h"

namespace tolv {

class TolvSceneInst;

constexpr int kNumLevels = 37;
constexpr int kNumWorlds = 7;

// The 37 bare level names in the game's order; built with the profile class.
extern vix::vector<vix::PoolString> gLevelList;
// Fills gLevelList (again, when it was filled before).
void BuildLevelList();

// The digit at position 14 of a path containing "data:", else at position
// 7; 0 for an empty or too short path and for a character that is no digit.
int WorldIndexFromScenePath(const char* path);
int WorldIndexFromScenePath(vix::PoolString path);

// A move from world `from` to world `to` leaves `from`: from a game world to
// another world, or from the last world to world 0.
bool LeavesWorld(int from, int to);

// The move from the scene's current path to its next path leaves a world.
bool ShouldShowLevelEnd(const TolvSceneInst& scene);

// True for exactly the two menu scenes' full paths.
bool IsMenuScenePath(const char* path);
bool IsMenuScenePath(vix::PoolString path);
// The full path of the main menu scene.
vix::PoolString GetMenuScenePath();

// A bare name that may become a scene path: "levels/" then one or more
// segments of letters, digits and '_' separated by single '/', at most 31
// characters in all. Nothing else may be opened as a level.
bool IsLevelName(const char* name);

// True when the scene file at a full path ("data://levels/1/0/1_0.qsx") is
// there; false for a path too long to be one.
bool SceneFileExists(const char* path);

} // namespace tolv
