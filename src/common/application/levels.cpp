/*
 * Holds the table of levels and answers questions about scene paths and level names from their
 * text alone; just SceneFileExists() asks the file system. BuildLevelList() copies the table into
 * the global gLevelList, which is empty until then.
 */
#include "common/application/levels.h"

#include "common/scene/tolvsceneinst.h"

#include "vix/file/file_env.h"
#include "vix/file/path.h"

#include <cstring>

namespace tolv {

vix::vector<vix::PoolString> gLevelList;

namespace {

// The order is not numeric: 1_2_b follows 1_3, so a level's position cannot be worked out from its
// name. An entry short of kNumLevels would leave a null pointer for BuildLevelList() to pool.
constexpr const char* kLevels[kNumLevels] = {
    "levels/1/0/1_0",   "levels/1/1/1_1", "levels/1/2/1_2", "levels/1/3/1_3", "levels/1/2/1_2_b",
    "levels/1/4/1_4",   "levels/1/5/1_5", "levels/1/6/1_6", "levels/1/7/1_7", "levels/2/1/2_1",
    "levels/2/2/2_2",   "levels/2/3/2_3", "levels/2/4/2_4", "levels/3/1/3_1", "levels/3/2/3_2",
    "levels/3/3/3_3",   "levels/4/1/4_1", "levels/4/2/4_2", "levels/4/1/4_1_b", "levels/4/3/4_3",
    "levels/4/4/4_4",   "levels/4/3/4_3_b", "levels/4/5/4_5", "levels/4/6/4_6", "levels/4/7/4_7",
    "levels/4/8/4_8",   "levels/5/1/5_1", "levels/5/3/5_3", "levels/5/5/5_5", "levels/5/6/5_6",
    "levels/6/1/6_1",   "levels/6/3/6_3", "levels/6/4/6_4", "levels/6/5/6_5", "levels/6/4/6_4_b",
    "levels/7/1/7_1",   "levels/7/2/7_2",
};

constexpr const char kMenuScene[] = "data://levels/menu/menu.qsx";
constexpr const char kUnlockScene[] = "data://levels/menu_unlock/menu_unlock.qsx";
constexpr size_t kMaxLevelNameLength = 31;

bool IsNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

} // namespace

void BuildLevelList() {
  gLevelList.clear();
  for (const char* level : kLevels)
    gLevelList.push_back(vix::AddPooledString(level));
}

int WorldIndexFromScenePath(const char* path) {
  if (path == nullptr || path[0] == '\0')
    return 0;
  const size_t position = std::strstr(path, "data:") != nullptr ? 14 : 7;
  // A shorter path has no character at that position to read.
  if (std::strlen(path) <= position)
    return 0;
  const char digit = path[position];
  return digit >= '0' && digit <= '9' ? digit - '0' : 0;
}

int WorldIndexFromScenePath(vix::PoolString path) { return WorldIndexFromScenePath(path.c_str()); }

// World 0 stands for a path without a world digit. Going from 3 to 4 leaves a world; 3 to 3 does
// not, nor does 3 to 0, unless the world left is the last one, kNumWorlds.
bool LeavesWorld(int from, int to) { return from != 0 && to != from && (to != 0 || from == kNumWorlds); }

bool ShouldShowLevelEnd(const TolvSceneInst& scene) {
  return LeavesWorld(WorldIndexFromScenePath(scene.mCurrentScenePath),
                     WorldIndexFromScenePath(scene.mNextScenePath));
}

bool IsMenuScenePath(const char* path) {
  return path != nullptr && (std::strcmp(path, kMenuScene) == 0 || std::strcmp(path, kUnlockScene) == 0);
}

bool IsMenuScenePath(vix::PoolString path) { return IsMenuScenePath(path.c_str()); }

vix::PoolString GetMenuScenePath() { return vix::AddPooledLiteral(kMenuScene); }

// Accepts "levels/1/0/1_0" but not "levels/", "levels//1" or "levels/1/", since each segment needs
// at least one character.
bool IsLevelName(const char* name) {
  static constexpr char kFolder[] = "levels/";
  constexpr size_t kFolderLength = sizeof(kFolder) - 1;
  if (name == nullptr || std::strncmp(name, kFolder, kFolderLength) != 0)
    return false;
  size_t segment = 0; // characters of the segment being read
  size_t i = kFolderLength;
  for (; name[i] != '\0'; ++i) {
    // Reached while a character is left to read, so a name of 31 characters passes and a 32nd, at
    // index 31, fails it.
    if (i >= kMaxLevelNameLength)
      return false;
    if (name[i] == '/') {
      if (segment == 0)
        return false;
      segment = 0;
    } else if (IsNameCharacter(name[i])) {
      ++segment;
    } else {
      return false;
    }
  }
  return segment > 0;
}

bool SceneFileExists(const char* path) {
  // The length is checked before a Path is built from the text.
  return path != nullptr && vix::file::Path::Fits(path) && vix::CFileEnv::DoesFileExist(vix::file::Path(path));
}

} // namespace tolv
