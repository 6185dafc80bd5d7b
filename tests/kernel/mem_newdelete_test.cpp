// The replaced global allocation operators: every variant, zero filling,
// alignment, unique blocks for 0 bytes, and use from several threads.
#include "vix/mem/memmanager.h"
#include "vix/mem/system_heap.h"
#include "testing/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

bool FromEngineHeap(const void* p) {
#if defined(VIX_SYSTEM_ALLOCATOR)
  (void)p;
  return true;
#else
  return vix::GetRootMemoryManager().GetListZoneManager()->IsPermanentBlock(p);
#endif
}

bool AllZero(const void* p, size_t n) {
  const auto* b = static_cast<const unsigned char*>(p);
  return std::all_of(b, b + n, [](unsigned char c) { return c == 0; });
}

TEST(GlobalNew, EveryVariantGivesZeroedAlignedEngineBlocks) {
  for (size_t size : {1u, 7u, 16u, 33u, 1000u, 70000u}) {
    void* blocks[] = {
        ::operator new(size),
        ::operator new[](size),
        ::operator new(size, std::nothrow),
        ::operator new[](size, std::nothrow),
        ::operator new(size, std::align_val_t(64)),
        ::operator new[](size, std::align_val_t(256)),
        ::operator new(size, std::align_val_t(32), std::nothrow),
        ::operator new[](size, std::align_val_t(128), std::nothrow),
    };
    const size_t alignments[] = {16, 16, 16, 16, 64, 256, 32, 128};
    for (int i = 0; i < 8; ++i) {
      ASSERT_NE(blocks[i], nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(blocks[i]) % alignments[i], 0u) << size << " " << i;
      EXPECT_TRUE(AllZero(blocks[i], size)) << size << " " << i;
      EXPECT_TRUE(FromEngineHeap(blocks[i])) << size << " " << i;
      std::memset(blocks[i], 0xEE, size); // dirty it for the next round
    }
    ::operator delete(blocks[0]);
    ::operator delete(blocks[2], std::nothrow);
    ::operator delete[](blocks[3], std::nothrow);
    ::operator delete[](blocks[5], std::align_val_t(256));
    ::operator delete(blocks[6], std::align_val_t(32), std::nothrow);
#if defined(__cpp_sized_deallocation)
    ::operator delete[](blocks[1], size);
    ::operator delete(blocks[4], size, std::align_val_t(64));
    ::operator delete[](blocks[7], size, std::align_val_t(128));
#else // compilers that leave sized deallocation off
    ::operator delete[](blocks[1]);
    ::operator delete(blocks[4], std::align_val_t(64));
    ::operator delete[](blocks[7], std::align_val_t(128));
#endif
  }
}

TEST(GlobalNew, ReusedMemoryComesBackZeroed) {
  for (int round = 0; round < 3; ++round) {
    auto* p = static_cast<unsigned char*>(::operator new(200));
    EXPECT_TRUE(AllZero(p, 200));
    std::memset(p, 0x77, 200);
    ::operator delete(p);
  }
}

TEST(GlobalNew, ZeroByteRequestsGetUniqueBlocks) {
  std::set<void*> seen;
  std::vector<void*> blocks;
  for (int i = 0; i < 16; ++i) {
    void* p = ::operator new(0);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(seen.insert(p).second);
    blocks.push_back(p);
  }
  void* a = ::operator new[](0, std::nothrow);
  EXPECT_NE(a, nullptr);
  EXPECT_EQ(seen.count(a), 0u);
  ::operator delete[](a);
  for (void* p : blocks)
    ::operator delete(p);
  ::operator delete(nullptr);
  ::operator delete[](nullptr);
}

TEST(GlobalNew, LibraryContainersUseTheEngineHeap) {
  std::string text(200, 'x');
  std::vector<int> numbers(100, 3);
  EXPECT_TRUE(FromEngineHeap(text.data()));
  EXPECT_TRUE(FromEngineHeap(numbers.data()));
}

TEST(GlobalNew, ImpossibleSizesFail) {
  // The result goes to a volatile so that the compiler cannot drop the call.
  // The alignment is read at run time, as a caller's would be.
  volatile size_t huge = size_t(1) << 40;
  EXPECT_THROW(
      {
        void* volatile unused = ::operator new(64, std::align_val_t(huge));
        (void)unused;
      },
      std::bad_alloc);
  EXPECT_EQ(::operator new(1, std::align_val_t(huge), std::nothrow), nullptr);
}

// Threads allocate and release through the operators at the same time.
TEST(GlobalNew, ThreadsAllocateSafely) {
  std::atomic<int> corrupted{0};
  auto work = [&](unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::unique_ptr<std::string>> live;
    for (int i = 0; i < 5000; ++i) {
      if (live.size() < 64 && rng() % 3 != 0) {
        live.push_back(std::make_unique<std::string>(1 + rng() % 300, char('a' + seed % 26)));
      } else if (!live.empty()) {
        const size_t k = rng() % live.size();
        if (live[k]->find_first_not_of(char('a' + seed % 26)) != std::string::npos)
          ++corrupted;
        live.erase(live.begin() + static_cast<long>(k));
      }
    }
  };
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < 8; ++t)
    threads.emplace_back(work, t);
  for (auto& t : threads)
    t.join();
  EXPECT_EQ(corrupted, 0);
#if !defined(VIX_SYSTEM_ALLOCATOR)
  EXPECT_TRUE(vix::GetRootMemoryManager().GetListZone().Validate());
#endif
}

#if !defined(VIX_SYSTEM_ALLOCATOR)

// A file buffer whose internal buffer the C++ library's own code allocates.
class PeekBuffer : public std::filebuf {
public:
  const char* Buffer() const { return eback(); }
};

// The program's own blocks come from the memory manager; blocks the shared
// libraries ask for (here the C++ library's file buffer) come from the C
// heap, and each goes back where it came from.
TEST(GlobalNew, TheProgramsBlocksAreManagedAndALibrarysAreNot) {
  std::unique_ptr<int> own(new int(7));
  EXPECT_TRUE(vix::IsManagedMemory(own.get()));

  const vixtest::TempFolder folder;
  const std::string path = folder / "newdelete_peek.txt";
  std::ofstream(path) << "some text";
  PeekBuffer buffer;
  ASSERT_NE(buffer.open(path, std::ios::in), nullptr);
  ASSERT_EQ(buffer.sgetc(), 's');
  ASSERT_NE(buffer.Buffer(), nullptr);
  EXPECT_FALSE(vix::IsManagedMemory(buffer.Buffer()));
  buffer.close(); // handed back to the C heap, with no complaint

  void* heap = std::malloc(64);
  EXPECT_FALSE(vix::IsManagedMemory(heap));
  std::free(heap);
}

// Inside a program-memory scope the program's own blocks come from the C
// heap too (nested scopes included), on that thread only; outside it they are
// managed again, and a block made inside may be freed outside with no
// complaint.
TEST(GlobalNew, AProgramMemoryScopeServesTheProgramFromTheCHeap) {
  std::unique_ptr<int> inside, nested, otherThread;
  {
    vix::SystemHeapScope scope;
    inside.reset(new int(1));
    {
      vix::SystemHeapScope again;
      nested.reset(new int(2));
    }
    std::thread([&] { otherThread.reset(new int(3)); }).join();
    EXPECT_TRUE(vix::SystemHeapScope::Active());
  }
  EXPECT_FALSE(vix::SystemHeapScope::Active());
  std::unique_ptr<int> after(new int(4));
  EXPECT_FALSE(vix::IsManagedMemory(inside.get()));
  EXPECT_FALSE(vix::IsManagedMemory(nested.get()));
  EXPECT_TRUE(vix::IsManagedMemory(otherThread.get()));
  EXPECT_TRUE(vix::IsManagedMemory(after.get()));
}

// A container with the system allocator keeps its storage on the C heap.
TEST(GlobalNew, TheSystemAllocatorsStorageIsNotManaged) {
  std::vector<int, vix::SystemAllocator<int>> list(100, 7);
  EXPECT_FALSE(vix::IsManagedMemory(list.data()));
}

// A manager over a caller's block counts that block as managed memory only
// while it lives: the caller may free the block afterwards.
TEST(GlobalNew, ACallersBlockIsManagedWhileItsManagerLives) {
  constexpr size_t kBlock = 4 << 20;
  void* block = std::malloc(kBlock);
  ASSERT_NE(block, nullptr);
  {
    vix::CMemoryManager manager(block, kBlock, 1 << 20, 2 << 20, false);
    EXPECT_TRUE(vix::IsManagedMemory(static_cast<char*>(block) + kBlock / 2));
    EXPECT_FALSE(vix::IsManagedMemory(static_cast<char*>(block) + kBlock));
  }
  EXPECT_FALSE(vix::IsManagedMemory(static_cast<char*>(block) + kBlock / 2));
  std::free(block);
}

#endif

} // namespace
