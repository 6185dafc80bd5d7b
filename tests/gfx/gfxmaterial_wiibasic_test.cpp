// The basic material: registration, raster state, technique maps, the
// lookups of Init, the block and pass bindings, the lights of a draw and the
// applicator pools.
#include "wiibasic_support.h"

#include "testing/light_testing.h"
#include "../testing/death.h"
#include "fx_test_support.h"
#include "vix/gfx/renderer/rendercontext.h"
#include "vix/gfx/renderer/renderer.h"
#include "vix/lev2/gfx/camera/cameradata.h"
#include "vix/lev2/gfx/gfxbuffer.h"
#include "vix/lev2/gfx/gfxenv.h"
#include "vix/lev2/gfx/gfxmaterial_wiibasic.h"
#include "vix/lev2/gfx/lighting/lightmanager.h"
#include "vix/lev2/gfx/materialstate.h"
#include "vix/lev2/gfx/texture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace vix::lev2;
using vixtest::BasicFxTarget;
using V3 = vix::TVector3<float>;
using V4 = vix::TVector4<float>;
using M4 = vix::TMatrix4<float>;
// Stands for an unused colour slot. Its w is 0 too, where the colour entry of a bound light ends
// in 1.
const V4 Z(0, 0, 0, 0);

// Copies the sixteen floats in storage order, so a matrix compares with the values recorded for a
// bind by plain vector equality, without tolerance.
std::vector<float> Flat(const M4& m) { return std::vector<float>(m.GetArray(), m.GetArray() + 16); }
// Packs vectors four floats apiece in x, y, z, w order, the layout of the recorded array binds:
// entry i starts at 4 * i, so the y of entry 2 is at index 9.
std::vector<float> Flat(std::initializer_list<V4> vectors) {
  std::vector<float> out;
  for (const V4& v : vectors)
    out.insert(out.end(), {v.x, v.y, v.z, v.w});
  return out;
}

// Drives the material against a recording target instead of a device. A test sets up the context,
// runs Init and a block and pass, and then reads back which parameters were bound, with what
// values and in what order.
class WiiBasicTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Init looks its key up in the technique maps and stops when they have not been filled, so
    // this has to come before a test calls Init.
    GfxMaterialWiiBasic::InitTechniqueMap();
    vixtest::BasicShader(); // so that Init finds the shader loaded
    target.SetSize(0, 0, 64, 64);
    camera.SetGfxTarget(&target);
    // The eye is at (1, 2, 3) and looks at (1, 2, 10), so the view direction is (0, 0, 1). The
    // head light tests expect this eye position as the light's place.
    camera.SetView(V3(1, 2, 3), V3(1, 2, 10), V3(0, 1, 0), 1.0f, 100.0f, 45.0f);
    camera.CalcMatrices(); // looking along +z
    // The camera is reachable by two paths. BeginBlock takes the view direction from the
    // renderer's camera, while a head light takes its position from the camera in the frame info.
    // Tests cut one path and leave the other in place.
    renderer.SetCameraData(&camera);
    target.SetRenderFrameInfo(&frame);
    frame.mpCameraData = &camera;
    ctx.mpRenderer = &renderer;
  }

  // Init, then BeginBlock and BeginPass 0 with the context.
  void Draw(GfxMaterialWiiBasic& m) {
    // The block has to come first: it stores the context, and BeginPass, which is not given one,
    // depends on that for its light mask and material items.
    m.BeginBlock(&target, ctx);
    m.BeginPass(&target, 0);
  }

  // Declared before the renderer, which is constructed with its address and is destroyed before
  // it.
  BasicFxTarget target;
  vixtest::SilentRenderer renderer{&target};
  CameraData camera;
  RenderFrameInfo frame;
  RenderDrawContext ctx;
};

TEST_F(WiiBasicTest, RegisteredWithAFactoryOfTheModVertexKey) {
  // The registered name differs from the C++ class name, so code that creates materials by name
  // depends on this exact string.
  vix::rtti::Class* clazz = vix::rtti::Class::FindClass("MaterialBasic");
  ASSERT_EQ(clazz, GfxMaterialWiiBasic::GetClassStatic());
  EXPECT_EQ(clazz->Parent(), GfxMaterial::GetClassStatic());
  // CreateObject hands over a new object, which the pointer deletes. The factory passes no key, so
  // the material has to come up with "/modvtx" by itself.
  std::unique_ptr<vix::rtti::ICastable> made(clazz->CreateObject());
  auto* material = dynamic_cast<GfxMaterialWiiBasic*>(made.get());
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(material->GetTechniqueKey(), "/modvtx");
  for (const char* name : {"WiiMatrixApplicator", "WiiMatrixBlockApplicator"}) {
    vix::rtti::Class* applicator = vix::rtti::Class::FindClass(name);
    ASSERT_NE(applicator, nullptr) << name;
    EXPECT_EQ(applicator->Parent(), XgmMaterialInstApplicator::GetClassStatic()) << name;
  }
}

TEST_F(WiiBasicTest, RasterStateAndPassCount) {
  // Init is not called here: these are the values the constructor leaves. The shader stays null
  // until Init, and the view direction stays zero until a block finds a camera.
  GfxMaterialWiiBasic material("/lambert/tex");
  SRasterState& rs = material.RefRasterState();
  EXPECT_EQ(rs.GetShadeModel(), ESHADEMODEL_SMOOTH);
  EXPECT_EQ(rs.GetAlphaTest(), EALPHATEST_GREATER);
  // With the GREATER test the reference is exclusive: an alpha of 8 fails and 9 passes.
  EXPECT_EQ(rs.GetAlphaRef(), 8u);
  EXPECT_EQ(rs.GetBlending(), EBLENDING_OFF);
  EXPECT_EQ(rs.GetDepthTest(), EDEPTHTEST_LEQUALS);
  EXPECT_TRUE(rs.GetZWriteMask());
  EXPECT_EQ(rs.GetCullTest(), ECULLTEST_PASS_BACK);
  EXPECT_EQ(material.GetNumPasses(), 1);
  EXPECT_EQ(material.GetShader(), nullptr);
  EXPECT_EQ(material.GetViewDirection(), V3(0, 0, 0));
}

TEST_F(WiiBasicTest, TechniqueMapsAreFilledByTheClassLinkStep) {
  // The target class is global, so it is saved around the class link and put back for the tests
  // that run later in this process.
  vix::rtti::Class* saved = GfxEnv::GetTargetClass();
  GfxClassLink();
  GfxEnv::SetTargetClass(saved);
  GfxMaterialWiiBasic::InitTechniqueMap(); // a second call rewrites the same values
  const std::map<std::string, std::string> basic = {{"/modvtx", "tek_modcolor"},
                                                    {"/lambert/tex/skinned", "tek_lamberttex_skinned"},
                                                    {"/lambert/tex", "tek_lamberttex"}};
  // Picking has the same keys but drops the texture: both unskinned keys share tek_modcolor. The
  // skinned key needs a technique of its own, since the picked shape must follow the bones as the
  // drawn one does.
  const std::map<std::string, std::string> pick = {{"/modvtx", "tek_modcolor"},
                                                   {"/lambert/tex/skinned", "tek_modcolor_skinned"},
                                                   {"/lambert/tex", "tek_modcolor"}};
  EXPECT_EQ(GfxMaterialWiiBasic::GetBasicTekMap(), basic);
  EXPECT_EQ(GfxMaterialWiiBasic::GetPickTekMap(), pick);
}

TEST_F(WiiBasicTest, InitLooksUpTheTechniqueOfTheKeyAndItsParameters) {
  GfxMaterialWiiBasic material("/lambert/tex/skinned");
  material.Init(&target);
  EXPECT_EQ(material.GetShader(), vixtest::BasicShader());
  // Comparing the whole list also shows that Init asks for no second technique: a single key leads
  // to a single lookup.
  EXPECT_EQ(target.technique_lookups, std::vector<std::string>({"tek_lamberttex_skinned"}));
  // The order is part of the check, because the recorded lookups are compared as a sequence. A new
  // parameter needs its name here at the place where Init looks it up.
  const std::vector<std::string> order = {
      "MatMV",        "MatP",         "WVPMatrix",            "VPMatrix",          "WMatrix",
      "IWMatrix",     "VMatrix",      "DiffuseMapMatrix",     "BoneMatrices",      "DiffuseMap",
      "AmbientLight", "NumDirectionalLights", "DirectionalLightDir", "DirectionalLightColor",
      "DirectionalLightPos", "DirectionalAttenA", "DirectionalAttenK", "WCamLoc", "modcolor", "time",
      "NumPositionLights"};
  EXPECT_EQ(target.param_lookups, order);
  for (int p = 0; p < GfxMaterialWiiBasic::EPARAM_COUNT; ++p)
    EXPECT_NE(material.GetParam(GfxMaterialWiiBasic::EParam(p)), nullptr)
        << GfxMaterialWiiBasic::ParamName(GfxMaterialWiiBasic::EParam(p));
}

// A basic material whose shader does not compile: the shader's "ERROR: "
// line names the file (the material adds none), and Init fails; the program
// goes on. Run in a fresh process,
// where the engine's basic shader has not been loaded yet.
TEST(WiiBasicInit, AShaderThatDoesNotLoadFailsInit) {
  // The shader root moves twice: the loader target is set while it points at the engine's data,
  // then a scratch folder with an unparsable basic effect takes over for Init. EXPECT_EXIT matches
  // its pattern against stderr, so the captured stdout is copied there. The checks inside the
  // child travel back as its exit code, 0 when Init failed, the shader is null and the material
  // printed nothing of its own.
  EXPECT_EXIT(
      {
        // The loader target's own materials come from the engine's shaders.
        vixtest::UseShaderRoot(std::string(VIX_TEST_DATA_DIR) + "/../../data", "shaders/dx9/fx/");
        GfxEnv::GetRef()->SetLoaderTarget(vixtest::FxDxWindow());
        vixtest::WriteScratchEffect("basic", "float4 a = ;\n");
        vixtest::UseShaderRoot(vixtest::FxScratchFolder(), "shaders/dx9/fx/");
        GfxMaterialWiiBasic::InitTechniqueMap();
        GfxMaterialWiiBasic material("/lambert/tex");
        material.SetName(vix::AddPooledString("lit"));
        testing::internal::CaptureStdout();
        material.Init(vixtest::FxDxTarget());
        const std::string out = testing::internal::GetCapturedStdout();
        std::fprintf(stderr, "%s", out.c_str());
        // The shader's line is the only one: the material adds none of its own.
        std::exit(material.InitFailed() && material.GetShader() == nullptr &&
                          out.find("basic material") == std::string::npos
                      ? 0
                      : 1);
      },
      testing::ExitedWithCode(0), "ERROR: shader <tessorshader://basic> did not load\n");
}

// Run in a fresh process, where the class link has not filled the maps.
TEST(WiiBasicInitDeathTest, InitBeforeTheClassLinkNamesTheMissingStep) {
  // The target is null, so the check on the maps must come before any use of it. The trailing
  // "\n$" anchors the message at the end of the output, so further text after it fails the test.
  EXPECT_DEATH(
      {
        GfxMaterialWiiBasic material("/lambert/tex");
        material.Init(nullptr);
      },
      vixtest::AssertMessage("the basic material needs the graphics class link: call GfxClassLink before its Init") +
          "\n$");
}

TEST_F(WiiBasicTest, InitStopsForAnUnknownKey) {
  GfxMaterialWiiBasic material("/phong");
  // The constructor accepts an unknown key. The key is first looked up in Init, which is where the
  // assertion fires.
  EXPECT_DEATH(material.Init(&target), vixtest::AssertCondition("itb!=mBasicTekMap.end()"));
}

TEST_F(WiiBasicTest, BeginBlockBindsTheTechniqueKeepsTheContextAndCopiesTheViewDirection) {
  GfxMaterialWiiBasic material("/lambert/tex");
  material.Init(&target);
  // Differs from the material's own GetNumPasses of 1, which shows that BeginBlock passes on the
  // count reported by the target.
  target.passes = 3;
  EXPECT_EQ(material.BeginBlock(&target, ctx), 3);
  ASSERT_EQ(target.Calls("BindTechnique", "tek_lamberttex").size(), 1u);
  EXPECT_EQ(target.GetCurrentDrawContext(), &ctx);
  EXPECT_EQ(material.GetRenderContext(), &ctx);
  // The direction is computed from the camera's matrices, so it is compared with a tolerance and
  // not exactly.
  EXPECT_NEAR(material.GetViewDirection().z, 1.0f, 1e-5f);
  material.EndBlock(&target);
  // EndBlock drops the context pointer, so the material holds no pointer to a caller's context
  // between blocks.
  EXPECT_EQ(material.GetRenderContext(), nullptr);
  EXPECT_EQ(target.Calls("EndBlock").size(), 1u);
}

TEST_F(WiiBasicTest, BeginBlockWithoutRendererOrCameraKeepsThePreviousViewDirection) {
  GfxMaterialWiiBasic material("/lambert/tex");
  material.Init(&target);
  material.BeginBlock(&target, ctx);
  const V3 seen = material.GetViewDirection();
  // Without this the later comparisons could pass trivially, with the direction still at its
  // initial zero.
  ASSERT_NE(seen, V3(0, 0, 0));
  // Two separate gaps are tried: first a context with no renderer, then a renderer that has no
  // camera. Either one leaves the stored direction as the first block set it.
  RenderDrawContext zeroed; // as the generic draws pass it
  material.BeginBlock(&target, zeroed);
  EXPECT_EQ(material.GetViewDirection(), seen);
  renderer.SetCameraData(nullptr);
  material.BeginBlock(&target, ctx);
  EXPECT_EQ(material.GetViewDirection(), seen);
}

TEST_F(WiiBasicTest, BeginPassBindsMatricesTextureAndColourThenCommits) {
  GfxMaterialWiiBasic material("/lambert/tex");
  material.Init(&target);
  CTexture texture;
  // The two numbers are the texture repeats in u and v. They come back below as the scale (2, 3,
  // 1) in DiffuseMapMatrix.
  material.SetTexture(ETEXDEST_DIFFUSE, TextureContext(&texture, 2.0f, 3.0f));
  M4 model, view, projection;
  model.SetTranslation(5, 6, 7);
  view.SetTranslation(0, 0, 10);
  projection.Perspective(60.0f, 1.0f, 1.0f, 100.0f);
  // The matrices are pushed before the block, so the pass finds them on top of the target's
  // stacks. With these values the model-view translation is (5, 6, 7) + (0, 0, 10) = (5, 6, 17).
  target.PushMMatrix(model);
  target.PushVMatrix(view);
  target.PushPMatrix(projection);
  target.PushModColor(V4(0.5f, 0.25f, 1.0f, 0.75f));

  material.BeginBlock(&target, ctx);
  EXPECT_TRUE(material.BeginPass(&target, 0));
  EXPECT_EQ(target.Last("BindParamMatrix", "WMatrix"), Flat(model));
  EXPECT_EQ(target.Last("BindParamMatrix", "VMatrix"), Flat(view));
  EXPECT_EQ(target.Last("BindParamMatrix", "MatP"), Flat(projection));
  // Products run model, then view, then projection. The floats are compared exactly, so swapping
  // the factors in the material shows up here once the projection takes part.
  EXPECT_EQ(target.Last("BindParamMatrix", "MatMV"), Flat(model * view));
  EXPECT_EQ(target.Last("BindParamMatrix", "VPMatrix"), Flat(view * projection));
  EXPECT_EQ(target.Last("BindParamMatrix", "WVPMatrix"), Flat(model * view * projection));
  M4 repeat;
  repeat.SetScale(2.0f, 3.0f, 1.0f);
  EXPECT_EQ(target.Last("BindParamMatrix", "DiffuseMapMatrix"), Flat(repeat));
  EXPECT_EQ(target.Last("BindParamVect4", "modcolor"), std::vector<float>({0.5f, 0.25f, 1.0f, 0.75f}));
  ASSERT_EQ(target.Calls("BindParamCTex", "DiffuseMap").size(), 1u);
  EXPECT_EQ(target.Calls("BindParamCTex", "DiffuseMap")[0].texture, &texture);
  ASSERT_EQ(target.bound_raster_states.size(), 1u);
  // The raster state is packed into words. Comparing both shows that the target was given the
  // material's own state unchanged.
  EXPECT_EQ(target.bound_raster_states[0].GetWord(0), material.RefRasterState().GetWord(0));
  EXPECT_EQ(target.bound_raster_states[0].GetWord(1), material.RefRasterState().GetWord(1));
  // The commit closes the pass setup. A parameter bound after it would not be covered by it.
  EXPECT_EQ(target.calls.back().slot, "CommitParams");
  material.EndPass(&target);
  EXPECT_EQ(target.Calls("EndPass").size(), 1u);
}

TEST_F(WiiBasicTest, AnItemsMatrixReplacesTheRepeatScale) {
  GfxMaterialWiiBasic material("/lambert/tex");
  material.Init(&target);
  XgmMaterialInstItemMatrix item;
  M4 scroll;
  scroll.SetTranslation(0.25f, 0.5f, 0.0f);
  item.SetMatrix(scroll);
  material.BindMaterialInstItem(&item);
  // Binding lends the item an applicator from the material's pool. The pass later reaches the
  // item's matrix through it.
  ASSERT_NE(item.GetApplicator(), nullptr);
  XgmMaterialStateInst state;
  state.RefItems().insert(nullptr, &item);
  // The pass finds its items through the context, so an item that is bound but not listed in this
  // state would not be applied.
  ctx.mpMaterialInstState = &state;
  Draw(material);
  const auto binds = target.Calls("BindParamMatrix", "DiffuseMapMatrix");
  // Both matrices are bound, in this order. The first is the repeat scale, an identity since no
  // texture was set, and the second is the item's. The later bind wins, so the item must come
  // second.
  ASSERT_EQ(binds.size(), 2u);
  EXPECT_EQ(binds[0].values, Flat(M4()));
  EXPECT_EQ(binds[1].values, Flat(scroll));
  material.UnBindMaterialInstItem(&item);
  EXPECT_EQ(item.GetApplicator(), nullptr);
}

// ---------------------------------------------------------------------------
// Lights

class WiiBasicLightTest : public WiiBasicTest {
protected:
  void SetUp() override {
    // The base has to run first, because it fills the technique maps that Init needs.
    WiiBasicTest::SetUp();
    material.Init(&target);
    // The mask itself holds bits. The manager turns bit i into entry i of its active light list.
    mask.SetManager(&manager);
    ctx.mpLightMask = &mask;
  }

  // Registers a light with the manager's container and makes it active.
  template <typename Fixture> Fixture& Add(std::unique_ptr<Fixture> light) {
    // The reference is taken before release empties the unique_ptr. The object itself stays where
    // it is, so the reference remains good while owned keeps it.
    Fixture& ref = *light;
    // The fixtures have different types, so they are kept as void pointers, and the deleter casts
    // back to the real type. Without that cast the destructor could not run.
    owned.push_back(std::shared_ptr<void>(light.release(), [](void* p) { delete static_cast<Fixture*>(p); }));
    manager.GetLightContainer().AddLight(ref.get());
    manager.RefActiveLights().push_back(ref.get());
    // Runs after the push, so the count already includes this light. The third light added gets 1
    // << 2 = 4, which matches its index 2 in the active list.
    ref->SetLightBit(1u << (manager.GetNumActiveLights() - 1));
    return ref;
  }
  lighttest::PointLightFixture& AddPoint(const V3& at, float radius, const V3& color) {
    auto& light = Add(lighttest::MakePointLight(at, radius));
    light.data.SetColor(color);
    return light;
  }

  std::vector<float> Bound(const char* param) const { return target.Last("BindParamVect4Array", param); }
  int NumLights() const {
    const auto values = target.Last("BindParamInt", "NumDirectionalLights");
    // -1 tells a count that was never bound from one bound as 0.
    return values.empty() ? -1 : int(values[0]);
  }

  // Shared by the whole test and initialised once in SetUp, so draws that follow each other in a
  // test also show what the material carries over from one block to the next.
  GfxMaterialWiiBasic material{"/lambert/tex"};
  LightManagerData managerData;
  // Takes the address of managerData, which is why that member is declared first.
  LightManager manager{&managerData};
  LightMask mask;
  std::vector<std::shared_ptr<void>> owned;
};

// Light i sits at x = i; the bound positions name the lights chosen.
TEST_F(WiiBasicLightTest, MaskBitsPickAtMostSixActiveLightsInAscendingOrder) {
  // The lights are pure green, so the y component of a colour entry is 1 when the entry is in use
  // and 0 when it is not.
  for (int i = 0; i < 8; ++i)
    AddPoint(V3(float(i), 0, 0), 10.0f, V3(0, 1, 0));
  // The limit counts chosen lights, not bit positions. 0xFF stops after bit 5, but 0b11110101 has
  // bits 1 and 3 clear and therefore still reaches bits 6 and 7.
  const struct {
    uint32_t mask;
    std::vector<float> xs;
  } cases[] = {
      {0xFFu, {0, 1, 2, 3, 4, 5}},
      {0b10110u, {1, 2, 4}},
      {0b10000000u, {7}},
      {0b11110101u, {0, 2, 4, 5, 6, 7}},
  };
  for (const auto& c : cases) {
    mask.SetMask(c.mask);
    Draw(material);
    const size_t n = c.xs.size();
    EXPECT_EQ(NumLights(), int(n)) << c.mask;
    const std::vector<float> positions = Bound("DirectionalLightPos");
    // Positions are bound for the chosen lights alone, four floats per light: mask 0b10110 gives
    // 12 floats. The colours below keep their full length of 24.
    ASSERT_EQ(positions.size(), 4 * n) << c.mask;
    for (size_t i = 0; i < n; ++i)
      EXPECT_EQ(positions[4 * i], c.xs[i]) << c.mask << " entry " << i;
    // All six colours are bound, the unused ones zero.
    const std::vector<float> colors = Bound("DirectionalLightColor");
    ASSERT_EQ(colors.size(), 24u);
    for (size_t i = 0; i < 6; ++i)
      EXPECT_EQ(colors[4 * i + 1], i < n ? 1.0f : 0.0f) << c.mask << " entry " << i;
  }
}

TEST_F(WiiBasicLightTest, EveryPassBindsABlackAmbientLight) {
  AddPoint(V3(1, 0, 0), 5.0f, V3(1, 0, 0));
  mask.SetMask(1);
  Draw(material);
  // The w is 1 although the colour is black, unlike an unused light colour, whose w is 0.
  EXPECT_EQ(target.Last("BindParamVect4", "AmbientLight"), std::vector<float>({0, 0, 0, 1}));
  ctx.mpLightMask = nullptr;
  Draw(material);
  // One bind per draw, so the pass without a mask sets the ambient light as well instead of
  // leaving the earlier value.
  EXPECT_EQ(target.Calls("BindParamVect4", "AmbientLight").size(), 2u);
}

TEST_F(WiiBasicLightTest, EntriesOfEachKind) {
  // A point light with a negative colour component, a directional light, a
  // spot light and a head light.
  auto& point = AddPoint(V3(4, 5, 6), 8.0f, V3(0, -3, 4));
  auto& directional = Add(std::make_unique<lighttest::DirectionalLightFixture>(V3(7, 8, 9)));
  directional.data.SetColor(V3(2, 0, 0));
  // The third vector becomes the light's z axis, and (0, -1, 0) is what DirectionalLightDir is
  // expected to hold for it.
  directional.world.SetFromNormals(V3(1, 0, 0), V3(0, 0, 1), V3(0, -1, 0));
  auto& spot = Add(std::make_unique<lighttest::SpotLightFixture>(V3(1, 1, 1)));
  spot.data.SetColor(V3(0, 0, 0.5f));
  spot.data.SetFovy(30.0f);
  spot.data.SetRange(200.0f);
  auto& head = Add(std::make_unique<lighttest::HeadLightFixture>(V3(50, 50, 50)));
  head.data.SetColor(V3(1, 1, 1));
  (void)point;

  mask.SetMask(0b1111);
  Draw(material);
  ASSERT_EQ(NumLights(), 4);
  const float s3 = std::sqrt(3.0f);
  const V3 view = material.GetViewDirection();
  // Colours are bound at unit length and the length goes to DirectionalAttenA. The point light's
  // (0, -3, 4) has length 5 and gives (0, -0.6, 0.8). The spot light's (0, 0, 0.5) becomes (0, 0,
  // 1).
  EXPECT_EQ(Bound("DirectionalLightColor"),
            Flat({V4(0, -0.6f, 0.8f, 1), V4(1, 0, 0, 1), V4(0, 0, 1, 1), V4(1 / s3, 1 / s3, 1 / s3, 1), Z, Z}));
  // The first three directions follow the lights' own orientation. The head light takes the
  // material's view direction instead. Four entries are bound, without the padding the colours
  // get.
  EXPECT_EQ(Bound("DirectionalLightDir"),
            Flat({V4(0, 0, 1, 1), V4(0, -1, 0, 1), V4(0, 0, 1, 1), V4(view.x, view.y, view.z, 1)}));
  // The head light was placed at (50, 50, 50) but is bound at the camera's eye, (1, 2, 3). The
  // others keep their own places.
  EXPECT_EQ(Bound("DirectionalLightPos"),
            Flat({V4(4, 5, 6, 1), V4(7, 8, 9, 1), V4(1, 1, 1, 1), V4(1, 2, 3, 1)}));
  // The intensity is the colour's length, in x except for the spot light. The point light's is -5,
  // negative because of its negative component. The spot light uses z, for its angle in radians
  // times its intensity: 30 degrees is about 0.5236, times 0.5 gives about 0.2618.
  EXPECT_EQ(Bound("DirectionalAttenA"),
            Flat({V4(-5, 0, 0, 1), V4(2, 0, 0, 1), V4(0, 0, 30.0f * 0.017453f * 0.5f, 1), V4(s3, 0, 0, 1)}));
  // Point and spot lights put the reciprocal of their reach in z, 1/8 and 1/200. Directional and
  // head lights have no reach, and carry a constant 1 in x.
  EXPECT_EQ(Bound("DirectionalAttenK"),
            Flat({V4(0, 0, 1.0f / 8.0f, 1), V4(1, 0, 0, 1), V4(0, 0, 1.0f / 200.0f, 1), V4(1, 0, 0, 1)}));
}

// The lit techniques' pixel stage follows how many of the bound lights have a
// position (spot and point lights): directional and head lights, lights past
// the sixth and a draw without mask count none.
TEST_F(WiiBasicLightTest, NumPositionLightsCountsTheBoundSpotAndPointLights) {
  AddPoint(V3(1, 0, 0), 8.0f, V3(1, 1, 1));                                             // bit 0
  Add(std::make_unique<lighttest::DirectionalLightFixture>(V3(0, 0, 0))).data.SetColor(V3(1, 0, 0)); // bit 1
  auto& spot = Add(std::make_unique<lighttest::SpotLightFixture>(V3(2, 0, 0)));        // bit 2
  spot.data.SetColor(V3(0, 1, 0));
  spot.data.SetRange(50.0f);
  Add(std::make_unique<lighttest::HeadLightFixture>(V3(0, 0, 0))).data.SetColor(V3(1, 1, 1)); // bit 3
  for (int i = 4; i < 8; ++i)
    AddPoint(V3(float(i), 0, 0), 8.0f, V3(1, 1, 1)); // bits 4 to 7
  const auto positioned = [&] {
    const auto values = target.Last("BindParamInt", "NumPositionLights");
    return values.empty() ? -1 : int(values[0]);
  };
  // For 0xFF the first six lights are bound: point, directional, spot, head, point, point. Four of
  // those have a position. For 0b111 the directional light is left out, so three lights give two.
  const struct {
    uint32_t mask;
    int lights, positioned;
  } cases[] = {
      {0b1u, 1, 1}, {0b1010u, 2, 0}, {0b111u, 3, 2}, {0xFFu, 6, 4}, {0b11110000u, 4, 4}, {0b1000u, 1, 0},
  };
  for (const auto& c : cases) {
    mask.SetMask(c.mask);
    Draw(material);
    EXPECT_EQ(NumLights(), c.lights) << c.mask;
    EXPECT_EQ(positioned(), c.positioned) << c.mask;
  }
  ctx.mpLightMask = nullptr;
  Draw(material);
  EXPECT_EQ(positioned(), 0);
}

TEST_F(WiiBasicLightTest, AHeadLightWithoutCameraDataSitsAtZero) {
  auto& head = Add(std::make_unique<lighttest::HeadLightFixture>(V3(50, 50, 50)));
  head.data.SetColor(V3(0, 2, 0));
  // The renderer still has its camera, so the view direction is unaffected. The head light looks
  // at the frame info alone.
  frame.mpCameraData = nullptr;
  mask.SetMask(1);
  Draw(material);
  // All four components are zero, w included, where a light with a known place has a w of 1.
  EXPECT_EQ(Bound("DirectionalLightPos"), Flat({V4(0, 0, 0, 0)}));
  // Now the frame info itself is missing, one step earlier on the same path. The block that
  // follows starts afresh, so the light is worked out again although the mask is the same.
  target.SetRenderFrameInfo(nullptr);
  material.BeginBlock(&target, ctx);
  material.BeginPass(&target, 0);
  EXPECT_EQ(Bound("DirectionalLightPos"), Flat({V4(0, 0, 0, 0)}));
}

TEST_F(WiiBasicLightTest, BlackLightsAndZeroReachesBindZerosNotInfinities) {
  AddPoint(V3(1, 0, 0), 0.0f, V3(0, 0, 0));      // black, radius 0
  AddPoint(V3(2, 0, 0), -5.0f, V3(1, 1, 1));     // negative radius
  auto& spot = Add(std::make_unique<lighttest::SpotLightFixture>(V3(3, 0, 0)));
  spot.data.SetFovy(45.0f);                      // range 0, black
  // The reciprocal of such a tiny radius is far above the largest float, about 3.4e38, and would
  // become infinity. The colour is a second edge: the square of 1e-30 is too small for a float.
  auto& tiny = AddPoint(V3(4, 0, 0), 1e-45f, V3(1e-30f, 0, 0)); // 1 / radius overflows
  (void)tiny;
  mask.SetMask(0b1111);
  Draw(material);
  ASSERT_EQ(NumLights(), 4);
  for (const char* param :
       {"DirectionalLightColor", "DirectionalLightDir", "DirectionalLightPos", "DirectionalAttenA", "DirectionalAttenK"})
    for (float v : Bound(param))
      EXPECT_TRUE(std::isfinite(v)) << param;
  const std::vector<float> colors = Bound("DirectionalLightColor");
  // Dividing a black colour by its zero length would give NaN. It is bound as zeros, with the
  // usual w of 1.
  EXPECT_EQ(std::vector<float>(colors.begin(), colors.begin() + 4), std::vector<float>({0, 0, 0, 1}));
  const std::vector<float> a = Bound("DirectionalAttenA");
  // Entry i starts at 4 * i. Point lights are read at x, so indices 0, 4 and 12; the spot light is
  // the third entry and is read at z, index 10.
  EXPECT_EQ(a[0], 0.0f);  // black: intensity 0
  EXPECT_EQ(a[4], 0.0f);  // white, but a negative radius reaches nothing
  EXPECT_EQ(a[10], 0.0f); // black spot: angle x intensity 0
  EXPECT_EQ(a[12], 0.0f); // a radius whose falloff overflows reaches nothing
  // The falloffs are in z, at 2, 6, 10 and 14. A reach that is zero, negative or too small to
  // invert gives 0 here.
  const std::vector<float> k = Bound("DirectionalAttenK");
  EXPECT_EQ(k[2], 0.0f);
  EXPECT_EQ(k[6], 0.0f);
  EXPECT_EQ(k[10], 0.0f);
  EXPECT_EQ(k[14], 0.0f);
}

TEST_F(WiiBasicLightTest, TheLightCacheSkipsARepeatedMaskWithinABlock) {
  AddPoint(V3(1, 0, 0), 5.0f, V3(1, 0, 0));
  mask.SetMask(1);
  Draw(material);
  // The cache remembers the mask by its address. A second pass that brings the same mask is
  // recognised by that.
  EXPECT_EQ(material.GetLightCache(), &mask);
  const size_t bindsAfterFirst = target.Calls("BindParamInt", "NumDirectionalLights").size();
  // A further pass in the same block, so the parameters bound by the first pass still hold and are
  // not sent again.
  material.BeginPass(&target, 0);
  EXPECT_EQ(target.Calls("BindParamInt", "NumDirectionalLights").size(), bindsAfterFirst);
  // A new block binds again.
  Draw(material);
  EXPECT_EQ(target.Calls("BindParamInt", "NumDirectionalLights").size(), bindsAfterFirst + 1);
}

TEST_F(WiiBasicLightTest, ADrawWithoutMaskBindsNoLightsAndSixZeroColours) {
  AddPoint(V3(1, 0, 0), 5.0f, V3(1, 0, 0));
  mask.SetMask(1);
  // This draw leaves a red light bound and the cache set, so the next one has something to
  // overwrite.
  Draw(material);
  ctx.mpLightMask = nullptr;
  Draw(material);
  EXPECT_EQ(NumLights(), 0);
  EXPECT_EQ(Bound("DirectionalLightColor"), Flat({Z, Z, Z, Z, Z, Z}));
  EXPECT_EQ(material.GetLightCache(), nullptr);
}

TEST_F(WiiBasicLightTest, AMaskBitBeyondTheActiveListStops) {
  AddPoint(V3(1, 0, 0), 5.0f, V3(1, 0, 0));
  // Bit 1 asks for the second active light while there is one. The index 1 fails the check against
  // a size of 1.
  mask.SetMask(0b10);
  // Kept outside the death check to show that the block does not resolve the mask. The lights are
  // looked up in BeginPass.
  material.BeginBlock(&target, ctx);
  EXPECT_DEATH(material.BeginPass(&target, 0), vixtest::AssertCondition("index<misize"));
}

// ---------------------------------------------------------------------------
// Items and pools

TEST_F(WiiBasicTest, BindingAndUnbindingTheSkinningBlockEveryDrawNeverRunsOut) {
  GfxMaterialWiiBasic material("/lambert/tex/skinned");
  material.Init(&target);
  const int free = GfxMaterialWiiBasic::FreeMatrixBlockApplicators();
  // The pool holds a single applicator, so one that is not returned would already stop the second
  // of the thousand draws.
  ASSERT_EQ(free, 1);
  M4 bones[2];
  bones[1].SetTranslation(1, 2, 3);
  for (int draw = 0; draw < 1000; ++draw) {
    // The item lives for one turn of the loop and has to be unbound before it goes, or the pool's
    // applicator would keep pointing at it.
    XgmMaterialInstItemMatrixBlock item;
    item.SetNumMatrices(2);
    item.SetMatrices(bones);
    material.BindMaterialInstItem(&item);
    ASSERT_NE(item.GetApplicator(), nullptr) << draw;
    EXPECT_EQ(GfxMaterialWiiBasic::FreeMatrixBlockApplicators(), 0);
    material.UnBindMaterialInstItem(&item);
    EXPECT_EQ(item.GetApplicator(), nullptr);
  }
  EXPECT_EQ(GfxMaterialWiiBasic::FreeMatrixBlockApplicators(), 1);
}

TEST_F(WiiBasicTest, TheBlockApplicatorBindsModelMatricesAndThePalette) {
  GfxMaterialWiiBasic material("/lambert/tex/skinned");
  material.Init(&target);
  M4 model, view;
  model.SetTranslation(1, 0, 0);
  view.SetTranslation(0, 0, 5);
  target.PushMMatrix(model);
  target.PushVMatrix(view);
  // No pass is begun here, so the target's combined matrices are refreshed by hand before the
  // applicator reads them.
  target.MatrixRefresh();
  M4 bones[3];
  bones[2].SetScale(2.0f);
  XgmMaterialInstItemMatrixBlock item;
  item.SetNumMatrices(3);
  item.SetMatrices(bones);
  material.BindMaterialInstItem(&item);
  ASSERT_NE(item.GetApplicator(), nullptr);
  item.GetApplicator()->ApplyToTarget(&target);
  material.UnBindMaterialInstItem(&item);
  M4 inverse;
  // IWMatrix holds the inverse of model times view, not of the model matrix alone. With these
  // translations the product moves by (1, 0, 5) and the inverse by (-1, 0, -5).
  inverse.GEMSInverse(model * view);
  EXPECT_EQ(target.Last("BindParamMatrix", "MatMV"), Flat(model * view));
  EXPECT_EQ(target.Last("BindParamMatrix", "WMatrix"), Flat(model));
  EXPECT_EQ(target.Last("BindParamMatrix", "IWMatrix"), Flat(inverse));
  EXPECT_EQ(target.Last("BindParamMatrix", "WVPMatrix"), Flat(target.RefMVPMatrix()));
  const auto palette = target.Calls("BindParamMatrixArray", "BoneMatrices");
  ASSERT_EQ(palette.size(), 1u);
  EXPECT_EQ(palette[0].count, 3);
  // The palette is flat, sixteen floats per bone, so the third bone starts at 2 * 16 = 32.
  EXPECT_EQ(std::vector<float>(palette[0].values.begin() + 32, palette[0].values.end()), Flat(bones[2]));
  // The applicator commits by itself, since it can run on its own without the commit that ends
  // BeginPass.
  EXPECT_EQ(target.calls.back().slot, "CommitParams");
}

TEST_F(WiiBasicTest, ASecondSkinningBlockWhileTheFirstIsBoundStops) {
  GfxMaterialWiiBasic material("/lambert/tex/skinned");
  material.Init(&target);
  XgmMaterialInstItemMatrixBlock first, second;
  // Both binds happen in the child process of the death check, so the parent's pool is still full
  // for the tests that follow.
  EXPECT_DEATH(
      {
        material.BindMaterialInstItem(&first);
        material.BindMaterialInstItem(&second);
      },
      vixtest::AssertCondition("pyo!= 0"));
}

TEST_F(WiiBasicTest, WithoutShaderParametersSkinningBlocksGetNoApplicator) {
  BasicFxTarget bare(false);
  GfxMaterialWiiBasic material("/lambert/tex/skinned");
  material.Init(&bare);
  XgmMaterialInstItemMatrixBlock item;
  material.BindMaterialInstItem(&item);
  // With no bone parameter to write to, the material lends nothing, and the pool count below
  // confirms that no applicator was taken and lost.
  EXPECT_EQ(item.GetApplicator(), nullptr);
  EXPECT_EQ(GfxMaterialWiiBasic::FreeMatrixBlockApplicators(), 1);
  // Unbinding an item that never received an applicator has to pass without touching the pool.
  material.UnBindMaterialInstItem(&item);
  // A parameter without a device handle counts as missing too.
  BasicFxTarget handleless(true, false);
  // Init may be repeated on the same material. The handles found for the new target replace the
  // earlier ones.
  material.Init(&handleless);
  material.BindMaterialInstItem(&item);
  EXPECT_EQ(item.GetApplicator(), nullptr);
}

TEST_F(WiiBasicTest, TwoHundredFiftySixMatrixItemsAtOnceAndTheNextStops) {
  GfxMaterialWiiBasic material("/lambert/tex");
  material.Init(&target);
  // Sized once up front with one item more than the pool holds, so the addresses of bound items do
  // not move.
  std::vector<XgmMaterialInstItemMatrix> items(GfxMaterialWiiBasic::kMatrixApplicatorPoolSize + 1);
  for (int i = 0; i < GfxMaterialWiiBasic::kMatrixApplicatorPoolSize; ++i)
    material.BindMaterialInstItem(&items[size_t(i)]);
  EXPECT_EQ(GfxMaterialWiiBasic::FreeMatrixApplicators(), 0);
  // The failing bind runs in a child process. The last item stays unbound here, which is why the
  // loop below returns just the pool's own number of items.
  EXPECT_DEATH(material.BindMaterialInstItem(&items.back()), vixtest::AssertCondition("pyo!= 0"));
  for (int i = 0; i < GfxMaterialWiiBasic::kMatrixApplicatorPoolSize; ++i)
    material.UnBindMaterialInstItem(&items[size_t(i)]);
  EXPECT_EQ(GfxMaterialWiiBasic::FreeMatrixApplicators(), GfxMaterialWiiBasic::kMatrixApplicatorPoolSize);
}

TEST_F(WiiBasicTest, ReturningAnApplicatorThePoolDidNotHandOutStops) {
  GfxMaterialWiiBasic material("/lambert/tex");
  material.Init(&target);
  XgmMaterialInstItemMatrix item;
  WiiMatrixApplicator stranger(&item, &material);
  item.SetApplicator(&stranger);
  // The pool checks that a pointer is one of its own before taking it back. Otherwise an object on
  // the stack would enter the free list and be handed out later.
  EXPECT_DEATH(material.UnBindMaterialInstItem(&item), vixtest::AssertCondition("owned(p)"));
  // The stop happened in the child, so in this process the item still points at the local
  // applicator and is cleared by hand.
  item.SetApplicator(nullptr);
}

TEST_F(WiiBasicTest, OtherItemsAreLeftAlone) {
  class OtherItem : public XgmMaterialInstItem {
  public:
    // Gives the class a body for Set so that it can be instantiated. The test does not call it.
    void Set() override {}
  };
  GfxMaterialWiiBasic material("/lambert/tex");
  material.Init(&target);
  OtherItem item;
  // The material chooses a pool by the item's type. A type it does not know falls through, leaving
  // the item without an applicator and the pool full.
  material.BindMaterialInstItem(&item);
  EXPECT_EQ(item.GetApplicator(), nullptr);
  EXPECT_EQ(GfxMaterialWiiBasic::FreeMatrixApplicators(), GfxMaterialWiiBasic::kMatrixApplicatorPoolSize);
}

} // namespace
