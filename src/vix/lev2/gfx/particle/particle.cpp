/*
 * Instantiates the particle pool and emitter templates for BasicParticle, and describes the float
 * settings of SpiralEmitterData to the reflection system. Describe walks a table, so a further
 * setting takes one more row.
 */
#include "vix/lev2/gfx/particle/particle.h"

#include "vix/reflect/ObjectPropertyType.h"

namespace vix::lev2::particle {

template class ParticlePool<BasicParticle>;
template class BasicEmitter<BasicParticle>;
template class SpiralEmitter<BasicParticle>;

void SpiralEmitterData::Describe() {
  using reflect::DirectObjectPropertyType;
  auto& d = GetClassStatic()->Description();
  struct Entry {
    const char* name;
    float SpiralEmitterData::*member;
    const char* min;
    const char* max;
    bool log;
  };
  // The limits are text because they are handed on unchanged as annotation values.
  static const Entry kSpiralEntries[] = {
      {"Lifespan", &SpiralEmitterData::mfLifespan, "0.1", "10.0", true},
      {"EmitScale", &SpiralEmitterData::mfEmitScale, "0.001", "100.0", true},
      {"EmissionRate", &SpiralEmitterData::mfEmissionRate, "0.01", "100.0", true},
      {"EmissionUp", &SpiralEmitterData::mfEmissionUp, "-100", "100", false},
      {"EmissionOut", &SpiralEmitterData::mfEmissionOut, "-100", "100", false},
      {"SpinRate", &SpiralEmitterData::mfSpinRate, "0.001", "100.0", true},
  };
  for (const Entry& e : kSpiralEntries) {
    // The property is built from a pointer to member, not from an object, so it is tied to no
    // single emitter.
    d.AddProperty(e.name, new DirectObjectPropertyType<float>(e.member));
    d.AnnotateProperty(e.name, "editor.range.min", e.min);
    d.AnnotateProperty(e.name, "editor.range.max", e.max);
    // The two rows from -100 to 100 go without this annotation: a logarithm has no value at or
    // below zero.
    if (e.log)
      d.AnnotateProperty(e.name, "editor.range.log", "true");
  }
}

} // namespace vix::lev2::particle

VIX_RTTI_IMPLEMENT(vix::lev2::particle::SpiralEmitterData, "SpiralEmitterData");
