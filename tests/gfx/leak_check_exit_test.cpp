// The sanitizer build's exit-time leak scan over the thread-local blocks of
// modules loaded at run time (the OpenGL driver and the code generator it
// loads have such blocks). The sanitizer runtime used to take the extent of a
// block that starts 16 bytes into a page from the allocator's chunk header in
// front of it; its tracer then faulted at the program's exit. The test
// programs' sanitizer defaults (tests/testing/sanitizer/defaults.cpp) keep the
// scan clear of that, and keep the leak check on.
#include <gtest/gtest.h>
#include "vix/kernel/sanitizer.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <sys/wait.h>

#if defined(VIX_ADDRESS_SANITIZER) && defined(VIX_DTLS_MODULE)

namespace {

constexpr uintptr_t kPage = 4096;
constexpr size_t kBlockSize = 24; // the module's thread-local block

// Loads the module, lines the allocator up so that its next block of the
// module's size starts 16 bytes into a page, and reaches the module's
// thread-local block for the first time in this thread (the C library
// allocates it then). Returns where the block landed; 0 if the module did not
// load.
uintptr_t ReachAModulesBlockSixteenBytesIntoAPage() {
  void* module = dlopen(VIX_DTLS_MODULE, RTLD_NOW);
  if (module == nullptr)
    return 0;
  auto blockAddress = reinterpret_cast<char* (*)()>(dlsym(module, "vix_dtls_block_address"));
  if (blockAddress == nullptr)
    return 0;
  // Blocks of one size come from the allocator at a fixed step: keep taking
  // them until the next one would start 16 bytes into a page.
  static void* held[1 << 14];
  uintptr_t previous = 0;
  for (void*& slot : held) {
    slot = std::malloc(kBlockSize);
    const uintptr_t at = reinterpret_cast<uintptr_t>(slot);
    const bool lined = previous != 0 && ((2 * at - previous) % kPage) == 16;
    previous = at;
    if (lined)
      break;
  }
  return reinterpret_cast<uintptr_t>(blockAddress());
}

void* volatile gLastLeaked;

// Leaves blocks nothing points to (out of line, so no copy stays in the
// caller's frame).
__attribute__((noinline)) void Leak() {
  for (int i = 0; i < 16; ++i)
    gLastLeaked = std::malloc(48);
  gLastLeaked = nullptr;
}

bool FailedExit(int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; }

} // namespace

TEST(LeakCheckAtExit, ARunTimeModulesThreadLocalBlockSixteenBytesIntoAPageIsScannedWithoutAFault) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const uintptr_t block = ReachAModulesBlockSixteenBytesIntoAPage();
        if (block == 0) {
          std::fprintf(stderr, "the module %s did not load: %s\n", VIX_DTLS_MODULE, dlerror());
          std::_Exit(2);
        }
        if (block % kPage != 16) {
          std::fprintf(stderr, "the block landed at %#lx, not 16 bytes into a page\n",
                       static_cast<unsigned long>(block));
          std::_Exit(3);
        }
        std::exit(0); // the leak check runs here
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(LeakCheckAtExit, ALeakIsStillReported) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Leak();
        std::exit(0);
      },
      FailedExit, "LeakSanitizer: detected memory leaks");
}

#endif
