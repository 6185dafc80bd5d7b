// The particle controllable: its data and the "Systems" table in object
// files, the systems built per entity, the enable switch, its events and
// script functions, and resetting the systems.
#include "particle_fixtures.h"

#include "common/events/motion_events.h"
#include "common/events/spawn_events.h"
#include "vix/lev2/gfx/texture.h"
#include "vix/mem/memmanager.h"
#include "vix/reflect/IObjectFunctor.h"
#include "vix/reflect/ObjectPropertyType.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace {

using namespace particletest;
using tolv::ent::ModParticleItem;
using tolv::ent::ParticleControllableData;
using tolv::ent::ParticleControllableInst;
using tolv::ent::ParticleItem;
using tolv::ent::TestSystem;

// Goes through the data's own CreateComponent, so the systems are built the way the data builds
// them, but the component stays with the caller and is never added to the entity. The fixture has
// to be declared before the result, as the tests here do, so that the component is destroyed while
// its entity still exists. The cast relies on this data class making ParticleControllableInst.
std::unique_ptr<ParticleControllableInst> Compose(const ParticleControllableData& data, EntityFixture& fixture) {
  return std::unique_ptr<ParticleControllableInst>(
      static_cast<ParticleControllableInst*>(data.CreateComponent(fixture.entity.get())));
}

// The index is not checked and neither is the cast, so test the size of GetSystems first, or know
// it from the items added. It holds only for systems made by ParticleItem; an item class that
// makes another kind of system needs its own accessor.
const TestSystem& SystemAt(const ParticleControllableInst& inst, size_t index) {
  return *static_cast<const TestSystem*>(inst.GetSystems()[index]);
}

TEST(ParticleControllable, DataClassesAreRegisteredAsTabled) {
  // Registration comes first because the checks below look classes up by name and read their
  // descriptions.
  InitParticleClasses();
  // The cast to ComponentDataClass is needed to reach GetFamily, which belongs to component data
  // classes rather than to every object class.
  const auto* data_class = static_cast<const vix::ent::ComponentDataClass*>(ParticleControllableData::GetClassStatic());
  EXPECT_STREQ(data_class->GetFamily().c_str(), "control");
  EXPECT_STREQ(data_class->Name().c_str(), "ParticleControllableData");
  auto& d = ParticleControllableData::GetClassStatic()->Description();
  EXPECT_STREQ(d.GetPropertyAnnotation("Systems", "editor.factorylistbase").c_str(), "ParticleItemBase");
  ParticleControllableData data;
  EXPECT_TRUE(data.IsDefaultEnable());
  // This key policy allows one entry for each name; TheSameNameTwiceKeepsTheFirstItem shows what a
  // second one does.
  EXPECT_EQ(data.GetSystems().GetKeyPolicy(), vix::EKEYPOLICY_LUT);
  // The bases and the running classes have no factory; the items do.
  for (const char* name : {"ParticleItemBase", "TolvParticleSystem", "TestSystem", "ParticleControllableInst",
                           "TolvPsysModule"}) {
    const vix::rtti::Class* clazz = vix::rtti::Class::FindClass(name);
    // An assertion rather than an expectation, since a null class would be dereferenced on the
    // next line.
    ASSERT_NE(clazz, nullptr) << name;
    EXPECT_EQ(clazz->CreateObject(), nullptr) << name;
  }
  for (const char* name : {"ParticleItem", "ModParticleItem", "TestFieldData", "TestControllerData",
                           "ParticleControllableData"}) {
    const vix::rtti::Class* clazz = vix::rtti::Class::FindClass(name);
    ASSERT_NE(clazz, nullptr) << name;
    // CreateObject hands over a new object, and the unique_ptr frees it at the end of each pass.
    std::unique_ptr<vix::rtti::ICastable> made(clazz->CreateObject());
    EXPECT_NE(made, nullptr) << name;
  }
}

// The names are chosen so that table order differs from insertion order: zz_late goes in first but
// its system has to come second, after aa_early. Of the five items only the two made by MakeItem
// yield systems.
TEST(ParticleControllable, BuildsOneSystemPerItemThatMakesOneInTableOrder) {
  EntityFixture fixture;
  ParticleControllableData data;
  auto late = MakeItem();
  late->mfSort = 2.0f;
  auto early = MakeItem();
  // Plain pointers are noted before release() gives the items to the table, so that each system
  // can be matched with its item afterwards.
  const ParticleItem* late_item = late.get();
  const ParticleItem* early_item = early.get();
  EXPECT_TRUE(data.AddItem(vix::AddPooledString("zz_late"), late.release()));
  EXPECT_TRUE(data.AddItem(vix::AddPooledString("aa_early"), early.release()));
  EXPECT_TRUE(data.AddItem(vix::AddPooledString("mm_module"), new ModParticleItem));
  // A null item is accepted under its name and then passed over when the systems are built.
  EXPECT_TRUE(data.AddItem(vix::AddPooledString("nn_null"), nullptr));
  // The base item can be stored as well, but it makes no system.
  EXPECT_TRUE(data.AddItem(vix::AddPooledString("bb_base"), new tolv::ent::ParticleItemBase));
  auto inst = Compose(data, fixture);
  ASSERT_EQ(inst->GetSystems().size(), 2u);
  EXPECT_EQ(SystemAt(*inst, 0).GetItem(), early_item);
  EXPECT_EQ(SystemAt(*inst, 1).GetItem(), late_item);
  ASSERT_EQ(fixture.entity->GetDrawables().size(), 2u);
  auto key = [&](size_t i) {
    return static_cast<vix::ent::CallbackDrawable*>(fixture.entity->GetDrawables()[i])->GetSortKey();
  };
  // Sort keys start at 0x7F000000 and grow by 100 for each unit of sort. The early item has the
  // default sort 0 and gets the bare start value; the late one has 2.0 and gets 200 more.
  EXPECT_EQ(key(0), 0x7F000000u);
  EXPECT_EQ(key(1), 0x7F000000u + 200u);
  EXPECT_TRUE(inst->IsEnabled());
}

// An item that notes the memory tag its system is built under.
class TagProbeItem : public tolv::ent::ParticleItemBase {
public:
  tolv::ent::TolvParticleSystem* CreateSystem(vix::ent::Entity*) const override {
    // The head of the tag list is the tag opened last, so this reads the innermost tag in force at
    // the moment the system is being built.
    const vix::MemoryTag* tag = vix::GetCurrentMemoryManager()->GetTagList();
    // The name is copied into a string because it is compared only after the build is over and the
    // tag has been closed.
    seen = tag != nullptr ? tag->mName : "(none)";
    // Returning null is a valid answer meaning no system, so the probe adds nothing to the
    // component's list.
    return nullptr;
  }
  // Mutable because CreateSystem is const and still has to leave its finding here.
  mutable std::string seen;
};

TEST(ParticleControllable, SystemsAreBuiltUnderTheParticleMemoryTag) {
  EntityFixture fixture;
  ParticleControllableData data;
  // The table owns the probe; this pointer stays good for reading the result because data lives
  // until the end of the test.
  auto* probe = new TagProbeItem;
  data.AddItem(vix::AddPooledString("probe"), probe);
  // Taken before composing, so the later comparison shows that building leaves the tag list as it
  // found it.
  const vix::MemoryTag* before = vix::GetCurrentMemoryManager()->GetTagList();
  auto inst = Compose(data, fixture);
  EXPECT_EQ(probe->seen, "tolv::particles");
  EXPECT_EQ(vix::GetCurrentMemoryManager()->GetTagList(), before) << "the tag is closed again";
  EXPECT_TRUE(inst->GetSystems().empty());
}

TEST(ParticleControllable, OnlyDataflowItemsMakeNoSystemsAndNoWork) {
  EntityFixture fixture;
  ParticleControllableData data;
  data.AddItem(vix::AddPooledString("a"), new ModParticleItem);
  data.AddItem(vix::AddPooledString("b"), new ModParticleItem);
  auto inst = Compose(data, fixture);
  EXPECT_TRUE(inst->GetSystems().empty());
  EXPECT_TRUE(fixture.entity->GetDrawables().empty());
  tolv::ent::event::StopParticlesEvent stop;
  // The event counts as handled even though there is no system to stop.
  EXPECT_TRUE(inst->Notify(&stop));
  // The remaining calls have no expectations: the test passes if updating and resetting cope with
  // an empty list of systems. The switch is off by now because of the stop event.
  fixture.scene.mfDeltaTime = 0.1f;
  inst->DoUpdate(&fixture.scene);
  inst->ResetSystems();
}

TEST(ParticleControllable, TheSameNameTwiceKeepsTheFirstItem) {
  ParticleControllableData data;
  auto first = MakeItem();
  const ParticleItem* kept = first.get();
  EXPECT_TRUE(data.AddItem(vix::AddPooledString("smoke"), first.release()));
  // The refused item was released in the call itself, so the test has no pointer left to it and
  // AddItem has to take ownership whether it returns true or false.
  EXPECT_FALSE(data.AddItem(vix::AddPooledString("smoke"), MakeItem().release()));
  ASSERT_EQ(data.GetSystems().size(), 1u);
  EXPECT_EQ(data.GetSystems().begin()->second, kept);
}

// Updating advances every system by the scene's frame step while enabled;
// stopping freezes the particles where they are and starting resumes.
TEST(ParticleControllable, EnableSwitchEventsAndFrameSteps) {
  EntityFixture fixture;
  ParticleControllableData data;
  // Starting disabled lets the test see both the held state and the first start.
  data.SetDefaultEnable(false);
  data.AddItem(vix::AddPooledString("a"), MakeItem().release());
  data.AddItem(vix::AddPooledString("b"), MakeItem().release());
  auto inst = Compose(data, fixture);
  // One sixteenth is exact in binary floating point, so the summed times can be compared for
  // equality: three steps give 0.1875 and a fourth gives 0.25.
  fixture.scene.mfDeltaTime = 0.0625f;
  EXPECT_FALSE(inst->IsEnabled());
  inst->DoUpdate(&fixture.scene);
  EXPECT_EQ(SystemAt(*inst, 0).GetTime(), 0.0f) << "built but held while disabled";

  tolv::ent::event::StartParticlesEvent start;
  // A start event with an arbitrary name must work just the same, as the component goes by the
  // kind of event.
  start.SetName("not looked at");
  EXPECT_TRUE(inst->Notify(&start));
  EXPECT_TRUE(inst->IsEnabled());
  for (int i = 0; i < 3; ++i)
    inst->DoUpdate(&fixture.scene);
  for (size_t s = 0; s < 2; ++s) {
    EXPECT_EQ(SystemAt(*inst, s).GetTime(), 0.1875f);
    // With MakeItem's settings three steps leave three live particles in each system.
    EXPECT_EQ(SystemAt(*inst, s).GetPool().mActive.size(), 3u);
  }

  tolv::ent::event::StopParticlesEvent stop;
  EXPECT_TRUE(inst->Notify(&stop));
  EXPECT_FALSE(inst->IsEnabled());
  // The height is copied as a number, because the particle itself would change if the updates
  // moved it.
  const float frozen_y = SystemAt(*inst, 0).GetPool().mActive[0]->mPosition.y;
  for (int i = 0; i < 3; ++i)
    inst->DoUpdate(&fixture.scene);
  EXPECT_EQ(SystemAt(*inst, 0).GetTime(), 0.1875f);
  EXPECT_EQ(SystemAt(*inst, 0).GetPool().mActive[0]->mPosition.y, frozen_y);

  EXPECT_TRUE(inst->Notify(&start));
  inst->DoUpdate(&fixture.scene);
  EXPECT_EQ(SystemAt(*inst, 0).GetTime(), 0.25f) << "resumes where it stopped";
  // The same particle has to move on after the restart, which shows that stopping did not replace
  // or clear the pool.
  EXPECT_GT(SystemAt(*inst, 0).GetPool().mActive[0]->mPosition.y, frozen_y);

  // An event of another kind is reported as not handled and must leave the switch alone.
  tolv::ent::event::StopMotionEvent other;
  EXPECT_FALSE(inst->Notify(&other));
  EXPECT_TRUE(inst->IsEnabled());
}

TEST(ParticleControllable, EventsReachItThroughItsEntity) {
  EntityFixture fixture;
  ParticleControllableData data;
  data.AddItem(vix::AddPooledString("a"), MakeItem().release());
  auto* inst = static_cast<ParticleControllableInst*>(data.CreateComponent(fixture.entity.get()));
  // From here the entity deletes the component, which is why this test keeps a plain pointer
  // instead of using Compose; a unique_ptr would delete it a second time.
  fixture.entity->GetComponents().AddComponent(inst); // the entity owns it now
  tolv::ent::event::StopParticlesEvent stop;
  EXPECT_TRUE(fixture.entity->Notify(&stop));
  EXPECT_FALSE(inst->IsEnabled());
}

TEST(ParticleControllable, ScriptFunctionsReadAndSetTheSwitch) {
  EntityFixture fixture;
  ParticleControllableData data;
  auto inst = Compose(data, fixture);
  auto& d = ParticleControllableInst::GetClassStatic()->Description();
  const vix::reflect::IObjectFunctor* set = d.FindFunctor("SetEnable");
  const vix::reflect::IObjectFunctor* is = d.FindFunctor("IsEnabled");
  ASSERT_NE(set, nullptr);
  ASSERT_NE(is, nullptr);
  std::unique_ptr<vix::reflect::IInvokation> call(set->CreateInvokation());
  ASSERT_EQ(call->GetNumParameters(), 1);
  // The parameters lie in a tuple whose type follows the function's signature. The cast is
  // unchecked, so the count is asserted first, and a change to SetEnable's parameters means
  // changing the tuple here.
  std::get<0>(*static_cast<std::tuple<bool>*>(call->GetParamAddress())) = false;
  set->Invoke(inst.get(), call.get());
  // The switch is on by default, so reading false shows that the call reached the component.
  EXPECT_FALSE(inst->IsEnabled());
  std::unique_ptr<vix::reflect::IInvokation> ask(is->CreateInvokation());
  EXPECT_EQ(ask->GetNumParameters(), 0);
}

TEST(ParticleControllable, ResetSystemsSendsEverySystemBackToAnEmptyStart) {
  EntityFixture fixture;
  ParticleControllableData data;
  data.AddItem(vix::AddPooledString("a"), MakeItem().release());
  data.AddItem(vix::AddPooledString("b"), MakeItem().release());
  auto inst = Compose(data, fixture);
  // A tenth is not exact in binary, but that does not matter here: a reset puts plain zeros in
  // place, so equality still holds.
  fixture.scene.mfDeltaTime = 0.1f;
  for (int i = 0; i < 4; ++i)
    inst->DoUpdate(&fixture.scene);
  inst->ResetSystems();
  for (size_t s = 0; s < 2; ++s) {
    EXPECT_EQ(SystemAt(*inst, s).GetTime(), 0.0f);
    EXPECT_EQ(SystemAt(*inst, s).GetSimulationTime(), 0.0f);
    EXPECT_TRUE(SystemAt(*inst, s).GetPool().mActive.empty());
  }
}

TEST(ParticleControllable, TheTextureSetterKeepsOnlyTextures) {
  InitParticleClasses();
  ParticleItem item;
  vix::lev2::CTexture texture;
  // The property is typed for any castable object, so the type system does not keep other classes
  // out and the setter has to sort them out itself.
  auto* property = static_cast<vix::reflect::IObjectPropertyType<vix::rtti::ICastable*>*>(
      ParticleItem::GetClassStatic()->Description().FindProperty("Texture"));
  ASSERT_NE(property, nullptr);
  property->Set(&texture, &item);
  EXPECT_EQ(item.GetTexture(), &texture);
  // An object of the wrong class clears the texture set before; it does not leave the old one in
  // place.
  ModParticleItem not_a_texture;
  property->Set(&not_a_texture, &item);
  EXPECT_EQ(item.GetTexture(), nullptr);
  // Starts out non-null so that the null written by Get can be told from an untouched variable.
  vix::rtti::ICastable* out = &not_a_texture;
  property->Get(out, &item);
  EXPECT_EQ(out, nullptr);
}

TEST(ParticleControllable, ItemDefaultsAndAnnotations) {
  InitParticleClasses();
  ParticleItem item;
  EXPECT_EQ(item.GetTexture(), nullptr);
  EXPECT_EQ(item.GetBlendMode(), vix::lev2::EBLENDING_ALPHA);
  EXPECT_EQ(item.GetSort(), 0.0f);
  EXPECT_EQ(item.GetScale(), 1.0f);
  EXPECT_EQ(item.GetPreCharge(), 0.0f);
  EXPECT_EQ(item.GetStartTime(), 0.0f);
  EXPECT_EQ(item.GetDuration(), 0.0f);
  EXPECT_EQ(item.GetAlignment(), tolv::ent::EPIA_BILLBOARD);
  EXPECT_EQ(item.GetEmitter().mfLifespan, 0.0f);
  const tolv::ent::TestControllerData& c = item.GetController();
  EXPECT_EQ(c.mePrimType, vix::lev2::EPRIM_POINTSPRITES);
  EXPECT_EQ(c.mfPointSizeStart, 10.0f);
  EXPECT_EQ(c.mfPointSizeEnd, 10.0f);
  EXPECT_EQ(c.mfSpinRate, 0.0f);
  EXPECT_EQ(c.mfSpinBase, 0.0f);
  EXPECT_EQ(c.mfColorScaleStart, 0.2f);
  EXPECT_EQ(c.mfColorScaleEnd, 0.2f);
  EXPECT_EQ(c.mForceFields.mfTurbulence, 0.0f);
  EXPECT_EQ(c.mForceFields.mfGravity, 1.0f);
  EXPECT_EQ(c.mForceFields.mfCentrifugal, 1.0f);

  // Annotations are text and are compared character by character, so "100.00" and "100.0" would
  // count as different.
  const struct {
    const vix::object::ObjectClass* clazz;
    const char* property;
    const char* key;
    const char* value;
  } annotations[] = {
      {ParticleItem::GetClassStatic(), "Texture", "editor.class", "ged.factory.assetlist"},
      {ParticleItem::GetClassStatic(), "Texture", "editor.assettype", "lev2tex"},
      {ParticleItem::GetClassStatic(), "Texture", "editor.assetclass", "lev2tex"},
      {ParticleItem::GetClassStatic(), "BlendMode", "editor.class", "ged.factory.enum"},
      {ParticleItem::GetClassStatic(), "Alignment", "editor.class", "ged.factory.enum"},
      {ParticleItem::GetClassStatic(), "Scale", "editor.range.max", "100.00"},
      {ParticleItem::GetClassStatic(), "Scale", "editor.range.log", "true"},
      {ParticleItem::GetClassStatic(), "StartTime", "editor.range.max", "5.0"},
      {tolv::ent::TestControllerData::GetClassStatic(), "PrimType", "editor.class", "ged.factory.enum"},
      {tolv::ent::TestControllerData::GetClassStatic(), "PointSizeEnd", "editor.range.min", "0.01"},
      {tolv::ent::TestControllerData::GetClassStatic(), "SpinBase", "editor.range.max", "6.283"},
      {tolv::ent::TestFieldData::GetClassStatic(), "Turbulence", "editor.range.log", "true"},
      {tolv::ent::TestFieldData::GetClassStatic(), "Gravity", "editor.range.min", "-100.0"},
      {tolv::ent::TestFieldData::GetClassStatic(), "Centrifugal", "editor.range.min", "0.1"},
      {tolv::ent::psys_module::GetClassStatic(), "TestInPlug", "editor.class", "ged.factory.plug"},
  };
  for (const auto& a : annotations)
    EXPECT_STREQ(a.clazz->Description().GetPropertyAnnotation(a.property, a.key).c_str(), a.value)
        << a.property << " " << a.key;
  EXPECT_STREQ(ParticleItem::GetClassStatic()->Description().GetPropertyAnnotation("Sort", "editor.range.min").c_str(),
               "");
}

} // namespace
