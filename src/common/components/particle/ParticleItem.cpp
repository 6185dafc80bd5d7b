// The built-in particle item, its controller and force-field settings, and
// the test system it builds: emission, forces, ageing and reaping of a pool of
// 40 particles in the entity's local frame.
#include "common/components/particle/ParticleItem.h"

#include "pkg/ent/archetype.h"
#include "pkg/ent/entity.h"
#include "vix/kernel/prefetch.h"
#include "vix/kernel/random.h"
#include "vix/lev2/gfx/gfxmaterial_solid.h"
#include "vix/lev2/gfx/texture.h"
#include "vix/reflect/ObjectPropertyObject.h"
#include "vix/reflect/ObjectPropertyType.h"

#include <cmath>
#include <limits>

namespace tolv::ent {

namespace {

// The entry with the null name closes the table, so new alignments go above it. Each also needs a
// case in CornerDirections, whose default shrinks the quad to a point.
const vix::reflect::EnumMapEntry kAlignmentNames[] = {
    {EPIA_BILLBOARD, "EPIA_BILLBOARD"},
    {EPIA_XZ, "EPIA_XZ"},
    {EPIA_XY, "EPIA_XY"},
    {EPIA_YZ, "EPIA_YZ"},
    {0, nullptr},
};

// Adds a float member with its editor range.
template <typename Owner>
void AddRangedFloat(vix::reflect::Description& description, const char* name, float Owner::*member,
                    const char* min, const char* max, bool log) {
  // The property is added first because the annotations below attach to it by name. They are
  // strings for the editor: nothing here clamps a value set from elsewhere.
  description.AddProperty(name, new vix::reflect::DirectObjectPropertyType<float>(member));
  description.AnnotateProperty(name, "editor.range.min", min);
  description.AnnotateProperty(name, "editor.range.max", max);
  if (log)
    description.AnnotateProperty(name, "editor.range.log", "true");
}

} // namespace

const vix::reflect::EnumMapEntry* ParticleItemAlignmentEnumMap() { return kAlignmentNames; }

///////////////////////////////////////////////////////////////////////////////
// Descriptions

void TestFieldData::Describe() {
  auto& d = GetClassStatic()->Description();
  AddRangedFloat(d, "Turbulence", &TestFieldData::mfTurbulence, "0.01", "1000.0", true);
  AddRangedFloat(d, "Gravity", &TestFieldData::mfGravity, "-100.0", "100.0", false);
  AddRangedFloat(d, "Centrifugal", &TestFieldData::mfCentrifugal, "0.1", "100.0", true);
}

void TestControllerData::Describe() {
  using C = TestControllerData;
  auto& d = GetClassStatic()->Description();
  d.AddProperty("PrimType", new vix::reflect::DirectObjectPropertyType<vix::lev2::EPrimitiveType>(&C::mePrimType));
  d.AnnotateProperty("PrimType", "editor.class", "ged.factory.enum");
  AddRangedFloat(d, "PointSizeStart", &C::mfPointSizeStart, "0.01", "100", true);
  AddRangedFloat(d, "PointSizeEnd", &C::mfPointSizeEnd, "0.01", "100", true);
  AddRangedFloat(d, "ColorScaleStart", &C::mfColorScaleStart, "0.0", "1.0", false);
  AddRangedFloat(d, "ColorScaleEnd", &C::mfColorScaleEnd, "0.0", "1.0", false);
  AddRangedFloat(d, "SpinRate", &C::mfSpinRate, "0.0", "10.0", false);
  // ParticleDrawCallback turns the texture by age times SpinRate plus SpinBase, in radians: at
  // rate 2 and base 1, a particle of age 3 stands at 7. The base range is therefore one full turn.
  AddRangedFloat(d, "SpinBase", &C::mfSpinBase, "0.0", "6.283", false);
  d.AddProperty("ForceFields", new vix::reflect::AccessorObjectPropertyObject(&C::AccessForceFields));
}

void ParticleItem::Describe() {
  using I = ParticleItem;
  auto& d = GetClassStatic()->Description();
  d.AddProperty("Controller", new vix::reflect::AccessorObjectPropertyObject(&I::AccessController));
  d.AddProperty("Emitter", new vix::reflect::AccessorObjectPropertyObject(&I::AccessEmitter));
  d.AddProperty("Sort", new vix::reflect::DirectObjectPropertyType<float>(&I::mfSort));
  d.AddProperty("BlendMode", new vix::reflect::DirectObjectPropertyType<vix::lev2::EBlending>(&I::meBlendMode));
  d.AnnotateProperty("BlendMode", "editor.class", "ged.factory.enum");
  AddRangedFloat(d, "Scale", &I::mfScale, "0.01", "100.00", true);
  AddRangedFloat(d, "PreCharge", &I::mfPreCharge, "0.0", "5.0", false);
  AddRangedFloat(d, "Duration", &I::mfDuration, "0.0", "5.0", false);
  AddRangedFloat(d, "StartTime", &I::mfStartTime, "0.0", "5.0", false);
  d.AddProperty("Alignment", new vix::reflect::DirectObjectPropertyType<ParticleItemAlignment>(&I::meAlignment));
  d.AnnotateProperty("Alignment", "editor.class", "ged.factory.enum");
  d.AddProperty("Texture", new vix::reflect::AccessorObjectPropertyType<vix::rtti::ICastable*>(
                               &I::GetTextureAccessor, &I::SetTextureAccessor));
  d.AnnotateProperty("Texture", "editor.class", "ged.factory.assetlist");
  d.AnnotateProperty("Texture", "editor.assettype", "lev2tex");
  d.AnnotateProperty("Texture", "editor.assetclass", "lev2tex");
}

void ParticleItem::GetTextureAccessor(vix::rtti::ICastable*& out) const { out = mpTexture; }

void ParticleItem::SetTextureAccessor(vix::rtti::ICastable* const& object) { SetTexture(object); }

void ParticleItem::SetTexture(vix::rtti::ICastable* object) {
  mpTexture = static_cast<vix::lev2::CTexture*>(vix::lev2::CTexture::GetClassStatic()->Cast(object));
}

///////////////////////////////////////////////////////////////////////////////
// Building a system

uint32_t ParticleItem::SortKey(float sort) {
  // The product in double precision, truncated toward zero; a value outside
  // the integer range (or not a number) saturates instead of converting
  // without a defined result.
  const double product = double(sort) * -100.0;
  int64_t step = 0;
  if (product >= double(std::numeric_limits<int32_t>::max()))
    step = std::numeric_limits<int32_t>::max();
  else if (product <= double(std::numeric_limits<int32_t>::min()))
    step = std::numeric_limits<int32_t>::min();
  else if (product == product)
    step = int64_t(int32_t(product));
  // A sort of 2.5 gives the step -250 and the key 0x7F0000FA; a sort of -1 gives 100 and
  // 0x7EFFFF9C. Subtracting in 64 bits keeps the smallest step, -2147483648, from overflowing: it
  // yields 0xFF000000.
  return uint32_t(int64_t(0x7F000000) - step);
}

// The system keeps a pointer to this item, so the item has to outlive it. The caller receives the
// new system, while the entity is given the address of the drawable inside it.
TolvParticleSystem* ParticleItem::CreateSystem(vix::ent::Entity* entity) const {
  auto* system = new TestSystem(this, entity);
  system->RefPool().Init(TestSystem::kPoolSize);
  vix::ent::CallbackDrawable& drawable = system->RefDrawable();
  drawable.SetRenderCallback(&ParticleDrawCallback);
  drawable.SetOwner(const_cast<vix::ent::EntData*>(entity->GetEntData()));
  drawable.SetSortKey(SortKey(mfSort));
  // The record lives inside the system, so its address stays good for the callback as long as the
  // system does. The null material makes the first draw create one.
  system->RefDrawRecord() = ParticleDrawRecord{entity, this, system, nullptr};
  drawable.SetUserData(reinterpret_cast<uintptr_t>(&system->RefDrawRecord()));
  entity->AddDrawable(&drawable);
  return system;
}

///////////////////////////////////////////////////////////////////////////////
// Simulation

template <class ParticleType>
void TestField<ParticleType>::Apply(vix::lev2::particle::ParticlePool<ParticleType>& pool, float dt) {
  const TestFieldData& data = *mpData;
  for (ParticleType* particle : pool.mActive) {
    // Separate statements fix the order of the random draws. A remainder of 0 to 255 becomes -0.5
    // up to just under 0.5: with a turbulence of 8, the remainder 192 gives 0.75 - 0.5 = 0.25 and
    // an acceleration of 2.
    const int r1 = vix::Rand() % 256;
    const int r2 = vix::Rand() % 256;
    const float ax = float(double(data.mfTurbulence) * (double(r1) * 0.00390625 - 0.5));
    const float az = float(double(data.mfTurbulence) * (double(r2) * 0.00390625 - 0.5));
    const vix::TVector3<float> acceleration(ax, data.mfGravity, az);
    // The new velocity already moves the particle in this step. From rest, with a gravity of -10
    // and dt 0.1, the velocity becomes -1 and the height falls by 0.1; in the other order it would
    // not move yet.
    particle->mVelocity = particle->mVelocity + acceleration * dt;
    particle->mPosition = particle->mPosition + particle->mVelocity * dt;
  }
}

template class TestField<BasicParticle>;

void TestController::Update(ParticlePool& pool, float dt) {
  mField.Apply(pool, dt);
  for (BasicParticle* particle : pool.mActive)
    particle->mfAge += dt;
}

// The duration is copied now, while the pre-charge and start time are read through mpItem during
// Update.
TestSystem::TestSystem(const ParticleItem* item, vix::ent::Entity* entity)
    : mEmitter(&item->mEmitter), mController(&item->mController), mpEmitter(&mEmitter),
      mpController(&mController), mfDuration(item->mfDuration), mpItem(item), mDrawable(entity) {}

TestSystem::~TestSystem() { delete mRecord.mpMaterial; }

// With the time back at zero, the next Update pre-charges the system again.
void TestSystem::Reset() {
  mfTime = 0.0f;
  mfSimTime = 0.0f;
  // Every particle back on the free list; the emitter keeps its accumulator
  // and spiral angle.
  mPool.Init(mPool.GetCapacity());
}

void TestSystem::Update(float dt) {
  if (mfTime == 0.0f) {
    const float precharge = mpItem->mfPreCharge;
    // A pre-charge of 0 still runs one pass and a negative one none. A pre-charge of 2.5 steps
    // takes three passes, at 0, 1 and 2 steps, and stops because 3 is beyond it. The passes bypass
    // Step, so they ignore the duration and leave mfSimTime alone.
    if (precharge >= 0.0f) {
      float t = 0.0f;
      for (;;) {
        mpEmitter->Emit(mPool, kPreChargeStep);
        mpController->Update(mPool, kPreChargeStep);
        mpEmitter->Reap(mPool, kPreChargeStep);
        const float next = t + kPreChargeStep;
        // A pre-charge so long that the step no longer adds to the time ends
        // there rather than never.
        if (next == t || next > precharge)
          break;
        t = next;
      }
    }
  }
  const float start = mpItem->mfStartTime;
  if (mfTime >= start)
    Step(dt);
  if (mfTime >= start)
    Step(dt);
  // The clock runs even while the start time holds the steps back; otherwise the start would never
  // be reached.
  mfTime += dt;
}

void TestSystem::FetchAhead() const {
  // An empty list has no first element to take the address of. For mActive the bytes are the
  // pointers, not the particles behind them.
  auto fetch = [](const auto& list) {
    if (!list.empty())
      vix::PrefetchBytes(&list[0], list.size() * sizeof(list[0]), 64);
  };
  vix::PrefetchObject(this);
  fetch(mPool.mActive);
  fetch(mPool.mFree);
  fetch(mPool.mStorage);
}

void TestSystem::Step(float dt) {
  // A duration of 0 emits without end. Otherwise emission stops once mfSimTime reaches it, while
  // ageing and reaping go on. With a duration of 1 and dt 0.4, the steps at 0, 0.4 and 0.8 emit
  // and the one at 1.2 does not.
  if (mfDuration == 0.0f || mfSimTime < mfDuration)
    mpEmitter->Emit(mPool, dt);
  // New particles move and age in the step that emits them, and Reap sees the ages after this
  // update.
  mpController->Update(mPool, dt);
  mpEmitter->Reap(mPool, dt);
  mfSimTime += dt;
}

} // namespace tolv::ent

VIX_RTTI_IMPLEMENT(tolv::ent::TestFieldData, "TestFieldData");
VIX_RTTI_IMPLEMENT(tolv::ent::TestControllerData, "TestControllerData");
VIX_RTTI_IMPLEMENT(tolv::ent::ParticleItem, "ParticleItem");
VIX_RTTI_IMPLEMENT(tolv::ent::TestSystem, "TestSystem");
