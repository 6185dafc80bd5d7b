// Plugs: the typed inputs and outputs through which dataflow modules connect.
//
// An output feeds every input connected to it; an input may name outputs of its
// own module that depend on it. Marking a plug dirty tells its module and walks
// downstream along both kinds of link, depth first, once per path. The links
// never form a cycle: a connection that would close one is refused.
#pragma once

#include "vix/kernel/vixvector.h"
#include "vix/object/Object.h"
#include "vix/rtti/RTTI.h"

#include <cstdint>

namespace vix::dataflow {

class module;
class inplugbase;
class outplugbase;

class plugroot : public rtti::RTTI<plugroot, Object, rtti::AbstractPolicy> {
public:
  // The attribute is kept for the plug's users; no dataflow operation reads it.
  plugroot(module* owner, int attribute);

  // Stores the flag, then propagates it.
  void SetDirty(bool dirty);
  bool IsDirty() const { return mbDirty; }

  module* GetModule() const { return mpModule; }
  int GetPlugAttribute() const { return miPlugAttribute; }

  // With true, tells the owner and marks every plug downstream of this one;
  // with false, nothing.
  virtual void PropagateDirty(bool dirty);
  // The code of the plug's value type.
  virtual uint32_t GetDataTypeCode() const = 0;

private:
  int miPlugAttribute = 0;
  module* mpModule = nullptr;
  bool mbDirty = false;
};

class inplugbase : public rtti::RTTI<inplugbase, plugroot, rtti::AbstractPolicy> {
public:
  explicit inplugbase(module* owner);

  // Makes the output this input's source and lists this input among the
  // output's connected inputs. An earlier connection is not undone; a link
  // that would let dirtiness come back to where it started stops the program.
  void Connect(outplugbase* output);
  outplugbase* GetConnectedOutput() const { return mpConnectedOutput; }

  // Names an output of the owning module that becomes dirty with this input.
  // Refused like Connect when it would close a cycle.
  void AddDependentOutput(outplugbase* output);
  size_t GetNumDependentOutputs() const { return mDependentOutputs.size(); }
  outplugbase* GetDependentOutput(size_t index) const { return mDependentOutputs[index]; }

  void PropagateDirty(bool dirty) override;

private:
  outplugbase* mpConnectedOutput = nullptr;
  vector<outplugbase*> mDependentOutputs;
};

class outplugbase : public rtti::RTTI<outplugbase, plugroot, rtti::AbstractPolicy> {
public:
  outplugbase(module* owner, int attribute);

  size_t GetNumConnectedInputs() const { return mConnectedInputs.size(); }
  inplugbase* GetConnectedInput(size_t index) const { return mConnectedInputs[index]; }

  void PropagateDirty(bool dirty) override;

private:
  friend class inplugbase;
  vector<inplugbase*> mConnectedInputs;
};

// Makes the output depend on the input (both of one module).
void ConnectInternal(outplugbase* output, inplugbase* input);

// Type codes of the plugs' value types.
template <typename T> struct PlugDataType;
template <> struct PlugDataType<float> {
  static constexpr uint32_t kCode = 8;
};

// An input whose value lives elsewhere, normally in a member of its module.
template <typename T> class inplug : public rtti::RTTI<inplug<T>, inplugbase, rtti::AbstractPolicy> {
  using Base = rtti::RTTI<inplug<T>, inplugbase, rtti::AbstractPolicy>;

public:
  inplug(module* owner, T* value) : Base(owner), mpValue(value) {}

  T* GetValue() const { return mpValue; }
  uint32_t GetDataTypeCode() const override { return PlugDataType<T>::kCode; }

private:
  T* mpValue;
};

// An output of a value held by its module.
template <typename T> class outplug : public rtti::RTTI<outplug<T>, outplugbase, rtti::AbstractPolicy> {
  using Base = rtti::RTTI<outplug<T>, outplugbase, rtti::AbstractPolicy>;

public:
  outplug(module* owner, T* value, int attribute = 0) : Base(owner, attribute), mpValue(value) {}

  T* GetValue() const { return mpValue; }
  uint32_t GetDataTypeCode() const override { return PlugDataType<T>::kCode; }

private:
  T* mpValue;
};

} // namespace vix::dataflow
