// The archetype of the level's entity "world": it adds the level-wide
// components (world controller, scripts, the cinematic camera, the camera
// movable and the camera, navigation mesh, lighting
// manager, music, sound effects, audio manager, heads-up display and
// variables), loads the navigation mesh, wires the world entity when the
// scene links it, starts the level when the scene starts it, and installs a
// debug drawing of the navigation mesh and of the world camera's frustum.
#pragma once

#include "pkg/ent/archetype.h"

#include <cstddef>

namespace vix::lev2 {
class GfxTarget;
struct RenderDrawContext;
class CallbackRenderable;
} // namespace vix::lev2

namespace tolv {

namespace ent {
class NavMeshData;
}

class WorldArchetype : public vix::rtti::RTTI<WorldArchetype, vix::ent::Archetype> {
public:
  static void Describe() {}
  // Only touches the class object, so that a program links the class.
  static void LinkClass();

  // The default datas the table lacks (exact class), then the navigation
  // mesh data must exist ("nmd") and its mesh is loaded.
  void DoCompose() override;
  // The debug drawable, the placed entity's variables, the scripts prepared.
  void DoLinkEntity(vix::ent::SceneInst* scene, vix::ent::Entity* entity) const override;
  // The world controller's start-up, then the debug cinematic (outside the
  // game's own scene) or the "startup" scripts; the display's HUD off.
  void DoStartEntity(vix::ent::SceneInst* scene, const vix::TMatrix4<float>& matrix,
                     vix::ent::Entity* entity) const override;

  // The debug drawing of one frame into the target, for the world entity.
  void DebugDraw(vix::lev2::GfxTarget* target, vix::ent::Entity* entity) const;
  // The callback of the world entity's drawable.
  static void DebugDrawCallback(vix::lev2::RenderDrawContext& context, vix::lev2::GfxTarget* target,
                                const vix::lev2::CallbackRenderable* renderable);

  // The debug drawing's vertex array: 8192 vertices of four floats.
  static constexpr int kvbmax = 8192;
  // The sort key of the debug drawable: queued after everything else.
  static constexpr uint32_t kDebugSortKey = 2147483647u;

private:
  void DrawNavMesh(vix::lev2::GfxTarget* target, const ent::NavMeshData& mesh) const;
  static void DrawFrustum(vix::lev2::GfxTarget* target, vix::ent::Entity* entity);
};

} // namespace tolv
