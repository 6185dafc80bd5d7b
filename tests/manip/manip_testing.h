// The host of the manipulator tests: a drawing target that records what is
// drawn, a renderer without slots, manipulation-interface and object classes
// of the tests, and a fixture with the test camera, a scene with one entity
// description attached to a manager, pointer events and held keys.
#pragma once

#include "testing/silent_renderer.h"
#include "audioinput/input_test_support.h"
#include "gfx/dx_window.h"
#include "pkg/ent/archetype.h"
#include "pkg/ent/manipinterface.h"
#include "pkg/ent/scene.h"
#include "testing/test_camera.h"
#include "vix/gfx/renderer/renderer.h"
#include "vix/lev2/gfx/manip/manip.h"
#include "vix/lev2/gfx/manip/manipmanager.h"
#include "vix/lev2/ui/uievent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace maniptest {

using V2 = vix::TVector2<float>;
using V3 = vix::TVector3<float>;
using V4 = vix::TVector4<float>;
using M4 = vix::TMatrix4<float>;
using Quat = vix::TQuaternion<float>;

// The manager's handles by index.
enum { kTX = 0, kTY, kTZ, kTXY, kTXZ, kTYZ, kRX, kRY, kRZ };

// One recorded draw: the pick object, the modulation colour and the model
// matrix in force.
struct DrawRecord {
  void* mpPickObject;
  V4 mColor;
  M4 mModel;
};

class RecordingTarget final : public vix::lev2::GfxTargetDummy {
public:
  void Persp(M4& out, float fovy, float aspect, float fnear, float ffar) override {
    out.Perspective(fovy, aspect, fnear, ffar);
  }
  void LookAt(M4& out, const V3& eye, const V3& target, const V3& up) override { out.LookAt(eye, target, up); }
  // Draws with the current material's passes and draws inside a pass the
  // caller opened are recorded alike.
  void DrawPrimitive(vix::lev2::VertexBufferBase&, vix::lev2::EPrimitiveType, int, int) override { Record(); }
  void DrawPrimitiveEML(vix::lev2::VertexBufferBase&, vix::lev2::EPrimitiveType, int, int) override { Record(); }
  void Record() { mDraws.push_back({GetPickObject(), RefModColor(), RefMMatrix()}); }
  // The primitives' shared buffers belong to the program's Direct3D target,
  // which the pick test draws them with.
  void* VtxBuf_Lock(vix::lev2::VertexBufferBase& vb, int ibase, int icount) override;
  void VtxBuf_UnLock(vix::lev2::VertexBufferBase& vb) override;
  void ImmDrawLine3D(const V3& a, const V3& b) override { mLines.push_back({a, b, RefModColor()}); }

  struct Line {
    V3 a, b;
    V4 color;
  };
  std::vector<DrawRecord> mDraws;
  std::vector<Line> mLines;
};

// Keeps its own transform and counts what the manager asks of it.
class CountingManipInterface : public vix::rtti::RTTI<CountingManipInterface, vix::lev2::IManipInterface> {
public:
  const vix::TransformNode& GetTransform(vix::Object*) override;
  void SetTransform(vix::Object*, const vix::TransformNode& node) override;
  void Detach(vix::Object*) override;

  static int sGets, sSets, sDetaches;
  static vix::TransformNode sNode;
};

// Objects whose class annotations name an interface: the counting one, a
// class that is no interface, and a class that does not exist.
class CountedObject : public vix::rtti::RTTI<CountedObject, vix::Object> {
public:
  static void Describe();
};
class NotAnInterfaceObject : public vix::rtti::RTTI<NotAnInterfaceObject, vix::Object> {
public:
  static void Describe();
};
class MissingInterfaceObject : public vix::rtti::RTTI<MissingInterfaceObject, vix::Object> {
public:
  static void Describe();
};

// The Direct3D target of the program's hidden 256 x 192 window. The first
// call makes the window, makes its target the shader loader, and points
// "lev2://" at the engine data folder and "tessorshader://" at its effects,
// so that every manager of the program loads the real manip effect.
vix::lev2::GfxTargetDX* ManipDxTarget();
constexpr int kDxW = 256;
constexpr int kDxH = 192;

vix::lev2::CUIEvent MakeEvent(int code, float x, float y, float lastX, float lastY);
using inputtest::PushKey;

// Projects a world point through the camera to window pixels.
V2 WindowOf(const vixtest::TestPerspectiveCamera& camera, const V3& world);
// The entity description's local position and rotation.
V3 EntityPosition(vix::ent::EntData* ent);
Quat EntityRotation(vix::ent::EntData* ent);
void ExpectSameRotation(const Quat& a, const Quat& b, float tolerance);

class ManipHost : public inputtest::KeyEventTest {
protected:
  static constexpr int kW = 400;
  static constexpr int kH = 300;

  ManipHost();
  ~ManipHost() override;
  void SetUp() override;

  // Looks from eye at target and runs the manager's setup.
  void Look(const V3& eye, const V3& at, const V3& up);
  void SetupManager();
  // Enables the handle and sends press at a, drags through the points, and
  // releases at the last one.
  void Drag(vix::lev2::CManip* manip, const std::vector<V2>& points);
  vix::lev2::CManip* Manip(int index) const { return manager.GetManip(index); }

  RecordingTarget target;
  vix::lev2::CUIWidget viewport{"view", 0, 0, kW, kH};
  vixtest::TestPerspectiveCamera camera{&target, &viewport};
  vixtest::SilentRenderer renderer{&target};
  vix::ent::SceneData scene;
  vix::ent::EntData* ent = nullptr;
  vix::lev2::CManipManager manager;
};

} // namespace maniptest
