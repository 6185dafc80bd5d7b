// Script-callable functors over member functions of reflected classes.
//
// ObjectFunctor<F> wraps a pointer to a const or non-const member function
// with up to six parameters, with or without a result. Its invocation holds
// one value per parameter (decayed: a `const PoolString&` parameter is held
// as a PoolString), each starting at its fresh value (zero, null or empty),
// and moves them through a bidirectional serializer with the transfer routine
// of their type. Invoke calls the function on the target object (a virtual
// function reaches the override of the object's class) and writes the result
// through the same transfer routine when a result serializer is given.
#pragma once

#include "vix/kernel/assert.h"
#include "vix/reflect/BidirectionalSerializer.h"
#include "vix/reflect/IObjectFunctor.h"
#include "vix/reflect/PropertyClass.h"
#include "vix/rtti/RTTI.h"

#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace vix::reflect {

// The argument block of a functor with the given parameter types.
template <typename... Params> class Invokation final : public IInvokation {
public:
  using Tuple = std::tuple<Params...>;

  Invokation() : mParams(FreshValue<Params>()...) {}

  int GetNumParameters() const override { return int(sizeof...(Params)); }

  void ApplyParam(BidirectionalSerializer& bidi, int index) override {
    if (index < 0 || index >= int(sizeof...(Params))) {
      bidi.Fail();
      return;
    }
    Apply(bidi, index, std::index_sequence_for<Params...>());
  }

  void* GetParamAddress() override { return &mParams; }

  const Tuple& Values() const { return mParams; }
  Tuple& Values() { return mParams; }

private:
  template <size_t... I>
  void Apply(BidirectionalSerializer& bidi, int index, std::index_sequence<I...>) {
    ((int(I) == index ? TransferValue(std::get<I>(mParams), bidi) : void()), ...);
  }

  Tuple mParams;
};

namespace detail {

template <typename F> struct MemberFunctionTraits;

template <typename R, typename C, typename... A> struct MemberFunctionTraits<R (C::*)(A...)> {
  using Result = R;
  using ClassType = C;
  using Target = C*;
  using InvokationType = Invokation<std::decay_t<A>...>;
  static constexpr size_t kArity = sizeof...(A);
};

template <typename R, typename C, typename... A>
struct MemberFunctionTraits<R (C::*)(A...) const> {
  using Result = R;
  using ClassType = C;
  using Target = const C*;
  using InvokationType = Invokation<std::decay_t<A>...>;
  static constexpr size_t kArity = sizeof...(A);
};

} // namespace detail

template <typename F> class ObjectFunctor final : public IObjectFunctor {
  using Traits = detail::MemberFunctionTraits<F>;
  using ClassType = typename Traits::ClassType;
  using Result = typename Traits::Result;
  using InvokationType = typename Traits::InvokationType;
  static_assert(Traits::kArity <= 6, "functors take at most six parameters");
  static_assert(std::is_base_of_v<Object, ClassType>, "functors bind members of reflected classes");

public:
  explicit ObjectFunctor(F function) : mFunction(function) { VIX_ASSERT(function != nullptr); }

  // The object must be of the function's class (or derived from it) and the
  // invocation one made by this functor's CreateInvokation.
  void Invoke(Object* object, const IInvokation* invokation,
              BidirectionalSerializer* result = nullptr) const override {
    ClassType* self = rtti::downcast<ClassType*>(object);
    VIX_ASSERT(self != nullptr);
    // Invokation is final: the exact type says what a cross-cast would,
    // without the walk of the class hierarchy on every call.
    const auto* call = invokation != nullptr && typeid(*invokation) == typeid(InvokationType)
                           ? static_cast<const InvokationType*>(invokation)
                           : nullptr;
    VIX_ASSERT(call != nullptr);
    std::apply(
        [&](const auto&... params) {
          if constexpr (std::is_void_v<Result>) {
            (self->*mFunction)(params...);
          } else {
            std::decay_t<Result> value = (self->*mFunction)(params...);
            if (result != nullptr)
              TransferValue(value, *result);
          }
        },
        call->Values());
  }

  IInvokation* CreateInvokation() const override { return new InvokationType(); }

private:
  F mFunction;
};

// Builds the functor for a member function; the description takes ownership
// when it is registered with AddFunctor.
template <typename F> IObjectFunctor* MakeObjectFunctor(F function) {
  return new ObjectFunctor<F>(function);
}

} // namespace vix::reflect
