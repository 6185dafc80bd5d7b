/*
 * Carries dirtiness through a graph of plugs. SetDirty stores the flag and PropagateDirty passes a
 * true value on, from an input to its dependent outputs and from an output to its connected
 * inputs, telling the owning module on the way. That recursion keeps no list of visited plugs, so
 * it relies on the graph having no cycles, which Connect and AddDependentOutput assert before they
 * add an edge.
 */
#include "vix/dataflow/plug.h"

#include "vix/dataflow/module.h"
#include "vix/kernel/assert.h"

VIX_RTTI_IMPLEMENT(vix::dataflow::plugroot, "dflow/plugroot");
VIX_RTTI_IMPLEMENT(vix::dataflow::inplugbase, "dflow/inplugbase");
VIX_RTTI_IMPLEMENT(vix::dataflow::outplugbase, "dflow/outplugbase");
VIX_RTTI_IMPLEMENT(vix::dataflow::inplug<float>, "dflow/inplug<float>");
VIX_RTTI_IMPLEMENT(vix::dataflow::outplug<float>, "dflow/outplug<float>");

namespace vix::dataflow {

template class inplug<float>;
template class outplug<float>;

namespace {

constexpr const char* kCycleMessage = "dataflow connection would close a cycle of plugs";

// True when marking the input dirty would reach the target plug: an input
// leads to its dependent outputs, an output to its connected inputs.
bool DirtinessReaches(inplugbase* from, const plugroot* target) {
  // An explicit stack plus a list of expanded inputs: a plug reached along several paths is
  // expanded once, and the walk ends even if the graph has a cycle.
  vector<inplugbase*> pending;
  vector<inplugbase*> seen;
  pending.push_back(from);
  while (!pending.empty()) {
    inplugbase* input = pending[pending.size() - 1];
    pending.pop_back();
    if (input == target)
      return true;
    bool visited = false;
    for (size_t i = 0; i < seen.size() && !visited; ++i)
      visited = seen[i] == input;
    if (visited)
      continue;
    seen.push_back(input);
    for (size_t i = 0; i < input->GetNumDependentOutputs(); ++i) {
      outplugbase* output = input->GetDependentOutput(i);
      if (output == target)
        return true;
      for (size_t j = 0; j < output->GetNumConnectedInputs(); ++j)
        pending.push_back(output->GetConnectedInput(j));
    }
  }
  return false;
}

// True when marking the output dirty would reach the target plug.
bool DirtinessReaches(outplugbase* from, const plugroot* target) {
  if (from == target)
    return true;
  for (size_t i = 0; i < from->GetNumConnectedInputs(); ++i)
    if (DirtinessReaches(from->GetConnectedInput(i), target))
      return true;
  return false;
}

} // namespace

plugroot::plugroot(module* owner, int attribute) : miPlugAttribute(attribute), mpModule(owner) {}

void plugroot::SetDirty(bool dirty) {
  mbDirty = dirty;
  PropagateDirty(dirty);
}

void plugroot::PropagateDirty(bool) {}

inplugbase::inplugbase(module* owner) : RTTIType(owner, 0) {}

void inplugbase::Connect(outplugbase* output) {
  // The new edge runs from output to this input, so it closes a cycle exactly when this input
  // already leads to the output.
  VIX_ASSERT_MSG(!DirtinessReaches(this, output), kCycleMessage);
  mpConnectedOutput = output;
  output->mConnectedInputs.push_back(this);
}

void inplugbase::AddDependentOutput(outplugbase* output) {
  // Here the edge runs from this input to the output, so the search starts at the output.
  VIX_ASSERT_MSG(!DirtinessReaches(output, this), kCycleMessage);
  mDependentOutputs.push_back(output);
}

void inplugbase::PropagateDirty(bool dirty) {
  // Only dirt travels. A plug becoming clean says nothing about those after it, which may be dirty
  // through another input.
  if (!dirty)
    return;
  GetModule()->OnInputDirty(this);
  for (size_t i = 0; i < mDependentOutputs.size(); ++i)
    mDependentOutputs[i]->SetDirty(true);
}

outplugbase::outplugbase(module* owner, int attribute) : RTTIType(owner, attribute) {}

void outplugbase::PropagateDirty(bool dirty) {
  if (!dirty)
    return;
  GetModule()->OnOutputDirty(this);
  for (size_t i = 0; i < mConnectedInputs.size(); ++i)
    mConnectedInputs[i]->SetDirty(true);
}

void ConnectInternal(outplugbase* output, inplugbase* input) { input->AddDependentOutput(output); }

} // namespace vix::dataflow
