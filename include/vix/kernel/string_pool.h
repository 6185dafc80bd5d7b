// Interned strings: each distinct text is stored once in a string pool and
// handled as a PoolString, one pointer that compares by pointer first.
#pragma once

#include "vix/kernel/string_views.h"
#include "vix/kernel/vixvector.h"

#include <cstring>

namespace vix {

class StringPool;
class CMemoryManager;

// A pointer to a pooled, terminated text, or null (an empty pool string).
class PoolString {
public:
  PoolString() : mpString(nullptr) {}

  const char* c_str() const { return mpString; }
  bool IsSet() const { return mpString != nullptr; }
  bool empty() const { return mpString == nullptr || mpString[0] == '\0'; }

  operator PieceString() const { return mpString ? PieceString(mpString) : PieceString(); }
  operator ConstString() const { return mpString ? ConstString(mpString) : ConstString(); }

  // Equal pointers are equal without reading the texts; null sorts first;
  // otherwise the texts compare as unsigned bytes. Returns -1, 0 or 1.
  // Inline: the ordered tables keyed by pooled names compare at every step.
  int compare(const PoolString& other) const {
    if (mpString == other.mpString)
      return 0;
    if (mpString == nullptr)
      return -1;
    if (other.mpString == nullptr)
      return 1;
    const int r = std::strcmp(mpString, other.mpString);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
  }

  bool operator==(const PoolString& other) const { return compare(other) == 0; }
  bool operator!=(const PoolString& other) const { return compare(other) != 0; }
  bool operator<(const PoolString& other) const { return compare(other) < 0; }
  bool operator<=(const PoolString& other) const { return compare(other) <= 0; }
  bool operator>(const PoolString& other) const { return compare(other) > 0; }
  bool operator>=(const PoolString& other) const { return compare(other) >= 0; }

private:
  friend class StringPool;
class CMemoryManager;
  explicit PoolString(const char* text) : mpString(text) {}

  const char* mpString;
};

// A sorted array of distinct texts, chained to a parent pool whose texts it
// finds and never adds again. Copies of added texts belong to the pool: they
// are packed into blocks in the list zone of the memory manager that is
// current when the pool first copies a text (for a context's pool, that
// context's manager, which outlives the pool), outside every allocation
// context (a text made inside a pushed context would otherwise be freed by its
// pop while the pool still points at it), and are freed with the pool. (The
// root manager cannot serve a child context's pool: the child's manager works
// in the root list zone's gap.)
//
// Beside the sorted array a hash index (open addressing over hash, length and
// text) answers the look-ups and Add. New texts wait in an unsorted tail that
// is sorted and merged into the array only when an index, an insertion point
// or the sorted order is asked for.
class StringPool {
public:
  explicit StringPool(StringPool* parent = nullptr);
  ~StringPool();
  StringPool(const StringPool&) = delete;
  StringPool& operator=(const StringPool&) = delete;

  StringPool* GetParent() const { return mParent; }

  // The text from this pool or the nearest parent that holds it, or null.
  PoolString FindInChain(const PieceString& key) const;
  // As FindInChain; when absent, insertion is this pool's insertion point.
  PoolString Find(const PieceString& key, int& insertion) const;
  // Index in a root pool, or -1.
  int FindIndex(const PieceString& key) const;
  int Size() const { return int(mEntries.size() + mPending.size()); }
  // The entry of a root pool, or an empty PoolString out of range.
  PoolString GetByIndex(int index) const;
  // The index of key, or its insertion point with found false.
  int BinarySearch(const PieceString& key, bool& found) const;

  // Interns a copy of the text.
  PoolString Add(const PieceString& key);
  // Interns the literal's own pointer: the text must outlive the pool.
  PoolString AddLiteral(const ConstString& literal);
  // Add or AddLiteral in a root pool, returning the text's index.
  int AddAndIndex(const PieceString& key);
  int AddLiteralAndIndex(const ConstString& literal);

private:
  struct Slot {
    const char* mText; // null: empty slot
    uint32_t mHash;
    uint32_t mLength;
  };

  // This pool's own text equal to the key, or null.
  const char* Lookup(const PieceString& key, uint32_t hash) const;
  const char* LookupInChain(const PieceString& key, uint32_t hash) const;
  void Insert(const char* text, uint32_t length, uint32_t hash);
  void Rehash(size_t slots);
  char* CopyText(const PieceString& key);
  // Sorts the tail into the array.
  void Merge() const;

  mutable vix::vector<const char*> mEntries; // sorted
  mutable vix::vector<const char*> mPending; // added since the last merge
  vix::vector<Slot> mSlots;                  // power-of-two count, at most half used
  vix::vector<char*> mBlocks;                // the blocks holding the copies
  char* mBlockFree = nullptr;                // unused part of the newest block
  size_t mBlockLeft = 0;
  size_t mNextBlock = 0;
  CMemoryManager* mManager = nullptr; // where the blocks come from
  StringPool* mParent;
};

// Interning in the current application context's pool chain.
// The pooled text, or an empty PoolString when no pool of the chain holds it.
PoolString FindPooledString(const PieceString& text);
// Adds a copy to the current context's pool unless the chain holds the text.
PoolString AddPooledString(const PieceString& text);
// Adds the literal itself (it must outlive the context) unless the chain holds it.
PoolString AddPooledLiteral(const ConstString& text);
// Adds the literal itself to the root context's pool, in program memory,
// unless that pool holds the text: for names kept for the whole run, whichever
// context is current when they are first asked for.
PoolString AddProgramPooledLiteral(const ConstString& text);

} // namespace vix
