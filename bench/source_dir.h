// The source tree's root, for benchmarks that read the project's data. Every
// benchmark includes this header first; the folder is compiled into one small
// generated source, so the benchmarks themselves do not depend on where the
// tree lies and the compiler cache serves them to a clone in any folder.
#pragma once

namespace vixbench {
const char* SourceDir();
}

#define VIX_SOURCE_DIR (::vixbench::SourceDir())
