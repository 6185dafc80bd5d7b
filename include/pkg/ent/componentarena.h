// Where a scene's component instances live: one run of blocks per family, so
// that the instances of a family lie side by side in the order they were
// made. A scene composes its entities in the order it activates them, so a
// family's update list walks its instances as one stream of memory instead of
// one scattered block per instance.
#pragma once

#include "vix/kernel/string_pool.h"
#include "vix/kernel/vixvector.h"

#include <cstddef>
#include <map>

namespace vix::ent {

class ComponentArena {
public:
  // The blocks of one family. An instance freed before its scene is kept on
  // a list of its size and given to the next instance of that size, so that a
  // family whose entities come and go keeps the memory of its peak.
  class Family {
  public:
    Family() = default;
    ~Family();
    Family(const Family&) = delete;
    Family& operator=(const Family&) = delete;

    void* Allocate(size_t bytes);
    void Release(void* record, size_t bytes);
    // Instances given out and not released.
    size_t GetLive() const { return mLive; }
    // Bytes of block memory held.
    size_t GetReserved() const { return mReserved; }

  private:
    friend class ComponentArena;
    struct FreeRecord {
      FreeRecord* mpNext;
    };
    struct SizeList {
      size_t mBytes;
      FreeRecord* mpHead;
    };
    void FreeBlock(size_t index);

    vector<char*> mBlocks;
    vector<size_t> mBlockSizes;
    vector<SizeList> mFree;
    char* mpCursor = nullptr;
    char* mpEnd = nullptr;
    size_t mLive = 0;
    size_t mReserved = 0;
    size_t mNextBlock = kFirstBlock;
    size_t mFirstBlock = 0;
    // Set when the arena ended with instances of this family alive.
    bool mbOrphaned = false;
    static constexpr size_t kFirstBlock = 4096;
    static constexpr size_t kLastBlock = 256 * 1024;
  };

  ComponentArena() = default;
  // Frees the blocks of every family whose instances are all gone (a scene
  // deletes its entities before its arena); a family with instances left
  // stays, so that deleting them later is safe.
  ~ComponentArena();
  ComponentArena(const ComponentArena&) = delete;
  ComponentArena& operator=(const ComponentArena&) = delete;

  Family& GetFamily(const PoolString& family);
  // The family of that name when the arena has made it, else null.
  const Family* FindFamily(const PoolString& family) const;
  // Instances given out and not released, over all families.
  size_t GetLive() const;

  // While a scope is open on this thread, every component instance made with
  // new comes from the family's blocks; outside any scope instances come
  // from the general allocator. Scopes nest.
  class Scope {
  public:
    Scope(ComponentArena* arena, const PoolString& family);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

  private:
    Family* mpPrevious;
  };

  // The family of the innermost open scope, or null.
  static Family* Current();

private:
  std::map<PoolString, Family*> mFamilies;
};

} // namespace vix::ent
