// Language files from readable sources.
//
// A source holds one language's texts, one entry per line:
//
//   # a comment (a line whose first character is '#'); blank lines are skipped
//   <key><tab><text>
//
// Keys are decimal numbers from 0 to kMaxLocKey; a language's keys run from 0
// without gaps or repeats (in any order of lines). In a text "\n" stands for a
// line break, "\t" for a tab and "\\" for a backslash; any other backslash is
// refused. A carriage return ending a line is dropped.
//
// The language list names the languages: two-letter codes (lower-case letters
// or digits) separated by spaces, tabs or line breaks, '#' lines being
// comments. The source of language <code> is "<code>.txt" in the list's folder.
//
// The files written (the engine's localisation files):
//   languages.txt       the codes, separated by single spaces
//   <code>.lang         the texts in key order, each followed by a zero byte
//   source.<code>.map   per key k, at byte 4k, the 32-bit little-endian offset of
//                       its text in <code>.lang
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace vixtools {

constexpr int kMaxLocKey = 1048575;
// The engine reads no more of the language list than this.
constexpr size_t kMaxLanguageListLength = 257;

// One language's texts, indexed by key.
struct LocLanguage {
  std::string code;
  std::vector<std::string> texts;
};

// Reads a source; false with "line N: ..." when a line cannot be understood,
// or with a message naming the missing key.
bool ParseLocSource(std::istream& in, std::vector<std::string>& texts, std::string& error);

// Reads the language list's codes; false with "line N: ..." on a bad code.
bool ParseLanguageList(std::istream& in, std::vector<std::string>& codes, std::string& error);

// One file to write: its name in the output folder and its bytes.
struct LocFile {
  std::string name;
  std::string bytes;
};

// The files of the languages; false with a message when the languages do not
// have the same number of keys or the list would be longer than the engine reads.
bool BuildLocFiles(const std::vector<LocLanguage>& languages, std::vector<LocFile>& files,
                   std::string& error);

} // namespace vixtools
