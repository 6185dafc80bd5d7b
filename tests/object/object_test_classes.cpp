/*
 * Registers eight small reflected classes and fills in their descriptions, so that tests can look
 * up properties, signals and functors by name and watch how they behave. Each VIX_RTTI_IMPLEMENT
 * line gives a class its name, and each Describe adds entries to the description of its own class
 * object. Two helpers go further: a property whose reads and writes fail on demand through static
 * flags, and a functor that changes a Signalling object and can answer the result.
 */
#include "object_test_classes.h"

#include "reflect_test_support.h"

#include "vix/reflect/IObjectFunctor.h"

VIX_RTTI_IMPLEMENT(vixtest::Point, "Point");
VIX_RTTI_IMPLEMENT(vixtest::Point3, "Point3");
VIX_RTTI_IMPLEMENT(vixtest::PlainPoint, "PlainPoint");
VIX_RTTI_IMPLEMENT(vixtest::ShadowPoint, "ShadowPoint");
VIX_RTTI_IMPLEMENT(vixtest::Holder, "Holder");
VIX_RTTI_IMPLEMENT(vixtest::Hooked, "Hooked");
VIX_RTTI_IMPLEMENT(vixtest::Fragile, "Fragile");
VIX_RTTI_IMPLEMENT(vixtest::Signalling, "Signalling");

namespace vixtest {
namespace {

vix::reflect::Description& DescriptionOf(vix::object::ObjectClass* clazz) {
  return clazz->Description();
}

class FragileProperty : public vix::reflect::IObjectProperty {
public:
  bool Deserialize(vix::reflect::IDeserializer& deserializer, vix::Object* object) const override {
    int value = 0;
    // The flag is tested first, so a forced failure takes nothing from the deserializer. Either
    // kind of failure leaves the object's value as it was.
    if (Fragile::sFailRead || !deserializer.Deserialize(value))
      return false;
    static_cast<Fragile*>(object)->value = value;
    return true;
  }
  bool Serialize(vix::reflect::ISerializer& serializer, const vix::Object* object) const override {
    // The value is written before the flag is looked at, so a forced failure still leaves the
    // value in the output.
    return serializer.Serialize(static_cast<const Fragile*>(object)->value) && !Fragile::sFailWrite;
  }
};

// Bump(amount): adds the amount to "before" and answers the new value.
class BumpInvokation : public vix::reflect::IInvokation {
public:
  int GetNumParameters() const override { return 1; }
  void ApplyParam(vix::reflect::BidirectionalSerializer& bidi, int index) override {
    if (index != 0) {
      bidi.Fail();
      return;
    }
    // The same address serves as source and destination, so one call covers both directions.
    vix::reflect::Serialize<int>(&amount, &amount, bidi);
  }
  void* GetParamAddress() override { return &amount; }
  int amount = 0;
};

class BumpFunctor : public vix::reflect::IObjectFunctor {
public:
  void Invoke(vix::Object* object, const vix::reflect::IInvokation* invokation,
              vix::reflect::BidirectionalSerializer* result) const override {
    Signalling* target = vix::rtti::downcast<Signalling*>(object);
    // The cast is unchecked: the invokation must be one made by CreateInvokation. With before at 3
    // and amount at 4, before becomes 7 and 7 is the answer.
    target->before += static_cast<const BumpInvokation*>(invokation)->amount;
    // A null result only drops the answer; the addition has already happened.
    if (result != nullptr)
      vix::reflect::Serialize<int>(&target->before, &target->before, *result);
  }
  vix::reflect::IInvokation* CreateInvokation() const override { return new BumpInvokation; }
};

} // namespace

bool Fragile::sFailRead = false;
bool Fragile::sFailWrite = false;

void Point::Describe() {
  auto& description = DescriptionOf(GetClassStatic());
  description.AddProperty("y", new MemberProperty<Point, int>(&Point::y));
  description.AddProperty("x", new MemberProperty<Point, int>(&Point::x));
  description.AnnotateProperty("x", "editor.range.min", "-10");
}

void Point3::Describe() {
  auto& description = DescriptionOf(GetClassStatic());
  description.AddProperty("z", new MemberProperty<Point3, int>(&Point3::z));
  description.AddProperty("w", new MemberProperty<Point3, float>(&Point3::w));
}

void ShadowPoint::Describe() {
  DescriptionOf(GetClassStatic())
      .AddProperty("x", new MemberProperty<ShadowPoint, int>(&ShadowPoint::shadow_x));
}

void Holder::Describe() {
  auto& description = DescriptionOf(GetClassStatic());
  description.AddProperty("target", new MemberProperty<Holder, vix::Object*>(&Holder::target));
  description.AddProperty("value", new MemberProperty<Holder, int>(&Holder::value));
}

void Hooked::Describe() {
  DescriptionOf(GetClassStatic()).AddProperty("value", new MemberProperty<Hooked, int>(&Hooked::value));
}

bool Hooked::PreSerialize(vix::reflect::ISerializer&) const {
  // Writing and reading share this counter, so a test that does both on one object sees the sum.
  ++pre_calls;
  return pre_result;
}
bool Hooked::PostSerialize(vix::reflect::ISerializer&) const {
  ++post_calls;
  return post_result;
}
bool Hooked::PreDeserialize(vix::reflect::IDeserializer&) {
  ++pre_calls;
  return pre_result;
}
bool Hooked::PostDeserialize(vix::reflect::IDeserializer&) {
  ++post_calls;
  // Keeps the value as it stood when the hook ran, which shows whether the properties had been
  // read by then.
  value_when_post = value;
  return post_result;
}

void Fragile::Describe() {
  DescriptionOf(GetClassStatic()).AddProperty("value", new FragileProperty);
}

void Signalling::Describe() {
  auto& description = DescriptionOf(GetClassStatic());
  Signalling probe;
  // The position is counted in bytes from the vix::Object part, not from Signalling itself, and a
  // live object is needed to measure it.
  int position = int(reinterpret_cast<char*>(&probe.changed) -
                     reinterpret_cast<char*>(static_cast<vix::Object*>(&probe)));
  description.AddSignal("changed", position);
  description.AddFunctor("Bump", new BumpFunctor);
  description.AnnotateClass("editor.class", "Signalling");
}

} // namespace vixtest
