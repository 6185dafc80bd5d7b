// The folder of the tests' data files (tests/data of the source tree). Every
// test program includes this header first; the folder itself is compiled into
// one small generated source per build, so no other source of the tests
// depends on where the tree lies and the compiler cache serves them to a
// clone in any folder.
#pragma once

namespace vixtest {
const char* TestDataDir();
}

#define VIX_TEST_DATA_DIR (::vixtest::TestDataDir())
