// Light data classes read from object files, and the four light kinds with
// their reach tests, the spot light's frustum and the debug shapes.
#include "testing/light_testing.h"
#include "testing/temp_folder.h"

#include "vix/gfx/renderer/renderer.h"
#include "vix/lev2/gfx/dummy/gfxtarget_dummy.h"
#include "vix/lev2/gfx/texture.h"
#include "vix/math/gjk.h"
#include "vix/math/intersect.h"
#include "vix/object/LoadObject.h"
#include "vix/reflect/Description.h"
#include "vix/reflect/ObjectPropertyType.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vix::lev2;
using lighttest::MakePointLight;
using V3 = vix::TVector3<float>;

// Writes the XML to a temporary file, loads it and hands the object to the caller, who owns it. A
// failed load or an object of another class records a test failure and returns null, so callers
// check the result with ASSERT_NE before using it.
template <typename T> std::unique_ptr<T> ReadObject(const std::string& xml) {
  vixtest::TempFolder folder;
  const std::string file = folder.Write("light.qsx", xml);
  vix::Object* object = vix::LoadObject(file.c_str());
  T* typed = dynamic_cast<T*>(object);
  EXPECT_NE(typed, nullptr);
  // With the cast failed, the returned pointer holds nothing, so the object has to be freed here.
  // Deleting null after a failed load does nothing.
  if (typed == nullptr)
    delete object;
  return std::unique_ptr<T>(typed);
}

// The cast to ObjectClass is unchecked, so pass just classes that are described by an ObjectClass,
// such as the light data classes.
const char* Annotation(vix::rtti::Class* clazz, const char* property, const char* key) {
  return static_cast<vix::object::ObjectClass*>(clazz)->Description().GetPropertyAnnotation(property, key).c_str();
}

// ---------------------------------------------------------------------------
// Data classes

TEST(LightData, DefaultsAreZero) {
  // A fresh radius or range of 0 lies below the editor's minimum of 1: the range annotations guide
  // the editor and do not bind the stored value.
  PointLightData point;
  SpotLightData spot;
  DirectionalLightData directional;
  EXPECT_EQ(point.GetColor(), V3(0, 0, 0));
  EXPECT_EQ(directional.GetColor(), V3(0, 0, 0));
  EXPECT_EQ(point.GetRadius(), 0.0f);
  EXPECT_EQ(spot.GetFovy(), 0.0f);
  EXPECT_EQ(spot.GetRange(), 0.0f);
  EXPECT_EQ(spot.GetTexture(), nullptr);
}

TEST(LightData, ClassesAreRegisteredAndOnlyTheKindsCreatedByName) {
  struct Case {
    const char* name;
    bool creatable;
  };
  // Objects made by name get no constructor arguments. The data classes can do without them, while
  // the runtime lights are built from a matrix and their data, so they are registered but cannot
  // be created this way, and neither can the base LightData.
  const Case cases[] = {{"LightData", false},          {"PointLightData", true}, {"DirectionalLightData", true},
                        {"HeadLightData", true},       {"SpotLightData", true},  {"LightManagerData", true},
                        {"Light", false},              {"PointLight", false},    {"DirectionalLight", false},
                        {"HeadLight", false},          {"SpotLight", false}};
  for (const Case& c : cases) {
    vix::rtti::Class* clazz = vix::rtti::Class::FindClass(c.name);
    // Stops the test before the null pointer would be used below.
    ASSERT_NE(clazz, nullptr) << c.name;
    // CreateObject returns null for a class that cannot be created; otherwise the unique_ptr frees
    // the new object at the end of the round.
    std::unique_ptr<vix::rtti::ICastable> made(clazz->CreateObject());
    EXPECT_EQ(made != nullptr, c.creatable) << c.name;
  }
  EXPECT_EQ(PointLightData::GetClassStatic()->Parent(), LightData::GetClassStatic());
  EXPECT_EQ(SpotLight::GetClassStatic()->Parent(), Light::GetClassStatic());
  EXPECT_EQ(Light::GetClassStatic()->Parent(), vix::Object::GetClassStatic());
}

TEST(LightData, EditorAnnotations) {
  struct Case {
    vix::rtti::Class* clazz;
    const char* property;
    const char* key;
    const char* value;
  };
  // Annotation values are text and are compared as text, so "100000.00" and "100000" would not
  // match.
  const Case cases[] = {
      {PointLightData::GetClassStatic(), "Radius", "editor.range.min", "1"},
      {PointLightData::GetClassStatic(), "Radius", "editor.range.max", "100000.00"},
      {PointLightData::GetClassStatic(), "Radius", "editor.range.log", "true"},
      {SpotLightData::GetClassStatic(), "Fovy", "editor.range.min", "0.0"},
      {SpotLightData::GetClassStatic(), "Fovy", "editor.range.max", "180.0"},
      {SpotLightData::GetClassStatic(), "Range", "editor.range.min", "1"},
      {SpotLightData::GetClassStatic(), "Range", "editor.range.max", "100000.00"},
      {SpotLightData::GetClassStatic(), "Range", "editor.range.log", "true"},
      {SpotLightData::GetClassStatic(), "Texture", "editor.class", "ged.factory.oldassetlist"},
      {SpotLightData::GetClassStatic(), "Texture", "editor.assettype", "lev2tex"},
  };
  for (const Case& c : cases)
    EXPECT_STREQ(Annotation(c.clazz, c.property, c.key), c.value) << c.property << " " << c.key;
}

TEST(LightData, ReadFromObjectFiles) {
  // The numbers in these files (0.5, 0.25, 12.5) are exact in binary, which is why the values read
  // can be compared without a tolerance.
  auto point = ReadObject<PointLightData>(
      "<object type='PointLightData' id='0'>\n"
      "  <property name='Color'>1 0.5 0.25</property>\n"
      "  <property name='Radius'>12.5</property>\n"
      "</object>\n");
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(point->GetColor(), V3(1.0f, 0.5f, 0.25f));
  EXPECT_EQ(point->GetRadius(), 12.5f);

  auto spot = ReadObject<SpotLightData>(
      "<object type='SpotLightData' id='0'>\n"
      "  <property name='Color'>0 1 0</property>\n"
      "  <property name='Fovy'>45</property>\n"
      "  <property name='Range'>300</property>\n"
      "</object>\n");
  ASSERT_NE(spot, nullptr);
  EXPECT_EQ(spot->GetColor(), V3(0, 1, 0));
  EXPECT_EQ(spot->GetFovy(), 45.0f);
  EXPECT_EQ(spot->GetRange(), 300.0f);

  // These two kinds are read through the base class, as Color is the one property in their files;
  // the class name then shows that the object made is of the kind the file asked for.
  for (const char* type : {"DirectionalLightData", "HeadLightData"}) {
    auto data = ReadObject<LightData>(std::string("<object type='") + type +
                                      "' id='0'><property name='Color'>0.5 0.5 1</property></object>\n");
    ASSERT_NE(data, nullptr) << type;
    EXPECT_STREQ(data->GetClass()->Name().c_str(), type);
    EXPECT_EQ(data->GetColor(), V3(0.5f, 0.5f, 1.0f));
  }
}

TEST(LightData, TextureStoresTexturesOnlyThroughTheProperty) {
  using TextureProperty = vix::reflect::IObjectPropertyType<vix::rtti::ICastable*>;
  // The property deals in ICastable pointers, so the compiler accepts any castable object for it.
  // Whether the object is a texture is decided when the property is set.
  auto* property = dynamic_cast<const TextureProperty*>(
      SpotLightData::GetClassStatic()->Description().FindProperty("Texture"));
  ASSERT_NE(property, nullptr);
  SpotLightData spot;
  CTexture texture;
  property->Set(&texture, &spot);
  EXPECT_EQ(spot.GetTexture(), &texture);
  vix::rtti::ICastable* read = nullptr;
  property->Get(read, &spot);
  // The getter returns the texture as its ICastable base, so the expected address is converted to
  // the same base before comparing.
  EXPECT_EQ(read, static_cast<vix::rtti::ICastable*>(&texture));

  PointLightData notATexture;
  // A castable object of the wrong class clears the texture: the one set before is not kept.
  property->Set(&notATexture, &spot);
  EXPECT_EQ(spot.GetTexture(), nullptr);
  property->Set(nullptr, &spot);
  EXPECT_EQ(spot.GetTexture(), nullptr);
}

// An unreadable colour costs the colour only: the light loads with its default.
TEST(LightData, AnUnreadableColourKeepsItsDefault) {
  vixtest::TempFolder folder;
  const std::string file = folder.Write("bad.qsx", "<object type='PointLightData' id='0'>"
                                                   "<property name='Color'>1 oops</property></object>\n");
  // The loader reports the error on standard output. Capturing starts just before the load and
  // ends right after it, so the text holds what the load printed.
  testing::internal::CaptureStdout();
  std::unique_ptr<vix::Object> object(vix::LoadObject(file.c_str()));
  const std::string out = testing::internal::GetCapturedStdout();
  auto* light = static_cast<vix::lev2::LightData*>(vix::lev2::LightData::GetClassStatic()->Cast(object.get()));
  ASSERT_NE(light, nullptr) << out;
  // The first component, 1, is readable, but it is not stored alone: the colour stays (0, 0, 0)
  // and does not become (1, 0, 0).
  EXPECT_EQ(light->GetColor(), V3(0, 0, 0));
  EXPECT_NE(out.find("ERROR: XMLDeserializer::[1] property 'Color': 'oops' is not a number"),
            std::string::npos)
      << out;
}

// ---------------------------------------------------------------------------
// Kinds

TEST(Light, TypeNumbers) {
  auto point = MakePointLight(V3(0, 0, 0), 1.0f);
  lighttest::DirectionalLightFixture directional;
  lighttest::HeadLightFixture head;
  lighttest::SpotLightFixture spot;
  // Plain numbers are used here in place of the enumerators, so that reordering the enumeration
  // makes the test fail.
  EXPECT_EQ(directional->GetLightType(), 0);
  EXPECT_EQ(head->GetLightType(), 1);
  EXPECT_EQ(spot->GetLightType(), 2);
  EXPECT_EQ((*point)->GetLightType(), 3);
}

TEST(Light, ConstructionKeepsMatrixDataKeyZeroAndNoBit) {
  lighttest::SpotLightFixture spot;
  EXPECT_EQ(spot->GetWorldMatrix(), &spot.world);
  EXPECT_EQ(spot->GetData(), &spot.data);
  EXPECT_EQ(spot->GetSpotData(), &spot.data);
  EXPECT_EQ(spot->GetContainerKey(), 0.0f);
  // The light has not been through a gathering, so no bit has been assigned yet.
  EXPECT_EQ(spot->GetLightBit(), 0u);
  // Projection and view keep the matrix type's default value until SetFrustum is called.
  EXPECT_EQ(spot->GetProjection(), vix::TMatrix4<float>());
  EXPECT_EQ(spot->GetView(), vix::TMatrix4<float>());
}

TEST(Light, PositionFollowsTheEntitysMatrix) {
  auto point = MakePointLight(V3(0, 0, 0), 5.0f);
  // At the origin the distance is 20 against a reach of 5 + 1 = 6. With the matrix moved to x = 18
  // the distance is 2, and the same light reaches the sphere without being told of the move.
  EXPECT_FALSE((*point)->AffectsSphere(V3(20, 0, 0), 1.0f));
  point->world.SetTranslation(18, 0, 0);
  EXPECT_TRUE((*point)->AffectsSphere(V3(20, 0, 0), 1.0f));
}

TEST(PointLight, SphereAndCircleReachAreStrict) {
  struct Case {
    V3 position;
    float radius;
    V3 center;
    float otherRadius;
    bool reached;
  };
  // A sphere is reached when the sum of the two radii is greater than the distance between the
  // centres; in the last case 1 + 1.5 = 2.5 falls short of 3.
  const Case spheres[] = {
      {V3(0, 0, 0), 10.0f, V3(15, 0, 0), 5.0f, false}, // 15 is not greater than 15
      {V3(0, 0, 0), 10.0f, V3(14, 0, 0), 5.0f, true},
      {V3(3, 4, 0), 0.0f, V3(3, 4, 0), 0.0f, false},    // 0 is not greater than 0
      {V3(3, 4, 0), 0.0f, V3(3, 4, 0), 100.0f, true},   // a drawable at the light
      {V3(0, 0, 0), 1.0f, V3(0, 0, -3), 1.5f, false},
  };
  for (const Case& c : spheres) {
    auto light = MakePointLight(c.position, c.radius);
    EXPECT_EQ((*light)->AffectsSphere(c.center, c.otherRadius), c.reached) << c.center.x << " " << c.otherRadius;
  }
  struct CircleCase {
    float radius;
    bool reached;
  };
  // A circle is packed as x, z and radius, so V3(3, 4, 0) is a circle of radius 0 at x = 3, z = 4.
  // Its distance in the plane is 5, the light's height of 100 does not count, and a radius of
  // exactly 5 is not enough.
  for (const CircleCase& c : {CircleCase{5.0f, false}, CircleCase{5.5f, true}}) {
    auto light = MakePointLight(V3(0, 100, 0), c.radius);
    EXPECT_EQ((*light)->AffectsCircleXZ(V3(3, 4, 0)), c.reached) << c.radius;
  }
}

TEST(PointLight, FrustumTestFailsOnlyWhollyOutsideAPlane) {
  // Six planes facing the origin's half-spaces: x >= 0 for plane 0, the
  // others far away.
  vix::Frustum frustum;
  // With this plane the signed distance of a point is simply its x.
  frustum.mPlanes[0] = vix::TPlane<float>(V3(1, 0, 0), 0.0f);
  for (int i = 1; i < 6; ++i)
    frustum.mPlanes[i] = vix::TPlane<float>(V3(0, 1, 0), 1000.0f);
  // The temporary fixture lives until the end of the full expression, so the light is still there
  // while IsInFrustum runs. A light is rejected once its distance is -R or less; at -1.9 with
  // radius 2 it still reaches across the plane.
  EXPECT_FALSE((*MakePointLight(V3(-2, 0, 0), 2.0f))->IsInFrustum(frustum)); // distance -R exactly
  EXPECT_TRUE((*MakePointLight(V3(-1.9f, 0, 0), 2.0f))->IsInFrustum(frustum));
  EXPECT_TRUE((*MakePointLight(V3(5, 0, 0), 0.0f))->IsInFrustum(frustum));
}

TEST(PointLight, BoxReach) {
  const vix::AABoxShape box(V3(10, -1, -1), V3(12, 1, 1));
  // Touching is enough for a box, unlike for a sphere: from x = 8 the nearest face is at x = 10,
  // exactly the radius of 2 away. From x = 7 it is 3 away, which is out of reach.
  EXPECT_TRUE((*MakePointLight(V3(8, 0, 0), 2.0f))->AffectsBox(box));
  EXPECT_FALSE((*MakePointLight(V3(7, 0, 0), 2.0f))->AffectsBox(box));
  // A light inside the box has distance 0 to it, so even radius 0 reaches.
  EXPECT_TRUE((*MakePointLight(V3(11, 0, 0), 0.0f))->AffectsBox(box));
}

TEST(DirectionalAndHeadLight, ReachEverything) {
  lighttest::DirectionalLightFixture directional;
  lighttest::HeadLightFixture head;
  const vix::Frustum empty;
  const vix::AABoxShape box(V3(1e6f, 1e6f, 1e6f), V3(1e6f + 1, 1e6f + 1, 1e6f + 1));
  // Radii of 0 and positions millions of units away make sure that neither size nor distance
  // enters into the answer of these two kinds.
  for (Light* light : {static_cast<Light*>(directional.get()), static_cast<Light*>(head.get())}) {
    EXPECT_TRUE(light->IsInFrustum(empty));
    EXPECT_TRUE(light->AffectsSphere(V3(1e7f, 0, 0), 0.0f));
    EXPECT_TRUE(light->AffectsBox(box));
    EXPECT_TRUE(light->AffectsCircleXZ(V3(-1e7f, 1e7f, 0)));
  }
}

TEST(SpotLight, AnUnsetFrustumReachesSpheresOfPositiveRadiusOnly) {
  lighttest::SpotLightFixture spot;
  // Without SetFrustum the place has no influence, only the radius: a tiny sphere far away is
  // reached, while a sphere of radius 0 at the light is not. The same holds for circles, whose
  // radius is the third component.
  EXPECT_TRUE(spot->AffectsSphere(V3(1e5f, -3, 7), 0.01f));
  EXPECT_FALSE(spot->AffectsSphere(V3(0, 0, 0), 0.0f));
  EXPECT_TRUE(spot->AffectsCircleXZ(V3(50, 50, 1)));
  EXPECT_FALSE(spot->AffectsCircleXZ(V3(50, 50, 0)));
}

class SpotLightFrustumTest : public ::testing::Test {
protected:
  // The data is filled in first because SetFrustum takes the angle and range from it. The light
  // then looks from the origin along +z and covers depths from 0.1 to 100.
  void SetUp() override {
    spot.data.SetFovy(60.0f);
    spot.data.SetRange(100.0f);
    spot->SetFrustum(V3(0, 0, 0), V3(0, 0, 1), V3(0, 1, 0));
  }
  lighttest::SpotLightFixture spot;
};

TEST_F(SpotLightFrustumTest, SetFrustumBuildsProjectionViewAndFrustum) {
  vix::TMatrix4<float> projection, view;
  // The aspect ratio of 1 and the near distance of 0.1 come from the light itself and not from its
  // data.
  projection.Perspective(60.0f, 1.0f, 0.1f, 100.0f);
  view.LookAt(V3(0, 0, 0), V3(0, 0, 1), V3(0, 1, 0));
  // Exact comparison works because both sides come from the same matrix calls with the same
  // inputs.
  EXPECT_EQ(spot->GetProjection(), projection);
  EXPECT_EQ(spot->GetView(), view);
  vix::Frustum expected;
  expected.SetFromMatrices(view, projection);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(spot->GetFrustum().mNearCorners[k], expected.mNearCorners[k]);
    EXPECT_EQ(spot->GetFrustum().mFarCorners[k], expected.mFarCorners[k]);
  }
  EXPECT_NEAR(spot->GetFrustum().mNearCorners[0].z, 0.1f, 1e-4f);
  // The tolerance is wider than for the near corner, since rounding errors grow with the size of
  // the coordinates.
  EXPECT_NEAR(spot->GetFrustum().mFarCorners[0].z, 100.0f, 1e-2f);
}

TEST_F(SpotLightFrustumTest, ReachIsTheFrustumsVolume) {
  struct Case {
    V3 center;
    float radius;
    bool reached;
  };
  // At depth 50 the upper plane is at 50 * tan(30) = 28.9. A centre at y = 40 is about (40 - 28.9)
  // * cos(30) = 9.6 from that plane, so radius 1 misses and radius 20 reaches in. The case at x =
  // 40 mirrors this sideways, as the aspect ratio is 1.
  const Case cases[] = {
      {V3(0, 0, 50), 1.0f, true},
      {V3(0, 0, 150), 1.0f, false},   // beyond the range
      {V3(0, 0, -10), 1.0f, false},   // behind the light
      {V3(0, 40, 50), 1.0f, false},   // above the 60 degree cone (half-height 28.9 at 50)
      {V3(0, 40, 50), 20.0f, true},   // ... unless the sphere reaches into it
      {V3(40, 0, 50), 1.0f, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(spot->AffectsSphere(c.center, c.radius), c.reached) << c.center.y << " " << c.radius;
  // The circle is tested at the height of the frustum's centre.
  EXPECT_TRUE(spot->AffectsCircleXZ(V3(0, 50, 1)));
  // The second component is z, so this circle lies at depth 150, beyond the range of 100 by more
  // than its radius.
  EXPECT_FALSE(spot->AffectsCircleXZ(V3(0, 150, 1)));
  EXPECT_TRUE(spot->AffectsBox(vix::AABoxShape(V3(-1, -1, 40), V3(1, 1, 41))));
  EXPECT_FALSE(spot->AffectsBox(vix::AABoxShape(V3(-1, -1, 140), V3(1, 1, 141))));
}

TEST_F(SpotLightFrustumTest, FrustumTestIntersectsTheOtherFrustum) {
  lighttest::SpotLightFixture other;
  other.data.SetFovy(30.0f);
  other.data.SetRange(50.0f);
  other->SetFrustum(V3(0, 0, 60), V3(0, 0, 0), V3(0, 1, 0)); // facing back into the first
  EXPECT_TRUE(spot->IsInFrustum(other->GetFrustum()));
  // The other frustum now covers z from about 300 to 350, wholly past the first one's far plane at
  // 100.
  other->SetFrustum(V3(0, 0, 300), V3(0, 0, 400), V3(0, 1, 0));
  EXPECT_FALSE(spot->IsInFrustum(other->GetFrustum()));
}

// ---------------------------------------------------------------------------
// Debug shapes

class ShapeCapturingRenderer : public Renderer {
public:
  using Renderer::Renderer;
  // Renderable kinds that lights do not draw are accepted and dropped.
  void RenderReserved(const IRenderable&) const override {}
  void RenderBox(const CBoxRenderable&) const override {}
  void RenderModel(const CModelRenderable&) const override {}
  // The renderable is copied, but the copy still points at the light's own frustum, so the light
  // has to outlive any use of it.
  void RenderFrustum(const FrustumRenderable& r) const override { frustums.push_back(r); }
  void RenderSphere(const SphereRenderable& r) const override { spheres.push_back(r); }
  void RenderGlyphs(const CGlyphsRenderable&) const override {}
  void RenderCallback(const CallbackRenderable&) const override {}

  // Mutable because the overridden render methods are const and still have to record what they
  // were given.
  mutable std::vector<SphereRenderable> spheres;
  mutable std::vector<FrustumRenderable> frustums;
};

TEST(LightDebugShape, PointAndSpotLightsDrawAtOnceDirectionalAndHeadDrawNothing) {
  GfxTargetDummy target;
  ShapeCapturingRenderer renderer(&target);
  auto point = MakePointLight(V3(1, 2, 3), 7.0f);
  point->data.SetColor(V3(0.25f, 0.5f, 1.0f));
  (*point)->QueueDebugShape(&renderer);
  ASSERT_EQ(renderer.spheres.size(), 1u);
  EXPECT_EQ(renderer.spheres[0].mCenter, V3(1, 2, 3));
  EXPECT_EQ(renderer.spheres[0].mRadius, 7.0f);
  // The light's colour has three components; the shape is drawn with an alpha of 1 added.
  EXPECT_EQ(renderer.spheres[0].mColor, vix::TVector4<float>(0.25f, 0.5f, 1.0f, 1.0f));

  lighttest::SpotLightFixture spot;
  spot.data.SetColor(V3(1, 0, 0));
  spot->QueueDebugShape(&renderer);
  ASSERT_EQ(renderer.frustums.size(), 1u);
  // The address is compared, which shows that the shape refers to the light's frustum and not to a
  // copy.
  EXPECT_EQ(renderer.frustums[0].mpFrustum, &spot->GetFrustum());
  EXPECT_EQ(renderer.frustums[0].mColor, vix::TVector4<float>(1, 0, 0, 1));

  lighttest::DirectionalLightFixture directional;
  lighttest::HeadLightFixture head;
  directional->QueueDebugShape(&renderer);
  head->QueueDebugShape(&renderer);
  // The counts are still those left by the point and the spot light, so the last two calls added
  // nothing.
  EXPECT_EQ(renderer.spheres.size(), 1u);
  EXPECT_EQ(renderer.frustums.size(), 1u);
  // Despite the name QueueDebugShape, the shapes go straight to the renderer's sphere and frustum
  // methods.
  EXPECT_EQ(renderer.GetQueueSize(), 0); // nothing was queued
}

} // namespace
