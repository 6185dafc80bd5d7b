/*
 * Supplies the shared parts of the manipulator tests: the interface and object classes the manager
 * finds by name, the drawing target's buffer access, event and projection helpers, and the
 * fixture's set-up and drag sequence. An object's class annotation names an interface class, and
 * the registrations at the end make those names known. Draws are only recorded, while vertex
 * buffers are locked on the real Direct3D target. That target has to exist before the manager's
 * first Setup, which loads the effect.
 */
#include "manip_testing.h"

#include "vix/file/file_env.h"
#include "vix/gfx/renderer/rendercontext.h"
#include "vix/lev2/gfx/fxshader.h"

#include <cmath>

namespace maniptest {

// Static, so that the counts and the transform outlast the interface object, which the manager
// makes anew on each attach.
int CountingManipInterface::sGets = 0;
int CountingManipInterface::sSets = 0;
int CountingManipInterface::sDetaches = 0;
vix::TransformNode CountingManipInterface::sNode;

const vix::TransformNode& CountingManipInterface::GetTransform(vix::Object*) {
  ++sGets;
  return sNode;
}

void CountingManipInterface::SetTransform(vix::Object*, const vix::TransformNode& node) {
  ++sSets;
  sNode = node;
}

void CountingManipInterface::Detach(vix::Object*) { ++sDetaches; }

void CountedObject::Describe() {
  GetClassStatic()->Description().AnnotateClass("editor.3dxfinterface", "CountingManipInterface");
}

// CountedObject is a registered class but derives from vix::Object and not from IManipInterface,
// so the name is found and still gives no interface.
void NotAnInterfaceObject::Describe() {
  GetClassStatic()->Description().AnnotateClass("editor.3dxfinterface", "CountedObject");
}

void MissingInterfaceObject::Describe() {
  GetClassStatic()->Description().AnnotateClass("editor.3dxfinterface", "NoSuchManipInterface");
}

vix::lev2::GfxTargetDX* ManipDxTarget() {
  // The static is initialised once, on the first call, so later calls return the same target and
  // the shader paths are set a single time.
  static vixtest::DxWindow sWindow = [] {
    vixtest::DxWindow made = vixtest::MakeDxWindow(kDxW, kDxH, "manip");
    vixtest::UseEngineShaders(made.window, std::string(VIX_TEST_DATA_DIR) + "/../../data/");
    return made;
  }();
  return sWindow.target;
}

void* RecordingTarget::VtxBuf_Lock(vix::lev2::VertexBufferBase& vb, int ibase, int icount) {
  return ManipDxTarget()->VtxBuf_Lock(vb, ibase, icount);
}

void RecordingTarget::VtxBuf_UnLock(vix::lev2::VertexBufferBase& vb) { ManipDxTarget()->VtxBuf_UnLock(vb); }

vix::lev2::CUIEvent MakeEvent(int code, float x, float y, float lastX, float lastY) {
  vix::lev2::CUIEvent event;
  event.miEventCode = code;
  event.miX = int(std::lround(x));
  event.miY = int(std::lround(y));
  event.miLastX = int(std::lround(lastX));
  event.miLastY = int(std::lround(lastY));
  return event;
}

// After the divide x and y run from -1 to 1, with y pointing up while window rows count downwards.
// In a 400 x 300 viewport at the origin, (0, 0) becomes (200, 150) and (-1, 1) becomes (0, 0).
V2 WindowOf(const vixtest::TestPerspectiveCamera& camera, const V3& world) {
  V4 clip = V4(world, 1.0f).Transform(camera.GetCameraData().GetVPMatrix());
  clip.PerspectiveDivide();
  const auto* widget = camera.GetViewport();
  return V2((clip.x + 1.0f) * 0.5f * float(widget->GetW()) + float(widget->GetX()),
            (1.0f - clip.y) * 0.5f * float(widget->GetH()) + float(widget->GetY()));
}

V3 EntityPosition(vix::ent::EntData* ent) {
  V3 position;
  ent->GetDagNode().GetTransformNode().GetTransform()->GetPosition(position);
  return position;
}

Quat EntityRotation(vix::ent::EntData* ent) {
  Quat rotation;
  ent->GetDagNode().GetTransformNode().GetTransform()->GetRotation(rotation);
  return rotation;
}

void ExpectSameRotation(const Quat& a, const Quat& b, float tolerance) {
  // q and -q are one rotation.
  const float sign = a.Dot(b) < 0.0f ? -1.0f : 1.0f;
  EXPECT_NEAR(a.x, sign * b.x, tolerance);
  EXPECT_NEAR(a.y, sign * b.y, tolerance);
  EXPECT_NEAR(a.z, sign * b.z, tolerance);
  EXPECT_NEAR(a.w, sign * b.w, tolerance);
}

ManipHost::ManipHost() { target.SetSize(0, 0, kW, kH); }

ManipHost::~ManipHost() = default;

void ManipHost::SetUp() {
  KeyEventTest::SetUp();
  ManipDxTarget();
  ent = new vix::ent::EntData;
  ent->SetName("crate");
  scene.AddSceneObject(ent);
  manager.SetCamera(&camera);
  renderer.SetCameraData(&camera.GetCameraData());
  renderer.GetFrameInfo().mpCameraData = &camera.GetCameraData();
  Look(V3(0, 0, -100), V3(0, 0, 0), V3(0, 1, 0));
  manager.AttachObject(ent);
  SetupManager();
}

// Moves the camera alone. Values that Setup computes, such as the draw scale, stay as they were
// until SetupManager is called.
void ManipHost::Look(const V3& eye, const V3& at, const V3& up) {
  camera.LookAt(eye, at, up, 1.0f, 1000.0f, 45.0f);
}

void ManipHost::SetupManager() { manager.Setup(renderer.GetFrameInfo()); }

// Needs at least one point. For p0, p1, p2 it sends a press at p0, drags p0 to p1 and p1 to p2,
// and a release at p2; each drag carries the previous point as its last position.
void ManipHost::Drag(vix::lev2::CManip* manip, const std::vector<V2>& points) {
  manager.EnableManip(manip);
  vix::lev2::CUIEvent press = MakeEvent(3, points.front().x, points.front().y, points.front().x, points.front().y);
  EXPECT_TRUE(manager.UIEventHandler(&press));
  for (size_t i = 1; i < points.size(); ++i) {
    vix::lev2::CUIEvent drag = MakeEvent(6, points[i].x, points[i].y, points[i - 1].x, points[i - 1].y);
    EXPECT_TRUE(manager.UIEventHandler(&drag));
  }
  vix::lev2::CUIEvent release = MakeEvent(5, points.back().x, points.back().y, points.back().x, points.back().y);
  EXPECT_TRUE(manager.UIEventHandler(&release));
}

} // namespace maniptest

VIX_RTTI_IMPLEMENT(maniptest::CountingManipInterface, "CountingManipInterface");
VIX_RTTI_IMPLEMENT(maniptest::CountedObject, "CountedObject");
VIX_RTTI_IMPLEMENT(maniptest::NotAnInterfaceObject, "NotAnInterfaceObject");
VIX_RTTI_IMPLEMENT(maniptest::MissingInterfaceObject, "MissingInterfaceObject");
