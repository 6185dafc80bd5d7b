// The world archetype: the defaults it adds and the datas it keeps, the
// navigation mesh it loads, the world entity's link (debug drawable, the
// placed variables, the scripts) and start (start-up, then "startup" or the
// debug cinematic), and the debug drawing of the mesh and the frustum.
#include "worldarch_fixtures.h"

#include "common/archetypes/WorldArchetype.h"
#include "common/components/audio/AudioEffectData.h"
#include "common/components/audio/AudioManager.h"
#include "common/components/audio/AudioStream.h"
#include "common/components/camera/CameraComponent.h"
#include "common/components/collide/NavMesh.h"
#include "common/components/control/ScriptControllable.h"
#include "common/components/control/Variables.h"
#include "common/components/hud/HudComponent.h"
#include "common/components/lighting/Lighting.h"
#include "common/menu/hud.h"

#include "pkg/ent/componenttable.h"
#include "pkg/ent/drawable.h"
#include "pkg/ent/entity.h"
#include "vix/gfx/renderer/renderable.h"
#include "vix/gfx/renderer/rendercontext.h"

#include "vix/application/app_context.h"
#include "vix/mem/memmanager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include <set>
#include <string>
#include <vector>

namespace worldarch {
namespace {

using tolv::WorldArchetype;

// The class names of the table's datas, in table order.
std::vector<std::string> Classes(const vix::ent::ComponentDataTable& table) {
  std::vector<std::string> out;
  for (const auto& item : table.GetComponentsConst())
    out.push_back(item.second->GetClass()->Name().c_str());
  return out;
}

const std::set<std::string> kDefaults = {
    "WorldControllerData",      "ScriptControllableData",    "CineCameraMovableData", "CameraMovableData",
    "CameraComponentData",
    "LightingManagerComponentData", "NavMeshData",           "AudioStreamComponentData",
    "AudioEffectComponentData", "AudioManagerComponentData", "HudComponentData",
    "VariablesComponentData"};

TEST(WorldArchetypeCompose, AddsTheMissingDefaultsAndKeepsTheDatasOfTheFile) {
  InitializeOnce();
  ServeNavMesh("compose", "vertex 0 0 0\nvertex 10 0 0\nvertex 0 0 10\ntri 0 0 1 2\n");
  struct Case {
    const char* mLabel;
    bool mOwnCamera;
    bool mOwnMesh;
  };
  const Case cases[] = {
      {"an empty table", false, false},
      {"its own camera", true, false},
      {"its own mesh", false, true},
      {"both", true, true},
  };
  for (const Case& c : cases) {
    WorldArchetype archetype;
    auto& table = archetype.GetComponentDataTable();
    auto* camera = c.mOwnCamera ? new tolv::ent::CameraComponentData() : nullptr;
    auto* mesh = c.mOwnMesh ? new tolv::ent::NavMeshData() : nullptr;
    if (camera != nullptr)
      table.AddComponent(camera);
    if (mesh != nullptr) {
      mesh->SetMeshFile(vix::file::Path("data://nav/compose"));
      table.AddComponent(mesh);
    }
    testing::internal::CaptureStdout();
    archetype.DoCompose();
    const std::string printed = testing::internal::GetCapturedStdout();

    const std::vector<std::string> classes = Classes(table);
    EXPECT_EQ(std::set<std::string>(classes.begin(), classes.end()), kDefaults) << c.mLabel;
    EXPECT_EQ(classes.size(), kDefaults.size()) << c.mLabel;
    if (camera != nullptr) {
      EXPECT_EQ(table.GetTypedData<tolv::ent::CameraComponentData>(), camera) << c.mLabel;
    }
    const auto* nmd = table.GetTypedData<tolv::ent::NavMeshData>();
    ASSERT_NE(nmd, nullptr) << c.mLabel;
    if (mesh != nullptr) {
      EXPECT_EQ(nmd, mesh) << c.mLabel;
      EXPECT_TRUE(nmd->IsLoaded()) << c.mLabel << printed;
      EXPECT_EQ(nmd->GetNumTris(), 1) << c.mLabel;
    }

    // A second composition adds nothing and loads nothing again.
    archetype.DoCompose();
    EXPECT_EQ(Classes(table), classes) << c.mLabel;
  }
}

TEST(WorldArchetypeCompose, IsRegisteredUnderItsName) {
  InitializeOnce();
  WorldArchetype::LinkClass();
  vix::rtti::Class* clazz = vix::rtti::Class::FindClass("WorldArchetype");
  ASSERT_EQ(clazz, WorldArchetype::GetClassStatic());
  std::unique_ptr<vix::rtti::ICastable> made(clazz->CreateObject());
  auto* archetype = dynamic_cast<WorldArchetype*>(made.get());
  ASSERT_NE(archetype, nullptr);
  EXPECT_EQ(archetype->GetComponentDataTable().GetComponentsConst().size(), 0u);
}

// The world entity's drawable: the debug drawing, queued last.
const vix::ent::CallbackDrawable* DebugDrawable(const vix::ent::Entity* world) {
  for (const vix::ent::Drawable* drawable : world->GetDrawables())
    if (auto* callback = dynamic_cast<const vix::ent::CallbackDrawable*>(drawable))
      return callback;
  return nullptr;
}

// Draws the world entity's debug drawable once, as the renderer does.
void DrawOnce(const vix::ent::CallbackDrawable& drawable, vix::lev2::GfxTarget& target) {
  vix::lev2::CallbackRenderable renderable;
  renderable.mUserData = drawable.GetUserData();
  renderable.mRenderCallback = drawable.GetRenderCallback();
  vix::lev2::RenderDrawContext context{};
  renderable.mRenderCallback(context, &target, &renderable);
}

TEST(WorldArchetypeLevel, LinksTheDebugDrawableTheVariablesAndTheScriptsAndStartsTheStartupGroup) {
  WorldLevel level(WorldLevel::SceneKind::Game);
  HUDManager::GetRef().mbShowHud = true;
  const std::string printed = level.Start();
  vix::ent::Entity* world = level.World();
  ASSERT_NE(world, nullptr) << printed;

  // The file's own datas are kept: one camera, the file's mesh, loaded.
  const auto& table = world->GetArchetype()->GetComponentDataTable();
  EXPECT_EQ(Classes(table).size(), kDefaults.size());
  const auto* nmd = table.GetTypedData<tolv::ent::NavMeshData>();
  ASSERT_NE(nmd, nullptr);
  EXPECT_EQ(std::string(nmd->GetMeshFile().c_str()), "data://nav/worldarch");
  EXPECT_EQ(nmd->GetNumTris(), 2);

  const vix::ent::CallbackDrawable* drawable = DebugDrawable(world);
  ASSERT_NE(drawable, nullptr);
  EXPECT_EQ(drawable->GetSortKey(), 2147483647u);
  EXPECT_NE(drawable->GetUserData(), 0u);
  EXPECT_NE(drawable->GetRenderCallback(), nullptr);

  auto* variables = world->GetTypedComponent<tolv::ent::VariablesComponentInst>();
  ASSERT_NE(variables, nullptr);
  EXPECT_TRUE(variables->IsVariable(P("door"), P("red")));
  EXPECT_TRUE(variables->IsVariable(P("count"), P("3")));
  EXPECT_TRUE(variables->IsVariable(P("mood"), P("calm")));

  // The game's own scene starts "startup" even with a "debugcine" group; its
  // first tick sees the placed variables.
  EXPECT_FALSE(level.Controller().IsDebugCinePending());
  EXPECT_FALSE(HUDManager::GetRef().mbShowHud);
  testing::internal::CaptureStdout();
  level.RunScripts();
  const std::string ran = testing::internal::GetCapturedStdout();
  EXPECT_EQ(std::string(level.Scene().GetVariable(P("startup_count")).c_str()), "3") << ran;
  EXPECT_EQ(std::string(level.Scene().GetVariable(P("startup_mood")).c_str()), "calm") << ran;
  EXPECT_FALSE(level.Scene().GetVariable(P("debugcine_ran")).IsSet());
  // The start-up made the skull comment tables.
  EXPECT_NE(level.Controller().GetSkullVoiceOvers(), nullptr);
}

TEST(WorldArchetypeLevel, OutsideTheGameSceneADebugCinematicGroupIsLeftPendingInsteadOfStartup) {
  WorldLevel level(WorldLevel::SceneKind::Plain);
  HUDManager::GetRef().mbShowHud = true;
  const std::string printed = level.Start();
  ASSERT_NE(level.World(), nullptr) << printed;
  EXPECT_TRUE(level.Controller().IsDebugCinePending());
  EXPECT_FALSE(HUDManager::GetRef().mbShowHud);
  auto* scripts = level.World()->GetTypedComponent<tolv::ent::ScriptControllableInst>();
  ASSERT_NE(scripts, nullptr);
  testing::internal::CaptureStdout();
  level.RunScripts();
  testing::internal::GetCapturedStdout();
  EXPECT_FALSE(level.Scene().GetVariable(P("startup_count")).IsSet());
}

TEST(WorldArchetypeDraw, DrawsTheMeshWithFreshFourthValuesOnlyWithTheOptionAndNotWhilePicking) {
  WorldLevel level(WorldLevel::SceneKind::Game);
  level.Start();
  const vix::ent::CallbackDrawable* drawable = DebugDrawable(level.World());
  ASSERT_NE(drawable, nullptr);
  const auto* nmd = level.World()->GetArchetype()->GetComponentDataTable().GetTypedData<tolv::ent::NavMeshData>();

  RecordingTarget off;
  DrawOnce(*drawable, off);
  EXPECT_TRUE(off.mPrimitives.empty());
  EXPECT_EQ(off.miLines, 0);

  char arg0[] = "-draw_navmesh";
  char arg1[] = "true";
  char* argv[] = {arg0, arg1};
  level.App().Init(2, argv);
  ASSERT_TRUE(level.App().mbDrawNavMesh);

  RecordingTarget picking;
  picking.SetPickState(1);
  DrawOnce(*drawable, picking);
  EXPECT_TRUE(picking.mPrimitives.empty());

  RecordingTarget first;
  DrawOnce(*drawable, first);
  RecordingTarget second;
  DrawOnce(*drawable, second);
  ASSERT_EQ(first.mPrimitives.size(), 1u);
  ASSERT_EQ(second.mPrimitives.size(), 1u);
  const auto& frame1 = first.mPrimitives[0];
  const auto& frame2 = second.mPrimitives[0];
  EXPECT_EQ(frame1.mType, vix::lev2::EPRIM_TRIANGLES);
  ASSERT_EQ(frame1.mVertices.size(), 6u);
  int same = 0;
  for (size_t v = 0; v < 6; ++v) {
    const tolv::ent::NavTri& tri = nmd->GetTri(int(v / 3));
    const Vec3& corner = nmd->GetVert(tri.miVerts[v % 3]);
    EXPECT_EQ(frame1.mVertices[v].x, corner.x) << v;
    EXPECT_EQ(frame1.mVertices[v].y, corner.y) << v;
    EXPECT_EQ(frame1.mVertices[v].z, corner.z) << v;
    EXPECT_GE(frame1.mVertices[v].w, 0.0f);
    EXPECT_LT(frame1.mVertices[v].w, 0.5f);
    same += frame1.mVertices[v].w == frame2.mVertices[v].w ? 1 : 0;
  }
  EXPECT_LT(same, 6); // each frame draws new values
  EXPECT_EQ(second.GetCurMaterial(), &second.mPrevious);
  EXPECT_EQ(second.miLines, 0);
}

// Two levels in a row with the mesh drawing on, each in a memory context of
// its own as the game runs them: the drawing of the second level writes into
// nothing of the second level's. The first drawing of the process makes the
// vertex array, so this runs in a fresh child process. Answers 0 when the
// block taken in the second level kept its bytes and the memory lists are
// whole.
int DrawTheMeshInTwoLevels() {
  vix::AppContextStack& contexts = vix::AppContextStack::GetRef();
  const size_t blockSize = size_t(WorldArchetype::kvbmax) * sizeof(vix::TVector4<float>);
  int answer = 0;
  {
    // What the program sets up once, in its own memory, before any level.
    WorldLevel program(WorldLevel::SceneKind::Game);
    program.Start();
  }
  for (int index = 0; index < 2 && answer == 0; ++index) {
    contexts.Push();
    {
      WorldLevel level(WorldLevel::SceneKind::Game);
      level.Start();
      char arg0[] = "-draw_navmesh";
      char arg1[] = "true";
      char* argv[] = {arg0, arg1};
      level.App().Init(2, argv);
      const vix::ent::CallbackDrawable* drawable = DebugDrawable(level.World());
      if (drawable == nullptr) {
        answer = 3;
      } else {
        RecordingTarget target;
        // Where the first level's blocks were, the second level's are now.
        std::unique_ptr<unsigned char[]> block(index == 1 ? new unsigned char[blockSize] : nullptr);
        if (block != nullptr)
          std::memset(block.get(), 0xAB, blockSize);
        DrawOnce(*drawable, target);
        for (size_t at = 0; block != nullptr && at < blockSize; ++at)
          if (block[at] != 0xAB) {
            answer = 1;
            break;
          }
      }
    }
    contexts.Pop();
  }
#if !defined(VIX_SYSTEM_ALLOCATOR)
  if (answer == 0 && !vix::GetRootMemoryManager().GetListZone().Validate())
    answer = 2;
#endif
  return answer;
}

TEST(WorldArchetypeDrawDeathTest, TwoLevelsInARowWithTheMeshDrawingLeaveTheSecondLevelsMemoryAlone) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // _Exit: the child ends at once, its levels' memory not given back (as a
  // stop would end it), which the sanitizer build's leak check must not see.
  EXPECT_EXIT(std::_Exit(DrawTheMeshInTwoLevels()), ::testing::ExitedWithCode(0), "");
}

TEST(WorldArchetypeDraw, DrawsTheWorldCameraFrustumWhenTheWorldDebugIsOn) {
  WorldLevel level(WorldLevel::SceneKind::Game);
  level.Start();
  const vix::ent::CallbackDrawable* drawable = DebugDrawable(level.World());
  ASSERT_NE(drawable, nullptr);
  level.App().mbDrawWorldDebug = true;
  RecordingTarget target;
  DrawOnce(*drawable, target);
  EXPECT_EQ(target.miLines, 12);
  ASSERT_EQ(target.mPrimitives.size(), 1u);
  EXPECT_EQ(target.mPrimitives[0].mType, vix::lev2::EPRIM_TRIANGLES);
  EXPECT_EQ(target.mPrimitives[0].mVertices.size(), 36u);
  EXPECT_EQ(target.GetCurMaterial(), &target.mPrevious);
}

} // namespace
} // namespace worldarch
