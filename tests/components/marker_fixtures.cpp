/*
 * Builds a live scene for the marker tests and turns each draw into a plain record they can
 * compare. MarkerScene prepares the scene data, instantiates it and walks the characters once.
 * Tests then pose them with Place and give them a device with Bind. DrawMarkers sends one entity's
 * marker drawable through a renderer, and the resulting primitives land in RecordingTarget's draws
 * in the order they were issued.
 */
#include "marker_fixtures.h"

#include "common/components/collide/NavMesh.h"
#include "common/components/collide/Navigatable.h"
#include "common/components/control/SimpleMovable.h"
#include "vix/lev2/gfx/gfxmaterial_solid.h"
#include "vix/object/LoadObject.h"

#include <gtest/gtest.h>

namespace markertest {

MarkerScene::MarkerScene(const MarkerTextures& textures, const std::string& mesh) {
  navtest::InitializeClassesOnce();
  particletest::ParticleDxWindow();
  const std::string path = std::string(VIX_TEST_DATA_DIR) + "/components/marker_scene.qsx";
  vix::Object* object = vix::LoadObject(path.c_str());
  mData.reset(dynamic_cast<vix::ent::SceneData*>(object));
  // A failed load and an object of another type both end here. The failed cast leaves mData
  // without ownership, so the object is deleted by hand; deleting null does nothing.
  if (mData == nullptr) {
    delete object;
    ADD_FAILURE() << "no scene in " << path;
    return;
  }
  // The input and mesh data go into the archetypes before SceneInst is built from them.
  for (const char* kind : {"kesh_kind", "grix_kind"})
    Kind(kind)->GetComponentDataTable().AddComponent(new tolv::ent::InputControllableData(
        textures.ring, textures.shadow, textures.question, textures.exclamation));
  auto* meshData = Kind("world_kind")->GetComponentDataTable().GetTypedData<tolv::ent::NavMeshData>();
  meshData->SetMeshFile(vix::file::Path(mFiles.FromDescription("markers.nav", mesh).c_str()));
  EXPECT_TRUE(meshData->Load());
  mScene = std::make_unique<vix::ent::SceneInst>(mData.get());
  // Whatever the mode change prints is captured and dropped, which keeps it out of the test log.
  testing::internal::CaptureStdout();
  mScene->SetMode(2);
  testing::internal::GetCapturedStdout();
  // The first frame's walk finds the ground under each character.
  for (const char* name : {"/player/kesh", "/player/grix"})
    Find(name)->GetTypedComponent<tolv::ent::NavigatableInst>()->Update(mScene.get());
}

MarkerScene::~MarkerScene() { mScene.reset(); }

vix::ent::Archetype* MarkerScene::Kind(const char* name) const {
  auto* kind = dynamic_cast<vix::ent::Archetype*>(mData->FindSceneObject(vix::AddPooledString(name)));
  EXPECT_NE(kind, nullptr) << name;
  return kind;
}

vix::ent::Entity* MarkerScene::Find(const char* name) const { return mScene->FindEntity(vix::AddPooledString(name)); }

tolv::ent::InputControllableInst* MarkerScene::Input(const char* name) const {
  return Find(name)->GetTypedComponent<tolv::ent::InputControllableInst>();
}

// Position and heading are set first because the walk starts from them. With y = 125 over the flat
// mesh the character stays at 125 while its ground point is at 0, which gives the shadow tests
// their height.
void MarkerScene::Place(const char* name, const Vec3& position, float headingDegrees) {
  vix::ent::Entity* entity = Find(name);
  auto* movable = entity->GetTypedComponent<tolv::ent::SimpleMovableInst>();
  movable->SetPosition(position);
  movable->SetHeading(headingDegrees);
  entity->GetTypedComponent<tolv::ent::NavigatableInst>()->Update(mScene.get());
}

// Only the device's address is kept, so the device must outlive the binding or mpInputDevice must
// be cleared first.
void MarkerScene::Bind(vix::lev2::CInputDevice& device, const char* name) {
  Input(name)->mpInputDevice = &device;
  Input(name)->mbEnabled = true;
}

// Vertices and material state are copied at the moment of the draw, so later changes to the buffer
// or material cannot alter a record. base counts vertices: base 6 with count 6 takes vertices 6 to
// 11. With another kind of material the assertion returns early and nothing is recorded.
void RecordingTarget::DrawPrimitive(vix::lev2::VertexBufferBase& vb, vix::lev2::EPrimitiveType type, int base,
                                    int count) {
  auto* material = dynamic_cast<vix::lev2::GfxMaterial3DSolid*>(GetCurMaterial());
  ASSERT_NE(material, nullptr);
  MarkerDraw draw;
  const auto* first = static_cast<const vix::lev2::SVtxV12C4T8*>(vb.GetVertexPointer()) + base;
  draw.vertices.assign(first, first + count);
  draw.type = type;
  draw.colorMode = material->GetColorMode();
  draw.texture = material->GetTexture();
  const vix::lev2::SRasterState& raster = material->RefRasterState();
  draw.blending = raster.GetBlending();
  draw.alphaTest = raster.GetAlphaTest();
  draw.alphaRef = raster.GetAlphaRef();
  draw.cull = raster.GetCullTest();
  draw.modColor = RefModColor();
  draw.model = RefMMatrix();
  draws.push_back(draw);
}

void DrawMarkers(vix::lev2::GfxTarget* target, vix::ent::Entity& entity, vix::lev2::CameraData* camera) {
  // Only the markers: the collision capsules' debug drawable draws too
  // without an application.
  particletest::CallingRenderer renderer(target);
  entity.GetTypedComponent<tolv::ent::InputControllableInst>()->GetMarkerDrawable().QueueToRenderer(&renderer);
  renderer.SetCameraData(camera);
  renderer.DrawQueue();
}

} // namespace markertest
