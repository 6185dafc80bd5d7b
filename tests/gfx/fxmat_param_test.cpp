// FX material parameters: the registered classes, the instance record, value
// texts, binding through the target's setters, engine value functions and
// the values the engine supplies by semantic.
#include "fxmat_support.h"

#include "../testing/death.h"
#include "vix/kernel/fixed_string.h"
#include "vix/kernel/system_timer.h"
#include "vix/lev2/gfx/gfxmaterial_fxengine.h"
#include "vix/lev2/gfx/gfxmaterial_fxparam.h"
#include "vix/math/proptypes.h"
#include "vix/rtti/Class.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace vix::lev2;
using vix::TMatrix4;
using vix::TVector2;
using vix::TVector3;
using vix::TVector4;
using vixtest::FxRecordingTarget;

// Made-up addresses that serve as identities: the tests compare them and must not read through
// them, as no record lies there.
const auto* kParamA = reinterpret_cast<const FxShaderParam*>(0x1000);
const auto* kParamB = reinterpret_cast<const FxShaderParam*>(0x2000);

// Copies the 16 elements in storage order, the form in which the recording target keeps a bound
// matrix.
std::vector<float> FxTestMatrixValues(const TMatrix4<float>& m) {
  return std::vector<float>(m.GetArray(), m.GetArray() + 16);
}

// Builds the expected class list from the type suffixes: one root plus three classes for each of
// seven types, 1 + 7 x 3 = 22. Only the artist and engine classes can be created by name.
TEST(FxParamTest, ClassesAreRegisteredWithTheirParentsAndFactories) {
  struct Case {
    std::string name, parent;
    bool factory;
  };
  std::vector<Case> cases = {{"FxParamBase", "Object", false}};
  for (std::string suffix : {"Float", "Float2", "Float3", "Float4", "Matrix4", "Texture", "String"}) {
    cases.push_back({"FxParam" + suffix, "FxParamBase", false});
    cases.push_back({"FxParamArtist" + suffix, "FxParam" + suffix, true});
    cases.push_back({"FxParamEngine" + suffix, "FxParam" + suffix, true});
  }
  // Keeps the loop below from passing over a shortened list; a new suffix changes this number by
  // three.
  ASSERT_EQ(cases.size(), 22u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vix::rtti::Class* cls = vix::rtti::Class::FindClass(vix::ConstString(c.name.c_str()));
    // These two checks are ASSERTs because the following lines use the class and its parent.
    ASSERT_NE(cls, nullptr);
    ASSERT_NE(cls->Parent(), nullptr);
    EXPECT_EQ(cls->Parent()->Name().c_str(), c.parent);
    EXPECT_EQ(cls->HasFactory(), c.factory);
    if (c.factory) {
      std::unique_ptr<vix::rtti::ICastable> made(cls->CreateObject());
      ASSERT_NE(made, nullptr);
      // Compares the object's own class, so a factory that made an object of the parent or of a
      // sibling class would fail.
      EXPECT_EQ(made->GetClass(), cls);
    }
  }
  // The loop works with names only; this ties a name to its template argument, Float4 to
  // TVector4<float>.
  EXPECT_EQ(GfxMaterialFxParamArtist<TVector4<float>>::GetClassStatic()->Name(),
            vix::ConstString("FxParamArtistFloat4"));
  EXPECT_EQ(GfxMaterialFxParamEngine<std::string>::GetClassStatic()->Parent(),
            GfxMaterialFxParam<std::string>::GetClassStatic());
}

TEST(FxParamTest, InstanceAndParameterDefaults) {
  FxParamInstance instance;
  EXPECT_EQ(instance.mInstanceName, "");
  EXPECT_EQ(instance.mSemantic, "");
  EXPECT_EQ(instance.miReserved, 25);
  EXPECT_EQ(instance.mpParameter, nullptr);
  // A new instance starts in mode 3, the one that binds in every pass.
  EXPECT_EQ(instance.miBindMode, 3);
  // Stamps are made of a target index and a frame counter, which are not negative for small
  // indexes, so -1 matches none of them and the parameter counts as not yet bound.
  EXPECT_EQ(instance.miStamp, -1);

  GfxMaterialFxParamArtist<float> artist;
  // Enabled is the default even without an instance; it does not tell whether the parameter is
  // joined to a shader.
  EXPECT_TRUE(artist.IsEnabled());
  EXPECT_EQ(artist.GetInstance(), nullptr);
  GfxMaterialFxParamEngine<float> engine;
  EXPECT_EQ(engine.mFuncptrVoid, nullptr);
  EXPECT_EQ(engine.mFuncptrParam, nullptr);
  EXPECT_TRUE(engine.IsEnabled());
}

// A new artist parameter of the class registered under the name, with the
// factory's defaults.
template <typename T> std::unique_ptr<GfxMaterialFxParamArtist<T>> FxTestMadeArtist(const char* name) {
  vix::rtti::Class* cls = vix::rtti::Class::FindClass(vix::ConstString(name));
  // Gives null both when the name is not registered and when the object is of another type, so
  // callers test the result before using it.
  auto* made = cls ? dynamic_cast<GfxMaterialFxParamArtist<T>*>(cls->CreateObject()) : nullptr;
  return std::unique_ptr<GfxMaterialFxParamArtist<T>>(made);
}

TEST(FxParamTest, ArtistDefaultsAndTheirTexts) {
  struct Case {
    const char* cls;
    // Returning the base pointer lets rows of seven different value types share one table.
    std::function<std::unique_ptr<GfxMaterialFxParamBase>()> make;
    std::string text;
  } cases[] = {
      {"FxParamArtistFloat", [] { return FxTestMadeArtist<float>("FxParamArtistFloat"); }, "0"},
      {"FxParamArtistFloat2", [] { return FxTestMadeArtist<TVector2<float>>("FxParamArtistFloat2"); },
       "0 0"},
      {"FxParamArtistFloat3", [] { return FxTestMadeArtist<TVector3<float>>("FxParamArtistFloat3"); },
       "0 0 0"},
      {"FxParamArtistFloat4", [] { return FxTestMadeArtist<TVector4<float>>("FxParamArtistFloat4"); },
       "0 0 0 0"},
      {"FxParamArtistMatrix4",
       [] { return FxTestMadeArtist<TMatrix4<float>>("FxParamArtistMatrix4"); },
       "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1"},
      {"FxParamArtistTexture", [] { return FxTestMadeArtist<CTexture*>("FxParamArtistTexture"); },
       ""},
      {"FxParamArtistString", [] { return FxTestMadeArtist<std::string>("FxParamArtistString"); },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls);
    std::unique_ptr<GfxMaterialFxParamBase> param = c.make();
    ASSERT_NE(param, nullptr);
    EXPECT_EQ(param->GetValueText(), c.text);
  }
  // A texture's text is empty whatever its value, so the text alone cannot show that the default
  // is null. The loop's ASSERT has already established that this class can be made.
  EXPECT_EQ(FxTestMadeArtist<CTexture*>("FxParamArtistTexture")->mValue, nullptr);
}

TEST(FxParamTest, ValueTextsFollowThePropertyTextForms) {
  GfxMaterialFxParamArtist<float> f;
  f.mValue = 0.5f;
  EXPECT_EQ(f.GetValueText(), "0.5");
  GfxMaterialFxParamArtist<TVector2<float>> v2;
  v2.mValue = TVector2<float>(1, 2);
  EXPECT_EQ(v2.GetValueText(), "1 2");
  GfxMaterialFxParamArtist<TVector3<float>> v3;
  v3.mValue = TVector3<float>(1, 2.5f, -3);
  EXPECT_EQ(v3.GetValueText(), "1 2.5 -3");
  GfxMaterialFxParamArtist<TVector4<float>> v4;
  v4.mValue = TVector4<float>(0.25f, 0, 1, 0.125f);
  EXPECT_EQ(v4.GetValueText(), "0.25 0 1 0.125");
  GfxMaterialFxParamArtist<TMatrix4<float>> m;
  m.mValue.SetTranslation(4, 5, 6);
  // The translation 4 5 6 stands in elements 12 to 14, before the final 1: matrices are written
  // row by row with the translation in the last row.
  EXPECT_EQ(m.GetValueText(), "1 0 0 0 0 1 0 0 0 0 1 0 4 5 6 1");
  GfxMaterialFxParamArtist<CTexture*> t;
  t.mValue = reinterpret_cast<CTexture*>(0x1000);
  EXPECT_EQ(t.GetValueText(), "");
  GfxMaterialFxParamArtist<std::string> s;
  s.mValue = "quibshader<lambert>";
  EXPECT_EQ(s.GetValueText(), "quibshader<lambert>");

  // The same texts as the properties of these types.
  vix::FixedString<1024> text;
  // Compares with the property system's own conversion, so that both ways of writing a value stay
  // alike; the buffer is used again for the matrix.
  vix::PropType<TVector4<float>>::ToString(v4.mValue, text);
  EXPECT_EQ(v4.GetValueText(), text.c_str());
  vix::PropType<TMatrix4<float>>::ToString(m.mValue, text);
  EXPECT_EQ(m.GetValueText(), text.c_str());
}

// Each value type has its own setter on the target, and Bind must make exactly one call to it,
// with the instance's parameter and the value. Strings have no setter, so binding one makes no
// call.
TEST(FxParamTest, BindSetsTheValueThroughTheSetterOfItsType) {
  TMatrix4<float> matrix;
  matrix.SetTranslation(1, 2, 3);
  auto* texture = reinterpret_cast<CTexture*>(0x3000);
  struct Case {
    const char* what;
    // Hands over a new object that the loop puts into a unique_ptr; the matrix and texture rows
    // capture the locals above by reference.
    std::function<GfxMaterialFxParamBase*()> make;
    const char* slot; // null: nothing is bound
    std::vector<float> values;
  } cases[] = {
      {"float",
       [] {
         auto* p = new GfxMaterialFxParamArtist<float>();
         p->mValue = 0.75f;
         return p;
       },
       "BindParamFloat", {0.75f}},
      {"vector2",
       [] {
         auto* p = new GfxMaterialFxParamArtist<TVector2<float>>();
         p->mValue = TVector2<float>(1, 2);
         return p;
       },
       "BindParamFloat2", {1, 2}},
      {"vector3",
       [] {
         auto* p = new GfxMaterialFxParamArtist<TVector3<float>>();
         p->mValue = TVector3<float>(1, 2, 3);
         return p;
       },
       "BindParamFloat3", {1, 2, 3}},
      {"vector4",
       [] {
         auto* p = new GfxMaterialFxParamArtist<TVector4<float>>();
         p->mValue = TVector4<float>(1, 2, 3, 4);
         return p;
       },
       "BindParamFloat4", {1, 2, 3, 4}},
      {"matrix",
       [&] {
         auto* p = new GfxMaterialFxParamArtist<TMatrix4<float>>();
         p->mValue = matrix;
         return p;
       },
       "BindParamMatrix", FxTestMatrixValues(matrix)},
      {"texture",
       [&] {
         auto* p = new GfxMaterialFxParamArtist<CTexture*>();
         p->mValue = texture;
         return p;
       },
       "BindParamCTex", {}},
      {"string",
       [] {
         auto* p = new GfxMaterialFxParamArtist<std::string>();
         p->mValue = "text";
         return p;
       },
       nullptr, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FxRecordingTarget target;
    // Declared before the parameter that will point to it, so that it is destroyed later.
    FxParamInstance instance;
    instance.mpParameter = kParamA;
    std::unique_ptr<GfxMaterialFxParamBase> param(c.make());
    // Has to come before Bind, which takes the shader parameter from the instance.
    param->SetInstance(&instance);
    // Another made-up address: it is handed on to Bind and must not be read.
    auto* shader = reinterpret_cast<FxShader*>(0x4000);
    param->Bind(shader, &target);
    if (c.slot == nullptr) {
      EXPECT_TRUE(target.calls.empty());
      continue;
    }
    // ASSERT, because the lines below index the first call.
    ASSERT_EQ(target.calls.size(), 1u);
    EXPECT_EQ(target.calls[0].slot, c.slot);
    EXPECT_EQ(target.calls[0].param, kParamA);
    EXPECT_EQ(target.calls[0].values, c.values);
    // Made into a std::string so that the characters are compared, not the pointers. The texture
    // row has no float values, so its pointer is checked here.
    if (std::string(c.slot) == "BindParamCTex") {
      EXPECT_EQ(target.calls[0].texture, texture);
    }
  }
}

float FxTestVoidValue(GfxTarget*) { return 1.0f; }
// Returns 2 when the parameter handed in has an instance and 3 when it has none, so the result
// shows which object arrived.
float FxTestParamValue(GfxTarget*, GfxMaterialFxParamEngine<float>* param) {
  return param->GetInstance() != nullptr ? 2.0f : 3.0f;
}

// With only the parameter function set the value is 2; once the void function is set as well it is
// 1, though the other pointer is still there. Bind must send the same value as GetValue.
TEST(FxParamTest, EngineValueComesFromTheVoidFunctionWhenBothAreSet) {
  FxRecordingTarget target;
  FxParamInstance instance;
  instance.mpParameter = kParamB;
  GfxMaterialFxParamEngine<float> engine;
  engine.SetInstance(&instance);
  engine.mFuncptrParam = &FxTestParamValue;
  EXPECT_EQ(engine.GetValue(&target), 2.0f); // the parameter reaches its function
  EXPECT_EQ(engine.GetValueText(), "2");
  engine.mFuncptrVoid = &FxTestVoidValue;
  EXPECT_EQ(engine.GetValue(&target), 1.0f);
  engine.Bind(nullptr, &target);
  ASSERT_EQ(target.calls.size(), 1u);
  EXPECT_EQ(target.calls[0].param, kParamB);
  EXPECT_EQ(target.calls[0].values, std::vector<float>{1.0f});
}

// An engine parameter needs at least one of its two functions, whether it is bound or only read as
// text. The instance is set so that the missing functions are the only cause of the stop.
TEST(FxParamDeathTest, EngineParameterWithoutFunctionStops) {
  const std::string stop = vixtest::AssertCondition("(mFuncptrVoid!=0) || (mFuncptrParam!=0)");
  FxParamInstance instance;
  GfxMaterialFxParamEngine<TMatrix4<float>> engine;
  engine.SetInstance(&instance);
  EXPECT_DEATH(engine.GetValueText(), stop);
  EXPECT_DEATH(
      {
        FxRecordingTarget target;
        engine.Bind(nullptr, &target);
      },
      stop);
}

// The values the engine supplies, against a target with known stacks.
class FxEngineValueTest : public ::testing::Test {
protected:
  // The view both turns and moves, so that its inverse, its transpose and the transposed inverse
  // are all different matrices and a mix-up shows.
  void SetUp() override {
    world.SetTranslation(1, 2, 3);
    view.SetRotateZ(0.5f);
    view.SetTranslation(0, 0, -5);
    projection.Perspective(60.0f, 1.0f, 0.1f, 100.0f);
    target.PushMMatrix(world);
    target.PushVMatrix(view);
    target.PushPMatrix(projection);
    // These components are exact in binary, which allows the test to compare them with == and no
    // tolerance.
    target.PushModColor(TVector4<float>(0.5f, 0.25f, 1, 0.75f));
  }

  // The one setter call that binding the semantic's parameter makes.
  FxRecordingTarget::Call Bound(const std::string& semantic) {
    // The parameter is deleted on return; the recorded call is returned by value and so stays
    // usable.
    std::unique_ptr<GfxMaterialFxParamBase> param(CreateFxEngineParam(semantic));
    // An EXPECT followed by a plain return, because GoogleTest's ASSERT macros work only in
    // functions that return void.
    EXPECT_NE(param, nullptr);
    if (param == nullptr)
      return {};
    EXPECT_TRUE(param->IsEnabled());
    FxParamInstance instance;
    instance.mpParameter = kParamA;
    param->SetInstance(&instance);
    // Forgets the calls of earlier cases, so the count of one belongs to this semantic alone.
    target.calls.clear();
    param->Bind(nullptr, &target);
    EXPECT_EQ(target.calls.size(), 1u);
    // If nothing was recorded the caller gets an empty call, whose slot then fails its comparison;
    // the missing element is not read.
    return target.calls.empty() ? FxRecordingTarget::Call{} : target.calls[0];
  }

  TMatrix4<float> world, view, projection;
  FxRecordingTarget target;
};

TEST_F(FxEngineValueTest, MatricesBySemantic) {
  TMatrix4<float> mv = world * view;
  // Products run from left to right, world first, as fits matrices with the translation in the
  // last row; another order would give a different result.
  TMatrix4<float> mvp = world * view * projection;
  TMatrix4<float> inverse;
  inverse.GEMSInverse(view);
  TMatrix4<float> transpose = view;
  transpose.Transpose();
  // Rigid inverse, transposed, then the y column negated (the scale on the right).
  TMatrix4<float> inverse_transpose = inverse;
  inverse_transpose.Transpose();
  for (int row = 0; row < 4; ++row)
    inverse_transpose.mElements[row][1] = -inverse_transpose.mElements[row][1];
  const TMatrix4<float> identity;
  struct Case {
    const char* semantic;
    TMatrix4<float> expected;
  } cases[] = {
      {"worldviewprojection", mvp},
      {"worldrot", identity},
      {"worldroti", identity},
      {"worldinverse", identity},
      {"worldviewprojectioninverse", identity},
      {"viewprojection", identity},
      {"world", world},
      {"worldview", mv}, // before the "view" rule
      {"projection", projection},
      {"view", view},
      {"cameraview", view},
      {"viewinverse", inverse},
      {"viewtranspose", transpose},
      {"viewinversetranspose", inverse_transpose},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.semantic);
    FxRecordingTarget::Call call = Bound(c.semantic);
    EXPECT_EQ(call.slot, "BindParamMatrix");
    ASSERT_EQ(call.values.size(), 16u);
    // A tolerance is used because the products and the inverse are computed in floating point.
    for (int i = 0; i < 16; ++i)
      EXPECT_NEAR(call.values[i], c.expected.GetArray()[i], 1e-5f) << "element " << i;
  }
}

TEST_F(FxEngineValueTest, VectorsTimeAndUnknownSemantics) {
  struct Case {
    const char* semantic;
    const char* slot;
    std::vector<float> values;
  } cases[] = {
      {"viewportdim", "BindParamFloat2", {0, 0}},
      {"modcolor", "BindParamFloat4", {0.5f, 0.25f, 1, 0.75f}},
      {"currentobj", "BindParamFloat4", {0, 0, 0, 1}},
      {"lightdir", "BindParamFloat3", {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.semantic);
    FxRecordingTarget::Call call = Bound(c.semantic);
    EXPECT_EQ(call.slot, c.slot);
    EXPECT_EQ(call.values, c.values);
  }

  // The clock runs on during the test, so the bound time is only required to lie between a reading
  // taken before binding and one taken after it.
  const float before = vix::GetTimerSecondsSinceStart();
  FxRecordingTarget::Call time = Bound("reltime");
  EXPECT_EQ(time.slot, "BindParamFloat");
  ASSERT_EQ(time.values.size(), 1u);
  EXPECT_GE(time.values[0], before);
  EXPECT_LE(time.values[0], vix::GetTimerSecondsSinceStart());

  // Semantics without an engine value give null and no placeholder object. "WORLD" is among them
  // although "world" is known: the lookup expects lower case, the form in which Init stores
  // semantics.
  for (const char* none : {"bones", "ispick", "diffuse", "", "WORLD"})
    EXPECT_EQ(CreateFxEngineParam(none), nullptr) << none;
}

// Both parameters exist with their proper types, texture and matrix, but start disabled.
TEST_F(FxEngineValueTest, ShadowParametersComeDisabled) {
  for (const char* semantic : {"shadowmap", "toshadow"}) {
    SCOPED_TRACE(semantic);
    std::unique_ptr<GfxMaterialFxParamBase> param(CreateFxEngineParam(semantic));
    ASSERT_NE(param, nullptr);
    EXPECT_FALSE(param->IsEnabled());
  }
  std::unique_ptr<GfxMaterialFxParamBase> map(CreateFxEngineParam("shadowmap"));
  EXPECT_EQ(map->GetClass(), GfxMaterialFxParamEngine<CTexture*>::GetClassStatic());
  std::unique_ptr<GfxMaterialFxParamBase> to(CreateFxEngineParam("toshadow"));
  EXPECT_EQ(to->GetClass(), GfxMaterialFxParamEngine<TMatrix4<float>>::GetClassStatic());
}

// Reading a text takes no target, so the engine's value functions must have a result without one:
// the identity matrix for the model-view-projection and zeros for the viewport size.
TEST(FxParamTest, EngineTextsWithoutTargetAreTheDefaults) {
  std::unique_ptr<GfxMaterialFxParamBase> mvp(CreateFxEngineParam("worldviewprojection"));
  EXPECT_EQ(mvp->GetValueText(), "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1");
  std::unique_ptr<GfxMaterialFxParamBase> dim(CreateFxEngineParam("viewportdim"));
  EXPECT_EQ(dim->GetValueText(), "0 0");
}

} // namespace
