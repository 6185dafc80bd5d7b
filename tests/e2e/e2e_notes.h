// What a walk through the game finds, kept out of the heap (a level's heap
// goes with the level): the checkpoint reached and the failures noted, each
// line tagged with its checkpoint. One set per test program.
#pragma once

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdio>

namespace e2e {

inline char gCheckpoint[64] = "start";
inline char gFailures[16384];
inline size_t gFailuresLength = 0;

// Appends the text to the buffer of that size holding `length` characters,
// cut at its end.
inline void Append(char* buffer, size_t size, size_t& length, const char* text) {
  if (length + 1 >= size)
    return;
  const int written = std::snprintf(buffer + length, size - length, "%s", text);
  if (written > 0)
    length = std::min(size - 1, length + size_t(written));
}

// Notes a failure under the current checkpoint.
inline void Note(const char* format, ...) {
  char line[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  char full[1200];
  std::snprintf(full, sizeof full, "[%s] %s\n", gCheckpoint, line);
  Append(gFailures, sizeof gFailures, gFailuresLength, full);
}

inline void Checkpoint(const char* name) { std::snprintf(gCheckpoint, sizeof gCheckpoint, "%s", name); }

} // namespace e2e

// The condition's value; when it is false, the failure is noted.
#define E2E_CHECK(condition, ...) ((condition) ? true : (e2e::Note(__VA_ARGS__), false))
