// The simple movable: the motion state of a moving entity. Once a frame (in
// the "physics" family) it advances position and heading by their
// velocities, then prepares the next step's velocity from the motive,
// momentum and gravity. It has no collision of its own: the navigatable walks
// the entity from the step's previous position to its new one afterwards.
//
// Axes: y is up; headings are degrees about y, 0 facing +z and 90 facing +x.
#pragma once

#include "pkg/ent/component.h"
#include "vix/math/vector.h"

namespace tolv::ent {

// A quantity and its rate of change, kept as the value and "back" (value
// minus velocity). Every operation works in float, each result rounded to
// float.
template <typename T> struct MotionPair {
  T value{};
  T back{};

  MotionPair() = default;
  explicit MotionPair(const T& v) : value(v), back(v) {}

  T GetVelocity() const { return value - back; }
  // Moves the value; the velocity stays.
  void SetValue(const T& v) {
    const T delta = v - value;
    back += delta;
    value = v;
  }
  void SetVelocity(const T& w) { back = value - w; }
  void AddImpulse(const T& w) { back -= w; }
  // value += (velocity + extra) * dt; the velocity stays (extra counts for
  // this step only).
  void Integrate(float dt, const T& extra) {
    const T w = value - back;
    const T moved = (w + extra) * dt;
    value += moved;
    back = value - w;
  }
};

class SimpleMovableData : public vix::rtti::RTTI<SimpleMovableData, vix::ent::ComponentData> {
public:
  static void Describe();

  vix::ent::ComponentInst* CreateComponent(vix::ent::Entity* entity) const override;

  bool mbDefaultPreserveMomentum = false;
  bool mbDefaultPushOut = false;
  bool mbDefaultApplyGravity = false;
};

class SimpleMovableInst
    : public vix::rtti::RTTI<SimpleMovableInst, vix::ent::ComponentInst, vix::rtti::AbstractPolicy> {
public:
  using Vec3 = vix::TVector3<float>;

  static void Describe();

  SimpleMovableInst(const SimpleMovableData* data, vix::ent::Entity* entity);

  void DoUpdate(vix::ent::SceneInst* scene) override;
  void DoStart(vix::ent::SceneInst* scene, const vix::TMatrix4<float>& start) override;
  bool Notify(const vix::event::Event* event) override;

  // Script functions.
  Vec3 GetPosition() const { return mLinear.value; }
  void SetPosition(Vec3 position) { mLinear.SetValue(position); }
  Vec3 GetVelocity() const { return mLinear.GetVelocity(); }
  void SetVelocity(Vec3 velocity) { mLinear.SetVelocity(velocity); }
  void AddImpulse(Vec3 impulse) { mLinear.AddImpulse(impulse); }
  float GetHeading() const { return mAngular.value; }
  void SetHeading(float heading) { mAngular.SetValue(heading); }
  float GetAngularVelocity() const { return mAngular.GetVelocity(); }
  void SetAngularVelocity(float velocity) { mAngular.SetVelocity(velocity); }
  void AddAngularImpulse(float impulse) { mAngular.AddImpulse(impulse); }
  void Stop();
  Vec3 GetMotive() const { return mMotive; }
  // The push-out gathered for the next step.
  Vec3 GetPushOut() const { return mPushOut; }
  void SetMotive(Vec3 motive) { mMotive = motive; }
  bool IsMotiveEnabled() const { return mbMotiveEnabled; }
  void SetMotiveEnabled(bool enable) { mbMotiveEnabled = enable; }
  void EnableMotive() { mbMotiveEnabled = true; }
  void DisableMotive() { mbMotiveEnabled = false; }
  bool IsPreserveMomentum() const { return mbPreserveMomentum; }
  void SetPreserveMomentum(bool enable) { mbPreserveMomentum = enable; }
  bool IsPushOut() const { return mbPushOutEnabled; }
  void SetPushOut(bool enable) { mbPushOutEnabled = enable; }
  void EnablePushOut() { mbPushOutEnabled = true; }
  void DisablePushOut() { mbPushOutEnabled = false; }
  bool IsApplyGravity() const { return mbApplyGravity; }
  void SetApplyGravity(bool enable) { mbApplyGravity = enable; }
  void EnableGravity() { mbApplyGravity = true; }
  void DisableGravity() { mbApplyGravity = false; }

  // For other components.
  // Heading, position and their velocities zero, the motive on, the three
  // switches from the data; the motive, push-out and previous position stay.
  void Reset();
  // Moves to p keeping the velocity; the next walk starts at p.
  void Warp(const Vec3& position);
  // Accumulates velocity for the next step only, while push-out is on.
  void AddPushOut(const Vec3& velocity);
  // Turns toward the target heading by at most speed * dt degrees and stops
  // any spin; true once the target is reached (or speed is nearly zero).
  bool TurnTowardHeading(float target, float speed, float dt);
  Vec3 GetPreviousPosition() const { return mPreviousPosition; }

private:
  const SimpleMovableData* mpData;
  Vec3 mPreviousPosition;
  MotionPair<Vec3> mLinear;
  MotionPair<float> mAngular;
  Vec3 mMotive;
  Vec3 mPushOut;
  bool mbMotiveEnabled = true;
  bool mbPreserveMomentum = false;
  bool mbPushOutEnabled = false;
  bool mbApplyGravity = false;
};

} // namespace tolv::ent
