/*
 * Serves a program's memory out of one large block, split into a list zone, whose blocks are freed
 * one by one, and a frame zone, whose memory goes back when a pushed state is popped. The root
 * manager maps that block on first use, and a child manager is built inside the zones of its
 * parent. Allocate routes a request by kind, and list and frame requests run under the manager's
 * mutex. PushContext and PopContext, like PushTemp and PopTemp, must be paired, the last push
 * popped first. Zones and push stacks belong to one manager, while the notification list, the
 * dynamic frame flag and the resolver are shared by the whole process.
 */
#include "vix/mem/memmanager.h"

#include "vix/kernel/debug.h"
#include "vix/kernel/format.h"
#include "vix/kernel/sanitizer.h"
#include "vix/mem/debugzonemanager.h"
#include "vix/mem/syszone.h"
#include "vix/mem/vixmem.h"

#include <atomic>
#include <mutex>
#if defined(VIX_ADDRESS_SANITIZER)
#include <sanitizer/lsan_interface.h>
#endif
#include <sys/mman.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace vix {

namespace {

using PlainListManager = TTempZoneManager<CListZone, CPlainZoneManagerTraits>;
using PlainFrameManager = TTempStackedZoneManager<CFrameZone, CPlainZoneManagerTraits>;
using PlainSystemManager = TZoneManager<CSystemZone, CPlainZoneManagerTraits>;
using DebugListManager = TInlineDebugTempZoneManager<CListZone>;
using DebugFrameManager = TInlineDebugTempStackedZoneManager<CFrameZone>;
using DebugSystemManager = TInlineDebugZoneManager<CSystemZone>;
using BootstrapManager = TZoneManager<CFrameZone, CPlainZoneManagerTraits>;

// Zone memory and manager objects are placed on this boundary.
constexpr int32_t kPlacementAlignment = 16;

// Head of an intrusive list linked through mpNext, so adding a listener allocates nothing. Null
// means nobody is told of pushes and pops.
CMemoryManager::Notification* gNotifications = nullptr;
// Set by the outermost dynamic push and cleared by its pop, for all managers together.
bool gbInDynamicFrame = false;

// When set, its answer replaces the root manager as the current one.
std::atomic<MemoryManagerResolver> gResolver{nullptr};
// Stays null until the root manager is completely constructed.
std::atomic<CMemoryManager*> gRootManager{nullptr};

// Holds the manager's mutex for one operation.
class ManagerLock {
public:
  explicit ManagerLock(mutex& m) : mLock(m) { mLock.Lock(); }
  ~ManagerLock() { mLock.UnLock(); }
  // A copy would unlock the same mutex a second time.
  ManagerLock(const ManagerLock&) = delete;
  ManagerLock& operator=(const ManagerLock&) = delete;

private:
  MutexLock mLock;
};

// The slot is a template argument, so each use names the member function to call at compile time.
// Listeners are called newest first, because AddNotification inserts at the head.
template <void (CMemoryManager::Notification::*Slot)()> void Broadcast() {
  for (CMemoryManager::Notification* n = gNotifications; n != nullptr; n = n->mpNext)
    (n->*Slot)();
}

// The default text covers the dynamic kind and also every value not listed.
const char* PushWhatText(int32_t kind) {
  switch (kind) {
  case EPUSHWHAT_MEMORY:
    return "Memory";
  case EPUSHWHAT_ASSETS:
    return "Assets";
  case EPUSHWHAT_ASSETS_VRAM:
    return "Assets + VRAM";
  default:
    return "Assets + Dynamic VRAM";
  }
}

// The root block is mapped pages, asked for as huge pages where the system
// allows: a large level's objects lie scattered over much of the block, and
// with small pages nearly every one of them costs the processor a walk of the
// page tables as well as a fetch from memory. Pages cost nothing until
// touched, so an untouched stretch of the block costs no memory.
void* MapRootBlock(size_t size) {
  // MAP_NORESERVE asks for address space without reserving swap for it, which fits a block that
  // may stay largely untouched.
  void* block =
      mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  // mmap reports failure as MAP_FAILED, which is not null, so it is turned into the null that
  // callers test for.
  if (block == MAP_FAILED)
    return nullptr;
  // This is only a hint. Its result is ignored because the block works just as well, if more
  // slowly, with small pages.
  madvise(block, size, MADV_HUGEPAGE);
  return block;
}

#if defined(VIX_ADDRESS_SANITIZER)
// Under the address sanitizer a C-heap block of this size would also cost
// every process the set-up of its whole shadow at start and a pointer scan of
// all of it by the leak checker at exit, about a second each. The mapped block
// is given to the leak checker as a root region, so what lives only in the
// zones still counts as reachable.
void* AllocateRootBlock(size_t size) {
  void* block = MapRootBlock(size);
  if (block != nullptr)
    __lsan_register_root_region(block, size);
  return block;
}
#else
void* AllocateRootBlock(size_t size) { return MapRootBlock(size); }
#endif

} // namespace

// ---------------------------------------------------------------------------
// Construction

size_t CMemoryManager::RootBlockSize() {
  // The setting is a whole number of MiB: "128" gives 128 << 20 = 134217728 bytes. An unset
  // variable, text without a leading number (strtol returns 0) or a value outside 64 to 4000 falls
  // back to the default size. The upper limit keeps the result below 4 GiB, as Init needs: 4000 <<
  // 20 is 4194304000, under 0xFFFFFFFF.
  const char* text = std::getenv(kMemorySetting);
  const long mib = text != nullptr ? std::strtol(text, nullptr, 10) : 0;
  return mib >= 64 && mib <= 4000 ? size_t(mib) << 20 : kRootBlockSize;
}

CMemoryManager::CMemoryManager() {
  const size_t size = RootBlockSize();
  void* block = AllocateRootBlock(size);
  VIX_ASSERT(block != NULL);
  // The default size has its own fixed split, also when the setting happens to name that same
  // size. Other sizes are split in proportion.
  if (size == kRootBlockSize) {
    Init(block, kRootBlockSize, kRootFrameSize, kRootListSize, false);
  } else {
    // A sixteenth goes to frames and 1/256 is left over for the zone manager objects and alignment
    // padding, which come out of the same block. With 256 MiB that is 16 MiB for frames, 1 MiB
    // left over and 239 MiB for the list. Without the remainder the last allocation in Init would
    // not fit.
    const size_t frame = size / 16;
    Init(block, size, frame, size - frame - size / 256, false);
  }
}

CMemoryManager::CMemoryManager(void* block, size_t blockSize, size_t frameSize, size_t listSize,
                               bool debug) {
  Init(block, blockSize, frameSize, listSize, debug);
}

// A child takes over the parent's current allocation state and keeps a pointer to the parent,
// which PopTagSearch follows, so the parent must outlive it. It registers no block, since its
// memory lies within its parent's zones.
CMemoryManager::CMemoryManager(CMemoryManager& parent, bool debug)
    : mAllocationState(parent.mAllocationState), mpParent(&parent) {
  // The kinds are tested as bits here: a parent with the dynamic bit set must have the assets bit
  // set too.
  VIX_ASSERT(!(parent.mAllocationState & EPUSHWHAT_ASSETS_DYNAMIC) ||
             (parent.mAllocationState & EPUSHWHAT_ASSETS));
  void* storage[3];
  // The manager objects are taken from the parent's frame zone before its free range is read
  // below. In the opposite order the child's frame zone would overlap its own managers.
  CreateZoneManagers(*parent.mFrameZoneManager, debug, storage);
  uintptr_t listBase = 0;
  uint32_t listBytes = 0;
  parent.mListZone.GetAllocationRange(listBase, listBytes);
  mListZone = CListZone(listBase, listBytes);
  uintptr_t frameBase = 0;
  uint32_t frameBytes = 0;
  parent.mFrameZone.GetFreeRange(frameBase, frameBytes);
  mFrameZone = CFrameZone(frameBase, frameBytes);
  // Comes last because the managers are handed the addresses of the two zones set up above.
  ConstructZoneManagers(debug, storage);
}

namespace {

// The blocks managers were built over, each while its manager lives.
struct ManagedBlocks {
  // Slots 0 to count - 1 are in use and kept without gaps. A range runs from begin up to, but not
  // including, end.
  static constexpr int kMaxBlocks = 16;
  std::atomic<uintptr_t> begin[kMaxBlocks] = {};
  std::atomic<uintptr_t> end[kMaxBlocks] = {};
  std::atomic<int> count{0};
};

// A function-local static is built on first use, so it is ready even when a manager is created
// during static initialization.
ManagedBlocks& Blocks() {
  static ManagedBlocks sBlocks;
  return sBlocks;
}

// Takes no lock. The acquire load of the count pairs with the release store in
// RegisterManagedBlock, so the bounds of a newly counted slot are visible here, and the bounds
// themselves can be read relaxed.
bool InRegisteredBlock(uintptr_t address) {
  const ManagedBlocks& blocks = Blocks();
  const int count = blocks.count.load(std::memory_order_acquire);
  for (int i = 0; i < count; ++i)
    if (address >= blocks.begin[i].load(std::memory_order_relaxed) &&
        address < blocks.end[i].load(std::memory_order_relaxed))
      return true;
  return false;
}

std::mutex& BlocksMutex() {
  static std::mutex sMutex;
  return sMutex;
}

// A block carved from another manager's block is covered already: false.
bool RegisterManagedBlock(void* block, size_t size) {
  std::lock_guard<std::mutex> lock(BlocksMutex());
  // Only the start address is tested, which is enough for a block carved whole out of a registered
  // one.
  if (InRegisteredBlock(reinterpret_cast<uintptr_t>(block)))
    return false;
  ManagedBlocks& blocks = Blocks();
  const int slot = blocks.count.load(std::memory_order_acquire);
  VIX_ASSERT(slot < ManagedBlocks::kMaxBlocks);
  // The bounds must be stored before the count is raised, since the count is what makes the slot
  // visible to readers that hold no lock.
  blocks.begin[slot].store(reinterpret_cast<uintptr_t>(block), std::memory_order_relaxed);
  blocks.end[slot].store(reinterpret_cast<uintptr_t>(block) + size, std::memory_order_relaxed);
  blocks.count.store(slot + 1, std::memory_order_release);
  return true;
}

void UnregisterManagedBlock(void* block) {
  std::lock_guard<std::mutex> lock(BlocksMutex());
  ManagedBlocks& blocks = Blocks();
  const int count = blocks.count.load(std::memory_order_acquire);
  for (int i = 0; i < count; ++i) {
    if (blocks.begin[i].load(std::memory_order_relaxed) != reinterpret_cast<uintptr_t>(block))
      continue;
    // The last slot moves into the gap to keep the used slots together. With three blocks,
    // removing slot 0 copies slot 2 there and lowers the count to 2. Removing the last slot copies
    // it onto itself.
    blocks.begin[i].store(blocks.begin[count - 1].load(std::memory_order_relaxed), std::memory_order_relaxed);
    blocks.end[i].store(blocks.end[count - 1].load(std::memory_order_relaxed), std::memory_order_relaxed);
    blocks.count.store(count - 1, std::memory_order_release);
    return;
  }
}

} // namespace

// Only the manager whose registration succeeded has mpRegisteredBlock set. One built over part of
// a registered block must leave that entry alone, as the block's owner still relies on it.
CMemoryManager::~CMemoryManager() {
  if (mpRegisteredBlock != nullptr)
    UnregisterManagedBlock(mpRegisteredBlock);
}

// Tells whether the address lies in a registered block, not whether it belongs to a live
// allocation.
bool IsManagedMemory(const void* pointer) { return InRegisteredBlock(reinterpret_cast<uintptr_t>(pointer)); }

void CMemoryManager::Init(void* block, size_t blockSize, size_t frameSize, size_t listSize,
                          bool debug) {
  // The zones take their sizes as 32-bit values, so a larger block would be cut short by the casts
  // below.
  VIX_ASSERT(blockSize <= 0xFFFFFFFFu);
  if (RegisterManagedBlock(block, blockSize))
    mpRegisteredBlock = block;
  // A temporary frame zone over the whole block does the carving: first the manager objects, then
  // the list zone, then the frame zone. It is a local, used only until the block has been divided
  // up.
  CFrameZone bootstrap(block, static_cast<uint32_t>(blockSize));
  BootstrapManager bootstrapManager(&bootstrap);
  void* storage[3];
  CreateZoneManagers(bootstrapManager, debug, storage);
  void* listbase = bootstrapManager.Allocate(listSize, kPlacementAlignment);
  VIX_ASSERT(listbase != NULL);
  mListZone = CListZone(listbase, static_cast<uint32_t>(listSize));
  void* framebase = bootstrapManager.Allocate(frameSize, kPlacementAlignment);
  VIX_ASSERT(framebase != NULL);
  mFrameZone = CFrameZone(framebase, static_cast<uint32_t>(frameSize));
  ConstructZoneManagers(debug, storage);
}

// Only raw storage is reserved here. Construction has to wait until the zones exist, and these
// sizes must match the types that ConstructZoneManagers builds, so both calls need the same debug
// value.
void CMemoryManager::CreateZoneManagers(IZoneManager& source, bool debug, void* storage[3]) {
  storage[0] = source.Allocate(debug ? sizeof(DebugListManager) : sizeof(PlainListManager),
                               kPlacementAlignment);
  storage[1] = source.Allocate(debug ? sizeof(DebugFrameManager) : sizeof(PlainFrameManager),
                               kPlacementAlignment);
  storage[2] = source.Allocate(debug ? sizeof(DebugSystemManager) : sizeof(PlainSystemManager),
                               kPlacementAlignment);
  VIX_ZONE_CHECK(storage[0] != nullptr, "mListZoneManager != NULL");
  VIX_ZONE_CHECK(storage[1] != nullptr, "mFrameZoneManager != NULL");
  VIX_ZONE_CHECK(storage[2] != nullptr, "mSystemZoneManager != NULL");
}

void CMemoryManager::ConstructZoneManagers(bool debug, void* storage[3]) {
  if (debug) {
    mListZoneManager = new (storage[0]) DebugListManager(&mListZone);
    mFrameZoneManager = new (storage[1]) DebugFrameManager(&mFrameZone);
    // The system manager gets no zone, because its memory does not come from this manager's block.
    mSystemZoneManager = new (storage[2]) DebugSystemManager(nullptr);
  } else {
    mListZoneManager = new (storage[0]) PlainListManager(&mListZone);
    mFrameZoneManager = new (storage[1]) PlainFrameManager(&mFrameZone);
    mSystemZoneManager = new (storage[2]) PlainSystemManager(nullptr);
  }
}

// ---------------------------------------------------------------------------
// Allocation

void* CMemoryManager::Allocate(uint32_t kind, size_t size, int32_t alignment, const char* file,
                               int32_t line) {
  // An unknown kind leaves the result null and so ends in the assertion below for any size but
  // zero. A null result for zero bytes is accepted.
  void* result = nullptr;
  switch (kind) {
  case EALLOC_LIST:
    result = AllocateList(size, alignment, file, line);
    break;
  case EALLOC_FRAME:
    result = AllocateFrame(size, alignment, file, line);
    break;
  case EALLOC_LIST_TEMP:
    result = AllocateListTemp(size, alignment, file, line);
    break;
  case EALLOC_SYSTEM:
    result = AllocateSystem(size, alignment, file, line);
    break;
  case EALLOC_FRAME_TEMP:
    // Temporary frame memory requested through this route comes back zeroed.
    result = AllocateFrameTempZeroed(size, alignment, file, line);
    break;
  default:
    break;
  }
  if (size != 0 && result == nullptr)
    VIX_ASSERT(false);
  return result;
}

void* CMemoryManager::AllocateList(size_t size, int32_t alignment, const char* file, int32_t line) {
  ManagerLock lock(mMutex);
  void* result = mListZoneManager->Allocate(size, alignment, file, line, this);
  // The message is printed before the check below, so the log shows the size and the caller's
  // place even if the check stops the program.
  if (size != 0 && result == nullptr)
    vixprintf("ERROR: the list memory is full: %zu bytes asked for at %s:%d in a list zone of %u bytes; "
                    "the program's memory block is %zu MiB, set by %s (64 to 4000 MiB)\n",
                    size, file != nullptr ? file : "?", int(line), mListZone.GetSize(), RootBlockSize() >> 20,
                    kMemorySetting);
  VIX_ZONE_CHECK(result != nullptr, "result!=0");
  return result;
}

void* CMemoryManager::AllocateFrame(size_t size, int32_t alignment, const char* file, int32_t line) {
  ManagerLock lock(mMutex);
  void* result = mFrameZoneManager->Allocate(size, alignment, file, line, this);
  if (size != 0 && result == nullptr) {
    // The free range is read only for the message, still under the mutex, so the figure matches
    // the moment of failure.
    uintptr_t base = 0;
    uint32_t free = 0;
    mFrameZone.GetFreeRange(base, free);
    vixprintf("ERROR: the frame memory is full: %zu bytes asked for at %s:%d, %u of a frame zone of %u bytes "
              "free; the frame zone is a sixteenth of the program's memory block of %zu MiB, set by %s (64 to "
              "4000 MiB)\n",
              size, file != nullptr ? file : "?", int(line), free, mFrameZone.GetSize(), RootBlockSize() >> 20,
              kMemorySetting);
    VIX_ASSERT(false);
  }
  return result;
}

// The two ends of the list zone share its gap, so the temporary end is
// guarded by the mutex as well.
void* CMemoryManager::AllocateListTemp(size_t size, int32_t alignment, const char* file,
                                       int32_t line) {
  ManagerLock lock(mMutex);
  void* result = mListZoneManager->GetTempZoneManager()->Allocate(size, alignment, file, line, this);
  if (size != 0 && result == nullptr)
    vixprintf("ERROR: the list memory's temporary end is full: %zu bytes asked for at %s:%d in a list zone of %u "
              "bytes; the program's memory block is %zu MiB, set by %s (64 to 4000 MiB)\n",
              size, file != nullptr ? file : "?", int(line), mListZone.GetSize(), RootBlockSize() >> 20,
              kMemorySetting);
  return result;
}

void* CMemoryManager::AllocateSystem(size_t size, int32_t alignment, const char* file, int32_t line) {
  // Runs without the mutex, since it touches neither the list zone nor the frame zone that the
  // mutex guards.
  return mSystemZoneManager->Allocate(size, alignment, file, line, this);
}

void* CMemoryManager::AllocateFrameTempZeroed(size_t size, int32_t alignment, const char* file,
                                              int32_t line) {
  ManagerLock lock(mMutex);
  // Between LockTemp and UnlockTemp no temporary frame memory may be requested, unless a PushTemp
  // has opened a new level.
  VIX_ASSERT(mbTempLocked == false);
  void* result = mFrameZoneManager->GetTempZoneManager()->Allocate(size, alignment, file, line, this);
  if (size != 0 && result == nullptr) {
    uintptr_t base = 0;
    uint32_t free = 0;
    mFrameZone.GetFreeRange(base, free);
    vixprintf("ERROR: a frame's temporary memory is full: %zu bytes asked for at %s:%d, %u of a frame "
                    "zone of %u bytes free; the frame zone is a sixteenth of the program's memory block of %zu "
                    "MiB, set by %s (64 to 4000 MiB)\n",
                    size, file != nullptr ? file : "?", int(line), free, mFrameZone.GetSize(),
                    RootBlockSize() >> 20, kMemorySetting);
  }
  VIX_ASSERT(!size || result);
  if (result != nullptr)
    std::memset(result, 0, size);
  return result;
}

// Only list memory, permanent or temporary, can be given back here. The two ends have separate
// managers, so the pointer is classified first. Frame memory is recognized just for the message
// and yields false, because it is released by popping its state. Null counts as success and does
// not take the mutex.
bool CMemoryManager::Free(void* pointer) {
  if (pointer == nullptr)
    return true;
  ManagerLock lock(mMutex);
  if (mListZoneManager->IsPermanentBlock(pointer))
    return mListZoneManager->Deallocate(pointer);
  if (mListZoneManager->IsTemporaryBlock(pointer))
    return mListZoneManager->GetTempZoneManager()->Deallocate(pointer);
  if (mFrameZoneManager->Contains(pointer))
    FormatToConsole("Can't free %p! (LEAK?)\n", zone_detail::PrintablePointer(pointer));
  else
    std::printf("ERROR!!!!!! Can't deallocate memory outside any zone\n");
  return false;
}

// ---------------------------------------------------------------------------
// Contexts and temporary states

bool CMemoryManager::PushContext(int32_t kind, const char* file, int32_t line) {
  ManagerLock lock(mMutex);
  // The state is pushed before the node is allocated, so the node lies inside the new state and
  // disappears with it in PopContext. It needs no release of its own.
  const bool result = mFrameZoneManager->PushState(nullptr);
  VIX_ASSERT(result);
  // A dynamic push inside a dynamic frame is downgraded to VRAM. The changed kind is also what
  // gets stored, so the inner pop takes the VRAM branch and leaves gbInDynamicFrame set for the
  // outer frame.
  if (gbInDynamicFrame && kind == EPUSHWHAT_ASSETS_DYNAMIC)
    kind = EPUSHWHAT_ASSETS_VRAM;
  switch (kind) {
  case EPUSHWHAT_ASSETS:
    Broadcast<&Notification::PushAssets>();
    break;
  case EPUSHWHAT_ASSETS_VRAM:
    Broadcast<&Notification::PushVRAM>();
    Broadcast<&Notification::PushAssets>();
    break;
  case EPUSHWHAT_ASSETS_DYNAMIC:
    Broadcast<&Notification::PushVRAM>();
    Broadcast<&Notification::PushDynamicVRAM>();
    Broadcast<&Notification::PushAssets>();
    gbInDynamicFrame = true;
    break;
  default:
    break;
  }
  PushNode* node = static_cast<PushNode*>(ZoneAllocate(*mFrameZoneManager, sizeof(PushNode)));
  node->mpNext = mpPushPopNode;
  // The node keeps the state to return to, while the kind being pushed goes into mAllocationState.
  // After pushing assets and then VRAM, the top node holds assets and the current state is VRAM.
  node->miSaved = mAllocationState;
  node->miLine = line;
  node->mpFile = file;
  mpPushPopNode = node;
  mAllocationState = kind;
  VIX_ASSERT(mpPushPopNode);
  return result;
}

void CMemoryManager::PopContext() {
  ManagerLock lock(mMutex);
  VIX_ASSERT(mpPushPopNode);
  PushNode* node = mpPushPopNode;
  // The kind being left is read before the saved one replaces it, because it selects which
  // listeners to call.
  const int32_t kind = mAllocationState;
  mAllocationState = node->miSaved;
  mpPushPopNode = node->mpNext;
  switch (kind) {
  case EPUSHWHAT_ASSETS:
    Broadcast<&Notification::PopAssets>();
    break;
  case EPUSHWHAT_ASSETS_VRAM:
    // Pops are announced in the reverse order of the pushes, so listeners see properly nested
    // pairs.
    Broadcast<&Notification::PopAssets>();
    Broadcast<&Notification::PopVRAM>();
    break;
  case EPUSHWHAT_ASSETS_DYNAMIC:
    VIX_ASSERT(InDynamicFrame());
    Broadcast<&Notification::PopAssets>();
    Broadcast<&Notification::PopDynamicVRAM>();
    Broadcast<&Notification::PopVRAM>();
    gbInDynamicFrame = false;
    break;
  default:
    break;
  }
  // Must come last: the node read above lies in the memory this releases, and listeners are told
  // while the context's frame memory still stands.
  mFrameZoneManager->PopState();
}

bool CMemoryManager::PushTemp(const char* file, int32_t line) {
  ManagerLock lock(mMutex);
  IStackedZoneManager* top = mFrameZoneManager->GetTempZoneManager();
  const bool result = top->PushState(nullptr);
  PushNode* node = static_cast<PushNode*>(ZoneAllocate(*top, sizeof(PushNode)));
  node->mpNext = mpTempPushPopNode;
  // The lock flag is saved and then cleared, so the new level accepts allocations even if the
  // outer one was locked. PopTemp restores it: locked outside, open inside, locked again
  // afterwards.
  node->miSaved = mbTempLocked ? 1 : 0;
  node->miLine = line;
  node->mpFile = file;
  mpTempPushPopNode = node;
  VIX_ASSERT(result);
  mbTempLocked = false;
  return result;
}

void CMemoryManager::PopTemp() {
  ManagerLock lock(mMutex);
  VIX_ASSERT(mpTempPushPopNode);
  PushNode* node = mpTempPushPopNode;
  // Everything needed from the node is read before PopState, which gives back the memory the node
  // lives in.
  mbTempLocked = node->miSaved != 0;
  mpTempPushPopNode = node->mpNext;
  mFrameZoneManager->GetTempZoneManager()->PopState();
}

// The flag does not count, so a second LockTemp at the same level trips the assertion. A nested
// lock needs its own PushTemp.
void CMemoryManager::LockTemp() {
  VIX_ASSERT(mbTempLocked == false);
  mbTempLocked = true;
}

void CMemoryManager::UnlockTemp() {
  VIX_ASSERT(mbTempLocked == true);
  mbTempLocked = false;
}

void CMemoryManager::ClearTemp() {
  ManagerLock lock(mMutex);
  // The push nodes are stored in the temporary memory itself, so clearing it with a PushTemp still
  // open would leave the stack pointing into released memory.
  VIX_ASSERT(mpTempPushPopNode == NULL);
  mpTempPushPopNode = nullptr;
  mbTempLocked = false;
  mFrameZoneManager->GetTempZoneManager()->Clear();
}

bool CMemoryManager::InDynamicFrame() const { return gbInDynamicFrame; }

bool CMemoryManager::CheckDynamicFrame() const {
  // The push stack is logged only on failure, to show which pushes led here.
  if (!gbInDynamicFrame) {
    FormatToConsole("CMemoryManager::CheckDynamicFrame : Push stack log:\n");
    DumpPushStack(mpPushPopNode);
  }
  return gbInDynamicFrame;
}

bool CMemoryManager::CheckAssetFrame() const {
  if (!IsAssetFrame()) {
    FormatToConsole("CMemoryManager::CheckAssetFrame : Push stack log:\n");
    DumpPushStack(mpPushPopNode);
  }
  return IsAssetFrame();
}

// True only when both stacks are empty, meaning each push has been popped. Otherwise both are
// logged, even if just one has entries left.
bool CMemoryManager::CheckPopContext() const {
  if (mpPushPopNode == nullptr && mpTempPushPopNode == nullptr)
    return true;
  FormatToConsole("CMemoryManager::CheckPopContext : Push stack log:\n");
  DumpPushStack(mpPushPopNode);
  FormatToConsole("CMemoryManager::CheckPopContext : Push temp stack log:\n");
  DumpPushStack(mpTempPushPopNode);
  return false;
}

void CMemoryManager::DumpPushStack(const PushNode* list) {
  // Prints the newest push first. The text names the state that was in force before that push,
  // since this is what miSaved holds.
  for (const PushNode* n = list; n != nullptr; n = n->mpNext)
    FormatToConsole("  %s:%d %s\n", n->mpFile ? n->mpFile : "???", n->miLine, PushWhatText(n->miSaved));
}

// ---------------------------------------------------------------------------
// Memory tags

void CMemoryManager::PopTagSearch(CMemoryManager* current, MemoryTag* tag) {
  // The tag may have been pushed on a parent, so the search climbs from the current manager
  // outwards. Cutting the list at the tag also drops any tags pushed after it: with C, B, A from
  // newest to oldest, popping B leaves A and makes B the last tag name. A tag found nowhere
  // changes nothing.
  for (CMemoryManager* m = current; m != nullptr; m = m->mpParent) {
    for (MemoryTag* t = m->mpTagList; t != nullptr; t = t->mpNext) {
      if (t == tag) {
        m->mpTagList = tag->mpNext;
        m->mpLastTagName = tag->mName;
        return;
      }
    }
  }
}

int CMemoryManager::CopyTagStack(const char** out, int count) const {
  // With no room the output is left untouched, yet the result is still 1, the smallest value this
  // method returns.
  if (count <= 0)
    return 1;
  // Slot 0 holds the last tag name, and the open tags follow from newest to oldest. For count 4
  // and open tags B and A the output is last name, B, A, null, and the result is 2, as slot 0 is
  // not counted. Unused slots are set to null so that readers can scan all of them.
  out[0] = mpLastTagName;
  int i = 1;
  int written = 0;
  for (const MemoryTag* t = mpTagList; t != nullptr && i < count; t = t->mpNext, ++written)
    out[i++] = t->mName;
  for (; i < count; ++i)
    out[i] = nullptr;
  return written < 1 ? 1 : written;
}

int CopyTagStackOf(CMemoryManager* manager, const char** out, int count) {
  return manager->CopyTagStack(out, count);
}

// ---------------------------------------------------------------------------
// Notifications

void CMemoryManager::AddNotification(Notification* notification) {
  // A listener that is not in the list points to itself. Linking changes that, even for the first
  // one, whose mpNext becomes null, so adding the same listener twice fails this check. The list
  // keeps the pointer, so the listener must stay alive as long as contexts are pushed and popped.
  VIX_ZONE_CHECK(notification->mpNext == notification, "mpNext == this");
  notification->mpNext = gNotifications;
  gNotifications = notification;
}

// ---------------------------------------------------------------------------
// Statistics

namespace {

struct TagPath {
  int32_t miCount;
  const char* const* mpSlots;
};

bool SameName(const char* a, const char* b) {
  // Equal pointers, including two nulls, settle the common case without comparing text. A null and
  // a real name differ.
  return a == b || (a != nullptr && b != nullptr && std::strcmp(a, b) == 0);
}

bool SamePath(const TagPath& a, const TagPath& b) {
  if (a.miCount != b.miCount)
    return false;
  // Four slots are read whatever miCount says, so a non-null slot array needs at least four
  // entries. A null array compares like four null names.
  for (int i = 0; i < 4; ++i) {
    const char* x = a.mpSlots ? a.mpSlots[i] : nullptr;
    const char* y = b.mpSlots ? b.mpSlots[i] : nullptr;
    if (!SameName(x, y))
      return false;
  }
  return true;
}

// One link per recursion level of DumpPathLevel, kept on the call stack, so the statistics need no
// memory from the zones they describe.
struct HandledPath {
  TagPath mPath;
  const HandledPath* mpOuter;
};

bool Handled(const HandledPath* chain, const TagPath& path) {
  for (; chain != nullptr; chain = chain->mpOuter)
    if (SamePath(chain->mPath, path))
      return true;
  return false;
}

// Handles the first path not handled yet, recurses for the next new path and
// prints its own line last.
void DumpPathLevel(const IZoneHeaderAccessor& accessor, ZoneBlockIterator it, ZoneBlockIterator end,
                   const HandledPath* outer) {
  TagPath path{};
  for (; it != end; ++it) {
    path.mpSlots = accessor.GetTags(it.Header(), path.miCount);
    if (!Handled(outer, path))
      break;
  }
  if (it == end)
    return;
  uint64_t bytes = 0;
  int32_t count = 0;
  // Counting can start at this block, because every earlier one had a path that is already
  // handled. The block matches itself, so count is at least 1 and the average below never divides
  // by zero.
  for (ZoneBlockIterator j = it; j != end; ++j) {
    TagPath other{};
    other.mpSlots = accessor.GetTags(j.Header(), other.miCount);
    if (SamePath(path, other)) {
      bytes += accessor.GetSize(j.Header());
      ++count;
    }
  }
  const HandledPath level{path, outer};
  ZoneBlockIterator next = it;
  ++next;
  // Recursing before printing reverses the output: for blocks with paths A, B, A, this level
  // totals both A blocks, the next one prints B, and then A is printed. The depth grows with the
  // number of distinct paths, not with the number of blocks.
  DumpPathLevel(accessor, next, end, &level);
  char names[512];
  int length = 0;
  names[0] = 0;
  // Joined from the last slot to the first: slots c, b, a, null give "a/b/c".
  for (int i = 3; i >= 0; --i) {
    const char* name = path.mpSlots ? path.mpSlots[i] : nullptr;
    if (name != nullptr && length < int(sizeof(names)))
      length += std::snprintf(names + length, sizeof(names) - size_t(length), "%s%s",
                              length > 0 ? "/" : "", name);
  }
  vixprintf("%8d bytes : %s: (%d allocations) %g bytes avg.\n", static_cast<int>(bytes), names, count,
            double(bytes) / double(count));
}

} // namespace

void CMemoryManager::DumpStatistics(const IZoneHeaderAccessor& accessor, ZoneBlockIterator first,
                                    ZoneBlockIterator end) {
  DumpPathLevel(accessor, first, end, nullptr);
}

void CMemoryManager::DumpZoneStatistics(IZoneManager& zoneManager) {
  DumpStatistics(zoneManager.GetHeaderAccessor(), zoneManager.BlocksBegin(), zoneManager.BlocksEnd());
  zoneManager.DumpUsage();
}

// ---------------------------------------------------------------------------
// The current manager

CMemoryManager& GetRootMemoryManager() {
  // The root is placed in static storage and its destructor is never run, so it remains usable by
  // code that runs during program exit.
  alignas(CMemoryManager) static unsigned char sStorage[sizeof(CMemoryManager)];
  // The initializer of a local static runs once even if several threads arrive together. The
  // pointer is published only after the constructor returns, so a failure during construction
  // still finds gRootManager null.
  static CMemoryManager* sRoot = [] {
    CMemoryManager* root = new (sStorage) CMemoryManager();
    gRootManager.store(root, std::memory_order_release);
    return root;
  }();
  return *sRoot;
}

CMemoryManager* GetCurrentMemoryManager() {
  // With a resolver installed, the root manager is not created by this call.
  if (MemoryManagerResolver resolver = gResolver.load(std::memory_order_acquire))
    return resolver();
  return &GetRootMemoryManager();
}

MemoryManagerResolver SetCurrentMemoryManagerResolver(MemoryManagerResolver resolver) {
  // Returns the previous resolver so the caller can put it back later. Passing null makes the root
  // manager current again.
  return gResolver.exchange(resolver);
}

namespace zone_detail {
// The manager that is current, without creating the root manager (a failure
// while the root manager is being built must not build it again).
CMemoryManager* CurrentMemoryManagerIfAny() {
  if (MemoryManagerResolver resolver = gResolver.load(std::memory_order_acquire))
    return resolver();
  // Null if the root manager has not been published yet, so callers must be ready for that.
  return gRootManager.load(std::memory_order_acquire);
}
} // namespace zone_detail

} // namespace vix
