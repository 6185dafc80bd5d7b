// Feeds arbitrary text to the effect-file reader: parses it and, when it
// parses, checks that everything the description refers to exists and builds
// the uniform declarations every program of the effect starts with. A
// damaged file is an error message and no description; crashes, hangs and
// sanitizer reports are faults.
#include "fuzz_stop.h"

#include "platform/d3dx9/effect_source.h"

#include <cstdint>
#include <string>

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
    }
  const std::string uniforms = plat::dxx::GlslUniformDeclarations(effect);
  EffectCheck(uniforms.empty() || uniforms.back() == '\n');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vixfuzz::RunPastStops([&] {
    plat::dxx::EffectSource effect;
    std::string messages;
    const bool parsed = plat::dxx::ParseEffect(reinterpret_cast<const char*>(data), size, "fuzz.fx", &effect, &messages);
    if (parsed)
      EffectCheckParsed(effect);
    else
      EffectCheck(messages.find(": error: ") != std::string::npos);
  });
  return 0;
}
