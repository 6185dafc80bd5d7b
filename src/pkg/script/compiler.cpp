#include "pkg/script/script.h"

#include "vix/kernel/assert.h"
#include "vix/kernel/debug.h"
#include "vix/kernel/prefetch.h"
#include "vix/mem/memmanager.h"
#include "vix/mem/vixmem.h"
#include "vix/object/ObjectClass.h"
#include "vix/reflect/BidirectionalSerializer.h"
#include "vix/reflect/serialize/BinarySerializer.h"
#include "vix/reflect/serialize/ShallowSerializer.h"
#include "vix/reflect/serialize/XMLDeserializer.h"
#include "vix/stream/input_stream.h"
#include "vix/stream/output_stream.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>

namespace vix::script {

namespace {

using reflect::serialize::BinaryDeserializer;
using reflect::serialize::BinarySerializer;
using reflect::serialize::ShallowDeserializer;
using reflect::serialize::ShallowObjectTable;
using reflect::serialize::ShallowSerializer;

constexpr size_t kResultCapacity = 256;

// The values a call returns are mostly single 4-byte words: both streams
// move one of those inline and leave everything else to a call of their own.
constexpr int kWord = 4;

// The result buffer's text: it appends to it, and a write that does not
// fit whole is refused whole.
class ResultOutputStream final : public stream::IOutputStream {
public:
  bool Write(const void* data, int size) override {
    if (size != kWord)
      return WriteAny(data, size);
    uint32_t word;
    std::memcpy(&word, data, kWord);
    return WriteWord(word);
  }
  // A single word, as Write would take its four bytes.
  bool WriteWord(uint32_t word) {
    const uint32_t length = mLength;
    if (length > kResultCapacity - kWord)
      return Refuse();
    std::memcpy(mText + length, &word, kWord);
    mLength = length + kWord;
    return true;
  }

  PieceString Text() const { return PieceString(mText, mLength); }
  bool Empty() const { return mLength == 0; }
  void Clear() {
    mLength = 0;
    mText[0] = 0;
  }

  // Whether a write was refused since the last call.
  bool TakeRefused() {
    const bool refused = mbRefused;
    mbRefused = false;
    return refused;
  }

private:
  [[gnu::noinline]] bool WriteAny(const void* data, int size) {
    if (size < 0 || kResultCapacity - mLength < size_t(size))
      return Refuse();
    std::memcpy(mText + mLength, data, size_t(size));
    mLength += uint32_t(size);
    return true;
  }

  [[gnu::noinline]] bool Refuse() {
    mbRefused = true;
    return false;
  }

  char mText[kResultCapacity + 1] = {};
  uint32_t mLength = 0;
  bool mbRefused = false;
};

// Reads the result buffer's text from the start it was last pointed at.
class ResultInputStream final : public stream::IInputStream {
public:
  void SetString(PieceString text) {
    mpNext = text.data();
    mRemaining = text.length();
  }
  size_t Remaining() const { return mRemaining; }
  int Read(void* buffer, int size) override {
    if (size != kWord || mRemaining < size_t(kWord) || buffer == nullptr)
      return ReadAny(buffer, size);
    std::memcpy(buffer, mpNext, kWord);
    mpNext += kWord;
    mRemaining -= kWord;
    return kWord;
  }

private:
  [[gnu::noinline]] int ReadAny(void* buffer, int size) {
    const size_t n = size <= 0 ? 0 : std::min(size_t(size), mRemaining);
    if (n == 0)
      return -1;
    if (buffer != nullptr)
      std::memcpy(buffer, mpNext, n);
    mpNext += n;
    mRemaining -= n;
    return int(n);
  }

  const char* mpNext = nullptr;
  size_t mRemaining = 0;
};

// The shallow layers of the result buffer, noting whether a string passed:
// a string enters the binary layers' string tables. The hints, by which the
// binary form lays nothing out, stop here.
//
// The binary form lays a float or an int out as its four bytes as they lie
// in memory, and its writer holds nothing back: the writer puts those two
// straight into the buffer. The reader takes them straight out while its
// binary layer holds no byte back that it looked at and left (after a tag it
// did not match), and through that layer otherwise, so it reads the bytes in
// the order they were written either way. The other numbers go to the
// binary form by a direct call.
class ResultWriter final : public ShallowSerializer {
public:
  ResultWriter(BinarySerializer& binary, ResultOutputStream& output, ShallowObjectTable& table,
               bool& strings)
      : ShallowSerializer(binary, table), mBinary(binary), mOutput(output), mStrings(strings) {}
  using ShallowSerializer::Serialize;
  bool Serialize(const PieceString& text) override {
    mStrings = true;
    return ShallowSerializer::Serialize(text);
  }
  bool Serialize(float value) override { return mOutput.WriteWord(std::bit_cast<uint32_t>(value)); }
  bool Serialize(int value) override {
    return mOutput.WriteWord(std::bit_cast<uint32_t>(int32_t(value)));
  }
  bool Serialize(double value) override { return mBinary.BinarySerializer::Serialize(value); }
  bool Serialize(long value) override { return mBinary.BinarySerializer::Serialize(value); }
  bool Serialize(short value) override { return mBinary.BinarySerializer::Serialize(value); }
  bool Serialize(char value) override { return mBinary.BinarySerializer::Serialize(value); }
  bool Serialize(bool value) override { return mBinary.BinarySerializer::Serialize(value); }
  void Hint(const PieceString&, intptr_t) override {}
  void Hint(const PieceString&) override {}

private:
  static_assert(sizeof(float) == kWord && sizeof(int32_t) == kWord);

  BinarySerializer& mBinary;
  ResultOutputStream& mOutput;
  bool& mStrings;
};

class ResultReader final : public ShallowDeserializer {
public:
  ResultReader(BinaryDeserializer& binary, ResultInputStream& input, const ShallowObjectTable& table,
               bool& strings)
      : ShallowDeserializer(binary, table), mBinary(binary), mInput(input), mStrings(strings) {}
  using ShallowDeserializer::Deserialize;
  bool Deserialize(ResizableString& text) override {
    mStrings = true;
    return ShallowDeserializer::Deserialize(text);
  }
  bool Deserialize(WritableString& text) override {
    mStrings = true;
    return ShallowDeserializer::Deserialize(text);
  }
  bool Deserialize(float& value) override {
    if (mBinary.HoldsBack())
      return mBinary.BinaryDeserializer::Deserialize(value);
    return mInput.Read(&value, kWord) == kWord;
  }
  bool Deserialize(int& value) override {
    if (mBinary.HoldsBack())
      return mBinary.BinaryDeserializer::Deserialize(value);
    int32_t word = 0;
    if (mInput.Read(&word, kWord) != kWord)
      return false;
    value = word;
    return true;
  }
  bool Deserialize(double& value) override { return mBinary.BinaryDeserializer::Deserialize(value); }
  bool Deserialize(long& value) override { return mBinary.BinaryDeserializer::Deserialize(value); }
  bool Deserialize(short& value) override { return mBinary.BinaryDeserializer::Deserialize(value); }
  bool Deserialize(char& value) override { return mBinary.BinaryDeserializer::Deserialize(value); }
  bool Deserialize(bool& value) override { return mBinary.BinaryDeserializer::Deserialize(value); }
  void Hint(const PieceString&) override {}

private:
  BinaryDeserializer& mBinary;
  ResultInputStream& mInput;
  bool& mStrings;
};

// The process-wide result buffer: every call writes its result here in the
// binary form and its parent reads it at once. Object results travel as
// indices of the shallow table, never as addresses.
//
// A result that holds a string is a stream of its own: the binary layers,
// whose string tables grow as strings pass, are made again once it has been
// read or left unread. So a result nobody reads leaves no string behind that
// the writer would refer to and the reader never saw, and the tables'
// memory, taken from the memory context current during the call, is given
// back in that same context (a level's, say), never after it has ended.
// Results of numbers, vectors and objects leave the layers as they found
// them (empty tables, nothing held back), and the layers serve the next
// result as they are; so does a result left unread, which the reader never
// touched. A read that failed or stopped short may have held bytes back, and
// a write refused for want of room may have stopped inside a command: the
// layers are made again after either as well.
struct ResultBuffer {
  ShallowObjectTable table;
  ResultInputStream input;
  ResultOutputStream output;
  bool strings = false;
  std::optional<BinaryDeserializer> binary_reader;
  std::optional<ResultReader> reader;
  std::optional<BinarySerializer> binary_writer;
  std::optional<ResultWriter> writer;

  void Open() {
    if (!writer || strings)
      Make();
  }
  enum class Outcome { kRead, kFailed, kUnread };
  // The result has been read, whole or not, or left unread: the layers go
  // when a string passed or the read went wrong.
  void Done(Outcome outcome) {
    const bool refused = output.TakeRefused();
    if (strings || refused || outcome == Outcome::kFailed || (outcome == Outcome::kRead && input.Remaining() != 0))
      Close();
  }
  [[gnu::noinline]] void Make() {
    Close();
    binary_reader.emplace(input);
    reader.emplace(*binary_reader, input, table, strings);
    binary_writer.emplace(output);
    writer.emplace(*binary_writer, output, table, strings);
  }
  // The reader, pointed at the start of the result.
  reflect::IDeserializer& Reader() {
    if (!reader)
      Open();
    input.SetString(output.Text());
    return *reader;
  }
  void Close() {
    writer.reset();
    binary_writer.reset();
    reader.reset();
    binary_reader.reset();
    strings = false;
  }
};

constinit ResultBuffer gResults;

ResultBuffer& Results() { return gResults; }

// The targets of the statement being run, by slot (null: the objects found
// at the compile); main thread only.
Object* const* gTargets = nullptr;

// How many runs of statements are under way (a call may run another).
int gRunning = 0;

// A literal argument, read by the text reader.
class Parameter final : public Expression {
public:
  explicit Parameter(ConstString text)
      : mText(AddPooledString(text.Piece())), mStream(PieceString(mText.c_str(), Length())),
        mReader(mStream) {
    mReader.SetQuiet(true); // a literal that does not convert is reported by the caller
  }

  reflect::IDeserializer* Evaluate() override {
    mStream.SetString(PieceString(mText.c_str(), Length()));
    return &mReader;
  }
  bool IsConstant() const override { return true; }
  ConstString Text() const { return mText; }

private:
  size_t Length() const { return ConstString(mText).length(); }

  PoolString mText;
  stream::StringInputStream mStream;
  reflect::serialize::XMLDeserializer mReader;
};

const char* ClassNameOf(const Object* object) {
  const object::ObjectClass* clazz = object->GetObjectClass();
  return clazz != nullptr ? clazz->Name().c_str() : "";
}

} // namespace

Function::Function(Object* target, ConstString functorName)
    : mpTarget(target), mpFunctor(nullptr), mpInvokation(nullptr), mArguments(), miParameters(0),
      mName(AddPooledString(functorName.Piece())) {
  const object::ObjectClass* clazz = target->GetObjectClass();
  if (clazz != nullptr)
    mpFunctor = clazz->Description().FindFunctor(functorName);
  if (mpFunctor == nullptr) {
    const char* class_name = ClassNameOf(target);
    vixprintf("ERROR: Could not find functor: %s in class %s\n", mName.c_str(), class_name);
    if (class_name[0] == 0)
      vixprintf("  Tell programmer maybe no RTTI on this object!\n");
    return;
  }
  mpInvokation = mpFunctor->CreateInvokation();
  miParameters = mpInvokation->GetNumParameters();
  mArguments.reserve(size_t(miParameters));
}

Function::~Function() {
  ReleaseLiterals();
  delete mpInvokation;
}

void Function::ReleaseLiterals() {
  // Nested calls live in the compiled script's block, which ends them; the
  // literals live in the compiling allocator's frame-zone state.
  for (Expression*& argument : mArguments) {
    if (argument != nullptr && dynamic_cast<Function*>(argument) == nullptr) {
      argument->~Expression();
      argument = nullptr;
    }
  }
}

bool Function::IsConstant() const {
  if (mpFunctor == nullptr || !mpFunctor->GetFlag())
    return false;
  for (Expression* argument : mArguments)
    if (argument != nullptr && !argument->IsConstant())
      return false;
  return true;
}

bool Function::AddArgument(Expression* argument) {
  if (int(mArguments.size()) >= miParameters) {
    vixprintf("Script::EvaluateFunction(%s): expected %d parameters, more provided\n",
              mName.c_str(), miParameters);
    return false;
  }
  mArguments.push_back(argument);
  return true;
}

bool Function::BindConstants() {
  if (int(mArguments.size()) < miParameters) {
    vixprintf("Script::EvaluateFunction(%s): expected %d parameters, only %d provided\n",
              mName.c_str(), miParameters, int(mArguments.size()));
    return false;
  }
  for (size_t i = 0; i < mArguments.size(); ++i) {
    Expression* argument = mArguments[i];
    if (argument == nullptr || !argument->IsConstant())
      continue;
    reflect::BidirectionalSerializer bidi(*argument->Evaluate());
    mpInvokation->ApplyParam(bidi, int(i));
    if (!bidi.Succeeded()) {
      auto* literal = static_cast<Parameter*>(argument);
      vixprintf("ERROR: Script function %s: cannot convert argument '%s'\n", mName.c_str(),
                literal->Text().c_str());
    }
    argument->~Expression();
    mArguments[i] = nullptr;
  }
  return true;
}

void Function::AppendSteps(vector<CallStep>& steps, Function* parent, int argument) {
  // A call that cannot run runs none of its nested calls either.
  if (Runnable()) {
    for (size_t i = 0; i < mArguments.size(); ++i)
      if (auto* nested = dynamic_cast<Function*>(mArguments[i]))
        nested->AppendSteps(steps, this, int(i));
  }
  steps.push_back(CallStep{this, parent, argument});
}

void Function::Call() {
  if (!Runnable()) {
    vixprintf("ERROR: Cannot evaluate function because Script did not compile!\n");
    return;
  }
  ResultBuffer& results = Results();
  results.output.Clear();
  results.Open();
  reflect::BidirectionalSerializer bidi(*results.writer);
  mpFunctor->Invoke(gTargets != nullptr ? gTargets[miSlot] : mpTarget, mpInvokation, &bidi);
}

void Function::TakeResult(int argument) {
  ResultBuffer& results = Results();
  ResultBuffer::Outcome outcome = ResultBuffer::Outcome::kUnread; // the nested call returned nothing
  if (!results.output.Empty()) {
    reflect::BidirectionalSerializer bidi(results.Reader());
    mpInvokation->ApplyParam(bidi, argument);
    outcome = bidi.Succeeded() ? ResultBuffer::Outcome::kRead : ResultBuffer::Outcome::kFailed;
  }
  results.Done(outcome);
}

reflect::IDeserializer* Function::Evaluate() {
  if (Runnable()) {
    for (size_t i = 0; i < mArguments.size(); ++i) {
      if (mArguments[i] == nullptr)
        continue;
      mArguments[i]->Evaluate();
      TakeResult(int(i));
    }
  }
  Call();
  return &Results().Reader();
}

void CompiledScript::ReleaseUnboundLiterals() {
  for (int i = miCapacity - 1; i >= miCapacity - miUsed; --i)
    reinterpret_cast<Function*>(mpFunctionBlock + size_t(i) * sizeof(Function))->ReleaseLiterals();
}

CompiledScript::~CompiledScript() {
  // A script whose compile failed may hold open calls; they live in the block.
  mCallStack.clear();
  // In the order handed out (last slot first): a call ends before the nested
  // calls it looks at, which sit in lower slots.
  for (int i = miCapacity - 1; i >= miCapacity - miUsed; --i)
    reinterpret_cast<Function*>(mpFunctionBlock + size_t(i) * sizeof(Function))->~Function();
  ::operator delete[](mpFunctionBlock);
}

void CompiledScript::FetchAhead() const {
  if (!mSteps.empty())
    PrefetchBytes(&mSteps[0], mSteps.size() * sizeof(CallStep), 2);
  PrefetchBytes(mpFunctionBlock + size_t(miCapacity - miUsed) * sizeof(Function), size_t(miUsed) * sizeof(Function), 8);
}

void CompiledScript::AllocateFunctions(int count) {
  miCapacity = count;
  if (count == 0) {
    printf("WTF - why are is allocating 0 functions failing?? did it always fail, or is this new ??\n");
    return;
  }
  mpFunctionBlock = static_cast<unsigned char*>(::operator new[](size_t(count) * sizeof(Function)));
}

Function* CompiledScript::NextFunction() {
  VIX_ASSERT(miCapacity - miUsed > 0);
  ++miUsed;
  return reinterpret_cast<Function*>(mpFunctionBlock + size_t(miCapacity - miUsed) * sizeof(Function));
}

bool CompiledScript::PushFunction(Object* target, ConstString functorName) {
  if (target == nullptr)
    return false;
  Function* function = new (NextFunction()) Function(target, functorName);
  function->SetSlot(miSlotBase + miUsed - 1);
  if (!function->Found())
    return false;
  if (mCallStack.empty())
    mTopLevel.push_back(function);
  else if (!mCallStack.back()->AddArgument(function))
    return false;
  mCallStack.push_back(function);
  return true;
}

bool CompiledScript::AddParameter(ConstString text) {
  if (mCallStack.empty())
    return false;
  // The frame zone's temporary end, under the compiling allocator's state.
  auto* parameter = new (MemNewTemp) Parameter(text);
  if (!mCallStack.back()->AddArgument(parameter)) {
    parameter->~Parameter();
    return false;
  }
  return true;
}

bool CompiledScript::EndFunction() {
  if (mCallStack.empty())
    return false;
  Function* top = mCallStack.back();
  mCallStack.pop_back();
  const bool bound = top->BindConstants();
  // A top-level call is whole once it closes: its calls join the run.
  if (mCallStack.empty())
    top->AppendSteps(mSteps, nullptr, 0);
  return bound;
}

bool CompiledScript::Execute(Object* const* targets) {
  if (!mCallStack.empty())
    return false;
  // A call may run another statement: the targets are put back after.
  Object* const* outer = gTargets;
  gTargets = targets;
  ++gRunning;
  for (const CallStep& step : mSteps) {
    step.call->Call();
    if (step.parent != nullptr)
      step.parent->TakeResult(step.argument);
    else
      Results().Done(ResultBuffer::Outcome::kUnread); // a statement's own result is not read
  }
  gTargets = outer;
  // The objects results passed are known by index only while statements
  // run: the table starts empty for the next one, instead of growing with
  // every object any statement ever passed (and being searched through).
  if (--gRunning == 0)
    Results().table.Clear();
  return true;
}

size_t ResultObjectCount() { return Results().table.Size(); }

bool ParseStatements(ScriptNameResolver* resolver, PieceString text, ScriptCompiler* receiver) {
  std::string rest(text.data(), text.length());
  size_t p = 0;
  for (;;) {
    while (p < rest.size() && std::isspace(static_cast<unsigned char>(rest[p])))
      ++p;
    if (p >= rest.size())
      return true;
    size_t sep = rest.find_first_of(":,()", p);
    if (sep == std::string::npos)
      return true;
    if (sep == p && rest[p] == ')') {
      if (!receiver->EndFunction())
        return false;
      ++p;
      while (p < rest.size() && std::isspace(static_cast<unsigned char>(rest[p])))
        ++p;
      if (p < rest.size() && rest[p] == ',')
        ++p;
      continue;
    }
    switch (rest[sep]) {
    case '(':
      vixprintf("ERROR: Unexpected '(' -- Did you forget a ':'? -- Check your functor names.\n");
      return false;
    case ',':
    case ')': {
      std::string literal = rest.substr(p, sep - p);
      if (!receiver->AddParameter(ConstString(literal.c_str(), literal.size())))
        return false;
      p = rest[sep] == ',' ? sep + 1 : sep;
      break;
    }
    default: { // ':'
      std::string object_name = rest.substr(p, sep - p);
      size_t open = rest.find('(', sep + 1);
      if (open == std::string::npos)
        open = rest.size();
      std::string functor = rest.substr(sep + 1, open - sep - 1);
      Object* target = resolver->Resolve(PieceString(object_name.c_str(), object_name.size()));
      if (!receiver->PushFunction(target, ConstString(functor.c_str(), functor.size())))
        return false;
      p = open + 1;
      break;
    }
    }
  }
}

ScriptAllocator::ScriptAllocator() : mContext(this), mpMemory(GetCurrentMemoryManager()) {
  mpMemory->PushTemp(__FILE__, __LINE__);
}

ScriptAllocator::~ScriptAllocator() { mpMemory->PopTemp(); }

bool CompileScript(ScriptNameResolver* resolver, ConstString text, CompiledScript* script) {
  MemoryTag tag("CompileScript");
  ScriptAllocator allocator;
  ParseStatements(resolver, text.Piece(), &allocator);
  script->AllocateFunctions(allocator.NumFunctions());
  const bool compiled = ParseStatements(resolver, text.Piece(), script);
  script->ReleaseUnboundLiterals();
  return compiled;
}

bool CompileAndRunScript(ConstString text) {
  IntrinsicNameResolver resolver;
  CompiledScript script;
  bool compiled = CompileScript(&resolver, text, &script);
  if (compiled)
    script.Execute();
  return compiled;
}

} // namespace vix::script
