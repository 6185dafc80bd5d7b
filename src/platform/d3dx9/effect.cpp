/*
 * Runs shader effects parsed from text: it links their programs at creation, keeps parameter
 * values and sets device state between Begin and End. CreateFromMemory parses the text, and Build
 * turns the parsed source into records, whose addresses serve as the handles callers hold. Setters
 * change a record and raise its version; BeginPass and CommitChanges carry the changes to the
 * device. The calls go Begin, then BeginPass, CommitChanges as needed and EndPass for each pass,
 * then End. The program in use is saved at Begin, render states and sampler stages on first touch;
 * End, not EndPass, puts them back.
 */
#include "platform/d3dx9/effect.h"

#include "platform/d3dx9/file_bytes.h"
#include "platform/heap_allocator.h"

#include "vix/kernel/debug.h"

#include <cmath>
#include <cstring>
#include <map>

namespace plat::dxx {

using plat::gfx::BaseTexture;
using plat::gfx::Device;
using plat::gfx::Program;
using plat::gfx::RenderState;
using plat::gfx::SamplerState;

// The base of each record a handle can point to. It has no virtual methods: kind alone says which
// record type a handle may be cast to, so it must match the record's real type.
class FxObject {
public:
  enum class Kind { kParam, kAnnotation, kTechnique, kPass };
  explicit FxObject(Kind k) : kind(k) {}
  Kind kind;
};

namespace {

// Points into the parsed source, as the parameter, pass and technique records do, so the source
// must stay unchanged once Build has run.
struct AnnotationRecord : FxObject {
  explicit AnnotationRecord(const AnnotationSource* s) : FxObject(Kind::kAnnotation), src(s) {}
  const AnnotationSource* src;
};

std::vector<AnnotationRecord> MakeAnnotations(const std::vector<AnnotationSource>& list) {
  std::vector<AnnotationRecord> out;
  out.reserve(list.size());
  for (const AnnotationSource& a : list)
    out.emplace_back(&a);
  return out;
}

struct ParamRecord : FxObject {
  explicit ParamRecord(const ParamSource* s) : FxObject(Kind::kParam), src(s), annotations(MakeAnnotations(s->annotations)) {}
  const ParamSource* src;
  std::vector<AnnotationRecord> annotations;
  std::vector<float> floats;   // float parameters
  std::vector<int32_t> ints;   // bool and int parameters
  BaseTexture* texture = nullptr; // texture parameters (one reference held)
  // Raised when a setter changes the value. It starts above the 0 in ProgramRecord::pushed, so a
  // program's first Push sends the values it uses.
  uint32_t version = 1;
  int stage = -1;        // samplers: the device stage
  int textureParam = -1; // samplers: the texture parameter
};

// A linked program shared by the passes that use the same two shaders.
struct ProgramRecord {
  Program* program = nullptr;
  std::vector<int> uniform;     // per parameter, -1 when the program does not use it
  std::vector<uint32_t> pushed; // per parameter, the version last given to the program
};

struct PassRecord : FxObject {
  explicit PassRecord(const PassSource* s) : FxObject(Kind::kPass), src(s), annotations(MakeAnnotations(s->annotations)) {}
  const PassSource* src;
  std::vector<AnnotationRecord> annotations;
  // The program of each pixel shader form (one without an array); null: the
  // device's built-in program.
  std::vector<ProgramRecord*> forms;
};

struct TechniqueRecord : FxObject {
  explicit TechniqueRecord(const TechniqueSource* s)
      : FxObject(Kind::kTechnique), src(s), annotations(MakeAnnotations(s->annotations)) {}
  const TechniqueSource* src;
  std::vector<AnnotationRecord> annotations;
  std::vector<PassRecord> passes;
};

const char* KindName(FxObject::Kind k) {
  switch (k) {
  case FxObject::Kind::kParam: return "parameter";
  case FxObject::Kind::kAnnotation: return "annotation";
  case FxObject::Kind::kTechnique: return "technique";
  case FxObject::Kind::kPass: return "pass";
  }
  return "?";
}

} // namespace

struct Effect::Impl {
  Device* device = nullptr;
  EffectSource source;
  std::vector<ParamRecord> params;
  std::vector<TechniqueRecord> techniques;
  // Keyed by vertex and fragment shader index. A map does not move its entries, so passes can hold
  // pointers into it.
  std::map<std::pair<int, int>, ProgramRecord> programs;
  // Addresses of the parameter, annotation, technique and pass records; a handle is looked up here
  // before it is dereferenced.
  std::unordered_set<const FxObject*> handles;

  // Begin/End state.
  bool begun = false;
  int pass = -1;
  ProgramRecord* passProgram = nullptr; // the begun pass's current form
  struct SavedStage {
    bool saved = false;
    BaseTexture* texture = nullptr; // one reference held while saved
    uint32_t states[static_cast<uint32_t>(SamplerState::Count)];
  };
  bool rsSaved[static_cast<uint32_t>(RenderState::Count)] = {};
  uint32_t rsValue[static_cast<uint32_t>(RenderState::Count)] = {};
  SavedStage stages[plat::gfx::kMaxSamplers];
  // The program in use at Begin, with one reference held until Restore.
  Program* savedProgram = nullptr;

  const std::string* name = nullptr;

  bool Fail(const char* call, const char* what) const {
    vixprintf("ERROR: effect %s: %s: %s\n", name->c_str(), call, what);
    return false;
  }
  // The record behind a handle of the wanted kind, or null after an error line.
  template <class T> const T* Get(FxHandle h, FxObject::Kind kind, const char* call) const {
    if (h == nullptr) {
      Fail(call, "null handle");
      return nullptr;
    }
    // The lookup compares addresses only, so a pointer that is not in the set is refused without
    // being read. The kind may be read only after it.
    if (handles.count(h) == 0) {
      Fail(call, "handle of another effect");
      return nullptr;
    }
    if (h->kind != kind) {
      vixprintf("ERROR: effect %s: %s: handle of a %s, not a %s\n", name->c_str(), call, KindName(h->kind),
                KindName(kind));
      return nullptr;
    }
    return static_cast<const T*>(h);
  }
  ParamRecord* Param(FxHandle h, const char* call) {
    return const_cast<ParamRecord*>(Get<ParamRecord>(h, FxObject::Kind::kParam, call));
  }
  const std::vector<AnnotationRecord>* AnnotationsOf(FxHandle h, const char* call) const {
    if (h == nullptr || handles.count(h) == 0) {
      Fail(call, h ? "handle of another effect" : "null handle");
      return nullptr;
    }
    switch (h->kind) {
    case FxObject::Kind::kParam: return &static_cast<const ParamRecord*>(h)->annotations;
    case FxObject::Kind::kTechnique: return &static_cast<const TechniqueRecord*>(h)->annotations;
    case FxObject::Kind::kPass: return &static_cast<const PassRecord*>(h)->annotations;
    case FxObject::Kind::kAnnotation: break;
    }
    Fail(call, "annotations have no annotations");
    return nullptr;
  }

  bool Build(const char* fileName, std::string* messages);
  ProgramRecord* ProgramFor(const PassSource& pass, int fragmentShader, const TechniqueSource& t,
                            std::string* messages, bool* ok);
  // The program of the form the pass's index names now; false after an
  // "ERROR: " line when the index is outside its array.
  bool PickForm(const PassRecord& pass, const char* call, ProgramRecord** program) const;
  // Makes the pass's form current on the device and brings it up to date.
  bool ApplyForm(const PassRecord& pass, const char* call);
  void Push(ProgramRecord& pr);
  void BindSamplers(const ProgramRecord& pr);
  void SaveRenderState(RenderState s);
  void SaveStage(uint32_t stage);
  void Restore();
  ~Impl();
};

Effect::Impl::~Impl() {
  // Puts device state back first if the effect is destroyed between Begin and End, while its
  // textures and programs still have their references. The device goes last, since Restore needs
  // it.
  Restore();
  for (ParamRecord& p : params)
    plat::gfx::SafeRelease(p.texture);
  for (auto& [key, pr] : programs)
    plat::gfx::SafeRelease(pr.program);
  if (device)
    device->Release();
}

// Works in three steps: parameters with their sampler stages, then programs, then handles. Handles
// come last because they are addresses, which are final only when the vectors have stopped
// growing. Answers false when there are too many samplers or a program fails.
bool Effect::Impl::Build(const char* fileName, std::string* messages) {
  params.reserve(source.params.size());
  uint32_t samplers = 0;
  for (const ParamSource& s : source.params) {
    params.emplace_back(&s);
    ParamRecord& p = params.back();
    if (s.type == ParamType::Float)
      p.floats = s.initial;
    else if (s.IsNumeric())
      p.ints.assign(s.initial.begin(), s.initial.end());
    if (s.IsSampler()) {
      if (samplers == plat::gfx::kMaxSamplers) {
        if (messages)
          *messages += std::string(fileName) + "(" + std::to_string(s.line) + "): error: more than " +
                       std::to_string(plat::gfx::kMaxSamplers) + " samplers\n";
        return false;
      }
      // Stages are given out in order of declaration over the whole effect, so a sampler has the
      // same stage in each program.
      p.stage = static_cast<int>(samplers++);
      // Searches the source rather than the records, which are filled only up to this one, so a
      // texture may be declared after its sampler. With a repeated name the last one counts; with
      // no match textureParam stays -1 and BindSamplers binds a null texture.
      for (size_t i = 0; i < source.params.size(); ++i)
        if (!s.samplerTexture.empty() && source.params[i].name == s.samplerTexture)
          p.textureParam = static_cast<int>(i);
    }
  }
  // A failed program does not stop the loops below, so one attempt gathers the messages of all
  // programs.
  bool ok = true;
  techniques.reserve(source.techniques.size());
  for (const TechniqueSource& t : source.techniques) {
    techniques.emplace_back(&t);
    TechniqueRecord& tr = techniques.back();
    tr.passes.reserve(t.passes.size());
    for (const PassSource& ps : t.passes) {
      tr.passes.emplace_back(&ps);
      std::vector<ProgramRecord*>& forms = tr.passes.back().forms;
      // A pass without an array gets exactly one form, so PickForm can count on forms[0].
      if (ps.fragmentForms.empty())
        forms.push_back(ProgramFor(ps, ps.fragmentShader, t, messages, &ok));
      for (const int fragment : ps.fragmentForms)
        forms.push_back(ProgramFor(ps, fragment, t, messages, &ok));
    }
  }
  if (!ok)
    return false;
  for (ParamRecord& p : params) {
    handles.insert(&p);
    for (AnnotationRecord& a : p.annotations)
      handles.insert(&a);
  }
  for (TechniqueRecord& t : techniques) {
    handles.insert(&t);
    for (AnnotationRecord& a : t.annotations)
      handles.insert(&a);
    for (PassRecord& p : t.passes) {
      handles.insert(&p);
      for (AnnotationRecord& a : p.annotations)
        handles.insert(&a);
    }
  }
  return true;
}

ProgramRecord* Effect::Impl::ProgramFor(const PassSource& pass, int fragmentShader, const TechniqueSource& t,
                                        std::string* messages, bool* ok) {
  // Null stands for the built-in program here and for a failed one further down; ok tells the two
  // apart.
  if (pass.vertexShader < 0)
    return nullptr;
  const auto key = std::make_pair(pass.vertexShader, fragmentShader);
  auto found = programs.find(key);
  if (found != programs.end())
    return found->second.program ? &found->second : nullptr;

  // Uniforms, then the shared code, then the stage; #line keeps the file's lines.
  std::string common = "#line 1\n" + GlslUniformDeclarations(source);
  for (const ShaderSource& s : source.shaders) {
    if (s.kind == ShaderKind::Common)
      common += "#line " + std::to_string(s.codeLine) + "\n" + s.code + "\n";
  }
  const ShaderSource& vs = source.shaders[static_cast<size_t>(pass.vertexShader)];
  const ShaderSource& fs = source.shaders[static_cast<size_t>(fragmentShader)];
  const std::string vertex = common + "#line " + std::to_string(vs.codeLine) + "\n" + vs.code + "\n";
  const std::string fragment = common + "#line " + std::to_string(fs.codeLine) + "\n" + fs.code + "\n";

  // The record is made before the link, so a failed pair stays in the map with a null program. A
  // later pass with the same pair then gets null without a second build or message.
  ProgramRecord& pr = programs[key];
  std::string log;
  const Result r = device->CreateProgram(vertex.c_str(), fragment.c_str(), &pr.program, &log);
  // The log is passed on even after success, so warnings reach the caller too.
  if (!log.empty() && messages) {
    *messages += *name + ": technique '" + t.name + "' pass '" + pass.name + "' (" + vs.name + ", " + fs.name +
                 "):\n" + log;
    if (log.back() != '\n')
      *messages += "\n";
  }
  if (r != Result::Ok || pr.program == nullptr) {
    if (messages && log.empty())
      *messages += *name + ": technique '" + t.name + "' pass '" + pass.name + "': program not built (" +
                   plat::gfx::ResultName(r) + ")\n";
    pr.program = nullptr;
    *ok = false;
    return nullptr;
  }
  // -1 marks a parameter the program does not use; 0 lies below the starting version, so the
  // values are due at the first Push.
  pr.uniform.assign(params.size(), -1);
  pr.pushed.assign(params.size(), 0);
  for (size_t i = 0; i < params.size(); ++i) {
    const ParamSource& s = *params[i].src;
    if (GlslTypeOf(s) == nullptr)
      continue;
    pr.uniform[i] = pr.program->FindUniform(s.name.c_str());
    // A sampler's stage is fixed by Build, so its uniform is set here once and Push leaves
    // samplers out.
    if (pr.uniform[i] >= 0 && s.IsSampler())
      pr.program->SetSampler(pr.uniform[i], static_cast<uint32_t>(params[i].stage));
  }
  return &pr;
}

// Sends only values whose version differs from the one this program last got. Each program has its
// own record of versions, because uniform values belong to the program: a value raised to version
// 2 while one program runs is still sent to another when that one is next applied.
void Effect::Impl::Push(ProgramRecord& pr) {
  for (size_t i = 0; i < params.size(); ++i) {
    const ParamRecord& p = params[i];
    if (pr.uniform[i] < 0 || pr.pushed[i] == p.version || p.src->IsSampler())
      continue;
    if (!p.floats.empty())
      pr.program->SetFloats(pr.uniform[i], p.floats.data(), static_cast<uint32_t>(p.floats.size()));
    else if (!p.ints.empty())
      pr.program->SetInts(pr.uniform[i], p.ints.data(), static_cast<uint32_t>(p.ints.size()));
    pr.pushed[i] = p.version;
  }
}

// The index is read afresh from its parameter at each call, so setting it takes effect at the next
// BeginPass or CommitChanges. With 3 forms, 0 to 2 are accepted; 3 or -1 fails and leaves *program
// untouched.
bool Effect::Impl::PickForm(const PassRecord& pass, const char* call, ProgramRecord** program) const {
  if (pass.src->formIndex < 0) {
    *program = pass.forms[0];
    return true;
  }
  const int32_t index = params[static_cast<size_t>(pass.src->formIndex)].ints[0];
  if (index < 0 || static_cast<size_t>(index) >= pass.forms.size()) {
    vixprintf("ERROR: effect %s: %s: %s is %d, outside the pixel shader array of %zu forms\n", name->c_str(), call,
              params[static_cast<size_t>(pass.src->formIndex)].src->name.c_str(), index, pass.forms.size());
    return false;
  }
  *program = pass.forms[static_cast<size_t>(index)];
  return true;
}

bool Effect::Impl::ApplyForm(const PassRecord& pass, const char* call) {
  ProgramRecord* program = nullptr;
  // Picking comes first, so a bad index changes nothing on the device.
  if (!PickForm(pass, call, &program))
    return false;
  // The built-in program has no record, so no parameters or samplers are carried over for it.
  if (program) {
    Push(*program);
    BindSamplers(*program);
  }
  // this->pass is still below 0 during BeginPass, which sets the program even if the last pass
  // used the same one, since the caller may have set another in between. During CommitChanges the
  // call is made only when the form has changed.
  if (program != passProgram || this->pass < 0)
    device->SetProgram(program ? program->program : nullptr);
  passProgram = program;
  return true;
}

void Effect::Impl::SaveRenderState(RenderState s) {
  const uint32_t i = static_cast<uint32_t>(s);
  // Only the first value is kept. If a state is 1 before the effect and two passes set it to 2 and
  // 3, rsValue stays 1, and that is what Restore puts back.
  if (!rsSaved[i]) {
    rsSaved[i] = true;
    rsValue[i] = device->GetRenderState(s);
  }
}

void Effect::Impl::SaveStage(uint32_t stage) {
  SavedStage& saved = stages[stage];
  if (saved.saved)
    return;
  saved.saved = true;
  saved.texture = device->GetTexture(stage);
  // The saved texture needs a reference of its own, as the effect is about to bind another in its
  // place and Restore must still be able to use it.
  if (saved.texture)
    saved.texture->AddRef();
  for (uint32_t s = 0; s < static_cast<uint32_t>(SamplerState::Count); ++s)
    saved.states[s] = device->GetSamplerState(stage, static_cast<SamplerState>(s));
}

void Effect::Impl::BindSamplers(const ProgramRecord& pr) {
  for (size_t i = 0; i < params.size(); ++i) {
    const ParamRecord& p = params[i];
    // Only samplers this program uses are bound; other stages keep what they have.
    if (p.stage < 0 || pr.uniform[i] < 0)
      continue;
    const uint32_t stage = static_cast<uint32_t>(p.stage);
    // Must come before the first change to the stage, or Restore would put back the effect's own
    // texture and states.
    SaveStage(stage);
    // Bound at each call without looking at versions. A texture set after BeginPass reaches the
    // device only with CommitChanges or the next BeginPass.
    device->SetTexture(stage, p.textureParam >= 0 ? params[static_cast<size_t>(p.textureParam)].texture : nullptr);
    for (const SamplerStateSource& s : p.src->samplerStates)
      device->SetSamplerState(stage, s.state, s.value);
  }
}

void Effect::Impl::Restore() {
  if (!device)
    return;
  for (uint32_t i = 0; i < static_cast<uint32_t>(RenderState::Count); ++i) {
    if (rsSaved[i])
      device->SetRenderState(static_cast<RenderState>(i), rsValue[i]);
    // Clearing the mark lets the next Begin and End pair save the state afresh.
    rsSaved[i] = false;
  }
  for (uint32_t stage = 0; stage < plat::gfx::kMaxSamplers; ++stage) {
    SavedStage& saved = stages[stage];
    if (!saved.saved)
      continue;
    device->SetTexture(stage, saved.texture);
    for (uint32_t s = 0; s < static_cast<uint32_t>(SamplerState::Count); ++s)
      device->SetSamplerState(stage, static_cast<SamplerState>(s), saved.states[s]);
    plat::gfx::SafeRelease(saved.texture);
    saved.saved = false;
  }
  // Tells whether a program was saved at all. A null savedProgram cannot, since null is also what
  // selects the built-in program.
  if (begun)
    device->SetProgram(savedProgram);
  plat::gfx::SafeRelease(savedProgram);
}

// --- Creation ----------------------------------------------------------------------

Result Effect::CreateFromFile(Device* device, const char* path, Effect** out, std::string* messages) {
  if (out)
    *out = nullptr;
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(path, &bytes)) {
    if (messages)
      *messages += std::string(path ? path : "") + ": error: cannot read the effect file\n";
    return Result::InvalidCall;
  }
  return CreateFromMemory(device, reinterpret_cast<const char*>(bytes.data()), bytes.size(), path, out, messages);
}

Result Effect::CreateFromMemory(Device* device, const char* text, size_t size, const char* name, Effect** out,
                                std::string* messages) {
  if (out == nullptr || device == nullptr) {
    vixprintf("ERROR: effect %s: no device or no place for the effect\n", name ? name : "");
    return Result::InvalidCall;
  }
  *out = nullptr;
  // The effect, its parsed source and its records are the driver's own.
  plat::HeapScope heap;
  Effect* fx = new Effect();
  fx->mName = name ? name : "effect";
  fx->mImpl = std::make_unique<Impl>();
  Impl& impl = *fx->mImpl;
  impl.name = &fx->mName;
  impl.device = device;
  // Paired with the Release in ~Impl, which also runs when parsing or building fails, so the
  // reference is taken before either.
  device->AddRef();
  if (!ParseEffect(text, size, fx->mName.c_str(), &impl.source, messages) || !impl.Build(fx->mName.c_str(), messages)) {
    fx->Release();
    return Result::CompileFailed;
  }
  // The first technique is current until SetTechnique. An effect without techniques can be
  // created, but Begin refuses it.
  fx->mCurrent = impl.techniques.empty() ? nullptr : &impl.techniques[0];
  *out = fx;
  return Result::Ok;
}

// Defined here, where Impl is complete, because the unique_ptr has to delete it.
Effect::~Effect() = default;

uint32_t Effect::Release() {
  // Kept in a local, since the member is gone after the delete.
  const uint32_t left = --mRefs;
  if (left == 0)
    delete this;
  return left;
}

// --- Descriptions --------------------------------------------------------------------

Result Effect::GetDesc(EffectDesc* desc) const {
  if (desc == nullptr) {
    mImpl->Fail("GetDesc", "no description to fill");
    return Result::InvalidCall;
  }
  desc->parameters = static_cast<uint32_t>(mImpl->params.size());
  desc->techniques = static_cast<uint32_t>(mImpl->techniques.size());
  return Result::Ok;
}

// Handles are addresses in params, so they stay good as long as the effect lives. Only top-level
// parameters can be found: any parent gives null.
FxHandle Effect::GetParameter(FxHandle parent, uint32_t index) const {
  if (parent != nullptr || index >= mImpl->params.size())
    return nullptr;
  return &mImpl->params[index];
}

FxHandle Effect::GetParameterByName(FxHandle parent, const char* name) const {
  if (parent != nullptr || name == nullptr)
    return nullptr;
  // Names match with case, while GetParameterBySemantic ignores it. In both the first match in
  // order of declaration wins.
  for (const ParamRecord& p : mImpl->params)
    if (p.src->name == name)
      return &p;
  return nullptr;
}

FxHandle Effect::GetParameterBySemantic(FxHandle parent, const char* semantic) const {
  if (parent != nullptr || semantic == nullptr)
    return nullptr;
  // Parameters without a semantic are passed over, so asking for an empty one finds nothing.
  for (const ParamRecord& p : mImpl->params)
    if (!p.src->semantic.empty() && strcasecmp(p.src->semantic.c_str(), semantic) == 0)
      return &p;
  return nullptr;
}

// Also takes annotation handles, which are described as a single scalar or a string. The text
// pointers put in desc belong to the effect's source and last as long as the effect.
Result Effect::GetParameterDesc(FxHandle handle, ParameterDesc* desc) const {
  if (desc == nullptr) {
    mImpl->Fail("GetParameterDesc", "no description to fill");
    return Result::InvalidCall;
  }
  if (handle != nullptr && mImpl->handles.count(handle) && handle->kind == FxObject::Kind::kAnnotation) {
    const AnnotationSource& a = *static_cast<const AnnotationRecord*>(handle)->src;
    *desc = ParameterDesc{};
    desc->name = a.name.c_str();
    desc->cls = a.type == ParamType::String ? ParamClass::Object : ParamClass::Scalar;
    desc->type = a.type;
    desc->rows = desc->columns = 1;
    desc->bytes = a.type == ParamType::String ? 0 : 4;
    return Result::Ok;
  }
  const ParamRecord* p = mImpl->Get<ParamRecord>(handle, FxObject::Kind::kParam, "GetParameterDesc");
  if (p == nullptr)
    return Result::InvalidCall;
  const ParamSource& s = *p->src;
  *desc = ParameterDesc{};
  desc->name = s.name.c_str();
  desc->semantic = s.semantic.empty() ? nullptr : s.semantic.c_str();
  desc->cls = s.cls;
  desc->type = s.type;
  desc->rows = s.IsNumeric() ? s.rows : 0;
  desc->columns = s.IsNumeric() ? s.columns : 0;
  desc->elements = s.elements;
  desc->annotations = static_cast<uint32_t>(s.annotations.size());
  desc->bytes = s.IsNumeric() ? s.ValueCount() * 4 : 0;
  return Result::Ok;
}

FxHandle Effect::GetAnnotation(FxHandle object, uint32_t index) const {
  const std::vector<AnnotationRecord>* list = mImpl->AnnotationsOf(object, "GetAnnotation");
  return list && index < list->size() ? &(*list)[index] : nullptr;
}

FxHandle Effect::GetAnnotationByName(FxHandle object, const char* name) const {
  const std::vector<AnnotationRecord>* list = mImpl->AnnotationsOf(object, "GetAnnotationByName");
  if (list == nullptr || name == nullptr)
    return nullptr;
  for (const AnnotationRecord& a : *list)
    if (a.src->name == name)
      return &a;
  return nullptr;
}

// Answers a pointer into the effect's source: the caller must not free it, nor use it after the
// effect is gone. String annotations and string parameters are both accepted.
Result Effect::GetString(FxHandle handle, const char** text) const {
  if (text == nullptr) {
    mImpl->Fail("GetString", "no place for the text");
    return Result::InvalidCall;
  }
  if (handle != nullptr && mImpl->handles.count(handle)) {
    if (handle->kind == FxObject::Kind::kAnnotation) {
      const AnnotationSource& a = *static_cast<const AnnotationRecord*>(handle)->src;
      if (a.type == ParamType::String) {
        *text = a.text.c_str();
        return Result::Ok;
      }
    } else if (handle->kind == FxObject::Kind::kParam) {
      const ParamSource& s = *static_cast<const ParamRecord*>(handle)->src;
      if (s.type == ParamType::String) {
        *text = s.text.c_str();
        return Result::Ok;
      }
    }
    mImpl->Fail("GetString", "not a string");
    return Result::InvalidCall;
  }
  mImpl->Fail("GetString", handle ? "handle of another effect" : "null handle");
  return Result::InvalidCall;
}

FxHandle Effect::GetTechnique(uint32_t index) const {
  return index < mImpl->techniques.size() ? &mImpl->techniques[index] : nullptr;
}

FxHandle Effect::GetTechniqueByName(const char* name) const {
  if (name == nullptr)
    return nullptr;
  for (const TechniqueRecord& t : mImpl->techniques)
    if (t.src->name == name)
      return &t;
  return nullptr;
}

Result Effect::GetTechniqueDesc(FxHandle technique, TechniqueDesc* desc) const {
  const TechniqueRecord* t = mImpl->Get<TechniqueRecord>(technique, FxObject::Kind::kTechnique, "GetTechniqueDesc");
  if (t == nullptr || desc == nullptr)
    return Result::InvalidCall;
  desc->name = t->src->name.empty() ? nullptr : t->src->name.c_str();
  desc->passes = static_cast<uint32_t>(t->passes.size());
  desc->annotations = static_cast<uint32_t>(t->annotations.size());
  return Result::Ok;
}

FxHandle Effect::GetPass(FxHandle technique, uint32_t index) const {
  const TechniqueRecord* t = mImpl->Get<TechniqueRecord>(technique, FxObject::Kind::kTechnique, "GetPass");
  return t && index < t->passes.size() ? &t->passes[index] : nullptr;
}

Result Effect::GetPassDesc(FxHandle pass, PassDesc* desc) const {
  const PassRecord* p = mImpl->Get<PassRecord>(pass, FxObject::Kind::kPass, "GetPassDesc");
  if (p == nullptr || desc == nullptr)
    return Result::InvalidCall;
  desc->name = p->src->name.empty() ? nullptr : p->src->name.c_str();
  desc->annotations = static_cast<uint32_t>(p->annotations.size());
  return Result::Ok;
}

// --- Running -------------------------------------------------------------------------

Result Effect::SetTechnique(FxHandle technique) {
  if (mImpl->Get<TechniqueRecord>(technique, FxObject::Kind::kTechnique, "SetTechnique") == nullptr)
    return Result::InvalidCall;
  // BeginPass and CommitChanges index the passes of mCurrent, so the technique may not change
  // while the effect is begun.
  if (mImpl->begun) {
    mImpl->Fail("SetTechnique", "called between Begin and End");
    return Result::InvalidCall;
  }
  mCurrent = technique;
  return Result::Ok;
}

// Takes hold of the current program only; nothing on the device changes until BeginPass. The
// second argument is ignored, so state is saved and restored whatever it holds.
Result Effect::Begin(uint32_t* passes, uint32_t) {
  Impl& impl = *mImpl;
  if (impl.begun) {
    impl.Fail("Begin", "already begun");
    return Result::InvalidCall;
  }
  if (mCurrent == nullptr) {
    impl.Fail("Begin", "the effect has no technique");
    return Result::InvalidCall;
  }
  impl.begun = true;
  impl.pass = -1;
  impl.savedProgram = impl.device->GetProgram();
  if (impl.savedProgram)
    impl.savedProgram->AddRef();
  if (passes)
    *passes = static_cast<uint32_t>(static_cast<const TechniqueRecord*>(mCurrent)->passes.size());
  return Result::Ok;
}

Result Effect::BeginPass(uint32_t pass) {
  Impl& impl = *mImpl;
  const TechniqueRecord* t = static_cast<const TechniqueRecord*>(mCurrent);
  if (!impl.begun || impl.pass >= 0 || t == nullptr || pass >= t->passes.size()) {
    impl.Fail("BeginPass", !impl.begun ? "called outside Begin and End"
                           : impl.pass >= 0 ? "a pass is already begun"
                                            : "no such pass");
    return Result::InvalidCall;
  }
  const PassRecord& p = t->passes[pass];
  // Comes before the render states, so a bad form index fails with no state changed and no pass
  // begun; the caller may correct the index and try again. impl.pass is set only at the end
  // because ApplyForm reads it.
  if (!impl.ApplyForm(p, "BeginPass"))
    return Result::InvalidCall;
  for (const RenderStateSource& s : p.src->states) {
    impl.SaveRenderState(s.state);
    impl.device->SetRenderState(s.state, s.value);
  }
  impl.pass = static_cast<int>(pass);
  return Result::Ok;
}

// Carries parameter changes made after BeginPass to the device, including a new form index.
// Without a begun pass there is nothing to do, as the next BeginPass picks the values up.
Result Effect::CommitChanges() {
  Impl& impl = *mImpl;
  if (!impl.begun) {
    impl.Fail("CommitChanges", "called outside Begin and End");
    return Result::InvalidCall;
  }
  if (impl.pass < 0)
    return Result::Ok;
  const PassRecord& p = static_cast<const TechniqueRecord*>(mCurrent)->passes[static_cast<size_t>(impl.pass)];
  return impl.ApplyForm(p, "CommitChanges") ? Result::Ok : Result::InvalidCall;
}

Result Effect::EndPass() {
  if (mImpl->pass < 0) {
    mImpl->Fail("EndPass", "no pass is begun");
    return Result::InvalidCall;
  }
  // The device stays as the pass left it, so a later pass inherits the render states it does not
  // set itself.
  mImpl->pass = -1;
  return Result::Ok;
}

Result Effect::End() {
  Impl& impl = *mImpl;
  if (!impl.begun) {
    impl.Fail("End", "not begun");
    return Result::InvalidCall;
  }
  // Has to run before begun is cleared, or Restore would leave the effect's program on the device.
  // A pass still begun is closed as well.
  impl.Restore();
  impl.begun = false;
  impl.pass = -1;
  return Result::Ok;
}

// --- Setters -------------------------------------------------------------------------

namespace {

// Writes `count` floats into a numeric parameter from element `first` on,
// converting to its type; answers the number written.
uint32_t Store(ParamRecord& p, uint32_t first, const float* values, uint32_t count) {
  // A numeric parameter keeps its values in one of the two vectors; empty floats means they are in
  // ints.
  const uint32_t size = static_cast<uint32_t>(p.floats.empty() ? p.ints.size() : p.floats.size());
  if (first >= size)
    return 0;
  // Extra input is cut off: with size 4 and first 2, a count of 5 writes 2 values. Comparing with
  // size - first avoids a sum that could overflow.
  const uint32_t n = count < size - first ? count : size - first;
  for (uint32_t i = 0; i < n; ++i) {
    // For a bool any nonzero value gives 1, so 0.25 is true. For an int the fraction is dropped
    // (-2.7 gives -2); NaN, infinities and magnitudes of 2147483648 or more give 0, since a cast
    // out of range is undefined.
    const float v = values[i];
    if (!p.floats.empty())
      p.floats[first + i] = v;
    else if (p.src->type == ParamType::Bool)
      p.ints[first + i] = v != 0.0f ? 1 : 0;
    else
      p.ints[first + i] = std::isfinite(v) && std::fabs(v) < 2147483648.0f ? static_cast<int32_t>(v) : 0;
  }
  ++p.version;
  return n;
}

} // namespace

Result Effect::SetBool(FxHandle param, bool value) {
  ParamRecord* p = mImpl->Param(param, "SetBool");
  if (p == nullptr || !p->src->IsNumeric())
    return p ? (mImpl->Fail("SetBool", "not a numeric parameter"), Result::InvalidCall) : Result::InvalidCall;
  if (p->src->type == ParamType::Bool || p->src->type == ParamType::Int) {
    p->ints[0] = value ? 1 : 0;
    ++p->version;
    return Result::Ok;
  }
  const float f = value ? 1.0f : 0.0f;
  Store(*p, 0, &f, 1);
  return Result::Ok;
}

Result Effect::SetInt(FxHandle param, int32_t value) {
  ParamRecord* p = mImpl->Param(param, "SetInt");
  if (p == nullptr || !p->src->IsNumeric())
    return p ? (mImpl->Fail("SetInt", "not a numeric parameter"), Result::InvalidCall) : Result::InvalidCall;
  // Skips Store for these types, since the trip through float would round large values: 16777217
  // would become 16777216.
  if (p->src->type == ParamType::Int || p->src->type == ParamType::Bool) {
    p->ints[0] = p->src->type == ParamType::Bool ? (value != 0) : value;
    ++p->version;
    return Result::Ok;
  }
  const float f = static_cast<float>(value);
  Store(*p, 0, &f, 1);
  return Result::Ok;
}

Result Effect::SetFloat(FxHandle param, float value) { return SetFloatArray(param, &value, 1); }

Result Effect::SetFloatArray(FxHandle param, const float* values, uint32_t count) {
  ParamRecord* p = mImpl->Param(param, "SetFloatArray");
  if (p == nullptr)
    return Result::InvalidCall;
  if (!p->src->IsNumeric() || (values == nullptr && count > 0)) {
    mImpl->Fail("SetFloatArray", values == nullptr && count > 0 ? "no values" : "not a numeric parameter");
    return Result::InvalidCall;
  }
  // Values run flat across rows and array elements; a short count leaves the rest as they were.
  Store(*p, 0, values, count);
  return Result::Ok;
}

Result Effect::SetVectorArray(FxHandle param, const float* vectors, uint32_t count) {
  ParamRecord* p = mImpl->Param(param, "SetVectorArray");
  if (p == nullptr)
    return Result::InvalidCall;
  const ParamSource& s = *p->src;
  if (!s.IsNumeric() || s.cls == ParamClass::MatrixRows || (vectors == nullptr && count > 0)) {
    mImpl->Fail("SetVectorArray", vectors == nullptr && count > 0 ? "no values" : "not a scalar or vector parameter");
    return Result::InvalidCall;
  }
  const uint32_t elements = s.elements ? s.elements : 1;
  // The input has 4 floats per vector whatever the parameter's width, while the storage is packed:
  // with 3 columns, vector 1 is read from offset 4 and written at offset 3.
  for (uint32_t e = 0; e < count && e < elements; ++e)
    Store(*p, e * s.columns, vectors + 4 * e, s.columns);
  return Result::Ok;
}

Result Effect::SetMatrix(FxHandle param, const float* matrix) { return SetMatrixArray(param, matrix, 1); }

Result Effect::SetMatrixArray(FxHandle param, const float* matrices, uint32_t count) {
  const char* call = count == 1 ? "SetMatrix" : "SetMatrixArray";
  ParamRecord* p = mImpl->Param(param, call);
  if (p == nullptr)
    return Result::InvalidCall;
  const ParamSource& s = *p->src;
  if (s.cls != ParamClass::MatrixRows || (matrices == nullptr && count > 0)) {
    mImpl->Fail(call, matrices == nullptr && count > 0 ? "no values" : "not a matrix parameter");
    return Result::InvalidCall;
  }
  const uint32_t elements = s.elements ? s.elements : 1;
  // The input matrices are 4x4, row after row, and the parameter takes the upper left part of
  // each. With 3 rows and 4 columns, row 2 of matrix 1 is read from offset 24 and written at
  // offset 20.
  for (uint32_t e = 0; e < count && e < elements; ++e)
    for (uint32_t r = 0; r < s.rows; ++r)
      Store(*p, (e * s.rows + r) * s.columns, matrices + 16 * e + 4 * r, s.columns);
  return Result::Ok;
}

Result Effect::SetTexture(FxHandle param, BaseTexture* texture) {
  ParamRecord* p = mImpl->Param(param, "SetTexture");
  if (p == nullptr)
    return Result::InvalidCall;
  if (!p->src->IsTexture()) {
    mImpl->Fail("SetTexture", "not a texture parameter");
    return Result::InvalidCall;
  }
  // The new reference is taken before the old one is dropped, so setting the same texture again
  // cannot free it in between.
  if (texture)
    texture->AddRef();
  plat::gfx::SafeRelease(p->texture);
  p->texture = texture;
  ++p->version;
  return Result::Ok;
}

} // namespace plat::dxx
