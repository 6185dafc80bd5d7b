// A profile's progress through the levels: the running collectible counts,
// the bests per world, the scene last entered and the totals shown in the
// menus.
#include "common/application/gameprofile.h"

#include "common/application/levels.h"
#include "common/scene/tolvsceneinst.h"

#include "vix/stream/resizable_string.h"
#include "vix/reflect/serialize/XMLSerializer.h"
#include "vix/stream/output_stream.h"

#include <algorithm>
#include <cstring>

namespace tolv {

namespace {

// A world with entries in the per-world arrays.
bool HasWorldEntry(int world) { return world >= 1 && world <= TolvGameProfile::kNumWorlds; }

// The world whose entries the totals read: worlds past the last count as the last.
int TotalsWorld(int world) { return std::min(world, int(TolvGameProfile::kNumWorlds)); }

// Each count gets its own writer, which starts with no space or newline pending, so the text holds
// just the digits: 12 gives "12". ReadCount reads the variable back as a number.
void SetCount(TolvSceneInst* scene, const char* name, int32_t value) {
  vix::ResizableString text;
  vix::stream::ResizableStringOutputStream output(text);
  vix::reflect::serialize::XMLSerializer writer(output);
  writer.Serialize(int(value));
  scene->SetVariable(vix::AddPooledString(name), vix::AddPooledString(vix::PieceString(text.c_str(), text.length())));
}

// The scene variable as a whole number, cut towards zero.
int32_t ReadCount(const TolvSceneInst* scene, const char* name) {
  return int32_t(scene->GetVariableAsFloat(vix::AddPooledString(name)));
}

} // namespace

// A profile already in use is cleared first, so bests from the previous game don't carry over.
// HighestLevel comes last because it is read from the name OnSceneChange has just stored, and it
// is assigned rather than only raised.
void TolvGameProfile::StartNewGame(vix::PoolString name) {
  if (InUse)
    Reset();
  InUse = true;
  OnSceneChange(name, nullptr);
  HighestLevel = WorldIndexFromScenePath(LastSceneLoaded);
}

// The counts are cleared before the scene change, so if that change leaves a world, its bests stay
// as they were: a best of 5 against a count of 0 remains 5.
void TolvGameProfile::StartLevel(vix::PoolString name) {
  CurrFlowers = 0;
  CurrSkulls = 0;
  CurrSalvage = 0;
  OnSceneChange(name, nullptr);
}

void TolvGameProfile::OnSceneChange(vix::PoolString name, TolvSceneInst* scene) {
  // The old world must be read before LastSceneLoaded is overwritten below. The scene's counts are
  // then taken in before banking, so the last pickups count. With a null scene, only the profile's
  // own counts are used.
  const int from = WorldIndexFromScenePath(LastSceneLoaded);
  const int to = WorldIndexFromScenePath(name);
  if (scene != nullptr)
    UpdateCollectibles(scene);
  if (LeavesWorld(from, to)) {
    // Worlds 8 and 9 have no entries: nothing is banked for them.
    if (HasWorldEntry(from)) {
      MaxSkulls[from - 1] = std::max(MaxSkulls[from - 1], CurrSkulls);
      MaxSalvage[from - 1] = std::max(MaxSalvage[from - 1], CurrSalvage);
    }
    if (to > HighestLevel)
      HighestLevel = to;
    // Kept before ResetCollectibles clears the counts. Leaving world 2 with 4 skulls and a best of
    // 6 gives 4 and 6 here. A world without an entry shows its running count as its best, which
    // also avoids indexing outside the arrays.
    LastWorldSkulls = CurrSkulls;
    LastWorldMaxSkulls = HasWorldEntry(from) ? MaxSkulls[from - 1] : CurrSkulls;
    LastWorldSalvage = CurrSalvage;
    LastWorldMaxSalvage = HasWorldEntry(from) ? MaxSalvage[from - 1] : CurrSalvage;
    ResetCollectibles(scene);
    if (from == kNumWorlds && to == 0)
      ++TimesBeaten;
  }
  // Clearing first and copying one byte less than the name length keeps a zero after the text,
  // however long the name is. A null text leaves the name empty.
  std::memset(LastSceneLoaded, 0, sizeof(LastSceneLoaded));
  if (const char* text = name.c_str())
    std::strncpy(LastSceneLoaded, text, kSceneNameLength - 1);
}

// Goes by the scene's own path, not by LastSceneLoaded. Counts only rise here: 3 in the scene
// against 5 in the profile stays 5. Flowers are kept only up to world 1.
void TolvGameProfile::UpdateCollectibles(TolvSceneInst* scene) {
  const int world = WorldIndexFromScenePath(scene->mCurrentScenePath);
  if (world == 0)
    return;
  CurrFlowers = std::max(CurrFlowers, ReadCount(scene, "numberflowers"));
  CurrSkulls = std::max(CurrSkulls, ReadCount(scene, "skulls"));
  CurrSalvage = std::max(CurrSalvage, ReadCount(scene, "salvage"));
  if (world > 1)
    CurrFlowers = 0;
}

// Scene variables and profile counts are cleared together; if the scene kept its old values, the
// next UpdateCollectibles would bring them back through its maximum.
void TolvGameProfile::ResetCollectibles(TolvSceneInst* scene) {
  if (scene != nullptr) {
    for (const char* name : {"numberflowers", "salvage", "skulls"})
      scene->SetVariable(vix::AddPooledString(name), vix::AddPooledLiteral("0"));
  }
  CurrFlowers = 0;
  CurrSkulls = 0;
  CurrSalvage = 0;
}

void TolvGameProfile::PushCollectiblesToScene(TolvSceneInst* scene) const {
  SetCount(scene, "numberflowers", CurrFlowers);
  SetCount(scene, "salvage", CurrSalvage);
  SetCount(scene, "skulls", CurrSkulls);
}

// The current world adds the larger of its best and its running count, so skulls already banked
// aren't counted twice. With bests 3 and 5, world 2 and 7 running skulls, the total is 3 + 7 = 10.
// In world 0 no entry matches and the bests alone are summed.
int32_t TolvGameProfile::GetTotalSkulls() const {
  const int world = TotalsWorld(GetLastWorld());
  int32_t total = 0;
  for (int i = 0; i < kNumWorlds; ++i)
    total += i + 1 == world ? std::max(MaxSkulls[i], CurrSkulls) : MaxSkulls[i];
  return total;
}

int32_t TolvGameProfile::GetTotalSalvage() const {
  if (!InUse)
    return 0;
  const int world = TotalsWorld(GetLastWorld());
  int32_t total = CurrSalvage;
  // World i reads index i - 1. The cap in TotalsWorld keeps this within GetMaxSalvage's check, and
  // world 0 adds nothing.
  for (int i = 1; i <= world; ++i)
    total += GetMaxSalvage(unsigned(i - 1));
  return total;
}

float TolvGameProfile::GetCompletionPercent() const {
  if (TimesBeaten > 0)
    return 100.0f;
  int position = 0;
  while (position < int(gLevelList.size()) && std::strcmp(gLevelList[size_t(position)].c_str(), LastSceneLoaded) != 0)
    ++position;
  // A scene missing from the list counts as the end, so it gives 100. Otherwise the position
  // counts from 0: the first level gives 0, and if there were 40 levels, position 1 would give 100
  // / 40 = 2.5.
  if (position == int(gLevelList.size()))
    position = kNumLevels;
  return float(position * 100) / float(kNumLevels);
}

int32_t TolvGameProfile::GetLastWorld() const { return WorldIndexFromScenePath(LastSceneLoaded); }

} // namespace tolv
