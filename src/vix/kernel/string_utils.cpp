/*
 * Formats short texts, splits text at delimiters and compares memory. The splitting functions
 * share one walk and differ in whether they copy the pieces or return views.
 */
#include "vix/kernel/string_utils.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace vix {

namespace {

// Calls emit(piece) for every non-empty piece of text between delimiters.
template <typename Emit> void ForEachPiece(const PieceString& text, const ConstString& delimiters, Emit emit) {
  if (text.empty())
    return;
  size_t start = 0;
  size_t end;
  do {
    end = text.find_first_of(delimiters, start);
    // Without a further delimiter the piece runs to the end. Empty pieces are skipped, so "a,,b"
    // split at commas gives "a" and "b".
    PieceString piece = text.substr(start, end == PieceString::npos ? PieceString::npos : end - start);
    if (!piece.empty())
      emit(piece);
    start = end + 1;
  } while (end != PieceString::npos);
}

} // namespace

std::string CreateFormattedString(const char* format, ...) {
  char buffer[256];
  va_list args;
  va_start(args, format);
  // Output is cut to 255 characters plus the terminator; a formatting error gives an empty string.
  int written = std::vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  if (written < 0)
    buffer[0] = '\0';
  return buffer;
}

void SplitString(const std::string& text, std::vector<std::string>& pieces, const char* delimiters) {
  ForEachPiece(PieceString(text.c_str()), ConstString(delimiters),
               [&](const PieceString& piece) { pieces.emplace_back(piece.data(), piece.length()); });
}

// The pieces point into the text, which must outlive them. They are appended to what the vector
// already holds.
void SplitString(const PieceString& text, vix::vector<PieceString>& pieces, const ConstString& delimiters) {
  ForEachPiece(text, delimiters, [&](const PieceString& piece) { pieces.push_back(piece); });
}

std::vector<std::string> CreateTokenList(const PieceString& text, const ConstString& delimiters) {
  std::vector<std::string> tokens;
  ForEachPiece(text, delimiters,
               [&](const PieceString& piece) { tokens.emplace_back(piece.data(), piece.length()); });
  return tokens;
}

bool MemoryEqual(const void* a, const void* b, size_t count) {
  const unsigned char* pa = static_cast<const unsigned char*>(a);
  const unsigned char* pb = static_cast<const unsigned char*>(b);
  size_t words = count / 4;
  // Copying each word out allows unaligned pointers. For a count of 10, two words are compared
  // here and bytes 8 and 9 below.
  for (size_t i = 0; i < words; ++i) {
    uint32_t wa, wb;
    std::memcpy(&wa, pa + i * 4, 4);
    std::memcpy(&wb, pb + i * 4, 4);
    if (wa != wb)
      return false;
  }
  for (size_t i = words * 4; i < count; ++i)
    if (pa[i] != pb[i])
      return false;
  return true;
}

char SlashToBackslash(char c) { return c == '/' ? '\\' : c; }
char BackslashToSlash(char c) { return c == '\\' ? '/' : c; }

} // namespace vix
