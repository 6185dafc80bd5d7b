// Places of the build tree that a test program uses: the sample data, the
// programs it starts and the fixtures the build makes. The build gives each
// program the ones it uses (vix_build_paths in cmake/Vix.cmake) in one small
// generated source, and forces this header into each of its sources, so no
// other source of the tests depends on where the tree lies and the compiler
// cache serves them to a clone in any folder.
#pragma once

namespace vixtest {
// The build's text for <name>. A program whose build gave it no such place
// stops here with a line naming it.
const char* BuildPath(const char* name);
} // namespace vixtest

// data/ of the source tree, with its slash.
#define VIX_SAMPLE_DATA (::vixtest::BuildPath("VIX_SAMPLE_DATA"))
// The game program.
#define GRIX_PROGRAM (::vixtest::BuildPath("GRIX_PROGRAM"))
// The module the exit-time leak check loads (sanitizer builds only).
#define VIX_DTLS_MODULE (::vixtest::BuildPath("VIX_DTLS_MODULE"))
// The generators and their fixtures.
#define VIX_FONTBAKE_DIR (::vixtest::BuildPath("VIX_FONTBAKE_DIR"))
#define VIX_TEXGEN (::vixtest::BuildPath("VIX_TEXGEN"))
#define VIX_TEXGEN_FIXTURES (::vixtest::BuildPath("VIX_TEXGEN_FIXTURES"))
#define VIX_LOCWRITE (::vixtest::BuildPath("VIX_LOCWRITE"))
#define VIX_LOCWRITE_FIXTURES (::vixtest::BuildPath("VIX_LOCWRITE_FIXTURES"))
#define VIX_LEVELGEN (::vixtest::BuildPath("VIX_LEVELGEN"))
#define VIX_RIGGEN (::vixtest::BuildPath("VIX_RIGGEN"))
#define VIX_GENERATED_FIXTURES (::vixtest::BuildPath("VIX_GENERATED_FIXTURES"))
#define VIX_TOOLS_DATA (::vixtest::BuildPath("VIX_TOOLS_DATA"))
#define VIX_ENGINE_DATA (::vixtest::BuildPath("VIX_ENGINE_DATA"))
