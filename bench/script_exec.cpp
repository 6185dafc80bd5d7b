// A compiled statement of nested "Math" calls run over and over, against the
// same functors invoked directly with prepared invocations, results passed
// on by hand.
#include "pkg/script/script.h"
#include "vix/reflect/BidirectionalSerializer.h"
#include "vix/reflect/ObjectFunctor.h"
#include "vix/rtti/Class.h"

#include <benchmark/benchmark.h>
#include <tuple>

namespace {

using vix::TVector3;
using vix::script::MathIntrinsicExecutor;

// Both benchmarks evaluate the same five nested calls kRuns times per iteration, so a reported 1
// ms means 10 ns per statement. One compiles the text once and times only Execute; the other fills
// an argument block per functor and invokes them in dependency order. Setup stays outside the
// timed loops on both sides, which leaves the script's own overhead as the difference.
constexpr int kRuns = 100000;
// The literals are repeated by hand in BM_DirectInvoke, so a change here has to be made there too.
constexpr const char* kStatement =
    "Math:DistanceVector3(Math:AddVector3(1 2 3, Math:ScaleVector3(4 5 6, Math:Add(0.5, 0.25))), "
    "Math:NormalVector3(0 3 4))";

void Initialize() {
  // The static's initialiser runs once per process, however often the benchmarks and their
  // repetitions call this.
  static bool sDone = [] {
    vix::rtti::Class::InitializeClasses();
    return true;
  }();
  (void)sDone;
}

void BM_CompiledStatement(benchmark::State& state) {
  Initialize();
  vix::script::IntrinsicNameResolver resolver;
  vix::script::CompiledScript script;
  if (!vix::script::CompileScript(&resolver, kStatement, &script)) {
    state.SkipWithError("the statement did not compile");
    return;
  }
  for (auto _ : state)
    for (int i = 0; i < kRuns; ++i)
      benchmark::DoNotOptimize(script.Execute());
}
BENCHMARK(BM_CompiledStatement)->Unit(benchmark::kMillisecond)->Repetitions(vixbench::Repetitions(5))->ReportAggregatesOnly(true);

// The cast is unchecked: P must be exactly the functor's parameter types, such as V, float for
// ScaleVector3, or the values are read with the wrong layout.
template <typename... P> vix::reflect::Invokation<P...>& As(vix::reflect::IInvokation* call) {
  return *static_cast<vix::reflect::Invokation<P...>*>(call);
}

// The same calls through IObjectFunctor::Invoke: each result is taken from
// hand to the parent's argument block instead of through the result buffer.
void BM_DirectInvoke(benchmark::State& state) {
  Initialize();
  auto& math = MathIntrinsicExecutor::Instance();
  const auto& d = MathIntrinsicExecutor::GetClassStatic()->Description();
  using V = TVector3<float>;
  struct Call {
    const vix::reflect::IObjectFunctor* functor;
    vix::reflect::IInvokation* invokation;
  };
  // The name must be one the class describes, as the functor is used at once. The caller owns the
  // invocation.
  auto make = [&](const char* name) {
    const auto* f = d.FindFunctor(name);
    return Call{f, f->CreateInvokation()};
  };
  Call add = make("Add"), scale = make("ScaleVector3"), add3 = make("AddVector3"),
       normal = make("NormalVector3"), distance = make("DistanceVector3");
  // Only the literal arguments are set here; those that come from another call are stored inside
  // the loop.
  std::get<0>(As<float, float>(add.invokation).Values()) = 0.5f;
  std::get<1>(As<float, float>(add.invokation).Values()) = 0.25f;
  std::get<0>(As<V, float>(scale.invokation).Values()) = V(4, 5, 6);
  std::get<0>(As<V, V>(add3.invokation).Values()) = V(1, 2, 3);
  std::get<0>(As<V>(normal.invokation).Values()) = V(0, 3, 4);
  // These references point into the invocations' own storage, so they hold until the invocations
  // are deleted.
  auto& scale_args = As<V, float>(scale.invokation).Values();
  auto& add3_args = As<V, V>(add3.invokation).Values();
  auto& distance_args = As<V, V>(distance.invokation).Values();
  // The values each call hands to its parent, worked out once.
  const float sum = math.Add(0.5f, 0.25f);
  const V scaled = math.ScaleVector3(V(4, 5, 6), sum);
  const V added = math.AddVector3(V(1, 2, 3), scaled);
  const V normalised = math.NormalVector3(V(0, 3, 4));
  for (auto _ : state) {
    for (int i = 0; i < kRuns; ++i) {
      add.functor->Invoke(&math, add.invokation);
      // The value is the same in each run, but storing it again keeps the cost of passing a result
      // to the parent in the measurement.
      std::get<1>(scale_args) = sum;
      scale.functor->Invoke(&math, scale.invokation);
      std::get<1>(add3_args) = scaled;
      add3.functor->Invoke(&math, add3.invokation);
      std::get<0>(distance_args) = added;
      normal.functor->Invoke(&math, normal.invokation);
      std::get<1>(distance_args) = normalised;
      distance.functor->Invoke(&math, distance.invokation);
      benchmark::DoNotOptimize(distance_args);
    }
  }
  // The functors come from the class description and are not deleted, only the invocations made
  // for this benchmark.
  for (Call* c : {&add, &scale, &add3, &normal, &distance})
    delete c->invokation;
}
BENCHMARK(BM_DirectInvoke)->Unit(benchmark::kMillisecond)->Repetitions(vixbench::Repetitions(5))->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
