/*
 * Stores named text values whose strings live in a private pool, inside one block taken from the
 * root memory manager. Names and values are interned in that pool, and the table maps one pooled
 * string to the other. Work on the pool runs inside a UseOwnMemory guard, which redirects the
 * current memory manager to the private one for that scope. Memory, pool and guard depend on each
 * other, so construction and destruction follow a strict order.
 */
#include "common/application/variables.h"

namespace tolv {

namespace {

// The variables' own memory: big enough for a great many distinct texts;
// pages that are never used are never touched.
constexpr size_t kFrameSize = 0x10000;
constexpr size_t kListSize = 0x1000000;
constexpr size_t kBlockSize = kFrameSize + kListSize + 0x10000;

vix::CMemoryManager* sOwnMemory = nullptr;
vix::CMemoryManager* OwnMemory() { return sOwnMemory; }

} // namespace

// Makes the variables' own manager current for the pool's work, whatever
// context is current, and puts the context's manager back afterwards.
class ApplicationVariables::UseOwnMemory {
public:
  explicit UseOwnMemory(const ApplicationVariables& variables)
      : mpSaved(sOwnMemory), mPrevious(nullptr) {
    // The resolver is a plain function without arguments, so it finds the manager through this
    // static. The earlier value is saved first, which lets guards nest.
    sOwnMemory = const_cast<vix::CMemoryManager*>(&*variables.mMemory);
    mPrevious = vix::SetCurrentMemoryManagerResolver(&OwnMemory);
  }
  ~UseOwnMemory() {
    vix::SetCurrentMemoryManagerResolver(mPrevious);
    sOwnMemory = mpSaved;
  }
  UseOwnMemory(const UseOwnMemory&) = delete;
  UseOwnMemory& operator=(const UseOwnMemory&) = delete;

private:
  vix::CMemoryManager* mpSaved;
  vix::MemoryManagerResolver mPrevious;
};

ApplicationVariables::ApplicationVariables()
    : mpBlock(vix::GetRootMemoryManager().AllocateSystem(kBlockSize, 4, __FILE__, __LINE__)) {
  // The manager must exist before the guard, which takes its address, and the guard must be active
  // before the pool is built, so that the pool's allocations come from the block.
  mMemory.emplace(mpBlock, kBlockSize, kFrameSize, kListSize, false);
  UseOwnMemory own(*this);
  mPool.emplace(nullptr);
}

ApplicationVariables::~ApplicationVariables() {
  {
    UseOwnMemory own(*this);
    // Teardown runs backwards: the pool goes while its manager is still current, then the manager,
    // then the block beneath it.
    mPool.reset();
  }
  mMemory.reset();
  vix::GetRootMemoryManager().FreeSystem(mpBlock);
}

vix::PoolString ApplicationVariables::Intern(const vix::PieceString& text) {
  UseOwnMemory own(*this);
  return mPool->Add(text);
}

void ApplicationVariables::Set(const vix::PieceString& name, const vix::PieceString& value) {
  // Both texts are interned before the table is touched, so the table holds this pool's strings
  // and not the caller's. Setting an existing name replaces its value in place.
  const vix::PoolString key = Intern(name);
  const vix::PoolString kept = Intern(value);
  auto it = mTable.find(key);
  if (it != mTable.end())
    (*it).second = kept;
  else
    mTable.insert(key, kept);
}

vix::PoolString ApplicationVariables::Get(const vix::PieceString& name) const {
  vix::PoolString key;
  {
    UseOwnMemory own(*this);
    // Looks the name up without adding it, so asking for unknown names does not fill the pool. The
    // guard's scope ends before the table search.
    key = mPool->FindInChain(name);
  }
  if (!key.IsSet())
    return vix::PoolString();
  auto it = mTable.find(key);
  return it == mTable.end() ? vix::PoolString() : (*it).second;
}

bool ApplicationVariables::Has(const vix::PieceString& name) const {
  vix::PoolString key;
  {
    UseOwnMemory own(*this);
    key = mPool->FindInChain(name);
  }
  return key.IsSet() && mTable.find(key) != mTable.end();
}

} // namespace tolv
