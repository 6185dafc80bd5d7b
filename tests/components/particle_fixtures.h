// Particle test fixtures: an entity of its own scene, items made in code,
// a renderer that runs the callbacks it queues, and a null target that
// records what the particle drawing asks of it.
#pragma once

#include "common/components/particle/ParticleItem.h"
#include "gfx/dx_window.h"
#include "common/components/particle/ParticleModule.h"
#include "pkg/ent/archetype.h"
#include "pkg/ent/entity.h"
#include "pkg/ent/scene.h"
#include "testing/silent_renderer.h"
#include "vix/gfx/renderer/rendercontext.h"
#include "vix/lev2/gfx/dummy/gfxtarget_dummy.h"
#include "vix/lev2/gfx/gfxmaterial_solid.h"

#include <memory>
#include <string>
#include <vector>

namespace particletest {

using Vec3 = vix::TVector3<float>;

// The class initialisation pass, once per process.
void InitParticleClasses();

// The hidden 64 x 48 window whose Direct3D target draws and loads, with the
// engine's shaders. Tests that make particle materials on any target call it
// first, so that the solid shader is found and loaded for the device whatever
// order the tests run in.
vixtest::DxWindow& ParticleDxWindow();

// An entity with its description and scene; the scene runs (mode 2) so the
// entity draws from its own transform.
struct EntityFixture {
  EntityFixture();
  void SetWorld(const vix::TMatrix4<float>& world);

  vix::ent::EntData description;
  vix::ent::SceneInst scene;
  std::unique_ptr<vix::ent::Entity> entity;
};

// An item emitting steadily with no spiral spread: the settings most tests
// start from. Lifespan 1, rate 8 per second, straight up at 10.
std::unique_ptr<tolv::ent::ParticleItem> MakeItem();

// Runs every callback renderable it draws, with itself as the context's
// renderer and the camera given.
class CallingRenderer : public vixtest::SilentRenderer {
public:
  using SilentRenderer::SilentRenderer;
  void RenderCallback(const vix::lev2::CallbackRenderable& renderable) const override;
  int callbacks = 0;
  mutable int called = 0;
};

// Queues the entity's drawables and draws the queue.
void DrawEntity(vix::lev2::Renderer& renderer, vix::ent::Entity& entity,
                vix::lev2::CameraData* camera = nullptr);

struct DrawCall {
  vix::lev2::EPrimitiveType type;
  int base;
  int count;
  vix::lev2::GfxMaterial* material; // bound at the draw
  vix::TMatrix4<float> model;       // model matrix at the draw
};

// The null target recording draws and keeping the shared buffer's vertices.
class RecordingTarget : public vix::lev2::GfxTargetDummy {
public:
  void DrawPrimitive(vix::lev2::VertexBufferBase& vb, vix::lev2::EPrimitiveType type, int base,
                     int count) override;

  // The vertices last written into the shared buffer.
  std::vector<vix::lev2::SVtxV12C4T8> Vertices();

  std::vector<DrawCall> draws;
};

// An object file of the object in either form, and the object read back from
// one (null when the read failed; printed lines go to `printed` when given).
enum class Form { kXml, kBinary };
std::string WriteObject(const vix::Object& object, Form form);
std::unique_ptr<vix::Object> ReadObject(const std::string& file, Form form, std::string* printed = nullptr);
// The object as the reader leaves it, whether the read succeeded or not.
std::unique_ptr<vix::Object> ReadObjectAsLeft(const std::string& file, Form form, bool& succeeded,
                                              std::string* printed = nullptr);
// A file under tests/data/components.
std::string ReadDataFile(const std::string& name);

} // namespace particletest
