// Fixtures of the world archetype's and the world script functions' tests:
// files served under "data://" (the skull comment streams, the level's
// navigation mesh and scripts), the fixture level started in a scene of
// either class, and a drawing target that records what it is asked to draw.
#pragma once

#include "common/application/tolvapplication.h"
#include "common/archetypes/WorldController.h"

#include "testing/skull_streams.h"
#include "world_scene.h"

#include "pkg/ent/archetype.h"
#include "pkg/ent/scene.h"
#include "vix/lev2/gfx/dummy/gfxtarget_dummy.h"
#include "vix/lev2/gfx/gfxmaterial_solid.h"

#include <memory>
#include <string>
#include <vector>

namespace worldarch {

using Vec3 = vix::TVector3<float>;

inline vix::PoolString P(const char* text) { return vix::AddPooledString(text); }

// The world's and the shell's classes set up.
void InitializeOnce();

// The skull comment streams (served for the whole program).
using vixtest::RemoveSkullStream;
using vixtest::ServeSkullStream;
using vixtest::ServeSkullStreams;
// The navigation mesh navwrite makes from the description, as
// "data://nav/<name>.nav".
void ServeNavMesh(const std::string& name, const std::string& description);
// A file of tests/data/script served as "data://script/<file>".
void ServeScript(const char* file);

// A game application, current while it lives.
class CurrentApplication {
public:
  CurrentApplication();
  ~CurrentApplication();
  CurrentApplication(const CurrentApplication&) = delete;
  CurrentApplication& operator=(const CurrentApplication&) = delete;
  tolv::TolvApplication mApp;

private:
  vix::Application* mpPrevious;
};

// The fixture level (tests/data/world/worldarch_level.qsx, its mesh and its
// scripts served), read, and run in a scene: the game's own scene class or
// the engine's plain scene.
class WorldLevel {
public:
  enum class SceneKind { Game, Plain };
  explicit WorldLevel(SceneKind kind);
  ~WorldLevel();
  WorldLevel(const WorldLevel&) = delete;
  WorldLevel& operator=(const WorldLevel&) = delete;

  // Composes, links, starts and activates every entity; what it printed.
  std::string Start();
  // The script components' update, once.
  void RunScripts();

  vix::ent::SceneData& Data() { return *mData; }
  vix::ent::SceneInst& Scene() { return *mScene; }
  vix::ent::Entity* World() const;
  tolv::WorldControllerInst& Controller() const;
  tolv::TolvApplication& App() { return mApplication.mApp; }

private:
  CurrentApplication mApplication;
  std::unique_ptr<vix::ent::SceneData> mData;
  std::unique_ptr<vix::ent::SceneInst> mScene;
};

// The world tests' scene of entities placed in code, its world entity
// added; archetypes take the datas given and are not composed.
class CodeScene : public worldtest::WorldScene {
public:
  CodeScene();
  // An archetype (a plain one by default, owned by the scene description)
  // with the datas.
  vix::ent::Archetype* AddArchetype(const char* name, std::vector<vix::ent::ComponentData*> data,
                                    vix::ent::Archetype* archetype = nullptr);
};

// A target that draws nothing and records the user-memory primitives and
// the lines it is asked for.
class RecordingTarget : public vix::lev2::GfxTargetDummy {
public:
  // Inside a frame, with mPrevious current as a frame's drawing has a
  // material bound.
  RecordingTarget() {
    ImmQueBeginFrame();
    BindMaterial(&mPrevious);
  }

  void ImmDrawPrimUP(const void* vertices, int count, vix::lev2::EPrimitiveType type) override;
  void ImmDrawLine3D(const Vec3& a, const Vec3& b) override;

  struct Primitive {
    vix::lev2::EPrimitiveType mType;
    std::vector<vix::TVector4<float>> mVertices;
  };
  std::vector<Primitive> mPrimitives;
  int miLines = 0;
  vix::lev2::GfxMaterial3DSolid mPrevious;
};

} // namespace worldarch
