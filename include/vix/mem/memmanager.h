// The memory manager of an application context: a list zone (general heap
// with a permanent and a temporary end) and a frame zone (two-ended stack)
// carved out of one block, plus the C heap as a stateless system zone. On top
// of the zones it keeps pushed allocation contexts (popping one releases every
// frame block taken since its push and tells the registered notifications),
// temporary frame states, a temporary-allocation lock and named memory tags.
//
// Which manager is current
// ------------------------
// Every allocation resolves the current manager at the moment of the call
// through vix::GetCurrentMemoryManager(). Until application contexts exist,
// the process-wide root manager is current: it is created on first use (one
// 256 MiB block of mapped pages, huge pages where the system allows; never
// freed, never destroyed), so allocations during static initialisation and
// destruction work.
//
// The application-context stack takes over by installing a resolver with
// vix::SetCurrentMemoryManagerResolver(): a plain function returning the
// current context's manager. Its root context should use
// vix::GetRootMemoryManager() as its manager (blocks allocated before the
// stack existed live there), and child contexts construct their managers with
// the child constructor, which records the parent for memory tags.
#pragma once

#include "vix/kernel/mutex.h"
#include "vix/mem/framezone.h"
#include "vix/mem/listzone.h"
#include "vix/mem/zonemanager.h"

#include <cstddef>
#include <cstdint>

namespace vix {

enum EAllocationKind : uint32_t {
  EALLOC_LIST = 0,       // list zone, permanent end
  EALLOC_FRAME = 1,      // frame zone, bottom end
  EALLOC_LIST_TEMP = 2,  // list zone, temporary end
  EALLOC_SYSTEM = 3,     // C heap
  EALLOC_FRAME_TEMP = 4, // frame zone, top end, zero-filled
};

enum EPushWhat : int32_t {
  EPUSHWHAT_MEMORY = 0,
  EPUSHWHAT_ASSETS = 1,
  EPUSHWHAT_ASSETS_VRAM = 3,
  EPUSHWHAT_ASSETS_DYNAMIC = 7,
};

class CMemoryManager;

// A named allocation scope: pushed on the current manager when constructed,
// popped when destroyed.
class MemoryTag {
public:
  explicit MemoryTag(const char* name);
  ~MemoryTag();
  MemoryTag(const MemoryTag&) = delete;
  MemoryTag& operator=(const MemoryTag&) = delete;

  const char* mName;
  MemoryTag* mpNext = nullptr;
};

class CMemoryManager {
public:
  // Listener told about pushes and pops of asset contexts. Registered
  // notifications stay for the whole run.
  class Notification {
  public:
    Notification() : mpNext(this) {}
    virtual ~Notification() = default;
    virtual void PushAssets() {}
    virtual void PopAssets() {}
    virtual void PushVRAM() {}
    virtual void PopVRAM() {}
    virtual void PushDynamicVRAM() {}
    virtual void PopDynamicVRAM() {}
    virtual void Dump() {}

    Notification* mpNext; // itself while not registered
  };

#if defined(VIX_FUZZ_BUILD)
  // A fuzz target reads one input at a time, and the leak checker scans the
  // whole block after every input that kept memory: the block holds what one
  // input needs, not what a game does.
  static constexpr size_t kRootBlockSize = 0x2000000; // 32 MiB
  static constexpr size_t kRootFrameSize = 0x400000;  // 4 MiB
  static constexpr size_t kRootListSize = 0x1B00000;  // 27 MiB
#else
  static constexpr size_t kRootBlockSize = 0x10000000; // 256 MiB
  static constexpr size_t kRootFrameSize = 0x1000000;  // 16 MiB
  static constexpr size_t kRootListSize = 0xEF00000;   // 239 MiB
#endif

  // The setting that sizes the root block: the environment variable names a
  // size in MiB (64 to 4000); the frame zone takes a sixteenth of it and the
  // list zone all but a 256th of the rest. Unset (or out of range), the block
  // has the sizes above.
  static constexpr const char* kMemorySetting = "VIX_MEMORY_MIB";
  // The root block's size in bytes that the setting chooses.
  static size_t RootBlockSize();

  // Root manager: one block of RootBlockSize() (by default 256 MiB; 32 MiB
  // in fuzz builds) of mapped pages, never freed.
  CMemoryManager();
  // Manager over a caller's block (which must outlive it).
  CMemoryManager(void* block, size_t blockSize, size_t frameSize, size_t listSize, bool debug);
  // Child manager: takes the parent's untouched list gap and free frame gap.
  // The parent must not allocate from its zones while the child is in use.
  CMemoryManager(CMemoryManager& parent, bool debug);
  CMemoryManager(const CMemoryManager&) = delete;
  CMemoryManager& operator=(const CMemoryManager&) = delete;
  // A manager over a caller's block no longer counts that block as managed
  // memory (the caller may free it).
  ~CMemoryManager();

  // Allocation. The result is the block or null (see each kind's failure).
  void* Allocate(uint32_t kind, size_t size, int32_t alignment, const char* file, int32_t line);
  void* AllocateList(size_t size, int32_t alignment, const char* file, int32_t line);
  void* AllocateFrame(size_t size, int32_t alignment, const char* file, int32_t line);
  void* AllocateListTemp(size_t size, int32_t alignment, const char* file, int32_t line);
  void* AllocateSystem(size_t size, int32_t alignment, const char* file, int32_t line);
  void* AllocateFrameTempZeroed(size_t size, int32_t alignment, const char* file, int32_t line);
  void* AllocateDefault(size_t size, int32_t alignment, const char* file, int32_t line) {
    return Allocate(static_cast<uint32_t>(miDefaultKind), size, alignment, file, line);
  }
  void* AllocateAlternate(size_t size, int32_t alignment, const char* file, int32_t line) {
    return Allocate(static_cast<uint32_t>(miAlternateKind), size, alignment, file, line);
  }
  void SetDefaultKind(int32_t kind) { miDefaultKind = kind; }
  void SetAlternateKind(int32_t kind) { miAlternateKind = kind; }
  int32_t GetDefaultKind() const { return miDefaultKind; }
  int32_t GetAlternateKind() const { return miAlternateKind; }

  bool Free(void* pointer);
  bool FreeList(void* pointer) { return mListZoneManager->Deallocate(pointer); }
  bool FreeListTemp(void* pointer) { return mListZoneManager->GetTempZoneManager()->Deallocate(pointer); }
  bool FreeSystem(void* pointer) { return mSystemZoneManager->Deallocate(pointer); }

  // Allocation contexts and temporary frame states.
  bool PushContext(int32_t kind, const char* file, int32_t line);
  void PopContext();
  bool PushTemp(const char* file, int32_t line);
  void PopTemp();
  void LockTemp();
  void UnlockTemp();
  void ClearTemp();
  bool InDynamicFrame() const;
  bool CheckDynamicFrame() const;
  bool CheckAssetFrame() const;
  bool IsAssetFrame() const { return (mAllocationState & EPUSHWHAT_ASSETS) != 0; }
  bool CheckPopContext() const;

  // Memory tags. Pushing links the tag at the head of this manager's list (a
  // null tag empties the list); popping searches the current manager, then
  // its parents, and unlinks the tag where it is found.
  void PushTag(const char* name, MemoryTag* tag) {
    mpLastTagName = name;
    if (tag == nullptr) {
      mpTagList = nullptr;
      return;
    }
    tag->mpNext = mpTagList;
    mpTagList = tag;
  }
  static inline void PopTag(MemoryTag* tag);
  int CopyTagStack(const char** out, int count) const;

  // Notifications (process-wide).
  static void AddNotification(Notification* notification);

  // Hooks.
  void OnAllocationFailure() {}
  void FrameCheck() {}

  // Diagnostics.
  void DumpZoneStatistics(IZoneManager& zoneManager);
  static void DumpStatistics(const IZoneHeaderAccessor& accessor, ZoneBlockIterator first,
                             ZoneBlockIterator end);

  // Read access for tools and tests.
  CFrameZone& GetFrameZone() { return mFrameZone; }
  CListZone& GetListZone() { return mListZone; }
  ITempZoneManager* GetListZoneManager() const { return mListZoneManager; }
  ITempStackedZoneManager* GetFrameZoneManager() const { return mFrameZoneManager; }
  IZoneManager* GetSystemZoneManager() const { return mSystemZoneManager; }
  int32_t GetAllocationState() const { return mAllocationState; }
  bool IsTempLocked() const { return mbTempLocked; }
  const char* GetLastTagName() const { return mpLastTagName; }
  const MemoryTag* GetTagList() const { return mpTagList; }
  CMemoryManager* GetParent() const { return mpParent; }
  mutex& GetMutex() { return mMutex; }

private:
  struct PushNode {
    PushNode* mpNext;
    int32_t miSaved;
    int32_t miLine;
    const char* mpFile;
  };

  void Init(void* block, size_t blockSize, size_t frameSize, size_t listSize, bool debug);
  void CreateZoneManagers(IZoneManager& source, bool debug, void* storage[3]);
  void ConstructZoneManagers(bool debug, void* storage[3]);
  static void DumpPushStack(const PushNode* list);
  // PopTag past the head of the current manager's list.
  static void PopTagSearch(CMemoryManager* current, MemoryTag* tag);

  mutex mMutex{"memorymanager"};
  CFrameZone mFrameZone;
  CListZone mListZone;
  ITempZoneManager* mListZoneManager = nullptr;
  ITempStackedZoneManager* mFrameZoneManager = nullptr;
  IZoneManager* mSystemZoneManager = nullptr;
  int32_t miAlternateKind = EALLOC_SYSTEM;
  int32_t miDefaultKind = EALLOC_SYSTEM;
  MemoryTag* mpTagList = nullptr;
  PushNode* mpPushPopNode = nullptr;
  // Not beside mpTagList: a tag's push and pop write the two as separate
  // words, never as one wide copy from the tag still being written.
  const char* mpLastTagName = nullptr;
  PushNode* mpTempPushPopNode = nullptr;
  bool mbTempLocked = false;
  int32_t mAllocationState = EPUSHWHAT_ASSETS;
  CMemoryManager* mpParent = nullptr;
  // The block this manager counted as managed memory, if any.
  void* mpRegisteredBlock = nullptr;
};

// The process-wide root manager, created on first use.
CMemoryManager& GetRootMemoryManager();

// The manager every allocation goes through at this moment.
using MemoryManagerResolver = CMemoryManager* (*)();
CMemoryManager* GetCurrentMemoryManager();
// Installs the resolver of the current manager (null: the root manager is
// current again); returns the previous resolver.
MemoryManagerResolver SetCurrentMemoryManagerResolver(MemoryManagerResolver resolver);

// Tags are pushed and popped around single allocations on hot paths: the
// usual case, the tag at the head of the current manager's list, stays inline.
inline MemoryTag::MemoryTag(const char* name) : mName(name) { GetCurrentMemoryManager()->PushTag(name, this); }

inline MemoryTag::~MemoryTag() { CMemoryManager::PopTag(this); }

// True when the address lies in the block of a memory manager (the root's,
// or one a caller gave a manager of its own); every zone lies in one.
bool IsManagedMemory(const void* pointer);

inline void CMemoryManager::PopTag(MemoryTag* tag) {
  CMemoryManager* current = GetCurrentMemoryManager();
  if (current->mpTagList == tag && tag != nullptr) {
    current->mpLastTagName = tag->mName;
    current->mpTagList = tag->mpNext;
    return;
  }
  PopTagSearch(current, tag);
}

} // namespace vix
