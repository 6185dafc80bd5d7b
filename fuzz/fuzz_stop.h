// The fuzz targets' orderly stop: instead of ending the process, a failed
// check unwinds back to the target, which drops that input and goes on with
// the next. Only sanitizer reports and crashes are faults.
#pragma once

#include "vix/kernel/assert.h"

namespace vixfuzz {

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

} // namespace vixfuzz
