// Game-scene fixtures: recording components of every family the scene
// knows (and two it does not), a selector that fills the world camera's
// lists, a plain archetype, a clock the test moves, and the level file.
#pragma once

#include "common/components/camera/CameraComponent.h"
#include "common/scene/tolvsceneinst.h"

#include "pkg/ent/archetype.h"
#include "pkg/ent/component.h"
#include "pkg/ent/entity.h"

#include <memory>
#include <string>

namespace shelltest {

// "<family>:<entity>;" per update, in order.
std::string& UpdateLog();

// Makes a RecorderInst; each family has a data class of its own below.
class RecorderData : public vix::rtti::RTTI<RecorderData, vix::ent::ComponentData, vix::rtti::AbstractPolicy> {
public:
  vix::ent::ComponentInst* CreateComponent(vix::ent::Entity* entity) const override;
};

class RecorderInst : public vix::rtti::RTTI<RecorderInst, vix::ent::ComponentInst, vix::rtti::AbstractPolicy> {
public:
  using RTTIType::RTTIType;
  void DoUpdate(vix::ent::SceneInst* scene) override;
  // The frame step the scene handed over at the last update.
  float mfSeenStep = -1;
};

#define SHELL_RECORDER(Name)                                                                     \
  class Name : public vix::rtti::RTTI<Name, RecorderData> {                                      \
  public:                                                                                        \
    static void Describe();                                                                      \
  };
SHELL_RECORDER(AudioRecorderData)
SHELL_RECORDER(ControlRecorderData)
SHELL_RECORDER(ChsmRecorderData)
SHELL_RECORDER(MotionRecorderData)
SHELL_RECORDER(PhysicsRecorderData)
SHELL_RECORDER(NavigateRecorderData)
SHELL_RECORDER(VishackRecorderData)
SHELL_RECORDER(CameraRecorderData)
SHELL_RECORDER(FrustumRecorderData)
SHELL_RECORDER(AnimateRecorderData)
SHELL_RECORDER(AttachRecorderData)
SHELL_RECORDER(CollideRecorderData)
SHELL_RECORDER(LightRecorderData)
SHELL_RECORDER(LightingRecorderData) // "lighting": no family of the scene
SHELL_RECORDER(UnnamedRecorderData)  // the empty family
#undef SHELL_RECORDER

// Family "frustum". Each update it gives the world camera fresh lists: the
// components of the entities whose names begin with "seen" by family, and
// the audio components of those whose names begin with "far". With
// "Broken" set it puts a null element into the "animate" list.
class SelectorData : public vix::rtti::RTTI<SelectorData, vix::ent::ComponentData> {
public:
  static void Describe();
  vix::ent::ComponentInst* CreateComponent(vix::ent::Entity* entity) const override;
  bool mbBroken = false;
};

class SelectorInst : public vix::rtti::RTTI<SelectorInst, vix::ent::ComponentInst, vix::rtti::AbstractPolicy> {
public:
  SelectorInst(const SelectorData* data, vix::ent::Entity* entity) : RTTIType(data, entity), mpSelector(data) {}
  void DoUpdate(vix::ent::SceneInst* scene) override;

private:
  const SelectorData* mpSelector;
  tolv::ent::CameraComponentInst::FamilyLists mLists;
  tolv::ent::CameraComponentInst::ComponentList mFar;
};

// Composes its table only; starting does nothing more.
class ShellArchetype : public vix::rtti::RTTI<ShellArchetype, vix::ent::Archetype> {
public:
  void DoCompose() override {}
  void DoStartEntity(vix::ent::SceneInst*, const vix::TMatrix4<float>&, vix::ent::Entity*) const override {}
};

// The scene clock while it lives: starts at `start` seconds, moved by Set
// and Advance; the engine clock again afterwards.
class TestClock {
public:
  explicit TestClock(float start = 100.0f);
  ~TestClock();
  TestClock(const TestClock&) = delete;
  TestClock& operator=(const TestClock&) = delete;
  void Set(float seconds);
  void Advance(float seconds) { Set(sNow + seconds); }

private:
  static float Now() { return sNow; }
  static float sNow;
};

// A file under tests/data/shell.
std::string ShellDataPath(const std::string& name);

// A level file read and prepared, with a game scene on it (not started);
// what the load printed is kept.
struct LoadedScene {
  std::unique_ptr<vix::ent::SceneData> mData;
  std::unique_ptr<tolv::TolvSceneInst> mScene;
  std::string mPrinted;
};
LoadedScene LoadScene(const std::string& file);

// SetMode with its output captured.
std::string SetModeQuietly(vix::ent::SceneInst& scene, int mode);

} // namespace shelltest
