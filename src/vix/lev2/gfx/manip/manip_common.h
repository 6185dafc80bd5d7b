// Small helpers shared by the handle sources.
#pragma once

#include "vix/lev2/gfx/manip/manipmanager.h"
#include "vix/math/matrix4.h"
#include "vix/math/quaternion.h"
#include "vix/math/transform.h"

namespace vix::lev2::manipdetail {

constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;

inline TMatrix4<float> RotationX(float angle) {
  TMatrix4<float> m;
  m.SetRotateX(angle);
  return m;
}

inline TMatrix4<float> RotationZ(float angle) {
  TMatrix4<float> m;
  m.SetRotateZ(angle);
  return m;
}

// The manager's current transform taken apart.
struct Pose {
  TVector3<float> position;
  TQuaternion<float> rotation;
  float scale = 1.0f;
};

// The parts are read from the composed matrix, so they describe the manager's current transform at
// the moment of the call. The result is a separate value: a handle that later calls ApplyTransform
// must call this again to see the new position and rotation.
inline Pose CurrentPose(const CManipManager& manager) {
  TMatrix4<float> m;
  manager.GetCurTransform().GetMatrix(m);
  Pose pose;
  m.DecomposeMatrix(pose.position, pose.rotation, pose.scale);
  return pose;
}

} // namespace vix::lev2::manipdetail
