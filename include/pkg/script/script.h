// The script language: statements of calls of script-callable functors,
// compiled once and run by a player over a timeline of start times.
#pragma once

#include "vix/kernel/string_pool.h"
#include "vix/kernel/string_views.h"
#include "vix/kernel/vixlut.h"
#include "vix/kernel/vixvector.h"
#include "vix/math/vector.h"
#include "vix/object/Object.h"
#include "vix/reflect/IObjectFunctor.h"
#include "vix/util/Context.h"

#include <string>

namespace vix::reflect {
class IDeserializer;
}
namespace vix {
class CMemoryManager;
}

namespace vix::script {

class ScriptNameResolver {
public:
  virtual Object* Resolve(PieceString name) = 0;
  virtual ~ScriptNameResolver() = default;
};

class IntrinsicNameResolver : public ScriptNameResolver {
public:
  Object* Resolve(PieceString name) override;

  // A name taken apart once, for a timeline whose names are found again for
  // each self object: Find gives what Resolve gives for its text, errors
  // included, without reading the text again.
  class Prepared {
  public:
    explicit Prepared(PieceString name);
    const std::string& Text() const { return mText; }

  private:
    friend class IntrinsicNameResolver;
    enum class Kind { kScript, kMath, kApplication, kInvokation, kScene, kSelf, kSelfComponent, kEntity, kEntityComponent };
    Kind meKind = Kind::kEntity;
    std::string mText;
    PoolString mEntity;        // kEntity, kEntityComponent
    size_t muComponent = 0;    // where the component's class name starts in the text
    rtti::Class* mpComponent = nullptr; // that class, when known
  };
  Object* Find(const Prepared& name);
};

class Expression {
public:
  virtual reflect::IDeserializer* Evaluate() = 0;
  virtual ~Expression() = default;
  virtual bool IsConstant() const = 0;
};

class Function;

// A call as a statement's run makes it, and where its result goes: into an
// argument of the call it is nested in, or nowhere (a top-level call).
struct CallStep {
  Function* call;
  Function* parent;
  int argument;
};

class Function : public Expression {
public:
  Function(Object* target, ConstString functorName);
  ~Function() override;
  Function(const Function&) = delete;
  Function& operator=(const Function&) = delete;

  reflect::IDeserializer* Evaluate() override;
  bool IsConstant() const override;

  bool Found() const { return mpFunctor != nullptr; }
  // Appends an argument; false (with the "more provided" message) when the
  // call has all its arguments already.
  bool AddArgument(Expression* argument);
  // Reads the constant arguments into the invokation; false when arguments
  // are missing.
  bool BindConstants();
  // Ends the literal arguments not yet bound (their slots become null).
  void ReleaseLiterals();
  // The call's place among its script's targets (see CompiledScript::Execute).
  void SetSlot(int slot) { miSlot = slot; }
  // Appends the steps of a run of this call: its nested calls' first, depth
  // first and left to right, then its own, its result going to the parent's
  // argument.
  void AppendSteps(vector<CallStep>& steps, Function* parent, int argument);
  // Makes the call on the arguments its invokation holds (its nested calls'
  // results taken into it before), leaving its result in the result buffer;
  // a call that did not compile says so and is not made.
  void Call();
  // Reads the result in the result buffer into the argument.
  void TakeResult(int argument);

private:
  bool Runnable() const { return mpInvokation != nullptr && miParameters == int(mArguments.size()); }

  Object* mpTarget;
  int miSlot = 0;
  const reflect::IObjectFunctor* mpFunctor;
  reflect::IInvokation* mpInvokation;
  vector<Expression*> mArguments;
  int miParameters;
  PoolString mName;
};

class ScriptCompiler {
public:
  virtual bool PushFunction(Object* target, ConstString functorName) = 0;
  virtual bool AddParameter(ConstString text) = 0;
  virtual bool EndFunction() = 0;
  virtual ~ScriptCompiler() = default;
};

class ScriptAllocator;

// Makes an allocator the current one for its life (kept apart from the
// allocator so the context never sees a half-built polymorphic object).
class ScriptAllocatorContext : public util::Context<ScriptAllocatorContext> {
public:
  explicit ScriptAllocatorContext(ScriptAllocator* allocator) : mpAllocator(allocator) {}
  ScriptAllocator* mpAllocator;
};

// The counting receiver of the first pass; current while it lives. It keeps
// a temporary state pushed on the current memory manager's frame zone, from
// which the literal arguments of the statement being compiled are made.
class ScriptAllocator : public ScriptCompiler {
public:
  ScriptAllocator();
  ~ScriptAllocator() override;
  ScriptAllocator(const ScriptAllocator&) = delete;
  ScriptAllocator& operator=(const ScriptAllocator&) = delete;

  bool PushFunction(Object*, ConstString) override {
    ++miNumFunctions;
    return true;
  }
  bool AddParameter(ConstString) override { return true; }
  bool EndFunction() override { return true; }

  int NumFunctions() const { return miNumFunctions; }

private:
  ScriptAllocatorContext mContext;
  CMemoryManager* mpMemory;
  int miNumFunctions = 0;
};

class CompiledScript : public ScriptCompiler {
public:
  CompiledScript() = default;
  ~CompiledScript() override;
  CompiledScript(const CompiledScript&) = delete;
  CompiledScript& operator=(const CompiledScript&) = delete;

  bool PushFunction(Object* target, ConstString functorName) override;
  bool AddParameter(ConstString text) override;
  bool EndFunction() override;

  // Runs the statement once; false (running nothing) when a call was left
  // open by the compile. Given targets, each call is made on the target of
  // its slot instead of the object its name found at the compile: the
  // calls' slots are numbered from the slot base, in the order compiled.
  bool Execute(Object* const* targets = nullptr);
  // The slot of the first call compiled next (0 unless set).
  void SetSlotBase(int base) { miSlotBase = base; }
  int NumFunctions() const { return miUsed; }

  // Asks the processor for the calls Execute runs; a hint.
  void FetchAhead() const;

  void AllocateFunctions(int count);
  // Ends the literal arguments no call has taken (those of calls left open or
  // of a failed compile), before the frame-zone state they live in is popped.
  void ReleaseUnboundLiterals();
  size_t NumTopLevel() const { return mTopLevel.size(); }

private:
  Function* NextFunction();

  unsigned char* mpFunctionBlock = nullptr;
  int miCapacity = 0;
  int miUsed = 0;
  int miSlotBase = 0;
  vector<Function*> mTopLevel;
  vector<Function*> mCallStack;
  // The calls of the closed top-level calls in the order a run makes them.
  vector<CallStep> mSteps;
};

bool ParseStatements(ScriptNameResolver* resolver, PieceString text, ScriptCompiler* receiver);
bool CompileScript(ScriptNameResolver* resolver, ConstString text, CompiledScript* script);
// Compiles the text with the intrinsic resolver and runs it once when it
// compiled; returns whether it compiled.
bool CompileAndRunScript(ConstString text);
// The objects the results of the statements now running have passed; none
// once the outermost run has ended.
size_t ResultObjectCount();

using ScriptTimeline = vixlut<float, CompiledScript*>;

class ScriptPlayer;

class ScriptRunContext : public util::Context<ScriptRunContext> {
public:
  explicit ScriptRunContext(ScriptPlayer* player) : mpPlayer(player) {}
  ScriptPlayer* mpPlayer;
  bool mbWait = false;
};

class ScriptSelfContext : public util::Context<ScriptSelfContext> {
public:
  explicit ScriptSelfContext(Object* self) : mpSelf(self) {}
  Object* GetSelf() const { return mpSelf; }

private:
  Object* mpSelf;
};

class ScriptPlayer {
public:
  ScriptPlayer() = default;
  explicit ScriptPlayer(const ScriptTimeline* timeline) { SetTimeline(timeline); }
  // A stopped player on the timeline; its statements run on the targets
  // given (see CompiledScript::Execute), else on the objects they were
  // compiled with.
  void SetTimeline(const ScriptTimeline* timeline, Object* const* targets = nullptr);

  void Start();
  void Stop();
  void AddTime(float dt);
  void AdvanceTime(float dt) { AddTime(dt); }
  bool IsFinished() const { return mCursor == mEnd; }
  bool IsDone() const { return IsFinished(); }
  bool Update(float dt);
  void Goto(float t);
  void Wait(bool condition);
  float GetTime() const { return mfTime; }
  // The timeline and the entry the next update looks at first (null when
  // finished), for fetching them ahead of the update.
  const ScriptTimeline* GetTimeline() const { return mpTimeline; }
  const ScriptTimeline::value_type* GetCursorEntry() const {
    return mpTimeline != nullptr && mCursor < mEnd ? &(*mpTimeline)[mCursor] : nullptr;
  }

private:
  // The entry at a position, checked against the timeline's range.
  const ScriptTimeline::value_type& Entry(size_t position) const;

  float mfTime = -1.0f;
  const ScriptTimeline* mpTimeline = nullptr;
  Object* const* mpTargets = nullptr;
  size_t mBegin = 0;
  size_t mCursor = 0;
  size_t mEnd = 0;
};

class IScriptFilter {
public:
  virtual void FilterDirective(ScriptSelfContext* context, ConstString name, float& time,
                               WritableString& statement) = 0;
  virtual void FilterVariable(ScriptSelfContext* context, PoolString name,
                              WritableString& value) = 0;
  virtual ~IScriptFilter() = default;
};

// Reads name + ".qsc"; the caller owns the timeline and its compiled scripts.
ScriptTimeline* LoadScript(ConstString name, IScriptFilter* filter);

// A script file loaded for one self object: the timeline LoadScript would
// make, compiled once for every load that makes it alike. The file is read
// once and kept with its script asset (declared under the name), with the
// timelines compiled from it; a load whose filtered statements are the same
// as a kept timeline's, and whose names find objects of the same classes,
// plays that timeline on its own targets. A load that matches none compiles
// its statements, and its timeline is kept when every statement compiled.
// Kept only while the memory context that made the asset is current (a
// level's assets and what it compiles go together); otherwise, and for a
// load that cannot share, the timeline is the load's own.
struct LoadedScript {
  const ScriptTimeline* timeline = nullptr; // never null
  // The timeline when it is the load's own: the caller owns it and its
  // compiled scripts, as LoadScript's; null when kept with the asset.
  ScriptTimeline* own = nullptr;
  // A kept timeline's targets for this load, one per slot (see
  // CompiledScript::Execute); empty for an own timeline.
  vector<Object*> targets;
};
LoadedScript LoadSharedScript(ConstString name, IScriptFilter* filter);

// The engine's uniform draw in [0, 1] in steps of 0.0001.
float RandFloat();

class ScriptIntrinsicExecutor : public rtti::RTTI<ScriptIntrinsicExecutor, Object, rtti::AbstractPolicy> {
public:
  static void Describe();
  static ScriptIntrinsicExecutor& Instance();
  void Print(PoolString text);
  bool Not(bool value);
  void StopIf(bool condition);
  void GotoIf(bool condition, float time);
  void Goto(float time);
  void Precondition(bool condition);
  void Stop();
  void Wait(bool condition);
  float IntToReal(int value);
  bool CompareString(PoolString a, PoolString b);
};

class MathIntrinsicExecutor : public rtti::RTTI<MathIntrinsicExecutor, Object, rtti::AbstractPolicy> {
public:
  static void Describe();
  static MathIntrinsicExecutor& Instance();
  float RandFloat();
  float RandFloatRange(float minimum, float maximum);
  TVector3<float> RandVector3(TVector3<float> extent);
  TVector3<float> SubtractVector3(TVector3<float> a, TVector3<float> b);
  TVector3<float> AddVector3(TVector3<float> a, TVector3<float> b);
  TVector3<float> NormalVector3(TVector3<float> v);
  TVector3<float> ScaleVector3(TVector3<float> v, float s);
  float DistanceVector3(TVector3<float> a, TVector3<float> b);
  bool Less(float a, float b);
  TVector3<float> YUpFromBankAngle(float angle);
  TVector3<float> ZUpFromSpinAngle(float angle);
  float Add(float a, float b);
  float Add4(float a, float b, float c, float d);
  float Subtract(float a, float b);
  float GetX(TVector3<float> v);
  float GetY(TVector3<float> v);
  float GetZ(TVector3<float> v);
};

} // namespace vix::script
