#include "common/application/playermessage.h"

#include "common/menu/menumanager.h"

#include "vix/Localization/LocalizationManager.h"
#include "vix/Localization/TranslationMap.h"
#include "vix/kernel/string_pool.h"

namespace tolv {

namespace {

constexpr float kMessageWidth = 600.0f;
constexpr float kMessageHeight = 400.0f;

} // namespace

const char* TranslatedOr(int key, const char* fallback) {
  const vix::LocalizationManager& manager = vix::LocalizationManager::Instance();
  const vix::TranslationMap* map = manager.GetSourceMap();
  if (map == nullptr || !map->HasTable() || key < 0 || key >= map->GetCount())
    return fallback;
  const char* text = manager.TextAt(map->GetOffset(key));
  return text != nullptr ? text : fallback;
}

void ShowPlayerMessage(int key, const char* fallback) {
  // The texts live as long as the program (the language's text block or the
  // caller's literal), so the box may stay open past the running level.
  MenuManager::OpenDialog(vix::AddPooledLiteral(TranslatedOr(key, fallback)), 0, nullptr,
                          vix::TVector2<float>(kMessageWidth, kMessageHeight));
}

} // namespace tolv
