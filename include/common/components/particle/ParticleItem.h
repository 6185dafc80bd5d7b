// The built-in particle item: spiral emission, a force field of turbulence
// and gravity, and the settings its drawing reads. Each item builds a system
// of 40 particles per entity, drawn by ParticleDrawCallback through a
// callback drawable attached to the entity.
#pragma once

#include "common/components/particle/ParticleControllable.h"
#include "pkg/ent/drawable.h"
#include "vix/lev2/gfx/gfxenums.h"
#include "vix/lev2/gfx/particle/particle.h"
#include "vix/reflect/EnumMap.h"

#include <cstdint>

namespace vix::lev2 {
class CTexture;
class GfxMaterial3DSolid;
} // namespace vix::lev2

namespace tolv::ent {

enum ParticleItemAlignment : int32_t {
  EPIA_BILLBOARD = 0,
  EPIA_XZ = 1,
  EPIA_XY = 2,
  EPIA_YZ = 3,
};

const vix::reflect::EnumMapEntry* ParticleItemAlignmentEnumMap();

} // namespace tolv::ent

VIX_REFLECT_ENUM_TABLE(tolv::ent::ParticleItemAlignment, tolv::ent::ParticleItemAlignmentEnumMap());

namespace tolv::ent {

using vix::lev2::particle::BasicParticle;
using ParticlePool = vix::lev2::particle::ParticlePool<BasicParticle>;

class TestFieldData : public vix::rtti::RTTI<TestFieldData, vix::Object> {
public:
  static void Describe();

  float mfTurbulence = 0.0f;  // amplitude of the random horizontal acceleration
  float mfGravity = 1.0f;     // constant acceleration along local +y
  float mfCentrifugal = 1.0f; // kept with the data; unused by the force step
};

class TestControllerData : public vix::rtti::RTTI<TestControllerData, vix::Object> {
public:
  static void Describe();

  vix::Object* AccessForceFields() { return &mForceFields; }

  TestFieldData mForceFields;
  vix::lev2::EPrimitiveType mePrimType = vix::lev2::EPRIM_POINTSPRITES;
  float mfPointSizeStart = 10.0f; // half extent of a quad at birth
  float mfPointSizeEnd = 10.0f;
  float mfSpinRate = 0.0f; // texture turns, radians per second of age
  float mfSpinBase = 0.0f;
  float mfColorScaleStart = 0.2f; // grey and alpha at birth
  float mfColorScaleEnd = 0.2f;
};

class ParticleItem : public vix::rtti::RTTI<ParticleItem, ParticleItemBase> {
public:
  static void Describe();

  // A new TestSystem with its drawable attached to the entity.
  TolvParticleSystem* CreateSystem(vix::ent::Entity* entity) const override;

  // The render-queue key for a "Sort" value: larger sorts later.
  static uint32_t SortKey(float sort);

  vix::lev2::CTexture* GetTexture() const { return mpTexture; }
  // Keeps the object only when it is a texture, else null.
  void SetTexture(vix::rtti::ICastable* object);
  const vix::lev2::particle::SpiralEmitterData& GetEmitter() const { return mEmitter; }
  vix::lev2::particle::SpiralEmitterData& RefEmitter() { return mEmitter; }
  const TestControllerData& GetController() const { return mController; }
  TestControllerData& RefController() { return mController; }
  vix::lev2::EBlending GetBlendMode() const { return meBlendMode; }
  float GetSort() const { return mfSort; }
  float GetScale() const { return mfScale; }
  float GetPreCharge() const { return mfPreCharge; }
  float GetStartTime() const { return mfStartTime; }
  float GetDuration() const { return mfDuration; }
  ParticleItemAlignment GetAlignment() const { return meAlignment; }

  vix::lev2::CTexture* mpTexture = nullptr; // not owned
  vix::lev2::particle::SpiralEmitterData mEmitter;
  TestControllerData mController;
  vix::lev2::EBlending meBlendMode = vix::lev2::EBLENDING_ALPHA;
  float mfSort = 0.0f;
  float mfScale = 1.0f;
  float mfPreCharge = 0.0f; // seconds simulated at once on the first update
  float mfStartTime = 0.0f; // system time before which nothing runs or draws
  float mfDuration = 0.0f;  // simulation time after which emission stops; 0 never
  ParticleItemAlignment meAlignment = EPIA_BILLBOARD;

private:
  void GetTextureAccessor(vix::rtti::ICastable*& out) const;
  void SetTextureAccessor(vix::rtti::ICastable* const& object);
  vix::Object* AccessEmitter() { return &mEmitter; }
  vix::Object* AccessController() { return &mController; }
};

// Turbulence and gravity: two random bytes per particle and step, then
// velocity, then position.
template <class ParticleType>
class TestField : public vix::lev2::particle::ForceField<ParticleType> {
public:
  explicit TestField(const TestFieldData* data) : mpData(data) {}
  void Apply(vix::lev2::particle::ParticlePool<ParticleType>& pool, float dt) override;

private:
  const TestFieldData* mpData;
};

class TestController : public vix::lev2::particle::Controller<BasicParticle> {
public:
  explicit TestController(const TestControllerData* data) : mField(&data->mForceFields), mpData(data) {}
  // The force step, then every active particle ages by dt.
  void Update(ParticlePool& pool, float dt) override;
  void Reserved() override {}

private:
  TestField<BasicParticle> mField;
  [[maybe_unused]] const TestControllerData* mpData;
};

class TestSystem;

// What the draw callback gets from the renderable.
struct ParticleDrawRecord {
  vix::ent::Entity* mpEntity = nullptr;
  const ParticleItem* mpItem = nullptr;
  TestSystem* mpSystem = nullptr;
  vix::lev2::GfxMaterial3DSolid* mpMaterial = nullptr; // made at the first draw
};

class TestSystem : public vix::rtti::RTTI<TestSystem, TolvParticleSystem, vix::rtti::AbstractPolicy> {
public:
  static constexpr int kPoolSize = 40;
  static constexpr float kPreChargeStep = 0.0625f;

  TestSystem(const ParticleItem* item, vix::ent::Entity* entity);
  // The drawable, the draw record and its material belong to the system.
  ~TestSystem() override;
  TestSystem(const TestSystem&) = delete;
  TestSystem& operator=(const TestSystem&) = delete;

  void Reset() override;
  void Update(float dt) override;
  // The rest of the system and its pool's lists and particles.
  void FetchAhead() const override;
  // One simulation step: emission (until the duration), forces and ageing,
  // reaping.
  void Step(float dt);

  const ParticlePool& GetPool() const { return mPool; }
  ParticlePool& RefPool() { return mPool; }
  float GetSimulationTime() const { return mfSimTime; }
  const vix::lev2::particle::SpiralEmitter<BasicParticle>& GetEmitter() const { return mEmitter; }
  const ParticleItem* GetItem() const { return mpItem; }
  vix::ent::CallbackDrawable& RefDrawable() { return mDrawable; }
  ParticleDrawRecord& RefDrawRecord() { return mRecord; }

private:
  vix::lev2::particle::SpiralEmitter<BasicParticle> mEmitter;
  TestController mController;
  ParticlePool mPool;
  vix::lev2::particle::Emitter<BasicParticle>* mpEmitter;
  vix::lev2::particle::Controller<BasicParticle>* mpController;
  float mfSimTime = 0.0f;
  float mfDuration;
  const ParticleItem* mpItem;
  vix::ent::CallbackDrawable mDrawable;
  ParticleDrawRecord mRecord;
};

// Draws the system of the renderable's draw record: one quad of six vertices
// per live particle (at most 40) from the target's shared vertex buffer.
void ParticleDrawCallback(vix::lev2::RenderDrawContext& context, vix::lev2::GfxTarget* target,
                          const vix::lev2::CallbackRenderable* renderable);

} // namespace tolv::ent
