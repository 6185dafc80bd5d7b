// The source tree's root, for benchmarks that read the project's data, and
// the smoke-run switch. Every benchmark includes this header first; the
// folder is compiled into one small generated source, so the benchmarks
// themselves do not depend on where the tree lies and the compiler cache
// serves them to a clone in any folder.
#pragma once

#include <cstdlib>

namespace vixbench {
const char* SourceDir();

// A smoke run (the environment names VIX_BENCH_SMOKE, as CI's bench smoke
// step sets it): every benchmark once, briefly, to show that it runs. The
// benchmarks that fix their own iteration counts, repetitions or times take
// theirs through these.
inline bool Smoke() { return std::getenv("VIX_BENCH_SMOKE") != nullptr; }
inline int Iterations(int count) { return Smoke() ? 1 : count; }
inline int Repetitions(int count) { return Smoke() ? 1 : count; }
inline double Seconds(double seconds) { return Smoke() ? 0.001 : seconds; }
} // namespace vixbench

#define VIX_SOURCE_DIR (::vixbench::SourceDir())
