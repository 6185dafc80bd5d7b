// The cinematic camera tests' level: tests/data/components/cine_scene.qsx
// read as it is: "world" with a camera component, a game camera and a
// cinematic camera; four locators "loc_a" (0, 100, 0) facing +z, "loc_b"
// (1000, 100, 0) facing +x, "loc_c" (1000, 100, 1000) facing +z and "loc_d"
// (0, 100, 1000) facing up with -z as its up axis; "hero" at (200, 0, 300)
// with a simple movable and a "body" capsule (offset (0, 40, 0), height 80,
// radius 30); "statue" at (-500, 10, -500) with the same capsule and no
// simple movable. Frames update the family "camera".
#pragma once

#include "common/components/camera/CameraComponent.h"
#include "common/components/camera/CameraMovable.h"
#include "common/components/camera/CineCamera.h"
#include "pkg/ent/scene.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace cinecamtest {

using Vec3 = vix::TVector3<float>;

inline void ExpectNear(const Vec3& actual, const Vec3& expected, float tolerance = 1e-3f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class CineScene {
public:
  // Reads, composes and starts the level.
  CineScene();
  ~CineScene();

  // The family "camera" with that step; what it printed.
  std::string Frame(float dt);
  // Frames of the step until the time has passed (the last one shorter).
  void Run(float seconds, float dt);

  vix::ent::SceneInst& Scene() { return *mScene; }
  vix::ent::Entity* Find(const char* name) const;
  tolv::ent::CineCameraMovableInst& Cine() const;
  tolv::ent::CameraMovableInst& Game() const;
  tolv::ent::CameraComponentInst& Camera() const;

private:
  std::unique_ptr<vix::ent::SceneData> mData;
  std::unique_ptr<vix::ent::SceneInst> mScene;
};

} // namespace cinecamtest
