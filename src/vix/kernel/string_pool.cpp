/*
 * Interns texts, so that adding equal bytes to a pool again returns the first pointer. A hash
 * index answers whether a text is present and a sorted array gives its position; new texts wait in
 * a pending list until Merge folds them into the array. A pool with a parent searches the whole
 * chain before it stores a text of its own. Copies live in blocks freed with the pool, while
 * literals are kept by pointer and must outlive it.
 */
#include "vix/kernel/string_pool.h"

#include "vix/kernel/assert.h"
#include "vix/mem/memmanager.h"
#include "vix/mem/vixmem.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace vix {

///////////////////////////////////////////////////////////////////////////////
// StringPool

namespace {

// The order of key against PieceString(text), without measuring the text.
int CompareWithText(const PieceString& key, const char* text) {
  // Bytes compare as unsigned to match strcmp, which sorts the array; a different order would make
  // the binary search miss.
  const unsigned char* k = reinterpret_cast<const unsigned char*>(key.data());
  const unsigned char* t = reinterpret_cast<const unsigned char*>(text);
  size_t n = key.length();
  for (size_t i = 0; i < n; ++i) {
    // The text ended first, so the longer key sorts after it: "abc" against "ab" gives 1.
    if (t[i] == 0)
      return 1;
    if (k[i] != t[i])
      return k[i] < t[i] ? -1 : 1;
  }
  return t[n] == 0 ? 0 : -1;
}

// The sorted order of two pooled texts (unsigned bytes, shorter first).
bool TextLess(const char* a, const char* b) { return std::strcmp(a, b) < 0; }

// A 32-bit hash of the bytes, eight at a time.
uint32_t HashText(const char* data, size_t length) {
  constexpr uint64_t kMul = 0xFF51AFD7ED558CCDull;
  uint64_t h = 0x9E3779B97F4A7C15ull ^ (uint64_t(length) * 0xC2B2AE3D27D4EB4Full);
  size_t n = length;
  while (n >= 8) {
    uint64_t w;
    std::memcpy(&w, data, 8);
    h = (h ^ w) * kMul;
    h ^= h >> 29;
    data += 8;
    n -= 8;
  }
  // The last one to seven bytes are padded with zeros. The length mixed into the start value tells
  // such a tail from one that really ends in zero bytes.
  if (n > 0) {
    uint64_t w = 0;
    std::memcpy(&w, data, n);
    h = (h ^ w) * kMul;
  }
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 32;
  return static_cast<uint32_t>(h);
}

// Copies go into blocks of growing size; a text above a quarter of the block
// size gets a block of its own.
constexpr size_t kFirstBlock = 256;
constexpr size_t kLargestBlock = 64 * 1024;

} // namespace

StringPool::StringPool(StringPool* parent) : mParent(parent) {}

StringPool::~StringPool() {
  for (char* block : mBlocks)
    mManager->Free(block);
}

// Texts the index holds and the array does not yet: the tail is sorted and
// merged in from the back, so the array grows in place.
void StringPool::Merge() const {
  if (mPending.size() == 0)
    return;
  const char** tail = &mPending[0];
  const size_t added = mPending.size();
  if (added > 1)
    std::sort(tail, tail + added, TextLess);
  size_t i = mEntries.size();
  size_t j = added;
  mEntries.resize(i + j);
  // Taken after the resize, which may move the array.
  const char** entries = &mEntries[0];
  size_t out = i + j;
  // The larger of the two last texts goes to the back each time. With b, d in the array and a, c
  // pending, the writes are d, c, b, a. Once the tail is used up, the remaining entries are
  // already in place.
  while (j > 0) {
    if (i > 0 && TextLess(tail[j - 1], entries[i - 1]))
      entries[--out] = entries[--i];
    else
      entries[--out] = tail[--j];
  }
  mPending.clear();
}

// Returns the position of the key, or, when it is absent, the place where it would keep the order.
// Merging first makes pending texts count.
int StringPool::BinarySearch(const PieceString& key, bool& found) const {
  Merge();
  int lo = 0;
  int hi = Size();
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    int r = CompareWithText(key, mEntries[size_t(mid)]);
    if (r < 0) {
      hi = mid;
    } else if (r > 0) {
      lo = mid + 1;
    } else {
      found = true;
      return mid;
    }
  }
  found = false;
  return lo;
}

const char* StringPool::Lookup(const PieceString& key, uint32_t hash) const {
  if (mSlots.size() == 0)
    return nullptr;
  const size_t mask = mSlots.size() - 1;
  const uint32_t length = static_cast<uint32_t>(key.length());
  // Linear probing has no other bound than an empty slot, so the table must never fill up. Hash
  // and length are checked first to spare most byte comparisons.
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = mSlots[i];
    if (slot.mText == nullptr)
      return nullptr;
    if (slot.mHash == hash && slot.mLength == length &&
        (length == 0 || std::memcmp(slot.mText, key.data(), length) == 0))
      return slot.mText;
  }
}

const char* StringPool::LookupInChain(const PieceString& key, uint32_t hash) const {
  for (const StringPool* pool = this; pool != nullptr; pool = pool->mParent)
    if (const char* text = pool->Lookup(key, hash))
      return text;
  return nullptr;
}

// The number of slots must be a power of two, since the mask replaces a division; Insert starts at
// 16 and doubles. Stored hashes are reused, so no text is read again.
void StringPool::Rehash(size_t slots) {
  vix::vector<Slot> old(std::move(mSlots));
  mSlots = vix::vector<Slot>();
  mSlots.resize(slots, Slot{nullptr, 0, 0});
  const size_t mask = slots - 1;
  for (size_t k = 0; k < old.size(); ++k) {
    if (old[k].mText == nullptr)
      continue;
    size_t i = old[k].mHash & mask;
    while (mSlots[i].mText != nullptr)
      i = (i + 1) & mask;
    mSlots[i] = old[k];
  }
}

void StringPool::Insert(const char* text, uint32_t length, uint32_t hash) {
  if (2 * (size_t(Size()) + 1) > mSlots.size())
    Rehash(mSlots.size() == 0 ? 16 : 2 * mSlots.size());
  const size_t mask = mSlots.size() - 1;
  size_t i = hash & mask;
  while (mSlots[i].mText != nullptr)
    i = (i + 1) & mask;
  mSlots[i] = Slot{text, hash, length};
  mPending.push_back(text);
}

char* StringPool::CopyText(const PieceString& key) {
  const size_t bytes = key.length() + 1;
  char* text;
  if (bytes <= mBlockLeft) {
    text = mBlockFree;
    mBlockFree += bytes;
    mBlockLeft -= bytes;
  } else {
    if (mNextBlock == 0)
      mNextBlock = kFirstBlock;
    // With the first block size of 256, a text of more than 64 bytes, terminator included, gets
    // its own block. The free space of the current shared block then stays in use for later short
    // texts.
    const bool own = bytes > mNextBlock / 4;
    const size_t size = own ? bytes : mNextBlock;
    // The manager current at the first copy is kept for later blocks, so the destructor frees them
    // where they were allocated.
    if (mManager == nullptr)
      mManager = GetCurrentMemoryManager();
    text = static_cast<char*>(mManager->AllocateList(size, 1, __FILE__, __LINE__));
    VIX_ASSERT(text != nullptr);
    mBlocks.push_back(text);
    if (!own) {
      mBlockFree = text + bytes;
      mBlockLeft = size - bytes;
      if (mNextBlock < kLargestBlock)
        mNextBlock *= 2;
    }
  }
  if (key.length() > 0)
    std::memcpy(text, key.data(), key.length());
  text[key.length()] = '\0';
  return text;
}

PoolString StringPool::FindInChain(const PieceString& key) const {
  return PoolString(LookupInChain(key, HashText(key.data(), key.length())));
}

// The insertion position is written only when this pool lacks the text, even if the parent then
// supplies it; otherwise the caller's value stays as it was.
PoolString StringPool::Find(const PieceString& key, int& insertion) const {
  const uint32_t hash = HashText(key.data(), key.length());
  if (const char* text = Lookup(key, hash))
    return PoolString(text);
  bool found = false;
  insertion = BinarySearch(key, found);
  return mParent ? PoolString(mParent->LookupInChain(key, hash)) : PoolString();
}

int StringPool::FindIndex(const PieceString& key) const {
  VIX_ASSERT(mParent == NULL);
  // The hash index settles a miss without merging or searching the array.
  if (Lookup(key, HashText(key.data(), key.length())) == nullptr)
    return -1;
  bool found = false;
  int index = BinarySearch(key, found);
  return found ? index : -1;
}

PoolString StringPool::GetByIndex(int index) const {
  VIX_ASSERT(mParent == NULL);
  if (index < 0 || index >= Size())
    return PoolString();
  Merge();
  return PoolString(mEntries[size_t(index)]);
}

PoolString StringPool::Add(const PieceString& key) {
  const uint32_t hash = HashText(key.data(), key.length());
  if (const char* text = LookupInChain(key, hash))
    return PoolString(text);
  char* text = CopyText(key);
  Insert(text, static_cast<uint32_t>(key.length()), hash);
  return PoolString(text);
}

PoolString StringPool::AddLiteral(const ConstString& literal) {
  MemoryTag tag("StringPool.Literal");
  const PieceString key(literal);
  const uint32_t hash = HashText(key.data(), key.length());
  if (const char* text = LookupInChain(key, hash))
    return PoolString(text);
  // The literal's own pointer goes into the index without a copy. If an equal text was already
  // there, that earlier pointer has been returned instead.
  Insert(literal.c_str(), static_cast<uint32_t>(key.length()), hash);
  return PoolString(literal.c_str());
}

// The index holds only until a text that sorts earlier is added, whereas the pooled pointer stays
// put.
int StringPool::AddAndIndex(const PieceString& key) {
  Add(key);
  return FindIndex(key);
}

int StringPool::AddLiteralAndIndex(const ConstString& literal) {
  AddLiteral(literal);
  return FindIndex(literal);
}

} // namespace vix
