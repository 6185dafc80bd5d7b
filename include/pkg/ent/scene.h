// The running scene: the world made from one scene description. This holds
// its scene variables (named texts that scripts, events and game code share).
#pragma once

#include "vix/kernel/string_pool.h"
#include "vix/object/Object.h"

#include <map>

namespace vix::ent {

class SceneInst : public rtti::RTTI<SceneInst, Object, rtti::AbstractPolicy> {
public:
  static void Describe();

  SceneInst() = default;

  // Inserts or replaces the variable.
  void SetVariable(PoolString name, PoolString value);
  // The value, or the null text when absent.
  PoolString GetVariable(PoolString name) const;

  const std::map<PoolString, PoolString>& GetVariables() const { return mVariables; }

private:
  std::map<PoolString, PoolString> mVariables;
};

} // namespace vix::ent
