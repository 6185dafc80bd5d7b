// A pass whose pixel stage is picked from a pixel shader array by an int
// parameter: the form its value names when the pass begins and at every
// commit, with the parameters' current values; a value outside the array
// fails the call and leaves the form that was drawing.
#include "d3d9_fixture.h"

#include "platform/d3dx9/effect.h"

#include <cstring>
#include <string>

namespace vixtest {
namespace {

using namespace plat::gfx;
using plat::dxx::Effect;
using plat::dxx::FxHandle;

const char kForms[] = R"FX(
int Form = 0;
float4 ModColor = { 1, 1, 1, 1 };
vertex_shader V { void main() { gl_Position = vix_Position; } }
fragment_shader Red { void main() { vix_FragColor = vec4(1.0, 0.0, 0.0, 1.0) * ModColor; } }
fragment_shader Green { void main() { vix_FragColor = vec4(0.0, 1.0, 0.0, 1.0) * ModColor; } }
PixelShader Forms[3] = { Red, Green, Red };
technique t { pass { VertexShader = V; PixelShader = (Forms[Form]); CullMode = None; ZEnable = false; } }
)FX";

struct Vertex {
  float x, y, z;
};

class D3dx9EffectFormsTest : public GfxDeviceTest {
protected:
  void SetUp() override {
    GfxDeviceTest::SetUp();
    std::string messages;
    ASSERT_EQ(Result::Ok, Effect::CreateFromMemory(mDevice, kForms, std::strlen(kForms), "forms.fx", &mFx, &messages))
        << messages;
    EXPECT_EQ(messages, "");
    const VertexElement elements[] = {{0, 0, DeclType::Float3, DeclUsage::Position, 0}};
    ASSERT_EQ(Result::Ok, mDevice->CreateVertexDeclaration(elements, 1, &mDecl));
    mDevice->SetVertexDeclaration(mDecl);
  }
  void TearDown() override {
    SafeRelease(mDecl);
    if (mFx)
      mFx->Release();
    GfxDeviceTest::TearDown();
  }

  void SetForm(int form) { ASSERT_EQ(Result::Ok, mFx->SetInt(mFx->GetParameterByName(nullptr, "Form"), form)); }
  void SetShade(float shade) {
    const float colour[4] = {shade, shade, shade, 1.0f};
    ASSERT_EQ(Result::Ok, mFx->SetFloatArray(mFx->GetParameterByName(nullptr, "ModColor"), colour, 4));
  }
  // The whole target drawn by the current program; its centre pixel.
  uint32_t DrawnColour() {
    mDevice->Clear(0, nullptr, kClearTarget, 0xFF000000, 1.0f, 0);
    const Vertex quad[4] = {{-1, 1, 0.5f}, {1, 1, 0.5f}, {-1, -1, 0.5f}, {1, -1, 0.5f}};
    EXPECT_EQ(Result::Ok, mDevice->DrawPrimitiveUP(Primitive::TriangleStrip, 2, quad, sizeof(Vertex)));
    return PixelAt(32, 24);
  }

  Effect* mFx = nullptr;
  VertexDecl* mDecl = nullptr;
};

TEST_F(D3dx9EffectFormsTest, BeginPassDrawsTheFormTheIndexNames) {
  const struct {
    int form;
    uint32_t colour;
  } cases[] = {{0, 0xFFFF0000u}, {1, 0xFF00FF00u}, {2, 0xFFFF0000u}};
  for (const auto& c : cases) {
    SetForm(c.form);
    uint32_t passes = 0;
    ASSERT_EQ(Result::Ok, mFx->Begin(&passes, 0));
    ASSERT_EQ(Result::Ok, mFx->BeginPass(0));
    EXPECT_EQ(DrawnColour(), c.colour) << "form " << c.form;
    ASSERT_EQ(Result::Ok, mFx->EndPass());
    ASSERT_EQ(Result::Ok, mFx->End());
  }
}

// Within one pass each commit picks the form again and brings it the values
// set since it last drew, also those set while another form was drawing.
TEST_F(D3dx9EffectFormsTest, EachCommitPicksTheFormAgainWithTheCurrentValues) {
  uint32_t passes = 0;
  ASSERT_EQ(Result::Ok, mFx->Begin(&passes, 0));
  ASSERT_EQ(Result::Ok, mFx->BeginPass(0));
  EXPECT_EQ(DrawnColour(), 0xFFFF0000u);
  const struct {
    int form;
    float shade;
    uint32_t colour;
  } steps[] = {{1, 0.5f, 0xFF008000u}, {0, 0.5f, 0xFF800000u}, {0, 0.25f, 0xFF400000u}, {1, 0.25f, 0xFF004000u},
               {2, 1.0f, 0xFFFF0000u}};
  for (const auto& s : steps) {
    SetForm(s.form);
    SetShade(s.shade);
    ASSERT_EQ(Result::Ok, mFx->CommitChanges());
    EXPECT_EQ(DrawnColour(), s.colour) << "form " << s.form << " shade " << s.shade;
  }
  ASSERT_EQ(Result::Ok, mFx->EndPass());
  ASSERT_EQ(Result::Ok, mFx->End());
}

TEST_F(D3dx9EffectFormsTest, AnIndexOutsideTheArrayFailsTheCallAndKeepsTheFormThatDrew) {
  Program* before = ColorProgram();
  mDevice->SetProgram(before);
  uint32_t passes = 0;
  ASSERT_EQ(Result::Ok, mFx->Begin(&passes, 0));
  SetForm(3);
  testing::internal::CaptureStdout();
  EXPECT_EQ(Result::InvalidCall, mFx->BeginPass(0));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ERROR: effect forms.fx: BeginPass: Form is 3, outside the pixel shader array of 3 forms\n");
  EXPECT_EQ(mDevice->GetProgram(), before);

  SetForm(1);
  ASSERT_EQ(Result::Ok, mFx->BeginPass(0));
  EXPECT_EQ(DrawnColour(), 0xFF00FF00u);
  SetForm(-1);
  testing::internal::CaptureStdout();
  EXPECT_EQ(Result::InvalidCall, mFx->CommitChanges());
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ERROR: effect forms.fx: CommitChanges: Form is -1, outside the pixel shader array of 3 forms\n");
  EXPECT_EQ(DrawnColour(), 0xFF00FF00u);
  ASSERT_EQ(Result::Ok, mFx->EndPass());
  ASSERT_EQ(Result::Ok, mFx->End());
  EXPECT_EQ(mDevice->GetProgram(), before);
  mDevice->SetProgram(nullptr);
  before->Release();
}

} // namespace
} // namespace vixtest
