// The engine's own printf-style formatter: integers and strings only (no
// floating point), every produced byte handed to a sink callback.
//
// Every integer conversion takes one 32-bit argument: pass pointers to "%p" as
// 32-bit values. "%n" stores nothing.
#pragma once

#include <cstdarg>
#include <cstdint>

namespace vix {

struct FormatSink {
  // Called with each produced byte (0..255) and finally with -1 (end of output);
  // every call that returns true adds 1 to the count.
  bool (*mpCallback)(void* user, int32_t character) = nullptr;
  int32_t miCount = 0;
  void* mpUser = nullptr;
};

// Core: walks the format, feeds the sink, sends the end marker; returns the count.
int32_t FormatToSink(const char* format, va_list args, FormatSink& sink);

// Narrow buffer of `capacity` characters including the terminator (capacity >= 1).
int32_t FormatToBufferV(char* dest, int32_t capacity, const char* format, va_list args);
int32_t FormatToBuffer(char* dest, int32_t capacity, const char* format, ...);

// 16-bit buffer of `sizeBytes` bytes, fed with UTF-8 decoded from the output.
int32_t FormatToWideBufferV(char16_t* dest, int32_t sizeBytes, const char* format, va_list args);
int32_t FormatToWideBuffer(char16_t* dest, int32_t sizeBytes, const char* format, ...);

// Console: every byte printed through vixprintf("%c").
int32_t FormatToConsoleV(const char* format, va_list args);
int32_t FormatToConsole(const char* format, ...);

// Shared static output of 600 bytes: 300 16-bit characters or 600 narrow ones.
// Each call overwrites the previous result.
const char16_t* FormatWideString(const char* format, ...);
const char* FormatNarrowString(const char* format, ...);

int32_t WideStringLength(const char16_t* text);

} // namespace vix
