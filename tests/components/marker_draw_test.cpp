// The player markers as the drawing target receives them: the drawable the
// input controllable attaches, nothing while picking, the shadow and ring
// quads on the ground (size and shade by height, colour by port, blending,
// the pushed and popped stacks) and the prompt quad above the head (height
// from the "body" capsule, texture, corners and the bob).
#include "marker_fixtures.h"

#include "vix/lev2/gfx/camera/cameradata.h"
#include "vix/lev2/gfx/texture.h"
#include "common/events/control_events.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace markerdraw {
namespace {

using markertest::MarkerDraw;
using markertest::MarkerScene;
using markertest::MarkerTextures;
using markertest::PortDevice;
using markertest::RecordingTarget;
using markertest::Vec3;
using markertest::Vec4;
using tolv::ent::InputControllableInst;
using Vertex = vix::lev2::SVtxV12C4T8;

constexpr int kW = 64;
constexpr int kH = 48;

// Distinct texture objects; the drawing only passes them on.
struct Textures {
  vix::lev2::CTexture ring, shadow, question, exclamation;
  MarkerTextures Get() { return {&ring, &shadow, &question, &exclamation}; }
};

Vec3 Position(const Vertex& v) { return Vec3(v.mX, v.mY, v.mZ); }

// The six vertices of a quad: corners (a, b, c, d) as triangles (a, b, c)
// and (c, d, a), each corner with its texture coordinates.
void ExpectQuad(const MarkerDraw& draw, const Vec3 (&corners)[4], const float (&uv)[4][2], uint32_t color) {
  ASSERT_EQ(draw.vertices.size(), 6u);
  EXPECT_EQ(draw.type, vix::lev2::EPRIM_TRIANGLES);
  const int order[6] = {0, 1, 2, 2, 3, 0};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const Vertex& v = draw.vertices[size_t(i)];
    navtest::ExpectNear(Position(v), corners[order[i]], 0.01f);
    EXPECT_EQ(v.mU, uv[order[i]][0]);
    EXPECT_EQ(v.mV, uv[order[i]][1]);
    EXPECT_EQ(v.mColor, color);
  }
}

const float kGroundUV[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

// Ground quad corners about c for the facing's side and front vectors.
void GroundCorners(const Vec3& c, const Vec3& side, const Vec3& front, float e, Vec3 (&out)[4]) {
  out[0] = c - side * e - front * e;
  out[1] = c + side * e - front * e;
  out[2] = c + side * e + front * e;
  out[3] = c - side * e + front * e;
}

TEST(MarkerDrawable, TheComponentAttachesItsCallbackDrawable) {
  Textures textures;
  MarkerScene scene(textures.Get());
  vix::ent::Entity* entity = scene.Find("/player/kesh");
  InputControllableInst* input = scene.Input();
  vix::ent::CallbackDrawable& drawable = input->GetMarkerDrawable();
  EXPECT_EQ(drawable.GetSortKey(), 0x7FFFFFFEu);
  EXPECT_EQ(drawable.GetRenderCallback(), &InputControllableInst::DrawMarkers);
  const auto* owner = reinterpret_cast<const InputControllableInst::MarkerOwner*>(drawable.GetUserData());
  EXPECT_EQ(owner->mpComponent, input);
  EXPECT_EQ(owner->mpEntity, entity);
  EXPECT_EQ(drawable.GetEntity(), entity);
  const auto& drawables = entity->GetDrawables();
  EXPECT_NE(std::find(drawables.begin(), drawables.end(), &drawable), drawables.end());
}

TEST(MarkerDraw, NothingIsDrawnWhilePicking) {
  RecordingTarget target(kW, kH);
  Textures textures;
  MarkerScene scene(textures.Get());
  PortDevice pad(0);
  scene.Bind(pad);
  tolv::ent::event::EnableQuestionMarkEvent question;
  scene.Input()->Notify(&question);
  target.SetPickState(1);
  markertest::DrawMarkers(&target, *scene.Find("/player/kesh"));
  target.SetPickState(0);
  EXPECT_TRUE(target.draws.empty());
  EXPECT_EQ(scene.Input()->GetBobOffset(), 0.0f);
}

// Shadow and ring for a character standing at h above the ground (heading
// 0: side -x, front +z): the shadow's half size and shade, then the ring.
struct HeightCase {
  float h;
  float half;
  float shade;
};

class MarkerShadow : public ::testing::TestWithParam<HeightCase> {};

TEST_P(MarkerShadow, TheShadowShrinksAndFadesWithHeight) {
  const HeightCase& row = GetParam();
  RecordingTarget target(kW, kH);
  Textures textures;
  MarkerScene scene(textures.Get());
  PortDevice pad(0);
  scene.Bind(pad);
  scene.Place("/player/kesh", Vec3(500, row.h, 500));
  const int mdepth = target.GetMStackDepth(), cdepth = target.GetModColorStackDepth();
  markertest::DrawMarkers(&target, *scene.Find("/player/kesh"));
  ASSERT_EQ(target.draws.size(), 2u) << "no prompt: shadow and ring";
  EXPECT_EQ(target.GetMStackDepth(), mdepth);
  EXPECT_EQ(target.GetModColorStackDepth(), cdepth);

  const Vec3 side(-1, 0, 0), front(0, 0, 1);
  const MarkerDraw& shadow = target.draws[0];
  Vec3 corners[4];
  GroundCorners(Vec3(500, 5, 500), side, front, row.half, corners);
  ExpectQuad(shadow, corners, kGroundUV, Vec4(row.shade, row.shade, row.shade, 1).GetRGBAU32());
  EXPECT_EQ(shadow.texture, &textures.shadow);
  EXPECT_EQ(shadow.blending, vix::lev2::EBLENDING_SUBTRACTIVE);

  const MarkerDraw& ring = target.draws[1];
  GroundCorners(Vec3(500, 10, 500), side, front, 60.0f, corners);
  ExpectQuad(ring, corners, kGroundUV, Vec4(1, 0, 0, 0.707f).GetRGBAU32());
  EXPECT_EQ(ring.texture, &textures.ring);
  EXPECT_EQ(ring.blending, vix::lev2::EBLENDING_ALPHA_ADDITIVE);

  for (const MarkerDraw* draw : {&shadow, &ring}) {
    EXPECT_EQ(draw->colorMode, vix::lev2::GfxMaterial3DSolid::EMODE_TEX_VERTEX_COLOR);
    EXPECT_EQ(draw->cull, vix::lev2::ECULLTEST_OFF);
    EXPECT_EQ(draw->modColor.x, 1.0f);
    EXPECT_EQ(draw->modColor.w, 1.0f);
    EXPECT_EQ(draw->model.GetTranslation().x, 0.0f) << "identity model matrix";
    EXPECT_EQ(draw->model.mElements[0][0], 1.0f);
  }
}

// w = ((250 - h) / 250 limited to 0..1) squared; half size 60 - 15w, shade 0.7w.
INSTANTIATE_TEST_SUITE_P(Marker, MarkerShadow,
                         ::testing::Values(HeightCase{0.0f, 45.0f, 0.7f}, HeightCase{125.0f, 56.25f, 0.175f},
                                           HeightCase{250.0f, 60.0f, 0.0f}, HeightCase{400.0f, 60.0f, 0.0f},
                                           HeightCase{-50.0f, 45.0f, 0.7f}));

TEST(MarkerDraw, TheGroundQuadsTurnWithTheCharacter) {
  RecordingTarget target(kW, kH);
  Textures textures;
  MarkerScene scene(textures.Get());
  PortDevice pad(1);
  scene.Bind(pad);
  // Facing +x: side = f x n = (0, 0, 1), front = n x side = (1, 0, 0).
  scene.Place("/player/kesh", Vec3(700, 0, 300), 90.0f);
  markertest::DrawMarkers(&target, *scene.Find("/player/kesh"));
  ASSERT_EQ(target.draws.size(), 2u);
  Vec3 corners[4];
  GroundCorners(Vec3(700, 10, 300), Vec3(0, 0, 1), Vec3(1, 0, 0), 60.0f, corners);
  ExpectQuad(target.draws[1], corners, kGroundUV, Vec4(0, 0, 1, 0.707f).GetRGBAU32());
}

// The ring's colour by the device's port: the four named colours, white
// for any other port; always at alpha 0.707.
TEST(MarkerDraw, TheRingTakesThePortsColour) {
  const struct {
    int port;
    Vec4 color;
  } rows[] = {{0, Vec4(1, 0, 0, 0.707f)}, {1, Vec4(0, 0, 1, 0.707f)},  {2, Vec4(1, 1, 0, 0.707f)},
              {3, Vec4(0, 1, 0, 0.707f)}, {4, Vec4(1, 1, 1, 0.707f)},  {-1, Vec4(1, 1, 1, 0.707f)},
              {1000, Vec4(1, 1, 1, 0.707f)}};
  RecordingTarget target(kW, kH);
  Textures textures;
  MarkerScene scene(textures.Get());
  for (const auto& row : rows) {
    SCOPED_TRACE(row.port);
    target.draws.clear();
    PortDevice pad(row.port);
    scene.Bind(pad);
    markertest::DrawMarkers(&target, *scene.Find("/player/kesh"));
    ASSERT_EQ(target.draws.size(), 2u);
    EXPECT_EQ(target.draws[1].vertices[0].mColor, row.color.GetRGBAU32());
    scene.Input()->mpInputDevice = nullptr; // before the device goes
  }
}

// What shows for the switches: enabled, bound, prompt flag; the draws by
// texture: "shadow ring" and "?" or "!" for the icons.
TEST(MarkerDraw, TheSwitchesDecideWhatShows) {
  const struct {
    bool enabled, bound;
    int prompt; // 0 none, 1 question mark, 2 exclamation point
    const char* shown;
  } rows[] = {{true, true, 0, "shadow ring"},   {true, true, 1, "? shadow ring"}, {true, false, 1, "?"},
              {true, false, 2, "!"},            {true, false, 0, ""},             {false, true, 1, ""},
              {false, false, 2, ""}};
  Textures textures;
  for (const auto& row : rows) {
    RecordingTarget target(kW, kH);
    MarkerScene scene(textures.Get());
    PortDevice pad(2);
    InputControllableInst* input = scene.Input();
    input->mpInputDevice = row.bound ? &pad : nullptr;
    input->mbEnabled = row.enabled;
    tolv::ent::event::EnableQuestionMarkEvent question;
    tolv::ent::event::EnableExclamationPointEvent exclamation;
    if (row.prompt == 1)
      input->Notify(&question);
    if (row.prompt == 2)
      input->Notify(&exclamation);
    markertest::DrawMarkers(&target, *scene.Find("/player/kesh"));
    std::string shown;
    for (const MarkerDraw& draw : target.draws) {
      shown += shown.empty() ? "" : " ";
      shown += draw.texture == &textures.ring       ? "ring"
               : draw.texture == &textures.shadow   ? "shadow"
               : draw.texture == &textures.question ? "?"
               : draw.texture == &textures.exclamation ? "!"
                                                       : "other";
    }
    EXPECT_EQ(shown, row.shown) << row.enabled << row.bound << row.prompt;
    EXPECT_EQ(input->GetBobOffset(), row.enabled && row.prompt != 0 ? 1.0f : 0.0f) << "the bob moves only when shown";
  }
}

// The prompt seen by a camera: p is the entity's point raised by the height
// and the bob; A = p + 20u, B = A + 40r, C = A + 40r - 40u, D = A - 40u with
// the camera's pixel vectors at p; texture coordinates A (0,1), B (0,0),
// C (1,0), D (1,1); the vertex colour opaque black.
TEST(MarkerDraw, ThePromptFloatsAboveTheBodyCapsuleFacingTheCamera) {
  const struct {
    const char* name;
    Vec3 at;
    float height; // body capsule height + radius + 5, or 80 without one
  } rows[] = {{"/player/kesh", Vec3(500, 0, 500), 155.0f}, {"/player/grix", Vec3(1500, 30, 700), 80.0f}};
  Textures textures;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    RecordingTarget target(kW, kH);
    MarkerScene scene(textures.Get());
    scene.Place(row.name, row.at);
    InputControllableInst* input = scene.Input(row.name);
    input->mbEnabled = true;
    tolv::ent::event::EnableExclamationPointEvent exclamation;
    input->Notify(&exclamation);
    vix::lev2::CameraData camera;
    camera.SetGfxTarget(&target);
    camera.SetView(row.at + Vec3(300, 400, 900), row.at, Vec3(0, 1, 0), 1.0f, 5000.0f, 45.0f);
    camera.CalcMatrices();

    for (float bob : {0.0f, 1.0f, 2.0f}) {
      target.draws.clear();
      markertest::DrawMarkers(&target, *scene.Find(row.name), &camera);
      ASSERT_EQ(target.draws.size(), 1u);
      const MarkerDraw& prompt = target.draws[0];
      EXPECT_EQ(prompt.colorMode, vix::lev2::GfxMaterial3DSolid::EMODE_TEX_COLOR);
      EXPECT_EQ(prompt.texture, &textures.exclamation);
      EXPECT_EQ(prompt.alphaTest, vix::lev2::EALPHATEST_GREATER);
      EXPECT_EQ(prompt.alphaRef, 8u) << "0.5 in sixteenths";
      const Vec3 p = row.at + Vec3(0, row.height + bob, 0);
      Vec3 u, r;
      camera.GetPixelLengthVectors(p, vix::TVector2<float>(kW, kH), u, r);
      ASSERT_GT(u.Mag(), 0.0f);
      const Vec3 a = p + u * 20.0f;
      const Vec3 corners[4] = {a, a + r * 40.0f, a + r * 40.0f - u * 40.0f, a - u * 40.0f};
      const float uv[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
      ExpectQuad(prompt, corners, uv, Vec4(0, 0, 0, 1).GetRGBAU32());
    }
  }
}

// The bob rises by one per drawn frame to just above 30, falls back to just
// below 0 and rises again; the offset each frame draws with is the one
// before its own step.
TEST(MarkerDraw, TheBobSwingsBetweenZeroAndThirty) {
  RecordingTarget target(kW, kH);
  Textures textures;
  MarkerScene scene(textures.Get());
  InputControllableInst* input = scene.Input();
  input->mbEnabled = true;
  tolv::ent::event::EnableQuestionMarkEvent question;
  input->Notify(&question);
  std::vector<float> want;
  for (int i = 0; i <= 31; ++i)
    want.push_back(float(i));
  for (int i = 30; i >= -1; --i)
    want.push_back(float(i));
  for (int i = 0; i <= 3; ++i)
    want.push_back(float(i));
  std::vector<float> got;
  for (size_t frame = 0; frame < want.size(); ++frame) {
    got.push_back(input->GetBobOffset());
    markertest::DrawMarkers(&target, *scene.Find("/player/kesh"));
  }
  EXPECT_EQ(got, want);

  // A prompt event puts the icon back at its base.
  input->Notify(&question);
  EXPECT_EQ(input->GetBobOffset(), 0.0f);
  EXPECT_EQ(input->GetBobStep(), 1.0f);
}

} // namespace
} // namespace markerdraw
