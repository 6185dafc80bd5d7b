#include "vix/Localization/LocalizationManager.h"

#include "vix/Localization/TranslationMap.h"
#include "vix/file/file.h"
#include "vix/kernel/assert.h"
#include "vix/kernel/debug.h"
#include "vix/kernel/string_utils.h"
#include "vix/kernel/vixvector.h"
#include "vix/mem/vixmem.h"
#include "vix/stream/input_stream.h"
#include "vix/stream/resizable_string.h"

#include <algorithm>
#include <cstring>

namespace vix {

namespace {

constexpr const char* kLanguageListFile = "data://loc/languages.txt";
constexpr const char* kSourceMapName = "data://loc/source";

// "data://loc/<code>.lang"; only the first two characters of the code count.
void FormatLanguageFile(ResizableString& path, const PieceString& code) {
  const int length = int(std::min(code.length(), size_t(LocalizationManager::kLanguageCodeLength)));
  path.Format("data://loc/%.*s.lang", length, code.data());
}

// Built by the static initialisers; lives to process exit.
[[maybe_unused]] LocalizationManager& gLocalizationManager = LocalizationManager::Instance();

} // namespace

LocalizationManager& LocalizationManager::Instance() {
  static LocalizationManager* manager = new LocalizationManager;
  return *manager;
}

int LocalizationManager::LargestLanguageFile() {
  stream::FileInputStream list(kLanguageListFile);
  if (!list.GetFile().IsOpen()) {
    vixprintf("ERROR: could not open the language list <%s>\n", kLanguageListFile);
    return 0;
  }
  char text[kMaxLanguageListLength];
  int length = 0;
  char c;
  while (length < kMaxLanguageListLength && list.Read(&c, 1) == 1)
    text[length++] = c;

  vix::vector<PieceString> codes;
  SplitString(PieceString(text, size_t(length)), codes, ConstString(" "));
  int largest = 0;
  ResizableString path;
  for (const PieceString& code : codes) {
    FormatLanguageFile(path, code);
    CFile file(path.c_str(), EFM_READ);
    int size = 0;
    if (file.IsOpen() && file.GetLength(size) == EFEC_FILE_OK)
      largest = std::max(largest, size);
  }
  return largest;
}

bool LocalizationManager::Init(const char* language) {
  mProvider.StopProviding();
  miLanguageLength = 0;
  miLoadedSize = 0;
  // A second Init gives back the block of the first. The block lives in the
  // root manager's list zone, so that it can be given back and outlives the
  // memory context that was current at Init.
  CMemoryManager& root = GetRootMemoryManager();
  root.Free(mpTextBlock);
  mpTextBlock = nullptr;
  miTextBlockSize = LargestLanguageFile();
  // A zero-size request gets no block.
  if (miTextBlockSize > 0)
    mpTextBlock = static_cast<char*>(root.AllocateList(size_t(miTextBlockSize), 16, __FILE__, __LINE__));
  const bool loaded = SetLanguage(language);
  // Null when the map does not load.
  mpSourceMap = asset::LoadAsset<TranslationMap>(kSourceMapName);
  return loaded;
}

bool LocalizationManager::SetLanguage(const char* language) {
  const PieceString code(language);
  ResizableString path;
  FormatLanguageFile(path, code);
  CFile file(path.c_str(), EFM_READ);
  if (!file.IsOpen()) {
    vixprintf("ERROR: could not open the language file <%s>; the language stays <%.*s>\n", path.c_str(),
              miLanguageLength, mLanguage);
    return false;
  }

  mProvider.StopProviding();
  miLanguageLength = int(std::min(code.length(), size_t(kLanguageCodeLength)));
  std::memcpy(mLanguage, code.data(), size_t(miLanguageLength));
  if (mpTextBlock == nullptr)
    return true;

  int length = 0;
  const EFileErrCode result = file.GetLength(length);
  VIX_ASSERT(EFEC_FILE_OK == result);
  // The block was sized for the largest file of the language list; a file
  // that grew since (or is not on the list) is cut to the block.
  int toRead = std::clamp(length, 0, miTextBlockSize);
  if (toRead < length)
    vixprintf("WARNING: the language file <%s> holds %d bytes; only the first %d are read\n", path.c_str(),
              length, toRead);
  if (toRead > 0 && file.Read(mpTextBlock, toRead) != EFEC_FILE_OK) {
    vixprintf("ERROR: could not read the language file <%s>\n", path.c_str());
    toRead = 0;
  }
  miLoadedSize = toRead;
  mProvider.StartProviding();
  return true;
}

std::string LocalizationManager::GetLanguageFile() const {
  ResizableString path;
  FormatLanguageFile(path, GetLanguage());
  return path.c_str();
}

const char* LocalizationManager::TextAt(uint32_t offset) const {
  if (mpTextBlock == nullptr || offset >= uint32_t(miLoadedSize))
    return nullptr;
  const char* text = mpTextBlock + offset;
  if (std::memchr(text, 0, size_t(miLoadedSize) - offset) == nullptr)
    return nullptr;
  return text;
}

const char* GetTranslatedString(int key) {
  TranslationMap* map = LocalizationManager::Instance().GetSourceMap();
  VIX_ASSERT_MSG(map != nullptr, TranslationMap::kStaleDataMessage);
  return map->Lookup(key);
}

} // namespace vix
