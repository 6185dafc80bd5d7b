#include "vix/kernel/string_pool.h"

#include "vix/kernel/assert.h"
#include "vix/mem/memmanager.h"
#include "vix/mem/vixmem.h"

#include <cstring>

namespace vix {

///////////////////////////////////////////////////////////////////////////////
// PoolString

int PoolString::compare(const PoolString& other) const {
  if (mpString == other.mpString)
    return 0;
  if (mpString == nullptr)
    return -1;
  if (other.mpString == nullptr)
    return 1;
  int r = std::strcmp(mpString, other.mpString);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

///////////////////////////////////////////////////////////////////////////////
// StringPool

namespace {

// The order of key against PieceString(text), without measuring the text.
int CompareWithText(const PieceString& key, const char* text) {
  const unsigned char* k = reinterpret_cast<const unsigned char*>(key.data());
  const unsigned char* t = reinterpret_cast<const unsigned char*>(text);
  size_t n = key.length();
  for (size_t i = 0; i < n; ++i) {
    if (t[i] == 0)
      return 1;
    if (k[i] != t[i])
      return k[i] < t[i] ? -1 : 1;
  }
  return t[n] == 0 ? 0 : -1;
}

} // namespace

StringPool::StringPool(StringPool* parent) : mParent(parent) {}

StringPool::~StringPool() {
  for (char* text : mOwnedTexts)
    GetRootMemoryManager().Free(text);
}

int StringPool::BinarySearch(const PieceString& key, bool& found) const {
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

PoolString StringPool::FindInChain(const PieceString& key) const {
  for (const StringPool* pool = this; pool != nullptr; pool = pool->mParent) {
    bool found = false;
    int index = pool->BinarySearch(key, found);
    if (found)
      return PoolString(pool->mEntries[size_t(index)]);
  }
  return PoolString();
}

PoolString StringPool::Find(const PieceString& key, int& insertion) const {
  bool found = false;
  int index = BinarySearch(key, found);
  if (found)
    return PoolString(mEntries[size_t(index)]);
  insertion = index;
  return mParent ? mParent->FindInChain(key) : PoolString();
}

int StringPool::FindIndex(const PieceString& key) const {
  VIX_ASSERT(mParent == NULL);
  bool found = false;
  int index = BinarySearch(key, found);
  return found ? index : -1;
}

PoolString StringPool::GetByIndex(int index) const {
  VIX_ASSERT(mParent == NULL);
  if (index < 0 || index >= Size())
    return PoolString();
  return PoolString(mEntries[size_t(index)]);
}

PoolString StringPool::Add(const PieceString& key) {
  int insertion = 0;
  PoolString found = Find(key, insertion);
  if (found.IsSet())
    return found;
  char* text = static_cast<char*>(GetRootMemoryManager().AllocateList(key.length() + 1, 1, __FILE__, __LINE__));
  VIX_ASSERT(text != nullptr);
  mOwnedTexts.push_back(text);
  if (key.length() > 0)
    std::memcpy(text, key.data(), key.length());
  text[key.length()] = '\0';
  mEntries.insert(mEntries.begin() + insertion, text);
  return PoolString(text);
}

PoolString StringPool::AddLiteral(const ConstString& literal) {
  MemoryTag tag("StringPool.Literal");
  int insertion = 0;
  PoolString found = Find(literal, insertion);
  if (found.IsSet())
    return found;
  mEntries.insert(mEntries.begin() + insertion, literal.c_str());
  return PoolString(literal.c_str());
}

int StringPool::AddAndIndex(const PieceString& key) {
  Add(key);
  return FindIndex(key);
}

int StringPool::AddLiteralAndIndex(const ConstString& literal) {
  AddLiteral(literal);
  return FindIndex(literal);
}

} // namespace vix
