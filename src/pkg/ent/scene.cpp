#include "pkg/ent/scene.h"

namespace vix::ent {

void SceneInst::Describe() {}

void SceneInst::SetVariable(PoolString name, PoolString value) { mVariables[name] = value; }

PoolString SceneInst::GetVariable(PoolString name) const {
  auto it = mVariables.find(name);
  return it == mVariables.end() ? PoolString() : it->second;
}

} // namespace vix::ent

VIX_RTTI_IMPLEMENT(vix::ent::SceneInst, "Ent3dSceneInst");
