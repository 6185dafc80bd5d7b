// Per-entity variables: a table of named texts that scripts, state machines
// and other components read and write (counters, flags, damage values,
// targets). The archetype's data gives defaults; the entity's own scene
// description overrides them. Numbers inside the texts are read and written
// in the number syntax of the XML object form.
#pragma once

#include "pkg/ent/component.h"
#include "vix/kernel/string_pool.h"
#include "vix/kernel/vixlut.h"

#include <map>

namespace tolv::ent {

// Family: the empty name, so the instance is never updated by the scene.
// Property "VariableMap": variable name to default value.
class VariablesComponentData : public vix::rtti::RTTI<VariablesComponentData, vix::ent::ComponentData> {
public:
  using VariableMap = vix::vixlut<vix::PoolString, vix::PoolString>;

  static void Describe();
  VariablesComponentData() : mVariableMap(vix::EKEYPOLICY_LUT) {}

  vix::ent::ComponentInst* CreateComponent(vix::ent::Entity* entity) const override;

  VariableMap& GetVariableMap() { return mVariableMap; }
  const VariableMap& GetVariableMap() const { return mVariableMap; }

private:
  VariableMap mVariableMap;
};

class VariablesComponentInst : public vix::rtti::RTTI<VariablesComponentInst, vix::ent::ComponentInst, vix::rtti::AbstractPolicy> {
public:
  using Variables = std::map<vix::PoolString, vix::PoolString>;

  static void Describe();
  VariablesComponentInst(const VariablesComponentData* data, vix::ent::Entity* entity);

  // Back to the start values (archetype defaults, then the entity's own).
  void DoStart(vix::ent::SceneInst* scene, const vix::TMatrix4<float>& start) override;

  void SetVariable(vix::PoolString name, vix::PoolString value);
  // The null string when absent.
  vix::PoolString GetVariable(vix::PoolString name) const;
  bool IsVariable(vix::PoolString name, vix::PoolString value) const;
  // Sets an absent variable to "0" first.
  bool InitandIsVariable(vix::PoolString name, vix::PoolString value);
  void IncrementVariable(vix::PoolString name);
  void DecrementVariable(vix::PoolString name);
  // 0 when absent.
  float GetVariableAsFloat(vix::PoolString name) const;
  // The text read as GetVariableAsFloat reads a value.
  float FloatMe(vix::PoolString text) const;
  void PrintVariable(vix::PoolString name);
  void PrintVariables();

  const Variables& GetVariables() const { return mVariables; }

  // The number forms of the variables. ReadFloat keeps the number at the
  // start of a token that goes on with other characters (0 for no number);
  // ReadInteger succeeds only for a whole decimal token within 32 bits.
  static float ReadFloat(vix::PoolString text);
  static bool ReadInteger(vix::PoolString text, int& value);

private:
  void Reset();
  void Step(vix::PoolString name, int step);

  const VariablesComponentData* mpData;
  Variables mVariables;
};

} // namespace tolv::ent
