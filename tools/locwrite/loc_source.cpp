/*
 * Turns readable language sources into the bytes of the localisation files, leaving the writing to
 * the caller. ParseLanguageList gives the codes, ParseLocSource gives one language's texts as a
 * vector indexed by key, and BuildLocFiles lays both out as named byte strings. Each of them stops
 * at the first problem and describes it in `error`, so after a false return the output vector may
 * be partly filled.
 */
#include "loc_source.h"

#include <algorithm>
#include <cstdint>
#include <map>

namespace vixtools {
namespace {

std::string AtLine(int line, const std::string& what) { return "line " + std::to_string(line) + ": " + what; }

// The text after the tab with its escapes replaced; false at a bad escape.
bool Unescape(const std::string& raw, std::string& text, std::string& what) {
  text.clear();
  for (size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c != '\\') {
      text += c;
      continue;
    }
    // The '\0' stands for "no next character". ParseLocSource refuses texts holding a zero byte
    // before it calls this, and the index test below tells the two refusals apart.
    const char next = i + 1 < raw.size() ? raw[i + 1] : '\0';
    if (next == 'n')
      text += '\n';
    else if (next == 't')
      text += '\t';
    else if (next == '\\')
      text += '\\';
    else {
      what = i + 1 < raw.size() ? std::string("bad escape \"\\") + next + "\" (only \\n, \\t and \\\\)"
                                : std::string("a backslash ends the text (only \\n, \\t and \\\\)");
      return false;
    }
    // Steps over the escape's second character, so that in `\\n` the second backslash does not
    // start an escape of its own: the result is a backslash and an n.
    ++i;
  }
  return true;
}

// Appends the low byte first whatever the host's byte order: 258 becomes 02 01 00 00.
void PutWord(std::string& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    out += char((value >> shift) & 0xFF);
}

} // namespace

bool ParseLocSource(std::istream& in, std::vector<std::string>& texts, std::string& error) {
  // Sorted by key, so lines may come in any order; the line number is kept for messages about
  // repeats and gaps.
  std::map<int, std::pair<int, std::string>> entries; // key: line, text
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // Done before the blank test, so that a line holding just a carriage return counts as blank.
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (line.empty() || line[0] == '#')
      continue;
    const size_t tab = line.find('\t');
    const std::string keyText = line.substr(0, tab);
    if (tab == std::string::npos) {
      error = AtLine(number, "an entry is a key, a tab and the text");
      return false;
    }
    long key = -1;
    // The limit of seven digits, the length of 1048575, keeps std::stol from overflowing and
    // throwing. Leading zeros pass within it: "0000012" is key 12.
    if (!keyText.empty() && keyText.size() <= 7 && keyText.find_first_not_of("0123456789") == std::string::npos)
      key = std::stol(keyText);
    if (key < 0 || key > kMaxLocKey) {
      error = AtLine(number, "a key is a number from 0 to " + std::to_string(kMaxLocKey));
      return false;
    }
    std::string text, what;
    if (line.find('\0', tab) != std::string::npos) {
      error = AtLine(number, "the text holds a zero byte, which would end it early");
      return false;
    }
    if (!Unescape(line.substr(tab + 1), text, what)) {
      error = AtLine(number, what);
      return false;
    }
    // emplace leaves an existing entry alone, so on a repeat `it` still holds the earlier line's
    // number.
    const auto [it, added] = entries.emplace(int(key), std::make_pair(number, text));
    if (!added) {
      error = AtLine(number, "key " + keyText + " repeats line " + std::to_string(it->second.first));
      return false;
    }
  }
  if (entries.empty()) {
    error = "no entries";
    return false;
  }
  texts.clear();
  // Keys arrive in ascending order, so the first one that differs from the number of texts so far
  // marks a gap: with keys 0, 1 and 3, key 3 meets a size of 2 and key 2 is reported.
  for (const auto& [key, entry] : entries) {
    if (key != int(texts.size())) {
      error = AtLine(entry.first, "key " + std::to_string(key) + " leaves a gap: key " +
                                      std::to_string(texts.size()) + " is missing");
      return false;
    }
    texts.push_back(entry.second);
  }
  return true;
}

bool ParseLanguageList(std::istream& in, std::vector<std::string>& codes, std::string& error) {
  std::string line;
  int number = 0;
  codes.clear();
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line[0] == '#')
      continue;
    size_t start = 0;
    while (true) {
      start = line.find_first_not_of(" \t\r", start);
      if (start == std::string::npos)
        break;
      // The std::min turns npos into the line's length, so a code may end with the line.
      const size_t end = std::min(line.find_first_of(" \t\r", start), line.size());
      const std::string code = line.substr(start, end - start);
      start = end;
      // The codes become parts of file names, so this also keeps slashes and dots out of the
      // paths.
      const bool plain = code.size() == 2 && code.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789") ==
                                                 std::string::npos;
      if (!plain) {
        error = AtLine(number, "a language code is two lower-case letters or digits, not '" + code + "'");
        return false;
      }
      for (const std::string& other : codes)
        if (other == code) {
          error = AtLine(number, "the language " + code + " is listed twice");
          return false;
        }
      codes.push_back(code);
    }
  }
  if (codes.empty()) {
    error = "no languages listed";
    return false;
  }
  return true;
}

bool BuildLocFiles(const std::vector<LocLanguage>& languages, std::vector<LocFile>& files,
                   std::string& error) {
  files.clear();
  std::string list;
  for (const LocLanguage& language : languages) {
    if (language.texts.size() != languages.front().texts.size()) {
      error = "the language " + language.code + " has " + std::to_string(language.texts.size()) +
              " keys, " + languages.front().code + " has " + std::to_string(languages.front().texts.size()) +
              ": every language needs the same keys";
      return false;
    }
    list += (list.empty() ? "" : " ") + language.code;
  }
  if (list.size() > kMaxLanguageListLength) {
    error = "the language list is longer than the " + std::to_string(kMaxLanguageListLength) +
            " characters the engine reads";
    return false;
  }
  files.push_back({"languages.txt", list});
  for (const LocLanguage& language : languages) {
    std::string blob, map;
    for (const std::string& text : language.texts) {
      if (blob.size() > UINT32_MAX - text.size() - 1) {
        error = "the texts of " + language.code + " do not fit 32-bit offsets";
        return false;
      }
      // The offset is taken before the text is appended, so it points at the text's first byte.
      PutWord(map, uint32_t(blob.size()));
      blob += text;
      blob += '\0';
    }
    files.push_back({language.code + ".lang", blob});
    files.push_back({"source." + language.code + ".map", map});
  }
  return true;
}

} // namespace vixtools
