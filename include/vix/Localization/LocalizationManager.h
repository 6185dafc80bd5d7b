// The localisation manager: the current language, the block that holds the
// language's texts, and the provider that tells every loaded translation map
// to load its key table for that language.
//
// Files (under "data://"):
//   loc/languages.txt   language codes separated by spaces (first 257 characters)
//   loc/<code>.lang     the language's texts, zero-terminated, one after another
//   <map name>.<code>.map  per translation map: 32-bit little-endian offsets into
//                          the texts, one per key, in key order
#pragma once

#include "vix/kernel/ring_dependency.h"
#include "vix/kernel/string_views.h"

#include <cstdint>
#include <string>

namespace vix {

class TranslationMap;

constexpr int kInvalidTranslationKey = -1;

class LocalizationManager {
public:
  // Longest language list read from "data://loc/languages.txt".
  static constexpr int kMaxLanguageListLength = 257;
  static constexpr int kLanguageCodeLength = 2;

  // The process-wide manager.
  static LocalizationManager& Instance();

  // Reads the language list, sizes the text block for the largest language
  // file, loads `language` and the source map "data://loc/source". Returns
  // whether the language loaded. Called again, it gives back the previous
  // text block first.
  bool Init(const char* language);

  // Makes the first two characters of `language` the current language: its
  // file is read into the text block and every linked map reloads. A language
  // whose file does not open is refused with an "ERROR: " line and the
  // previous language (code, texts and key tables) stays.
  bool SetLanguage(const char* language);

  // The current two-character code (empty before the first language).
  PieceString GetLanguage() const { return PieceString(mLanguage, size_t(miLanguageLength)); }
  // "data://loc/<code>.lang" for the current language's code.
  std::string GetLanguageFile() const;

  util::dependency::Provider& GetProvider() { return mProvider; }

  // The source map, or null when it did not load.
  TranslationMap* GetSourceMap() const { return mpSourceMap; }

  // The text starting at `offset` of the loaded texts, or null when the offset
  // lies outside them or its text has no terminating zero inside them.
  const char* TextAt(uint32_t offset) const;

  int GetTextBlockSize() const { return miTextBlockSize; }
  const char* GetTextBlock() const { return mpTextBlock; }
  int GetLoadedSize() const { return miLoadedSize; }

private:
  LocalizationManager() = default;

  // Size of the largest language file of the list (0 when none opens).
  static int LargestLanguageFile();

  util::dependency::Provider mProvider;
  char mLanguage[kLanguageCodeLength] = {};
  int miLanguageLength = 0;
  char* mpTextBlock = nullptr;
  int miTextBlockSize = 0;
  // Bytes of the current language's file held by the text block.
  int miLoadedSize = 0;
  TranslationMap* mpSourceMap = nullptr;
};

// The source map's text for `key`.
const char* GetTranslatedString(int key);

} // namespace vix
