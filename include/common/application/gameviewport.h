// The game viewport and the game window. Each frame of the window's target the
// viewport draws what the world camera of the running scene selected, lit by
// the scene's lights or a head light at the camera, then the menus, the
// heads-up display, the level-end screen and, on request, the performance
// display on top.
#pragma once

#include "common/application/gamerenderer.h"

#include "vix/file/path.h"
#include "vix/kernel/perf_item.h"
#include "vix/lev2/gfx/gfxbuffer.h"
#include "vix/lev2/gfx/gfxvtxbuf.h"
#include "vix/lev2/ui/ui.h"

#include <string>

namespace vix::ent {
class SceneData;
}

namespace tolv {

class TolvSceneInst;

class TolvVP : public vix::lev2::CUIViewport {
public:
  static constexpr int kMaxVertices = 256;
  static constexpr const char* kDefaultMenuPath = "data://menuhud/menu";

  TolvVP(int x, int y, int w, int h);
  ~TolvVP() override;

  // Renderer, menus (from the menu path), performance items.
  void Init(vix::lev2::GfxTarget* target);
  void draw(vix::lev2::GfxTarget* target) override;
  // Queues the world camera's visible drawables while the scene is running
  // (mode 2) or paused (mode 4); nothing otherwise.
  static void Queue(vix::lev2::Renderer* renderer, TolvSceneInst* scene);

  void SetMenuPath(const char* path);
  const vix::file::Path& GetMenuPath() const { return mMenuPath; }

  TolvRenderer& GetRenderer() { return mRenderer; }
  vix::CPerformanceItem& GetUpdateItem() { return mUpdateItem; }

  // Set by the driver while a level runs.
  vix::ent::SceneData* mpSceneData = nullptr;
  TolvSceneInst* mpScene = nullptr;

private:
  vix::lev2::DynamicVertexBuffer<vix::lev2::SVtxV12C4T8> mVertexBuffer;
  TolvRenderer mRenderer;
  vix::CPerformanceItem mUpdateItem;
  vix::CPerformanceItem mQueueItem;
  vix::CPerformanceItem mRenderItem;
  bool mbItemsAdded = false;
  vix::file::Path mMenuPath;
  [[maybe_unused]] float mfReserved = 0.0f; // kept in the layout, never read
};

// The game's window ("yo"), holding its root widget by value.
template <typename Viewport> class TestGfxWindow : public vix::lev2::GfxWindow {
public:
  TestGfxWindow(int w, int h) : GfxWindow(0, 0, w, h, "yo"), mViewport(0, 0, w, h) {
    mViewport.GetFlagsRef().SetSizeDirty(true);
  }
  // Makes the viewport the root widget of the window.
  void AttachRootWidget() override { SetRootWidget(&mViewport); }
  void GotFocus() override {}
  void LostFocus() override {}

  Viewport& GetViewport() { return mViewport; }

private:
  Viewport mViewport;
};

} // namespace tolv
