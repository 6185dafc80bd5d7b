// The application variables: pooled-string names and values that persist
// across scenes, ordered by the text of their names.
//
// Variables are set while a level runs, in the level's child context, whose
// memory is released when the level ends; and the root context can serve
// nothing while a child is open (the child works in the root list zone's gap).
// So the table takes its storage from the root manager's system zone, and
// names and values are interned in a pool of the variables' own, whose copies
// and tables live in a memory manager of their own.
#pragma once

#include "common/application/rootallocator.h"

#include "vix/kernel/lut_policy.h"
#include "vix/kernel/string_pool.h"
#include "vix/kernel/vixlut.h"
#include "vix/mem/memmanager.h"

#include <cstddef>
#include <optional>
#include <utility>

namespace tolv {

class ApplicationVariables {
public:
  using Entry = std::pair<vix::PoolString, vix::PoolString>;
  using Table = vix::vixlut<vix::PoolString, vix::PoolString, RootAllocator<Entry>>;

  ApplicationVariables();
  ~ApplicationVariables();
  ApplicationVariables(const ApplicationVariables&) = delete;
  ApplicationVariables& operator=(const ApplicationVariables&) = delete;

  // Stores the value under the name, replacing an earlier value.
  void Set(const vix::PieceString& name, const vix::PieceString& value);
  // The value, or the null string when the name is absent.
  vix::PoolString Get(const vix::PieceString& name) const;
  bool Has(const vix::PieceString& name) const;

  // In the order of the names' texts.
  Table::const_iterator begin() const { return mTable.begin(); }
  Table::const_iterator end() const { return mTable.end(); }
  size_t size() const { return mTable.size(); }

private:
  class UseOwnMemory;

  // The key a name is looked up with: a pooled string of any pool.
  vix::PoolString Intern(const vix::PieceString& text);

  void* mpBlock;
  std::optional<vix::CMemoryManager> mMemory;
  std::optional<vix::StringPool> mPool;
  Table mTable{vix::EKEYPOLICY_LUT};
};

} // namespace tolv
