// The fuzz targets' orderly stop: instead of ending the process, a failed
// check unwinds back to the target, which drops that input and goes on with
// the next. Only sanitizer reports and crashes are faults.
#pragma once

#include "vix/kernel/assert.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#if defined(__has_include)
#if __has_include(<sanitizer/lsan_interface.h>)
#include <sanitizer/lsan_interface.h>
#define VIX_FUZZ_HAS_LSAN 1
#endif
#endif

namespace vixfuzz {

// Writes one input to the file the reader under test opens; false when the
// file cannot be written (the input is then skipped).
inline bool WriteInputFile(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr)
    return false;
  const bool written = std::fwrite(data, 1, size, out) == size;
  return std::fclose(out) == 0 && written;
}

// Thrown by the stop handler below; carries nothing (the message was printed).
struct OrderlyStop {};

[[noreturn]] inline void UnwindingStop(const char*) { throw OrderlyStop{}; }

// Installs the unwinding stop once per process.
inline void InstallUnwindingStop() {
  static const bool installed = [] {
    vix::SetStopHandler(UnwindingStop);
    return true;
  }();
  (void)installed;
}

// Runs one input; an orderly stop inside it ends that input only.
template <typename Body> void RunPastStops(Body&& body) {
  InstallUnwindingStop();
  try {
    body();
  } catch (const OrderlyStop&) {
  }
}

// Runs one input as RunPastStops does, first with leak tracking off: a stop
// ends the program, so what the unwound read leaves behind is no leak. An
// input that ends without a stop runs again with tracking on, so what an
// ordinary read loses is still reported. The body must start from the same
// state each time.
template <typename Body> void RunPastStopsUntracked(Body&& body) {
  bool stopped = true;
#ifdef VIX_FUZZ_HAS_LSAN
  __lsan_disable();
#endif
  RunPastStops([&] {
    body();
    stopped = false;
  });
#ifdef VIX_FUZZ_HAS_LSAN
  __lsan_enable();
#endif
  if (!stopped)
    RunPastStops(body);
}

} // namespace vixfuzz
