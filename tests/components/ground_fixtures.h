// The locomotion tests' character: the moving-entity scene's "hero" on a
// flat square of ground 2000 wide (x and z from 0 to 2000, height 0), with
// an animation component playing on "lower" and "upper" masks of a small rig
// whose "idle", "walk" and "run" animations have 31 frames, and the ground,
// air and cinematic controllables as asked. The components are added after
// the scene started, so the tests drive them frame by frame in the game's
// family order: "control", "motion", then the scene's "physics" and
// "navigate". The world's conveyor is switched off.
#pragma once

#include "anim_fixtures.h"
#include "common/components/control/AirControllable.h"
#include "common/components/control/CineControllable.h"
#include "common/components/control/GroundControllable.h"
#include "common/components/control/ScriptControllable.h"
#include "motion_fixtures.h"

#include <memory>
#include <string>

namespace locotest {

using Vec3 = vix::TVector3<float>;

// Flat ground 2000 wide at height 0.
inline const char* const kField = "grid 1 1 2000\nrow 0\n";

struct Parts {
  bool ground = true;
  bool air = false;
  bool cine = false;
  bool anim = true;
  // A script component whose "idle" group is the one file given (none when
  // null).
  const char* idleScript = nullptr;
  // Where the scene's "post" stands and its heading.
  Vec3 post = Vec3(1100.0f, 0.0f, 1000.0f);
  float postHeading = -90.0f;
};

class Character {
public:
  explicit Character(Parts parts = Parts{}, const Vec3& start = Vec3(1000.0f, 0.0f, 1000.0f),
                     float heading = 0.0f);

  // Sets the components' data before the start; a change afterwards counts
  // from the next start.
  tolv::ent::GroundControllableData& GroundData() { return mGroundData; }
  tolv::ent::AirControllableData& AirData() { return mAirData; }

  // One frame at dt: cinematic, ground and air updates, then the scene's
  // physics and navigation.
  void Frame(float dt);

  motiontest::MotionScene& Scene() { return *mScene; }
  vix::ent::Entity& Hero() { return *mScene->Find("hero"); }
  tolv::ent::SimpleMovableInst& Movable() { return *mScene->Movable("hero"); }
  tolv::ent::GroundControllableInst* Ground() { return mpGround; }
  tolv::ent::AirControllableInst* Air() { return mpAir; }
  tolv::ent::ScriptControllableInst* Scripts() { return mpScripts; }
  // Whether the idle script is running.
  bool IdleRunning() const;
  tolv::ent::CineControllableInst* Cine() { return mpCine; }
  tolv::ent::SimpleAnimatableInst* Anim() { return mpAnim; }
  // The animation playing on the mask's slot and the slot's priority, as
  // "walk/1"; "-" when the slot plays nothing.
  std::string Playing(const char* mask) const;
  // The rate and the current frame of the mask's slot.
  float Rate(const char* mask) const;
  float CurrentFrame(const char* mask) const;

private:
  animfix::Rig mRig;
  std::unique_ptr<vix::lev2::XgmAnim> mIdle, mWalk, mRun;
  tolv::ent::SimpleAnimatableData mAnimData;
  tolv::ent::GroundControllableData mGroundData;
  tolv::ent::AirControllableData mAirData;
  tolv::ent::CineControllableData mCineData;
  tolv::ent::ScriptControllableData mScriptData;
  std::string mIdlePath;
  std::unique_ptr<vix::lev2::XgmModelInst> mModelInst;
  std::unique_ptr<motiontest::MotionScene> mScene;
  tolv::ent::SimpleAnimatableInst* mpAnim = nullptr;
  tolv::ent::GroundControllableInst* mpGround = nullptr;
  tolv::ent::AirControllableInst* mpAir = nullptr;
  tolv::ent::CineControllableInst* mpCine = nullptr;
  tolv::ent::ScriptControllableInst* mpScripts = nullptr;
};

} // namespace locotest
