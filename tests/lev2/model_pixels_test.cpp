// Models drawn through the renderer on the Direct3D target, headless: model
// files, textures and the test shader are written into the served data
// folder, queued by the test drawable and read back as pixels.
#include "testing/light_testing.h"
#include "anim_testing.h"
#include "model_testing.h"
#include "testing/test_renderer.h"
#include "platform_gfx/d3dx9_fixtures.h"
#include "testing/served_folder.h"

#include "vix/gfx/renderer/rendercontext.h"
#include "vix/lev2/gfx/anim/animstate.h"
#include "vix/lev2/gfx/camera/cameradata.h"
#include "vix/lev2/gfx/font/fontman.h"
#include "vix/lev2/gfx/gfxtarget.h"
#include "vix/lev2/gfx/model/xgmodelinst.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace vix::lev2;
using V3 = vix::TVector3<float>;

// Textured by the artist texture "diffuseMap" (point sampled), placed by the
// engine's world-view-projection matrix.
const char* const kTexturedShader = R"(
float4x4 mvp : WorldViewProjection;
texture diffuseMap;
sampler2D diffuseSampler = sampler_state {
  Texture = <diffuseMap>; MinFilter = Point; MagFilter = Point; MipFilter = None;
  AddressU = Wrap; AddressV = Wrap;
};
vertex_shader VsTextured {
  out vec2 uv;
  void main() { uv = vix_TexCoord0.xy; gl_Position = mvp * vix_Position; }
}
fragment_shader PsTextured {
  in vec2 uv;
  void main() { vix_FragColor = texture(diffuseSampler, uv); }
}
technique textured { pass p0 { VertexShader = VsTextured; PixelShader = PsTextured; CullMode = None; ZEnable = false; } }
technique pick { pass p0 { VertexShader = VsTextured; PixelShader = PsTextured; CullMode = None; ZEnable = false; } }
)";

// A quad in the plane z = 0 facing the camera (normal -z), texture u from 0
// at x0 to 1 at x1; `tail` follows each vertex (binormal and colour, or bone
// indices and weights).
std::string ModelPixelQuad(float x0, float y0, float x1, float y1, bool skinned, const std::string& tail) {
  std::string text;
  const float corners[4][4] = {{x0, y0, 0, 1}, {x1, y0, 1, 1}, {x1, y1, 1, 0}, {x0, y1, 0, 0}};
  for (const auto& c : corners) {
    text += "vertex " + std::to_string(c[0]) + " " + std::to_string(c[1]) + " 0  0 0 -1  ";
    if (!skinned)
      text += "0 1 0  ";
    text += std::to_string(c[2]) + " " + std::to_string(c[3]) + "  " + tail + "\n";
  }
  return text;
}

class ModelPixels : public testing::Test {
protected:
  static constexpr uint32_t kClear = 0xFF3F3F3Fu; // the clear colour (0.25 grey)

  void SetUp() override {
    target = modeltest::EnsureLoaderTarget().target;
    target->SetViewport(0, 0, target->GetW(), target->GetH());
    const vixtest::TempFolder& served = vixtest::ServedDataFolder();
    served.Write("shaders/dx/model_textured.fx", kTexturedShader);
    // Two texels, red then green; and one white one. Models name them
    // without extension: the texture loader tries its own extensions.
    WriteTexture("models/pix_stripes.tga", {0xFFFF0000u, 0xFF00FF00u});
    WriteTexture("models/pix_white.tga", {0xFFFFFFFFu});
    camera.SetGfxTarget(target);
    camera.SetView(V3(0, 0, -5), V3(0, 0, 0), V3(0, 1, 0), 1.0f, 50.0f, 60.0f);
    camera.CalcMatrices();
  }

  // The Direct3D frame makes the default debug font on its first begin: the
  // font manager goes back to having none, as other tests expect.
  void TearDown() override { CFontMan::Reset(target); }

  static void WriteTexture(const std::string& name, const std::vector<uint32_t>& texels) {
    const std::vector<uint8_t> bytes = d3dx9test::MakeTga(uint32_t(texels.size()), 1, texels, true);
    vixtest::ServedDataFolder().Write(name, std::string(bytes.begin(), bytes.end()));
  }

  // Writes the description as "data://models/<name>.xgm" and loads it.
  void Load(XgmModel& model, const std::string& name, const std::string& description) {
    const std::vector<unsigned char> bytes = modeltest::BuildFromText(description);
    vixtest::ServedDataFolder().Write("models/" + name + ".xgm", std::string(bytes.begin(), bytes.end()));
    XgmModelLoader loader;
    ASSERT_TRUE(loader.LoadAsset(&model, vix::file::Path(("data://models/" + name + ".xgm").c_str())));
    ASSERT_GT(model.GetNumMeshes(), 0);
  }

  // One frame as the game's viewport draws the world: the frame's lights and
  // camera, the instance queued by the drawable, the camera's matrices pushed.
  // Without a manager the frame has the fallback head light.
  void DrawFrame(XgmModelInst& inst, LightManager* manager = nullptr) {
    vixtest::DrawModelFrame(target, inst, camera, manager, vix::TVector4<float>(0.25f, 0.25f, 0.25f, 1.0f), [&] {
      pixels.clear();
      for (int y = 0; y < target->GetH(); ++y)
        for (int x = 0; x < target->GetW(); ++x)
          pixels.push_back(modeltest::ModelWindowPixel(target, x, y));
    });
  }

  // The pixel of the last frame where the world point shows.
  uint32_t At(float x, float y) const {
    vix::TVector4<float> clip = vix::TVector4<float>(x, y, 0.0f, 1.0f).Transform(camera.GetVPMatrix());
    clip.PerspectiveDivide();
    const int px = int((clip.x * 0.5f + 0.5f) * float(target->GetW()));
    const int py = int((0.5f - clip.y * 0.5f) * float(target->GetH()));
    return pixels[size_t(py) * size_t(target->GetW()) + size_t(px)];
  }
  static int Channel(uint32_t pixel, int shift) { return int((pixel >> shift) & 0xFF); }
  static bool Reddish(uint32_t pixel) { return Channel(pixel, 16) > 128 && Channel(pixel, 8) < 64; }
  static bool Greenish(uint32_t pixel) { return Channel(pixel, 8) > 128 && Channel(pixel, 16) < 64; }
  static bool Lit(uint32_t pixel) { return Channel(pixel, 16) > 128 && Channel(pixel, 8) > 128; }

  GfxTargetDX* target = nullptr;
  CameraData camera;
  std::vector<uint32_t> pixels;
};

// Two meshes of one textured FX material: the left half of each quad shows
// the red texel, the right half the green one; a disabled mesh is not drawn.
TEST_F(ModelPixels, ARigidTexturedModelDrawsItsEnabledMeshesOnly) {
  XgmModel model;
  Load(model, "pix_rigid",
       "material tex MaterialFx\n"
       "param 9 description quibshader<model_textured>\n"
       "param 9 technique textured\n"
       "param 20 diffuseMap pix_stripes\n"
       "mesh left\nsubmesh tex\ncluster EVTXSTREAMFMT_V12N12B12T8C4\n" +
           ModelPixelQuad(-2.0f, -1.0f, -0.25f, 1.0f, false, "b:255 b:255 b:255 b:255") +
           "group EPRIM_TRIANGLES 0 2 1 0 3 2\n"
           "mesh right\nsubmesh tex\ncluster EVTXSTREAMFMT_V12N12B12T8C4\n" +
           ModelPixelQuad(0.25f, -1.0f, 2.0f, 1.0f, false, "b:255 b:255 b:255 b:255") +
           "group EPRIM_TRIANGLES 0 2 1 0 3 2\n");
  ASSERT_FALSE(model.IsSkinned());
  XgmModelInst inst(&model);
  DrawFrame(inst);
  EXPECT_TRUE(Reddish(At(-1.5f, 0.0f))) << std::hex << At(-1.5f, 0.0f);
  EXPECT_TRUE(Greenish(At(-0.6f, 0.0f))) << std::hex << At(-0.6f, 0.0f);
  EXPECT_TRUE(Reddish(At(0.6f, 0.0f))) << std::hex << At(0.6f, 0.0f);
  EXPECT_TRUE(Greenish(At(1.6f, 0.0f))) << std::hex << At(1.6f, 0.0f);
  EXPECT_EQ(At(0.0f, 0.0f), kClear);

  inst.DisableMeshByName(vix::AddPooledString("right"));
  DrawFrame(inst);
  EXPECT_TRUE(Reddish(At(-1.5f, 0.0f))) << std::hex << At(-1.5f, 0.0f);
  EXPECT_EQ(At(0.6f, 0.0f), kClear);
  EXPECT_EQ(At(1.6f, 0.0f), kClear);
}

// A model's buffers keep the file's bytes as their system copy: the model
// draws the same after the device has been lost and reset.
TEST_F(ModelPixels, AModelDrawsTheSameAfterTheDeviceIsLostAndReset) {
  XgmModel model;
  Load(model, "pix_lost",
       "material tex MaterialFx\n"
       "param 9 description quibshader<model_textured>\n"
       "param 9 technique textured\n"
       "param 20 diffuseMap pix_stripes\n"
       "mesh quad\nsubmesh tex\ncluster EVTXSTREAMFMT_V12N12B12T8C4\n" +
           ModelPixelQuad(-2.0f, -1.0f, 2.0f, 1.0f, false, "b:255 b:255 b:255 b:255") +
           "group EPRIM_TRIANGLES 0 2 1 0 3 2\n");
  XgmModelInst inst(&model);
  DrawFrame(inst);
  const std::vector<uint32_t> before = pixels;
  ASSERT_TRUE(Reddish(At(-1.5f, 0.0f))) << std::hex << At(-1.5f, 0.0f);
  ASSERT_TRUE(Greenish(At(1.5f, 0.0f))) << std::hex << At(1.5f, 0.0f);

  plat::gfx::Device* device = GfxTargetDX::GetDevice();
  device->SimulateLost(true);
  target->Draw();
  EXPECT_FALSE(target->IsValid());
  device->SimulateLost(false);
  target->Draw(); // resets the device
  ASSERT_TRUE(target->IsValid());
  ASSERT_EQ(device->TestCooperativeLevel(), plat::gfx::Result::Ok);
  DrawFrame(inst);
  EXPECT_EQ(pixels, before);
}

// A two-joint bar: the upper half follows the joint "tip", which the
// animation turns by 90 degrees about z at the origin, over to -x.
TEST_F(ModelPixels, ASkinnedModelFollowsTheJointItsAnimationBends) {
  XgmModel model;
  Load(model, "pix_skinned",
       "joint root -1\njoint tip 0\nbone 0 1\nbonespercluster 2\n"
       "material skin MaterialBasic\ntechnique /lambert/tex/skinned EBLENDING_OFF\n"
       "texture ETEXDEST_DIFFUSE pix_white 1 1\n"
       "mesh bar\nsubmesh skin\ncluster EVTXSTREAMFMT_V12N12T8I4W4\n" +
           ModelPixelQuad(-0.25f, -1.0f, 0.25f, 0.0f, true, "b:0 b:0 b:0 b:0  b:255 b:0 b:0 b:0") +
           ModelPixelQuad(-0.25f, 0.0f, 0.25f, 1.2f, true, "b:1 b:0 b:0 b:0  b:255 b:0 b:0 b:0") +
           "group EPRIM_TRIANGLES 0 2 1 0 3 2  4 6 5 4 7 6\njoints root tip\n");
  ASSERT_TRUE(model.IsSkinned());
  XgmModelInst inst(&model);
  DrawFrame(inst);
  EXPECT_TRUE(Lit(At(0.0f, -0.5f))) << std::hex << At(0.0f, -0.5f);
  EXPECT_TRUE(Lit(At(0.0f, 0.8f))) << std::hex << At(0.0f, 0.8f);
  EXPECT_EQ(At(0.8f, 0.0f), kClear);
  EXPECT_EQ(At(-0.8f, 0.0f), kClear);

  XgmAnim anim;
  ASSERT_TRUE(animtest::LoadBytes(anim, animtest::BuildFromText(R"(
frames 1
channel XgmDecompAnimChannel - tip Joint
sample 0 0 -0.70710678 0.70710678  0 0 0  1
)")));
  XgmAnimState state;
  state.BindAnim(&anim);
  inst.RefLocalPose().BindPose();
  inst.RefLocalPose().ApplyAnimState(&state);
  inst.RefLocalPose().ApplyBlends();
  DrawFrame(inst);
  EXPECT_TRUE(Lit(At(0.0f, -0.5f))) << std::hex << At(0.0f, -0.5f);
  EXPECT_EQ(At(0.0f, 0.8f), kClear);
  EXPECT_TRUE(Lit(At(-0.8f, 0.0f))) << std::hex << At(-0.8f, 0.0f);
  EXPECT_EQ(At(0.8f, 0.0f), kClear);
}

// A texture-coordinate channel moves the texture by half its width at
// frame 1: the red and green halves trade places.
TEST_F(ModelPixels, AnAnimatedTextureCoordinateChannelScrollsTheTexture) {
  XgmModel model;
  Load(model, "pix_scroll",
       "joint root -1\nbonespercluster 1\n"
       "material skin MaterialBasic\ntechnique /lambert/tex/skinned EBLENDING_OFF\n"
       "texture ETEXDEST_DIFFUSE pix_stripes 1 1\n"
       "mesh quad\nsubmesh skin\ncluster EVTXSTREAMFMT_V12N12T8I4W4\n" +
           ModelPixelQuad(-2.0f, -1.0f, 2.0f, 1.0f, true, "b:0 b:0 b:0 b:0  b:255 b:0 b:0 b:0") +
           "group EPRIM_TRIANGLES 0 2 1 0 3 2\njoints root\n");
  XgmAnim anim;
  ASSERT_TRUE(animtest::LoadBytes(anim, animtest::BuildFromText(R"(
frames 2
channel XgmMatrixAnimChannel skin scroll UvTransform
sample 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1
sample 1 0 0 0  0 1 0 0  0 0 1 0  0.5 0 0 1
)")));
  XgmModelInst inst(&model);
  XgmAnimState state;
  state.BindAnim(&anim);
  inst.RefMaterialState().BindAnimState(&state);
  ASSERT_EQ(inst.RefMaterialState().GetItems().size(), 1u);

  inst.RefMaterialState().ApplyAnimState(&state);
  DrawFrame(inst);
  EXPECT_TRUE(Reddish(At(-1.0f, 0.0f))) << std::hex << At(-1.0f, 0.0f);
  EXPECT_TRUE(Greenish(At(1.0f, 0.0f))) << std::hex << At(1.0f, 0.0f);

  state.mFrame = 1.0f;
  inst.RefMaterialState().ApplyAnimState(&state);
  DrawFrame(inst);
  EXPECT_TRUE(Greenish(At(-1.0f, 0.0f))) << std::hex << At(-1.0f, 0.0f);
  EXPECT_TRUE(Reddish(At(1.0f, 0.0f))) << std::hex << At(1.0f, 0.0f);
  inst.RefMaterialState().UnbindAnimState(&state);
}

// The same quad as a rigid and as a skinned model under the basic material
// and the same two lights (a dim directional light and a red point light
// near the left edge) shows the same lit colours.
TEST_F(ModelPixels, RigidAndSkinnedBasicModelsAreLitAlike) {
  const std::string skin = "b:0 b:0 b:0 b:0  b:255 b:0 b:0 b:0";
  XgmModel rigid;
  Load(rigid, "pix_lit_rigid",
       "material lit MaterialBasic\ntechnique /lambert/tex EBLENDING_OFF\n"
       "texture ETEXDEST_DIFFUSE pix_white 1 1\n"
       "mesh quad\nsubmesh lit\ncluster EVTXSTREAMFMT_V12N12B12T8C4\n" +
           ModelPixelQuad(-2.0f, -1.0f, 2.0f, 1.0f, false, "b:255 b:255 b:255 b:255") +
           "group EPRIM_TRIANGLES 0 2 1 0 3 2\n");
  XgmModel skinned;
  Load(skinned, "pix_lit_skinned",
       "joint root -1\nbonespercluster 1\n"
       "material lit MaterialBasic\ntechnique /lambert/tex/skinned EBLENDING_OFF\n"
       "texture ETEXDEST_DIFFUSE pix_white 1 1\n"
       "mesh quad\nsubmesh lit\ncluster EVTXSTREAMFMT_V12N12T8I4W4\n" +
           ModelPixelQuad(-2.0f, -1.0f, 2.0f, 1.0f, true, skin) + "group EPRIM_TRIANGLES 0 2 1 0 3 2\njoints root\n");
  ASSERT_FALSE(rigid.IsSkinned());
  ASSERT_TRUE(skinned.IsSkinned());

  LightManagerData managerData;
  LightManager manager(&managerData);
  lighttest::DirectionalLightFixture sun; // shines along +z, into the quad's front
  sun.data.SetColor(V3(0.3f, 0.3f, 0.3f));
  auto lamp = lighttest::MakePointLight(V3(-1.5f, 0.0f, -1.0f), 4.0f);
  lamp->data.SetColor(V3(0.6f, 0.0f, 0.0f));
  manager.GetLightContainer().AddLight(sun.get());
  manager.GetLightContainer().AddLight(lamp->get());
  manager.GatherLights(camera.GetFrustum());
  ASSERT_EQ(manager.GetNumActiveLights(), 2);

  const float xs[] = {-1.5f, 0.0f, 1.5f};
  std::vector<uint32_t> skinnedColors;
  XgmModelInst skinnedInst(&skinned);
  DrawFrame(skinnedInst, &manager);
  for (float x : xs)
    skinnedColors.push_back(At(x, 0.0f));
  XgmModelInst rigidInst(&rigid);
  DrawFrame(rigidInst, &manager);
  // Lit: red grows towards the lamp, green stays at the directional light's.
  EXPECT_GT(Channel(skinnedColors[0], 16), Channel(skinnedColors[2], 16) + 40);
  EXPECT_NEAR(Channel(skinnedColors[2], 8), 77, 4);
  for (size_t i = 0; i < skinnedColors.size(); ++i)
    for (int shift : {16, 8, 0})
      EXPECT_NEAR(Channel(At(xs[i], 0.0f), shift), Channel(skinnedColors[i], shift), 3)
          << "x " << xs[i] << " shift " << shift << std::hex << " rigid " << At(xs[i], 0.0f) << " skinned "
          << skinnedColors[i];
}

} // namespace
