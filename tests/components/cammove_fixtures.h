// The game camera tests' pieces: sectors built in code (straight curves
// from their two end values), a world entity with a camera component and a
// game camera in the camera tests' world, followed entities placed by
// position, and the spring step in double precision.
#pragma once

#include "camera_fixtures.h"
#include "common/components/camera/CameraMovable.h"
#include "common/components/camera/CameraSector.h"

#include <memory>

namespace cammovetest {

using Vec3 = vix::TVector3<float>;

// Curve values at u = 0 and u = 1.
struct Ends {
  float a;
  float b;
};

// A sector over the box with straight curves; azimuth = (1 - w) z + w x.
tolv::ent::CameraSector* MakeSector(const Vec3& min, const Vec3& max, Ends x = {0, 0}, Ends z = {0, 0},
                                    Ends blend = {0, 0}, float altitude = 60.0f, float distance = 2000.0f);
vix::MultiCurve1D* MakeCurve(Ends ends);

// The world of the camera tests with a game camera on "world" over the data.
class GameCameraWorld {
public:
  explicit GameCameraWorld(std::unique_ptr<tolv::ent::CameraMovableData> data);

  // A plain entity standing at p.
  vix::ent::Entity& AddTarget(const char* name, const Vec3& p);
  void Move(vix::ent::Entity& entity, const Vec3& p);
  // The "camera" family's update of the game camera with that step.
  void Frame(float dt);

  tolv::ent::CameraMovableInst& Game() { return *mpGame; }
  tolv::ent::CameraComponentInst& Camera() { return mWorld.Camera(); }
  tolv::ent::CameraMovableData& Data() { return *mData; }
  cameratest::CameraWorld& World() { return mWorld; }

private:
  cameratest::CameraWorld mWorld;
  std::unique_ptr<tolv::ent::CameraMovableData> mData;
  tolv::ent::CameraMovableInst* mpGame;
};

// The spring of the game camera in double precision.
struct SpringModel {
  double scale = 1, mass, stiffness, damping;
  double goal[3] = {0, 0, 0}, position[3] = {0, 0, 0}, velocity[3] = {0, 0, 0};

  SpringModel(double m, double k, double c) : mass(m), stiffness(k), damping(c) {}
  void Step(double h) {
    for (int i = 0; i < 3; i++) {
      const double force = (position[i] - goal[i]) * -(stiffness * scale) - velocity[i] * damping;
      velocity[i] += force / mass * h;
      position[i] += velocity[i] * h;
    }
  }
  void SetGoal(const Vec3& g) { goal[0] = g.x, goal[1] = g.y, goal[2] = g.z; }
  void Place(const Vec3& p) { position[0] = p.x, position[1] = p.y, position[2] = p.z; }
  Vec3 Position() const { return Vec3(float(position[0]), float(position[1]), float(position[2])); }
};

} // namespace cammovetest
