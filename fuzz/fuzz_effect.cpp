// Feeds arbitrary text to the effect-file reader: parses it and, when it
// parses, checks that everything the description refers to exists and builds
// the uniform declarations every program of the effect starts with. Then an
// FX material is initialised over the effect's records (parameters with their
// semantics, techniques), with artist parameters named like some of the
// effect's own: a clash with a parameter the engine binds fails the
// material's Init. A damaged file is an error message and no description;
// crashes, hangs and sanitizer reports are faults.
#include "fuzz_stop.h"

#include "vix/lev2/gfx/fxshader.h"
#include "vix/lev2/gfx/gfxmaterial_fx.h"
#include "vix/lev2/gfx/gfxmaterial_fxparam.h"
#include "vix/rtti/Class.h"

#include "platform/d3dx9/effect_source.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

void EffectCheck(bool condition) {
  if (!condition)
    __builtin_trap();
}

void EffectCheckParsed(const plat::dxx::EffectSource& effect) {
  for (const plat::dxx::ParamSource& p : effect.params) {
    if (p.IsNumeric())
      EffectCheck(p.initial.size() == p.ValueCount());
    if (!p.samplerTexture.empty()) {
      bool found = false;
      for (const plat::dxx::ParamSource& q : effect.params)
        found = found || (q.name == p.samplerTexture && q.IsTexture());
      EffectCheck(found);
    }
  }
  const int shaders = int(effect.shaders.size());
  for (const plat::dxx::TechniqueSource& t : effect.techniques)
    for (const plat::dxx::PassSource& pass : t.passes) {
      EffectCheck((pass.vertexShader < 0) == (pass.fragmentShader < 0));
      EffectCheck(pass.vertexShader < shaders && pass.fragmentShader < shaders);
      if (pass.vertexShader >= 0) {
        EffectCheck(effect.shaders[size_t(pass.vertexShader)].kind == plat::dxx::ShaderKind::Vertex);
        EffectCheck(effect.shaders[size_t(pass.fragmentShader)].kind == plat::dxx::ShaderKind::Fragment);
      }
      EffectCheck(pass.fragmentForms.empty() == (pass.formIndex < 0));
      if (pass.formIndex >= 0) {
        EffectCheck(pass.formIndex < int(effect.params.size()));
        const plat::dxx::ParamSource& index = effect.params[size_t(pass.formIndex)];
        EffectCheck(index.type == plat::dxx::ParamType::Int && index.elements == 0);
        EffectCheck(pass.fragmentShader == pass.fragmentForms[0]);
        for (const int form : pass.fragmentForms)
          EffectCheck(form >= 0 && form < shaders && effect.shaders[size_t(form)].kind == plat::dxx::ShaderKind::Fragment);
      }
    }
  const std::string uniforms = plat::dxx::GlslUniformDeclarations(effect);
  EffectCheck(uniforms.empty() || uniforms.back() == '\n');
}

// The effect's records as the Direct3D target fills them from a compiled
// effect, then an FX material over them. Artist parameters: the technique
// (the first named one) and, for every parameter whose name has an odd
// length, one of the same name.
void EffectFxMaterial(const plat::dxx::EffectSource& effect) {
  using namespace vix::lev2;
  auto shader = std::make_unique<FxShader>();
  for (const plat::dxx::ParamSource& p : effect.params) {
    if (shader->FindParam(p.name) != nullptr)
      continue;
    auto* param = new FxShaderParam;
    param->mParameterName = p.name;
    param->mParameterSemantic = p.semantic;
    for (const plat::dxx::AnnotationSource& a : p.annotations)
      if (param->mAnnotations.find(a.name) == param->mAnnotations.end())
        param->mAnnotations.insert(a.name, a.text);
    shader->AddParam(param);
  }
  std::string technique;
  for (const plat::dxx::TechniqueSource& t : effect.techniques) {
    if (t.name.empty() || shader->FindTechnique(t.name) != nullptr)
      continue;
    auto* record = new FxShaderTechnique;
    record->mTechniqueName = t.name;
    shader->AddTechnique(record);
    if (technique.empty())
      technique = t.name;
  }

  std::vector<std::unique_ptr<FxParamInstance>> instances;
  std::vector<std::unique_ptr<GfxMaterialFxParamBase>> artists;
  GfxMaterialFx material;
  material.SetName(vix::AddPooledString("fuzz"));
  const auto addArtist = [&](const std::string& name, GfxMaterialFxParamBase* param) {
    if (material.FindParameter(name) != nullptr) {
      delete param;
      return;
    }
    instances.push_back(std::make_unique<FxParamInstance>());
    instances.back()->mInstanceName = name;
    param->SetInstance(instances.back().get());
    artists.emplace_back(param);
    material.AddParameter(param);
  };
  auto* text = new GfxMaterialFxParamArtist<std::string>();
  text->mValue = technique;
  addArtist("technique", text);
  for (const auto& [name, param] : shader->GetParametersByName())
    if (name.size() % 2 == 1)
      addArtist(name, new GfxMaterialFxParamArtist<float>());
  material.InitOnEffect(shader.get());
  if (material.InitFailed())
    EffectCheck(material.GetBaseTechnique() == nullptr);
  else if (!technique.empty())
    EffectCheck(material.GetBaseTechnique() == shader->FindTechnique(technique));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool sInitialised = [] {
    vix::rtti::Class::InitializeClasses();
    return true;
  }();
  (void)sInitialised;
  vixfuzz::RunPastStops([&] {
    plat::dxx::EffectSource effect;
    std::string messages;
    const bool parsed = plat::dxx::ParseEffect(reinterpret_cast<const char*>(data), size, "fuzz.fx", &effect, &messages);
    if (parsed) {
      EffectCheckParsed(effect);
      EffectFxMaterial(effect);
    }
    else
      EffectCheck(messages.find(": error: ") != std::string::npos);
  });
  return 0;
}
