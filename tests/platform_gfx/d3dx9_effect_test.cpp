/*
 * Drives the Effect interface with a small source, kEffect, compiled afresh for each test, so
 * parameter values and the chosen technique do not carry over. The tests ask the effect about its
 * parameters, techniques, passes and annotations, draw with it and read pixels back, and make
 * wrong calls on purpose. Setters store values, and a pass brings them to the device in the order
 * Begin, BeginPass, CommitChanges, draw, EndPass, End. Caller errors are read from captured
 * stdout, compile messages from a string.
 */
#include "d3d9_fixture.h"
#include "d3dx9_fixtures.h"

#include "platform/d3dx9/effect.h"
#include "platform/d3dx9/texture_io.h"
#include "testing/temp_folder.h"
#include "vix/mem/memmanager.h"

#include <cstring>
#include <string>

namespace vixtest {
namespace {

using namespace plat::gfx;
using plat::dxx::Effect;
using plat::dxx::FxHandle;

// Two techniques and annotated passes over one set of parameters.
const char kEffect[] = R"FX(
float4x4 mvp : WORLDVIEWPROJECTION < string UIName = "Transform"; >;
float4x4 Bones[2] : BONES;
float4 ModColor : MODCOLOR = { 1, 1, 1, 1 };
float Fade = 1.0;
int BoneIndex = 0;
bool Invert = false;
texture ColorMap < string ResourceName = "colour.tga"; int Ignored = 3; >;
sampler2D ColorSampler = sampler_state {
  Texture = <ColorMap>; MinFilter = Point; MagFilter = Point; MipFilter = None; AddressU = Clamp; AddressV = Clamp;
};

vertex_shader VsTextured {
  out vec2 uv;
  void main() { uv = vix_TexCoord0.xy; gl_Position = mvp * vix_Position; }
}
vertex_shader VsSkinned {
  void main() { gl_Position = mvp * (Bones[BoneIndex] * vix_Position); }
}
fragment_shader PsTextured {
  in vec2 uv;
  void main() { vix_FragColor = texture(ColorSampler, uv) * ModColor; }
}
fragment_shader PsFlat {
  void main() {
    vec4 c = ModColor * Fade;
    vix_FragColor = Invert ? vec4(1.0) - c : c;
  }
}

technique textured < string Purpose = "quad"; >
{
  pass main < string tessor_rq_sortpass = "post"; string tessor_rq_transparency = "true"; >
  {
    VertexShader = VsTextured; PixelShader = PsTextured;
    CullMode = None; ZEnable = false;
  }
}

technique flat
{
  pass skin { VertexShader = VsSkinned; PixelShader = PsFlat; CullMode = None; ZEnable = false; ZWriteEnable = false; }
  pass
  {
    VertexShader = VsSkinned; PixelShader = PsFlat;
  }
}
)FX";

// The position takes bytes 0 to 11 and the texture coordinate bytes 12 to 19. The declaration in
// SetUp repeats these offsets by hand, so a change of layout has to be made in both places.
struct TexVertex {
  float x, y, z;
  float u, v;
};

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

class D3dx9EffectTest : public GfxDeviceTest {
protected:
  // The base SetUp comes first because everything here is created on mDevice. A fatal failure
  // skips the test body, but TearDown still runs, possibly with mFx null.
  void SetUp() override {
    GfxDeviceTest::SetUp();
    std::string messages;
    ASSERT_EQ(Result::Ok, Effect::CreateFromMemory(mDevice, kEffect, std::strlen(kEffect), "test.fx", &mFx, &messages))
        << messages;
    // Warnings are returned here even when the result is Ok, so this asks that kEffect compile
    // without one.
    EXPECT_EQ(messages, "");
    const VertexElement elements[] = {
        {0, 0, DeclType::Float3, DeclUsage::Position, 0},
        {0, 12, DeclType::Float2, DeclUsage::TexCoord, 0},
    };
    ASSERT_EQ(Result::Ok, mDevice->CreateVertexDeclaration(elements, 2, &mDecl));
  }
  // Both objects came from the base fixture's device, so they are released before it is torn down.
  void TearDown() override {
    SafeRelease(mDecl);
    if (mFx)
      mFx->Release();
    GfxDeviceTest::TearDown();
  }

  // The null parent asks for a top-level parameter. An unknown name gives a null handle, which the
  // setters refuse with InvalidCall.
  FxHandle Param(const char* name) { return mFx->GetParameterByName(nullptr, name); }

  // Runs every pass of the current technique over a quad from (x0, y0) to (x1, y1) in clip space.
  void DrawQuad(float x0, float y0, float x1, float y1) {
    // Strip order: top-left, top-right, bottom-left, bottom-right, which makes two triangles. The
    // top edge y1 gets v = 0, so a texture's first row appears at the top.
    const TexVertex quad[4] = {{x0, y1, 0.5f, 0, 0}, {x1, y1, 0.5f, 1, 0}, {x0, y0, 0.5f, 0, 1}, {x1, y0, 0.5f, 1, 1}};
    mDevice->SetVertexDeclaration(mDecl);
    uint32_t passes = 0;
    ASSERT_EQ(Result::Ok, mFx->Begin(&passes, 0));
    for (uint32_t p = 0; p < passes; ++p) {
      ASSERT_EQ(Result::Ok, mFx->BeginPass(p));
      ASSERT_EQ(Result::Ok, mFx->CommitChanges());
      ASSERT_EQ(Result::Ok, mDevice->DrawPrimitiveUP(Primitive::TriangleStrip, 2, quad, sizeof(TexVertex)));
      ASSERT_EQ(Result::Ok, mFx->EndPass());
    }
    ASSERT_EQ(Result::Ok, mFx->End());
  }

  // Opaque black is what the pixel checks expect wherever no quad lands. Depth goes to 1.0, behind
  // the quads' z of 0.5.
  void Clear() { mDevice->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0); }

  Effect* mFx = nullptr;
  VertexDecl* mDecl = nullptr;
};

// Compares each parameter, by index, with a table written in the order of kEffect. A parameter
// added to the source needs a row at the same place and a new count here.
TEST_F(D3dx9EffectTest, ParametersAreListedInDeclarationOrder) {
  plat::dxx::EffectDesc desc;
  ASSERT_EQ(Result::Ok, mFx->GetDesc(&desc));
  EXPECT_EQ(desc.parameters, 8u);
  EXPECT_EQ(desc.techniques, 2u);
  // A null semantic means none was declared. elements is 0 for anything that is not an array, so
  // Bones[2] gives 2 and mvp gives 0; textures and samplers have 0 columns.
  struct Expected {
    const char* name;
    const char* semantic;
    plat::dxx::ParamClass cls;
    plat::dxx::ParamType type;
    uint32_t columns, elements, annotations;
  };
  using plat::dxx::ParamClass;
  using plat::dxx::ParamType;
  const Expected expected[] = {
      {"mvp", "WORLDVIEWPROJECTION", ParamClass::MatrixRows, ParamType::Float, 4, 0, 1},
      {"Bones", "BONES", ParamClass::MatrixRows, ParamType::Float, 4, 2, 0},
      {"ModColor", "MODCOLOR", ParamClass::Vector, ParamType::Float, 4, 0, 0},
      {"Fade", nullptr, ParamClass::Scalar, ParamType::Float, 1, 0, 0},
      {"BoneIndex", nullptr, ParamClass::Scalar, ParamType::Int, 1, 0, 0},
      {"Invert", nullptr, ParamClass::Scalar, ParamType::Bool, 1, 0, 0},
      {"ColorMap", nullptr, ParamClass::Object, ParamType::Texture, 0, 0, 2},
      {"ColorSampler", nullptr, ParamClass::Object, ParamType::Sampler2D, 0, 0, 0},
  };
  for (uint32_t i = 0; i < desc.parameters; ++i) {
    FxHandle h = mFx->GetParameter(nullptr, i);
    ASSERT_NE(h, nullptr);
    plat::dxx::ParameterDesc pd;
    ASSERT_EQ(Result::Ok, mFx->GetParameterDesc(h, &pd));
    EXPECT_STREQ(pd.name, expected[i].name);
    if (expected[i].semantic)
      EXPECT_STREQ(pd.semantic, expected[i].semantic);
    else
      EXPECT_EQ(pd.semantic, nullptr);
    EXPECT_EQ(pd.cls, expected[i].cls) << i;
    EXPECT_EQ(pd.type, expected[i].type) << i;
    EXPECT_EQ(pd.columns, expected[i].columns) << i;
    EXPECT_EQ(pd.elements, expected[i].elements) << i;
    EXPECT_EQ(pd.annotations, expected[i].annotations) << i;
  }
  EXPECT_EQ(mFx->GetParameter(nullptr, 8), nullptr);
  // Declared as MODCOLOR: the lower-case query shows that semantics are matched without regard to
  // case, unlike technique names in the next test.
  EXPECT_EQ(mFx->GetParameterBySemantic(nullptr, "modcolor"), Param("ModColor"));

  // Annotations: only the string one has a text; both describe themselves.
  FxHandle tex = Param("ColorMap");
  FxHandle a0 = mFx->GetAnnotation(tex, 0), a1 = mFx->GetAnnotation(tex, 1);
  plat::dxx::ParameterDesc ad;
  ASSERT_EQ(Result::Ok, mFx->GetParameterDesc(a0, &ad));
  EXPECT_STREQ(ad.name, "ResourceName");
  EXPECT_EQ(ad.type, ParamType::String);
  const char* text = nullptr;
  ASSERT_EQ(Result::Ok, mFx->GetString(a0, &text));
  EXPECT_STREQ(text, "colour.tga");
  ASSERT_EQ(Result::Ok, mFx->GetParameterDesc(a1, &ad));
  EXPECT_EQ(ad.type, ParamType::Int);
  testing::internal::CaptureStdout();
  EXPECT_EQ(Result::InvalidCall, mFx->GetString(a1, &text));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR: effect test.fx: GetString: not a string\n");
  EXPECT_EQ(mFx->GetAnnotation(tex, 2), nullptr);
  EXPECT_EQ(mFx->GetAnnotationByName(tex, "ResourceName"), a0);
}

TEST_F(D3dx9EffectTest, TechniquesPassesAndAnnotations) {
  FxHandle t0 = mFx->GetTechnique(0), t1 = mFx->GetTechnique(1);
  EXPECT_EQ(mFx->GetTechnique(2), nullptr);
  EXPECT_EQ(mFx->GetTechniqueByName("flat"), t1);
  EXPECT_EQ(mFx->GetTechniqueByName("Flat"), nullptr);
  // SetTechnique has not been called yet, so a new effect starts on its first technique.
  // TexturedQuadFromAnEffect relies on this.
  EXPECT_EQ(mFx->GetCurrentTechnique(), t0);
  plat::dxx::TechniqueDesc td;
  ASSERT_EQ(Result::Ok, mFx->GetTechniqueDesc(t0, &td));
  EXPECT_STREQ(td.name, "textured");
  EXPECT_EQ(td.passes, 1u);
  EXPECT_EQ(td.annotations, 1u);
  ASSERT_EQ(Result::Ok, mFx->GetTechniqueDesc(t1, &td));
  EXPECT_EQ(td.passes, 2u);

  plat::dxx::PassDesc pd;
  FxHandle main = mFx->GetPass(t0, 0);
  ASSERT_EQ(Result::Ok, mFx->GetPassDesc(main, &pd));
  EXPECT_STREQ(pd.name, "main");
  EXPECT_EQ(pd.annotations, 2u);
  const char* text = nullptr;
  ASSERT_EQ(Result::Ok, mFx->GetString(mFx->GetAnnotationByName(main, "tessor_rq_sortpass"), &text));
  EXPECT_STREQ(text, "post");
  EXPECT_EQ(mFx->GetAnnotationByName(main, "tessor_rq_sortoffset"), nullptr);
  // The second pass of flat is written without a name, which is reported as null and not as an
  // empty string.
  ASSERT_EQ(Result::Ok, mFx->GetPassDesc(mFx->GetPass(t1, 1), &pd));
  EXPECT_EQ(pd.name, nullptr);
  EXPECT_EQ(mFx->GetPass(t1, 2), nullptr);

  uint32_t passes = 0;
  ASSERT_EQ(Result::Ok, mFx->SetTechnique(t1));
  // The count is that of the technique just set: 2 for flat, where textured would give 1. End may
  // follow without a pass having been begun.
  ASSERT_EQ(Result::Ok, mFx->Begin(&passes, 0));
  EXPECT_EQ(passes, 2u);
  ASSERT_EQ(Result::Ok, mFx->End());
}

TEST_F(D3dx9EffectTest, TexturedQuadFromAnEffect) {
  // Given top row first: red, green, then blue, white. MakeTga stores rows bottom-up by default,
  // so the loader has to turn them over for red to appear at the top left.
  const std::vector<uint8_t> tga = d3dx9test::MakeTga(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}, true);
  Texture* texture = nullptr;
  ASSERT_EQ(Result::Ok, plat::dxx::CreateTextureFromFileInMemory(mDevice, tga.data(), tga.size(), &texture));
  ASSERT_EQ(Result::Ok, mFx->SetMatrix(Param("mvp"), kIdentity));
  ASSERT_EQ(Result::Ok, mFx->SetTexture(Param("ColorMap"), texture));
  texture->Release(); // the effect holds its own reference
  Clear();
  DrawQuad(-1, -1, 1, 1);
  // One point in each quarter of the image. With point filtering each shows its texel's exact
  // colour, and ModColor still has its default of all ones.
  EXPECT_EQ(PixelAt(16, 12), 0xFFFF0000u);
  EXPECT_EQ(PixelAt(48, 12), 0xFF00FF00u);
  EXPECT_EQ(PixelAt(16, 36), 0xFF0000FFu);
  EXPECT_EQ(PixelAt(48, 36), 0xFFFFFFFFu);

  // A value set inside a pass reaches the device at CommitChanges.
  Clear();
  const float half[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  const TexVertex quad[4] = {{-1, 1, 0.5f, 0, 0}, {1, 1, 0.5f, 1, 0}, {-1, -1, 0.5f, 0, 1}, {1, -1, 0.5f, 1, 1}};
  mDevice->SetVertexDeclaration(mDecl);
  uint32_t passes = 0;
  // Written out because DrawQuad leaves no room to set a parameter between BeginPass and
  // CommitChanges.
  ASSERT_EQ(Result::Ok, mFx->Begin(&passes, 0));
  ASSERT_EQ(Result::Ok, mFx->BeginPass(0));
  ASSERT_EQ(Result::Ok, mFx->SetFloatArray(Param("ModColor"), half, 4));
  ASSERT_EQ(Result::Ok, mFx->CommitChanges());
  ASSERT_EQ(Result::Ok, mDevice->DrawPrimitiveUP(Primitive::TriangleStrip, 2, quad, sizeof(TexVertex)));
  ASSERT_EQ(Result::Ok, mFx->EndPass());
  ASSERT_EQ(Result::Ok, mFx->End());
  // This quarter shows the white texel, so blue becomes 255 * 0.5 = 127.5, and the tolerance of 1
  // accepts 127 or 128. ModColor's alpha of 1 keeps the top byte at 0xFF.
  const uint32_t px = PixelAt(48, 36);
  EXPECT_NEAR(static_cast<int>(px & 0xFF), 128, 1);
  EXPECT_EQ(px >> 24, 0xFFu);
}

// The arrays hold row-vector matrices, while the shader computes mvp * (bone * position).
// Translations sit in elements 12 and 13, so swapped rows and columns or a wrong order of
// multiplication would put the quad elsewhere.
TEST_F(D3dx9EffectTest, MatricesPlaceGeometryAsRowVectorTransformsSay) {
  ASSERT_EQ(Result::Ok, mFx->SetTechnique(mFx->GetTechniqueByName("flat")));
  const float colour[4] = {0, 1, 0, 1};
  ASSERT_EQ(Result::Ok, mFx->SetFloatArray(Param("ModColor"), colour, 4));
  // Row vectors: scale by 0.5, then move by (0.5, 0.5) (translation in the fourth row).
  const float scaleMove[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, 0.5f, 0.5f, 0, 1};
  ASSERT_EQ(Result::Ok, mFx->SetMatrix(Param("mvp"), scaleMove));
  const float bones[32] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1,
                           1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -2, -2, 0, 1};
  // The count is in matrices, so 2 stands for all 32 floats.
  ASSERT_EQ(Result::Ok, mFx->SetMatrixArray(Param("Bones"), bones, 2));
  Clear();
  DrawQuad(-1, -1, 1, 1); // bone 0 (identity): the quad lands in the top-right quarter
  EXPECT_EQ(PixelAt(48, 12), 0xFF00FF00u);
  EXPECT_EQ(PixelAt(16, 12), 0xFF000000u);
  EXPECT_EQ(PixelAt(48, 36), 0xFF000000u);
  EXPECT_EQ(PixelAt(16, 36), 0xFF000000u);

  // Bone 1 takes x from -1..1 to -3..-1, and mvp then gives -3 * 0.5 + 0.5 = -1 up to 0: the
  // bottom-left quarter. In the opposite order the quad would span -2..-1 and miss the screen.
  ASSERT_EQ(Result::Ok, mFx->SetInt(Param("BoneIndex"), 1)); // bone 1 moves by (-2, -2) first
  Clear();
  DrawQuad(-1, -1, 1, 1);
  EXPECT_EQ(PixelAt(16, 36), 0xFF00FF00u);
  EXPECT_EQ(PixelAt(48, 12), 0xFF000000u);

  ASSERT_EQ(Result::Ok, mFx->SetBool(Param("Invert"), true));
  ASSERT_EQ(Result::Ok, mFx->SetFloat(Param("Fade"), 1.0f));
  Clear();
  DrawQuad(-1, -1, 1, 1);
  // Green (0, 1, 0, 1) inverts to (1, 0, 1, 0), which is magenta. Alpha turns to 0 as well, so the
  // mask leaves the top byte out.
  EXPECT_EQ(PixelAt(16, 36) & 0x00FFFFFF, 0x00FF00FFu);
}

// Both states start with values that the pass skin changes, so a missing restore would show.
TEST_F(D3dx9EffectTest, EndRestoresTheDeviceStates) {
  mDevice->SetRenderState(RenderState::CullMode, Cull::CW);
  mDevice->SetRenderState(RenderState::ZWriteEnable, 1u);
  Program* before = ColorProgram();
  mDevice->SetProgram(before);
  ASSERT_EQ(Result::Ok, mFx->SetTechnique(mFx->GetTechniqueByName("flat")));
  uint32_t passes = 0;
  ASSERT_EQ(Result::Ok, mFx->Begin(&passes, 0));
  ASSERT_EQ(Result::Ok, mFx->BeginPass(0));
  // Inside the pass the effect's own values must be in force; without these checks, an effect that
  // never touched the device would pass the ones after End.
  EXPECT_EQ(mDevice->GetRenderState(RenderState::CullMode), static_cast<uint32_t>(Cull::None));
  EXPECT_EQ(mDevice->GetRenderState(RenderState::ZWriteEnable), 0u);
  EXPECT_NE(mDevice->GetProgram(), before);
  ASSERT_EQ(Result::Ok, mFx->EndPass());
  ASSERT_EQ(Result::Ok, mFx->End());
  EXPECT_EQ(mDevice->GetRenderState(RenderState::CullMode), static_cast<uint32_t>(Cull::CW));
  EXPECT_EQ(mDevice->GetRenderState(RenderState::ZWriteEnable), 1u);
  EXPECT_EQ(mDevice->GetProgram(), before);
  mDevice->SetProgram(nullptr);
  before->Release();
}

// Each wrong call must return InvalidCall, print its exact line and leave the effect usable, which
// the Begin further down then shows.
TEST_F(D3dx9EffectTest, CallerErrorsAreReportedNotFatal) {
  struct Case {
    Result result;
    const char* message;
  };
  const float m[16] = {};
  Effect* other = nullptr;
  // Made from the same source, so its mvp handle is a proper matrix parameter and differs only in
  // its owner.
  ASSERT_EQ(Result::Ok, Effect::CreateFromMemory(mDevice, kEffect, std::strlen(kEffect), "other.fx", &other, nullptr));
  testing::internal::CaptureStdout();
  // The calls run while this array is initialised. A braced list is evaluated in the order
  // written, so the captured text equals the messages joined in table order. The last four entries
  // need Begin not to have been called. SetFloat reports its errors under the name SetFloatArray.
  const Case cases[] = {
      {mFx->SetMatrix(nullptr, m), "ERROR: effect test.fx: SetMatrix: null handle\n"},
      {mFx->SetFloat(nullptr, 1), "ERROR: effect test.fx: SetFloatArray: null handle\n"},
      {mFx->SetBool(nullptr, true), "ERROR: effect test.fx: SetBool: null handle\n"},
      {mFx->SetInt(nullptr, 1), "ERROR: effect test.fx: SetInt: null handle\n"},
      {mFx->SetVectorArray(nullptr, m, 1), "ERROR: effect test.fx: SetVectorArray: null handle\n"},
      {mFx->SetMatrixArray(nullptr, m, 2), "ERROR: effect test.fx: SetMatrixArray: null handle\n"},
      {mFx->SetTexture(nullptr, nullptr), "ERROR: effect test.fx: SetTexture: null handle\n"},
      {mFx->SetMatrix(other->GetParameterByName(nullptr, "mvp"), m), "ERROR: effect test.fx: SetMatrix: handle of another effect\n"},
      {mFx->SetMatrix(Param("ModColor"), m), "ERROR: effect test.fx: SetMatrix: not a matrix parameter\n"},
      {mFx->SetTexture(Param("mvp"), nullptr), "ERROR: effect test.fx: SetTexture: not a texture parameter\n"},
      {mFx->SetFloat(Param("ColorMap"), 1), "ERROR: effect test.fx: SetFloatArray: not a numeric parameter\n"},
      {mFx->SetMatrix(mFx->GetTechnique(0), m), "ERROR: effect test.fx: SetMatrix: handle of a technique, not a parameter\n"},
      {mFx->SetTechnique(nullptr), "ERROR: effect test.fx: SetTechnique: null handle\n"},
      {mFx->BeginPass(0), "ERROR: effect test.fx: BeginPass: called outside Begin and End\n"},
      {mFx->EndPass(), "ERROR: effect test.fx: EndPass: no pass is begun\n"},
      {mFx->End(), "ERROR: effect test.fx: End: not begun\n"},
      {mFx->CommitChanges(), "ERROR: effect test.fx: CommitChanges: called outside Begin and End\n"},
  };
  // Taken before the first EXPECT, because gtest prints failures to stdout too and they would end
  // up in the captured text.
  const std::string out = testing::internal::GetCapturedStdout();
  std::string expected;
  for (const Case& c : cases) {
    EXPECT_EQ(c.result, Result::InvalidCall) << c.message;
    expected += c.message;
  }
  EXPECT_EQ(out, expected);
  EXPECT_EQ(mFx->GetParameterByName(nullptr, "missing"), nullptr);
  EXPECT_EQ(mFx->GetTechniqueByName(nullptr), nullptr);
  uint32_t passes = 0;
  // The technique is still textured, since SetTechnique(nullptr) was refused. Its only pass is 0,
  // which makes index 1 below the first invalid one.
  ASSERT_EQ(Result::Ok, mFx->Begin(&passes, 0));
  testing::internal::CaptureStdout();
  EXPECT_EQ(Result::InvalidCall, mFx->BeginPass(1));
  EXPECT_EQ(Result::InvalidCall, mFx->SetTechnique(mFx->GetTechnique(1)));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ERROR: effect test.fx: BeginPass: no such pass\nERROR: effect test.fx: SetTechnique: called between Begin and End\n");
  EXPECT_EQ(Result::Ok, mFx->CommitChanges()); // outside a pass but inside the block: nothing to do
  EXPECT_EQ(Result::Ok, mFx->End());
  other->Release();
}

TEST_F(D3dx9EffectTest, CompilerMessagesComeBackAsText) {
  // A GLSL error is reported with the effect file's line.
  const char broken[] = "float4 c;\nvertex_shader V {\n void main() { gl_Position = vec4(0.0); }\n}\n"
                        "fragment_shader F {\n void main() {\n  vix_FragColor = undeclared;\n }\n}\n"
                        "technique t { pass p { VertexShader = V; PixelShader = F; } }\n";
  Effect* fx = nullptr;
  std::string messages;
  EXPECT_EQ(Result::CompileFailed, Effect::CreateFromMemory(mDevice, broken, std::strlen(broken), "broken.fx", &fx, &messages));
  EXPECT_EQ(fx, nullptr);
  // Only fragments are matched, since the GLSL compiler's own wording differs between drivers.
  EXPECT_NE(messages.find("broken.fx: technique 't' pass 'p' (V, F):"), std::string::npos) << messages;
  EXPECT_NE(messages.find(":7("), std::string::npos) << messages; // the line in the file
  EXPECT_NE(messages.find("undeclared"), std::string::npos) << messages;

  // Warnings come back on success.
  const char warned[] = "technique t { pass { ZEnable = true; ZEnable = false; } }\n";
  messages.clear();
  // A pass with states and no shaders is accepted. messages was cleared first so that text from
  // the broken effect cannot disturb the exact comparison.
  ASSERT_EQ(Result::Ok, Effect::CreateFromMemory(mDevice, warned, std::strlen(warned), "w.fx", &fx, &messages));
  EXPECT_EQ(messages, "w.fx(1): warning: pass state ZEnable given twice; the last value is used\n");
  fx->Release();

  // A file that does not exist.
  messages.clear();
  testing::internal::CaptureStdout();
  EXPECT_EQ(Result::InvalidCall, Effect::CreateFromFile(mDevice, "/nonexistent/x.fx", &fx, &messages));
  // rfind from position 0 can match only at the very start, so this is a prefix test; what follows
  // the last colon is left open.
  EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("ERROR: cannot open \"/nonexistent/x.fx\": ", 0), 0u);
  EXPECT_EQ(messages, "/nonexistent/x.fx: error: cannot read the effect file\n");
}

TEST_F(D3dx9EffectTest, CreatesFromAFile) {
  const vixtest::TempFolder folder;
  const std::string path = folder / "d3dx9_effect_test.fx";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(kEffect, 1, std::strlen(kEffect), f);
  std::fclose(f);
  Effect* fx = nullptr;
  std::string messages;
  ASSERT_EQ(Result::Ok, Effect::CreateFromFile(mDevice, path.c_str(), &fx, &messages)) << messages;
  // The path, exactly as passed in, becomes the effect's name.
  EXPECT_EQ(fx->Name(), path);
  EXPECT_NE(fx->GetTechniqueByName("flat"), nullptr);
  fx->Release();
}

#if !defined(VIX_SYSTEM_ALLOCATOR)

// The driver's objects are its own: an effect, a vertex declaration or a
// program made while a level's memory is current is held past the level's
// end, so nothing of theirs is made in the engine's managed memory.
TEST_F(D3dx9EffectTest, TheDriversObjectsKeepNothingInManagedMemory) {
  Effect* named = nullptr;
  // At 38 characters this exceeds the buffer that common std::string implementations keep inside
  // the object. A short name could lie within the effect itself, and checking its data would then
  // say nothing about a separate allocation.
  const char* name = "a/name/longer/than/any/short/string.fx";
  ASSERT_EQ(Result::Ok, Effect::CreateFromMemory(mDevice, kEffect, std::strlen(kEffect), name, &named, nullptr));
  EXPECT_FALSE(vix::IsManagedMemory(named));
  EXPECT_FALSE(vix::IsManagedMemory(named->Name().data()));
  named->Release();

  EXPECT_FALSE(vix::IsManagedMemory(mDecl->Elements().data()));

  Program* program = nullptr;
  ASSERT_EQ(Result::Ok, mDevice->CreateProgram("void main() { gl_Position = vec4(vix_Position.xyz, 1.0); }",
                                               "uniform vec4 someColourWithALongName; void main() { vix_FragColor = someColourWithALongName; }",
                                               &program, nullptr));
  // An ASSERT, because element 0 is read below. The uniform's name is long for the same reason as
  // the effect's name above.
  ASSERT_EQ(program->Uniforms().size(), 1u);
  EXPECT_FALSE(vix::IsManagedMemory(program->Uniforms().data()));
  EXPECT_FALSE(vix::IsManagedMemory(program->Uniforms()[0].name.data()));
  program->Release();
}

#endif

} // namespace
} // namespace vixtest
