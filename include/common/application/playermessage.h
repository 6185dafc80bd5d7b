// Messages the game shows the player in the menus' message box when
// something they should know about failed: the text of a language key, with
// an English stand-in when the language does not hold the key.
#pragma once

namespace tolv {

// The language keys of the profiles messages.
constexpr int kSaveFailedTextKey = 48;
constexpr int kProfilesDamagedTextKey = 49;
// Their texts when the language lacks them.
constexpr const char kSaveFailedText[] = "Your progress could not be saved.\nIt will be saved again\nat the next level.";
constexpr const char kProfilesDamagedText[] =
    "The saved games could not be read.\nThey were kept aside;\nthe profile slots are empty.";

// The key's text in the current language, or the fallback when no language
// is loaded or it has no such key (never a stop).
const char* TranslatedOr(int key, const char* fallback);

// Opens the message box (one OK button, no callback) with the key's text;
// nothing when the box is already open or the menus are not set up.
void ShowPlayerMessage(int key, const char* fallback);

} // namespace tolv
