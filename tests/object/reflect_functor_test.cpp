// Functors over member functions: argument blocks, results, const and
// virtual members, look-up by name through the description chain.
#include "reflect_test_support.h"
#include "testing/death.h"

#include "vix/math/vector.h"
#include "vix/reflect/ObjectFunctor.h"
#include "vix/reflect/SerializeMath.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vixtest {

// Records every call in its log.
class FunctorTarget : public vix::rtti::RTTI<FunctorTarget, vix::Object> {
public:
  // Fills the class description with the functors the tests look up by name.
  static void Describe();

  void None() { log += "None;"; }
  int One(int a) {
    log += "One(" + std::to_string(a) + ");";
    return a * 10;
  }
  // A const member must be callable through a functor too. It writes to the log, which is why that
  // field is mutable.
  float Two(float a, bool b) const {
    log += "Two;";
    return b ? a : -a;
  }
  // One parameter comes by value and one by const reference, so the argument block has to hold a
  // real string for both. Returning b rather than a lets a test see that the two were not swapped.
  vix::PoolString Three(vix::PoolString a, const vix::PoolString& b, int c) {
    log += std::string("Three(") + (a.IsSet() ? a.c_str() : "null") + "," +
           (b.IsSet() ? b.c_str() : "null") + "," + std::to_string(c) + ");";
    return b;
  }
  // Leaves the log alone and shows its effect only in sum.
  void Four(int a, int b, int c, int d) { sum = a + b + c + d; }
  void Six(vix::PoolString a, const vix::PoolString& b, int c, float d, float e, bool f) {
    log += std::string("Six(") + (a.IsSet() ? a.c_str() : "null") + "," + (b.IsSet() ? b.c_str() : "null") +
           "," + std::to_string(c) + "," + std::to_string(d) + "," + std::to_string(e) + "," +
           (f ? "true" : "false") + ");";
  }
  vix::TVector3<float> Vector() const { return vix::TVector3<float>(1, 2, 3); }
  FunctorTarget* Self() { return this; }
  // Stores the pointer without owning it.
  void Take(FunctorTarget* other) { taken = other; }
  virtual void Hook() { log += "base hook;"; }

  mutable std::string log;
  int sum = 0;
  FunctorTarget* taken = nullptr;
};

// Registers no functor of its own. Whatever the tests find through this class comes from the
// description of its parent.
class DerivedFunctorTarget : public vix::rtti::RTTI<DerivedFunctorTarget, FunctorTarget> {
public:
  void Hook() override { log += "derived hook;"; }
};

void FunctorTarget::Describe() {
  using vix::reflect::MakeObjectFunctor;
  auto& d = GetClassStatic()->Description();
  d.AddFunctor("None", MakeObjectFunctor(&FunctorTarget::None));
  d.AddFunctor("One", MakeObjectFunctor(&FunctorTarget::One));
  d.AddFunctor("Two", MakeObjectFunctor(&FunctorTarget::Two));
  d.AddFunctor("Three", MakeObjectFunctor(&FunctorTarget::Three));
  d.AddFunctor("Four", MakeObjectFunctor(&FunctorTarget::Four));
  d.AddFunctor("Six", MakeObjectFunctor(&FunctorTarget::Six));
  d.AddFunctor("Vector", MakeObjectFunctor(&FunctorTarget::Vector));
  d.AddFunctor("Self", MakeObjectFunctor(&FunctorTarget::Self));
  d.AddFunctor("Take", MakeObjectFunctor(&FunctorTarget::Take));
  // A pointer to a virtual member dispatches on the object it is called with, so this one entry
  // serves the overrides in derived classes as well.
  d.AddFunctor("Hook", MakeObjectFunctor(&FunctorTarget::Hook));
}

} // namespace vixtest

VIX_RTTI_IMPLEMENT(vixtest::FunctorTarget, "FunctorTarget");
VIX_RTTI_IMPLEMENT(vixtest::DerivedFunctorTarget, "DerivedFunctorTarget");

namespace {

using namespace vixtest;
using vix::reflect::BidirectionalSerializer;
using vix::reflect::IInvokation;
using vix::reflect::IObjectFunctor;

class ObjectFunctorTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { InitializeClassesOnce(); }

  // Starts at the derived class on purpose: each successful look-up then also proves the step up
  // to the parent's description.
  static const IObjectFunctor* Find(const char* name) {
    return DerivedFunctorTarget::GetClassStatic()->Description().FindFunctor(name);
  }

  // Calls the functor with the arguments given as tokens; the result's tokens.
  static std::vector<Token> Call(vix::Object* target, const char* name,
                                 const std::vector<Token>& arguments) {
    const IObjectFunctor* functor = Find(name);
    EXPECT_NE(functor, nullptr) << name;
    // The caller owns the argument block, so it is held in a unique_ptr until the call is over.
    std::unique_ptr<IInvokation> call(functor->CreateInvokation());
    EXPECT_EQ(call->GetNumParameters(), int(arguments.size()));
    TokenDeserializer reader(arguments);
    BidirectionalSerializer in(reader);
    // All parameters share one reader, so parameter i takes the i-th token. A kind that does not
    // match clears the flag checked after the loop.
    for (int i = 0; i < int(arguments.size()); ++i)
      call->ApplyParam(in, i);
    EXPECT_TRUE(in.Succeeded());
    RecordingSerializer writer;
    BidirectionalSerializer out(writer);
    // The result is written into the recorder during the call. A void member writes nothing, which
    // gives an empty token list.
    functor->Invoke(target, call.get(), &out);
    EXPECT_TRUE(out.Succeeded());
    return writer.tokens;
  }
};

TEST_F(ObjectFunctorTest, ArgumentsMoveInAndResultsOutThroughTheirTypesBindings) {
  DerivedFunctorTarget target;
  EXPECT_TRUE(Call(&target, "None", {}).empty());
  EXPECT_EQ(Call(&target, "One", {Number("int", 7)}), std::vector<Token>{Number("int", 70)});
  // The bool token 0 selects the negated branch, so 1.5 comes back as -1.5.
  EXPECT_EQ(Call(&target, "Two", {Number("float", 1.5), Number("bool", 0)}),
            std::vector<Token>{Number("float", -1.5)});
  EXPECT_EQ(Call(&target, "Three", {Text("a"), Text("b"), Number("int", 3)}),
            std::vector<Token>{Text("b")});
  Call(&target, "Four", {Number("int", 1), Number("int", 2), Number("int", 3), Number("int", 4)});
  EXPECT_EQ(target.sum, 10);
  // A vector result travels as three separate float tokens, in the order of its components.
  EXPECT_EQ(Call(&target, "Vector", {}),
            (std::vector<Token>{Number("float", 1), Number("float", 2), Number("float", 3)}));
  EXPECT_EQ(Call(&target, "Self", {}), std::vector<Token>{Ref(&target)});
  FunctorTarget other;
  Call(&target, "Take", {Ref(&other)});
  EXPECT_EQ(target.taken, &other);
  // Four, Vector, Self and Take write no log entry, so the log holds just the first four calls.
  EXPECT_EQ(target.log, "None;One(7);Two;Three(a,b,3);");
}

TEST_F(ObjectFunctorTest, SixParametersOfMixedTypesArriveInOrder) {
  DerivedFunctorTarget target;
  Call(&target, "Six",
       {Text("lower"), Text("walk"), Number("int", 2), Number("float", 1.5), Number("float", 0.25),
        Number("bool", 1)});
  // std::to_string prints a float with six decimals, so 1.5 becomes 1.500000 and 0.25 becomes
  // 0.250000.
  EXPECT_EQ(target.log, "Six(lower,walk,2,1.500000,0.250000,true);");
  // Arguments left out keep their fresh values.
  target.log.clear();
  // No ApplyParam follows here, so the member sees the values the new block was made with.
  std::unique_ptr<IInvokation> call(Find("Six")->CreateInvokation());
  EXPECT_EQ(call->GetNumParameters(), 6);
  Find("Six")->Invoke(&target, call.get());
  EXPECT_EQ(target.log, "Six(null,null,0,0.000000,0.000000,false);");
}

TEST_F(ObjectFunctorTest, ParametersStartZeroOrEmpty) {
  DerivedFunctorTarget target;
  const IObjectFunctor* functor = Find("Three");
  std::unique_ptr<IInvokation> call(functor->CreateInvokation());
  functor->Invoke(&target, call.get());
  EXPECT_EQ(target.log, "Three(null,null,0);");
  // Starts from a non-null pointer, so that the null found afterwards must have come from the
  // untouched parameter.
  target.taken = &target;
  std::unique_ptr<IInvokation> take(Find("Take")->CreateInvokation());
  Find("Take")->Invoke(&target, take.get());
  EXPECT_EQ(target.taken, nullptr);
}

TEST_F(ObjectFunctorTest, WithoutAResultSerializerTheResultIsDropped) {
  DerivedFunctorTarget target;
  std::unique_ptr<IInvokation> call(Find("One")->CreateInvokation());
  // The member still runs, with its parameter at 0. Its return value has nowhere to go and is
  // dropped.
  Find("One")->Invoke(&target, call.get(), nullptr);
  EXPECT_EQ(target.log, "One(0);");
  EXPECT_FALSE(Find("One")->GetFlag());
}

TEST_F(ObjectFunctorTest, AVirtualMemberReachesTheOverride) {
  FunctorTarget base;
  DerivedFunctorTarget derived;
  Call(&base, "Hook", {});
  Call(&derived, "Hook", {});
  EXPECT_EQ(base.log, "base hook;");
  EXPECT_EQ(derived.log, "derived hook;");
}

TEST_F(ObjectFunctorTest, AParameterBeyondTheSignatureOrOfTheWrongKindFailsTheTransfer) {
  std::unique_ptr<IInvokation> call(Find("One")->CreateInvokation());
  // For a functor with one int, index 1 lies just past the signature and -1 before it. The last
  // case uses the valid index 0 but offers text where an int is expected.
  struct Case {
    std::vector<Token> input;
    int index;
  } cases[] = {{{Number("int", 1)}, 1}, {{Number("int", 1)}, -1}, {{Text("x")}, 0}};
  for (const Case& c : cases) {
    // Each case needs a fresh reader and flag, because a flag once cleared stays cleared and would
    // hide a later success.
    TokenDeserializer reader(c.input);
    BidirectionalSerializer in(reader);
    call->ApplyParam(in, c.index);
    EXPECT_FALSE(in.Succeeded()) << c.index;
  }
}

TEST_F(ObjectFunctorTest, FunctorsAreFoundByNameInTheClassAndItsParents) {
  EXPECT_NE(Find("One"), nullptr);
  EXPECT_EQ(Find("Missing"), nullptr);
  // The look-up climbs from a class to its parents and does not descend: the base class does not
  // see what a derived class registered.
  EXPECT_EQ(vix::Object::GetClassStatic()->Description().FindFunctor("One"), nullptr);
}

TEST_F(ObjectFunctorTest, InvokingOnAnObjectOfAnotherClassStops) {
  // The block is valid, so the stop can come only from the target object, whose class is a parent
  // of the one the functor was made for.
  std::unique_ptr<IInvokation> call(Find("None")->CreateInvokation());
  EXPECT_DEATH(
      {
        vix::Object plain;
        Find("None")->Invoke(&plain, call.get());
      },
      AssertCondition("MakePointer<TargetType>::Apply(result)"));
}

} // namespace
