// Helpers of the player-marker tests: tests/data/components/marker_scene.qsx
// read as it is ("world" with a flat navigation mesh from navwrite's library,
// "/player/kesh" with a "body" capsule of height 100 and radius 50,
// "/player/grix" with only a "fist" capsule, both with a simple movable and
// a navigatable), each player given an input controllable whose data holds
// the textures the test made, each walked once onto the ground; and a dummy
// target recording every draw.
#pragma once

#include "common/components/control/InputControllable.h"
#include "nav_fixtures.h"
#include "particle_fixtures.h"
#include "pkg/ent/scene.h"
#include "testing/test_pad.h"
#include "vix/lev2/gfx/dummy/gfxtarget_dummy.h"

#include <memory>
#include <string>
#include <vector>

namespace markertest {

using Vec3 = vix::TVector3<float>;
using Vec4 = vix::TVector4<float>;

// The four textures of the input data: ring, ring shadow, question mark,
// exclamation point.
struct MarkerTextures {
  vix::lev2::CTexture* ring = nullptr;
  vix::lev2::CTexture* shadow = nullptr;
  vix::lev2::CTexture* question = nullptr;
  vix::lev2::CTexture* exclamation = nullptr;
};

// A 1000-unit square of flat ground at height 0 (x and z from 0 to 2000).
inline const char* const kFlatGround = "grid 2 2 1000\nrow 0 0\nrow 0 0\n";

class MarkerScene {
public:
  explicit MarkerScene(const MarkerTextures& textures, const std::string& mesh = kFlatGround);
  ~MarkerScene();

  vix::ent::Entity* Find(const char* name) const;
  tolv::ent::InputControllableInst* Input(const char* name = "/player/kesh") const;
  // Puts the character's simple movable there, turned about y, and walks
  // its navigatable there: the walker finds the ground point under it and
  // the entity's transform follows.
  void Place(const char* name, const Vec3& position, float headingDegrees = 0.0f);
  // Enabled and bound to the device.
  void Bind(vix::lev2::CInputDevice& device, const char* name = "/player/kesh");

  vix::ent::SceneInst& Scene() { return *mScene; }

private:
  vix::ent::Archetype* Kind(const char* name) const;

  navtest::MeshFiles mFiles;
  std::unique_ptr<vix::ent::SceneData> mData;
  std::unique_ptr<vix::ent::SceneInst> mScene;
};

// One draw as the target saw it.
struct MarkerDraw {
  std::vector<vix::lev2::SVtxV12C4T8> vertices;
  vix::lev2::EPrimitiveType type;
  int32_t colorMode;
  vix::lev2::CTexture* texture;
  vix::lev2::EBlending blending;
  vix::lev2::EAlphaTest alphaTest;
  unsigned alphaRef;
  vix::lev2::ECullTest cull;
  Vec4 modColor;
  vix::TMatrix4<float> model;
};

// The null target, sized, keeping every draw of a solid material.
class RecordingTarget : public vix::lev2::GfxTargetDummy {
public:
  RecordingTarget(int w, int h) { SetSize(0, 0, w, h); }
  void DrawPrimitive(vix::lev2::VertexBufferBase& vb, vix::lev2::EPrimitiveType type, int base,
                     int count) override;
  std::vector<MarkerDraw> draws;
};

// Queues the entity's marker drawable on a renderer of the target that runs their
// callbacks, with the camera given, and draws the queue.
void DrawMarkers(vix::lev2::GfxTarget* target, vix::ent::Entity& entity, vix::lev2::CameraData* camera = nullptr);

using PortDevice = vixtest::TestPad;

} // namespace markertest
