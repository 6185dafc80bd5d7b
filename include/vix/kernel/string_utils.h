// Small text helpers: formatting into a standard string, splitting at
// delimiter characters, byte comparison and slash conversion.
#pragma once

#include "vix/kernel/string_views.h"
#include "vix/kernel/vixvector.h"

#include <cstddef>
#include <string>
#include <vector>

namespace vix {

// printf-style formatting; the result is cut to 255 characters.
std::string CreateFormattedString(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Appends the non-empty pieces of `text` between the delimiter characters;
// consecutive, leading and trailing delimiters produce nothing.
void SplitString(const std::string& text, std::vector<std::string>& pieces, const char* delimiters);
// The same, appending views into `text` (no copies).
void SplitString(const PieceString& text, vix::vector<PieceString>& pieces, const ConstString& delimiters);
// The same, as copies.
std::vector<std::string> CreateTokenList(const PieceString& text, const ConstString& delimiters);

// True when the count bytes at a and b are equal.
bool MemoryEqual(const void* a, const void* b, size_t count);

char SlashToBackslash(char c);
char BackslashToSlash(char c);

} // namespace vix
