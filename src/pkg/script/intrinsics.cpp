/*
 * Provides the objects and functions that script statements reach by name. A statement's object
 * name is taken apart into a Prepared and looked up by Find, which yields one of two built-in
 * executors, an application object, or something reached through the current self context. The
 * executors' Describe methods register the functors that can be called on them. The flow-control
 * functors act on the player of the current run context, while the Math ones work on their
 * arguments and the random generator alone.
 */
#include "pkg/ent/entity.h"
#include "pkg/ent/scene.h"
#include "pkg/script/script.h"
#include "vix/application/app_context.h"
#include "vix/application/application.h"
#include "vix/kernel/debug.h"
#include "vix/kernel/random.h"
#include "vix/object/ObjectClass.h"
#include "vix/reflect/ObjectFunctor.h"
#include "vix/reflect/SerializeMath.h"

#include <cmath>
#include <string>

namespace vix::script {

namespace {

// The class check has to pass before the static_cast, which checks nothing itself; null and
// objects of other classes give null.
ent::Entity* AsEntity(Object* object) {
  if (object == nullptr || !ent::Entity::GetClassStatic()->Cast(object))
    return nullptr;
  return static_cast<ent::Entity*>(object);
}

// The functor name serves only the error message. The context's player is returned untested, so
// callers check the pointer before using it.
ScriptPlayer* CurrentPlayer(const char* functor) {
  ScriptRunContext* context = ScriptRunContext::GetContext();
  if (context == nullptr) {
    vixprintf("ERROR: Script:%s needs a running script\n", functor);
    return nullptr;
  }
  return context->mpPlayer;
}

// Pi / 180 cut to six decimals: 180 degrees become 3.14154.
constexpr float kDegreesToRadians = 0.017453f;

} // namespace

// Draws above 30002 are thrown away so that, for draws from 0 up, each step of the result stands
// for exactly three of them: 0 to 2 give 0.0, and 30000 to 30002 give 10000 / 10000 = 1.0. Both
// ends can occur, in steps of 0.0001.
float RandFloat() {
  int n = Rand();
  while (n > 30002)
    n = Rand();
  return float(n / 3) / 10000.0f;
}

Object* IntrinsicNameResolver::Resolve(PieceString name) { return Find(Prepared(name)); }

// Does the text work of a lookup once, leaving Find to switch on the kind. muComponent is the
// offset in mText where the class name starts: "Door.Lock" gives the entity "Door" and offset 5,
// and "Entity.Lock" gives offset 7. An offset of 0 means there is no component part.
IntrinsicNameResolver::Prepared::Prepared(PieceString name) : mText(name.data(), name.length()) {
  const PieceString text(mText.c_str(), mText.size());
  if (text == PieceString("Script")) {
    meKind = Kind::kScript;
  } else if (text == PieceString("Math")) {
    meKind = Kind::kMath;
  } else if (text == PieceString("Application")) {
    meKind = Kind::kApplication;
  } else if (text == PieceString("Invokation")) {
    meKind = Kind::kInvokation;
  } else if (text == PieceString("Scene")) {
    meKind = Kind::kScene;
  } else if (mText.size() >= 6 && PieceString(mText.c_str(), 6) == PieceString("Entity")) {
    // Only the first six characters were compared, so "Entity2" also means self; a component is
    // recognised only when a dot follows directly.
    const bool component = mText.size() > 6 && mText[6] == '.';
    meKind = component ? Kind::kSelfComponent : Kind::kSelf;
    muComponent = component ? 7 : 0;
  } else {
    const size_t dot = mText.find('.');
    meKind = dot == std::string::npos ? Kind::kEntity : Kind::kEntityComponent;
    mEntity = AddPooledString(PieceString(mText.c_str(), dot == std::string::npos ? mText.size() : dot));
    muComponent = dot == std::string::npos ? 0 : dot + 1;
  }
  if (meKind == Kind::kSelfComponent || meKind == Kind::kEntityComponent)
    mpComponent = rtti::Class::FindClass(PieceString(mText.c_str() + muComponent, mText.size() - muComponent));
}

// The built-in and application names are answered first because they need no self context. The
// other kinds start from the self object, and a failure on the way gives null, which PushFunction
// turns into a failed compile.
Object* IntrinsicNameResolver::Find(const Prepared& name) {
  using Kind = Prepared::Kind;
  switch (name.meKind) {
    case Kind::kScript:
      return &ScriptIntrinsicExecutor::Instance();
    case Kind::kMath:
      return &MathIntrinsicExecutor::Instance();
    case Kind::kApplication: {
      Application* application = AppContextStack::GetRef().GetCurrentApplication();
      // The cast yields null when the running application is not also an Object.
      return application != nullptr ? dynamic_cast<Object*>(application) : nullptr;
    }
    case Kind::kInvokation: {
      Application* application = AppContextStack::GetRef().GetCurrentApplication();
      return application != nullptr ? application->GetInvokationContext() : nullptr;
    }
    default:
      break;
  }
  // A class not known when the name was taken apart is asked for again.
  auto component = [&name](ent::Entity* entity) -> Object* {
    if (entity == nullptr)
      return nullptr;
    rtti::Class* clazz = name.mpComponent;
    if (clazz == nullptr)
      clazz = rtti::Class::FindClass(
          PieceString(name.mText.c_str() + name.muComponent, name.mText.size() - name.muComponent));
    return clazz != nullptr ? entity->GetComponentByClass(clazz) : nullptr;
  };
  ScriptSelfContext* context = ScriptSelfContext::GetContext();
  Object* self = context != nullptr ? context->GetSelf() : nullptr;
  ent::Entity* self_entity = AsEntity(self);
  if (name.meKind == Kind::kScene) {
    if (self_entity == nullptr || self_entity->GetSceneInst() == nullptr) {
      vixprintf("ERROR: Could not resolve 'Scene' in scripts!\n");
      return nullptr;
    }
    return self_entity->GetSceneInst();
  }
  if (name.meKind == Kind::kSelf || name.meKind == Kind::kSelfComponent) {
    if (context == nullptr) {
      vixprintf("ERROR: ScriptSelfContext needed to resolve 'Entity' in scripts!\n");
      return nullptr;
    }
    if (self == nullptr) {
      vixprintf("ERROR: Could not resolve 'Entity' in scripts!\n");
      return nullptr;
    }
    // A self that is not an Entity has no components to search, so it is returned itself even when
    // the name has a component part.
    if (name.meKind == Kind::kSelfComponent && self_entity != nullptr)
      return component(self_entity);
    return self;
  }
  if (context == nullptr) {
    std::string cut(name.mText, 0, 128);
    vixprintf("ERROR: ScriptSelfContext needed to resolve '%s' in scripts!\n", cut.c_str());
    return nullptr;
  }
  // Other entities are looked up by name in the scene of the self entity, so self must be an
  // Entity that belongs to one.
  if (self_entity == nullptr || self_entity->GetSceneInst() == nullptr) {
    vixprintf("ERROR: IntrinsicNameResolver: failed to resolve name\n");
    return nullptr;
  }
  ent::Entity* entity = self_entity->GetSceneInst()->FindEntity(name.mEntity);
  return name.meKind == Kind::kEntity ? entity : component(entity);
}

// Script

ScriptIntrinsicExecutor& ScriptIntrinsicExecutor::Instance() {
  // Built at the first call and the same object from then on, so a compiled call can keep its
  // address as target.
  static ScriptIntrinsicExecutor sInstance;
  return sInstance;
}

// These strings are what a statement writes after the colon, as in "Script:StopIf(...)". The
// compiler finds a functor by this name and takes the parameter count from it, so a changed name
// or signature stops existing scripts from compiling.
void ScriptIntrinsicExecutor::Describe() {
  auto& d = GetClassStatic()->Description();
  using reflect::MakeObjectFunctor;
  d.AddFunctor("Print", MakeObjectFunctor(&ScriptIntrinsicExecutor::Print));
  d.AddFunctor("Not", MakeObjectFunctor(&ScriptIntrinsicExecutor::Not));
  d.AddFunctor("StopIf", MakeObjectFunctor(&ScriptIntrinsicExecutor::StopIf));
  d.AddFunctor("GotoIf", MakeObjectFunctor(&ScriptIntrinsicExecutor::GotoIf));
  d.AddFunctor("Goto", MakeObjectFunctor(&ScriptIntrinsicExecutor::Goto));
  d.AddFunctor("Precondition", MakeObjectFunctor(&ScriptIntrinsicExecutor::Precondition));
  d.AddFunctor("Stop", MakeObjectFunctor(&ScriptIntrinsicExecutor::Stop));
  d.AddFunctor("Wait", MakeObjectFunctor(&ScriptIntrinsicExecutor::Wait));
  d.AddFunctor("IntToReal", MakeObjectFunctor(&ScriptIntrinsicExecutor::IntToReal));
  d.AddFunctor("CompareString", MakeObjectFunctor(&ScriptIntrinsicExecutor::CompareString));
}

void ScriptIntrinsicExecutor::Print(PoolString text) {
  // A text whose read failed holds nothing: an empty line, not a null for "%s".
  vixprintf("%s\n", text.c_str() != nullptr ? text.c_str() : "");
}
bool ScriptIntrinsicExecutor::Not(bool value) { return !value; }
void ScriptIntrinsicExecutor::StopIf(bool condition) {
  // The player is fetched before the condition is tested, so a missing run context is reported
  // even when the condition is false.
  if (ScriptPlayer* player = CurrentPlayer("StopIf"); player != nullptr && condition)
    player->Stop();
}
void ScriptIntrinsicExecutor::GotoIf(bool condition, float time) {
  if (ScriptPlayer* player = CurrentPlayer("GotoIf"); player != nullptr && condition)
    player->Goto(time);
}
void ScriptIntrinsicExecutor::Goto(float time) {
  if (ScriptPlayer* player = CurrentPlayer("Goto"))
    player->Goto(time);
}
void ScriptIntrinsicExecutor::Precondition(bool condition) {
  if (ScriptPlayer* player = CurrentPlayer("Precondition"); player != nullptr && !condition)
    player->Stop();
}
void ScriptIntrinsicExecutor::Stop() {
  if (ScriptPlayer* player = CurrentPlayer("Stop"))
    player->Stop();
}
// Unlike StopIf and GotoIf, this passes the condition on whether true or false and leaves the
// decision to the player.
void ScriptIntrinsicExecutor::Wait(bool condition) {
  if (ScriptPlayer* player = CurrentPlayer("Wait"))
    player->Wait(condition);
}
float ScriptIntrinsicExecutor::IntToReal(int value) { return float(value); }
bool ScriptIntrinsicExecutor::CompareString(PoolString a, PoolString b) {
  return ConstString(a).Piece() == ConstString(b).Piece();
}

// Math

MathIntrinsicExecutor& MathIntrinsicExecutor::Instance() {
  static MathIntrinsicExecutor sInstance;
  return sInstance;
}

void MathIntrinsicExecutor::Describe() {
  auto& d = GetClassStatic()->Description();
  using M = MathIntrinsicExecutor;
  using reflect::MakeObjectFunctor;
  d.AddFunctor("RandFloat", MakeObjectFunctor(&M::RandFloat));
  d.AddFunctor("RandFloatRange", MakeObjectFunctor(&M::RandFloatRange));
  d.AddFunctor("RandVector3", MakeObjectFunctor(&M::RandVector3));
  d.AddFunctor("SubtractVector3", MakeObjectFunctor(&M::SubtractVector3));
  d.AddFunctor("AddVector3", MakeObjectFunctor(&M::AddVector3));
  d.AddFunctor("NormalVector3", MakeObjectFunctor(&M::NormalVector3));
  d.AddFunctor("ScaleVector3", MakeObjectFunctor(&M::ScaleVector3));
  d.AddFunctor("DistanceVector3", MakeObjectFunctor(&M::DistanceVector3));
  d.AddFunctor("Less", MakeObjectFunctor(&M::Less));
  d.AddFunctor("YUpFromBankAngle", MakeObjectFunctor(&M::YUpFromBankAngle));
  d.AddFunctor("ZUpFromSpinAngle", MakeObjectFunctor(&M::ZUpFromSpinAngle));
  d.AddFunctor("Add", MakeObjectFunctor(&M::Add));
  d.AddFunctor("Add4", MakeObjectFunctor(&M::Add4));
  d.AddFunctor("Subtract", MakeObjectFunctor(&M::Subtract));
  d.AddFunctor("GetX", MakeObjectFunctor(&M::GetX));
  d.AddFunctor("GetY", MakeObjectFunctor(&M::GetY));
  d.AddFunctor("GetZ", MakeObjectFunctor(&M::GetZ));
}

float MathIntrinsicExecutor::RandFloat() { return script::RandFloat(); }
// A reversed range is reported and gives the minimum without drawing a number. Otherwise the draw
// is scaled into the range, both ends included: 2 to 6 with a draw of 0.25 gives 3.
float MathIntrinsicExecutor::RandFloatRange(float minimum, float maximum) {
  if (maximum < minimum) {
    vixprintf("ERROR: Math:RandFloatRange: max %f is below min %f\n", double(maximum),
              double(minimum));
    return minimum;
  }
  return minimum + script::RandFloat() * (maximum - minimum);
}
// Each component lies between minus and plus its extent. The draws are separate statements to fix
// their order as z, y, x; as constructor arguments their order would be unspecified, and the same
// random sequence could give another vector. A negative extent of -1 asks for the range 1 to -1,
// which is reported and gives 1.
TVector3<float> MathIntrinsicExecutor::RandVector3(TVector3<float> extent) {
  float z = RandFloatRange(-extent.z, extent.z);
  float y = RandFloatRange(-extent.y, extent.y);
  float x = RandFloatRange(-extent.x, extent.x);
  return TVector3<float>(x, y, z);
}
TVector3<float> MathIntrinsicExecutor::SubtractVector3(TVector3<float> a, TVector3<float> b) {
  return a - b;
}
TVector3<float> MathIntrinsicExecutor::AddVector3(TVector3<float> a, TVector3<float> b) {
  return a + b;
}
TVector3<float> MathIntrinsicExecutor::NormalVector3(TVector3<float> v) { return v.Normal(); }
TVector3<float> MathIntrinsicExecutor::ScaleVector3(TVector3<float> v, float s) { return v * s; }
float MathIntrinsicExecutor::DistanceVector3(TVector3<float> a, TVector3<float> b) {
  return (a - b).Mag();
}
bool MathIntrinsicExecutor::Less(float a, float b) { return a < b; }
// Takes degrees and returns a unit vector in the XY plane: 0 gives (0, 1, 0), and 90 gives nearly
// (1, 0, 0).
TVector3<float> MathIntrinsicExecutor::YUpFromBankAngle(float angle) {
  float r = angle * kDegreesToRadians;
  return TVector3<float>(std::sin(r), std::cos(r), 0.0f);
}
// The same turn in the XZ plane: 0 gives (0, 0, 1), and 90 gives nearly (1, 0, 0).
TVector3<float> MathIntrinsicExecutor::ZUpFromSpinAngle(float angle) {
  float r = angle * kDegreesToRadians;
  return TVector3<float>(std::sin(r), 0.0f, std::cos(r));
}
float MathIntrinsicExecutor::Add(float a, float b) { return a + b; }
// The grouping matters because floats round at each step: 1e8, -1e8, 1, 0 gives 1 in this order,
// but adding -1e8 and 1 first would lose the 1 and give 0.
float MathIntrinsicExecutor::Add4(float a, float b, float c, float d) { return ((a + b) + c) + d; }
float MathIntrinsicExecutor::Subtract(float a, float b) { return a - b; }
float MathIntrinsicExecutor::GetX(TVector3<float> v) { return v.x; }
float MathIntrinsicExecutor::GetY(TVector3<float> v) { return v.y; }
float MathIntrinsicExecutor::GetZ(TVector3<float> v) { return v.z; }

} // namespace vix::script

VIX_RTTI_IMPLEMENT(vix::script::ScriptIntrinsicExecutor, "ScriptIntrinsicExecutor");
VIX_RTTI_IMPLEMENT(vix::script::MathIntrinsicExecutor, "MathIntrinsicExecutor");
