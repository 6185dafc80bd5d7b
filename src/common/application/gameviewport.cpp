/*
 * Draws one frame of the game: the scene through its world camera, then the menus, HUD and
 * level-end screen over it, then the performance display when that is switched on. Queue()
 * collects the visible drawables into the renderer's queue, and draw() has that queue drawn
 * between its own pushes and pops on the target. The renderer's frame info points at the camera
 * and a light manager just while the scene is drawn. Init() registers the timing items with the
 * performance tracker, and the destructor takes them out again.
 */
#include "common/application/gameviewport.h"

#include "common/application/tolvapplication.h"
#include "common/components/camera/CameraComponent.h"
#include "common/components/lighting/Lighting.h"
#include "common/menu/hud.h"
#include "common/menu/levelend.h"
#include "common/menu/menumanager.h"
#include "common/scene/tolvsceneinst.h"

#include "pkg/ent/drawable.h"
#include "pkg/ent/entity.h"
#include "vix/application/app_context.h"
#include "vix/kernel/debug.h"
#include "vix/lev2/gfx/gfxtarget.h"
#include "vix/lev2/gfx/lighting/light.h"
#include "vix/lev2/gfx/lighting/lightmanager.h"

#include <algorithm>

namespace tolv {

using namespace vix::lev2;

namespace {

// The camera component of the scene's entity "world"; null without one.
ent::CameraComponentInst* FindWorldCamera(TolvSceneInst* scene) {
  vix::ent::Entity* world = scene->FindEntity(vix::AddPooledLiteral("world"));
  return world != nullptr ? world->GetTypedComponent<ent::CameraComponentInst>() : nullptr;
}

// One frame's stand-by light: a white head light at the camera, the only
// light of a manager of the frame's own.
struct FrameHeadLight {
  // The light is built from the addresses of world and data, and the manager from that of
  // managerData. The order of declaration puts each of these before its user, and the object has
  // to stay where it was built.
  HeadLightData data;
  vix::TMatrix4<float> world;
  HeadLight light{&world, &data};
  LightManagerData managerData;
  LightManager manager{&managerData};

  // The inverse view matrix takes camera space to world space, so the light gets the camera's
  // position and direction.
  explicit FrameHeadLight(const CameraData& camera) : world(camera.GetIVMatrix()) {
    data.SetColor(vix::TVector3<float>(1, 1, 1));
    manager.GetLightContainer().AddLight(&light);
    // The bit is worked out before the light joins the active list: with no light active yet, 1u
    // << 0 gives the mask 1. Swapping this line with the next would shift the bit.
    light.SetLightBit(1u << manager.GetNumActiveLights());
    manager.RefActiveLights().push_back(&light);
  }
};

// The scene's own lights when its manager holds at least one.
LightManager* SceneLights(TolvSceneInst* scene) {
  // A manager that holds no light is treated like no manager, so draw() falls back to the head
  // light.
  LightManager* manager = scene->LightManager;
  return manager != nullptr && manager->GetLightContainer().GetNumLights() > 0 ? manager : nullptr;
}

} // namespace

TolvVP::TolvVP(int x, int y, int w, int h)
    : CUIViewport("testvp", x, y, w, h, vix::TVector3<float>(1, 0, 0), 1.0f),
      mVertexBuffer(kMaxVertices, 0, EPRIM_TRIANGLES), mUpdateItem("Update"), mQueueItem("Queue"),
      mRenderItem("Render"), mMenuPath(kDefaultMenuPath) {}

TolvVP::~TolvVP() {
  // Without an Init() nothing was registered. The tracker was given the addresses of these
  // members, so they must be taken out before the viewport goes.
  if (mbItemsAdded) {
    vix::CPerformanceTracker::RemoveItem(&mUpdateItem);
    vix::CPerformanceTracker::RemoveItem(&mQueueItem);
    vix::CPerformanceTracker::RemoveItem(&mRenderItem);
  }
}

// The path is read by Init(), which hands it to the menus, so set it before that call.
void TolvVP::SetMenuPath(const char* path) { mMenuPath = vix::file::Path(path); }

void TolvVP::Init(GfxTarget* target) {
  mRenderer.Init(target);
  TolvMenuInit(mMenuPath.c_str());
  // A repeated Init() sets up the renderer and the menus again but must not register the same
  // items twice.
  if (!mbItemsAdded) {
    vix::CPerformanceTracker::AddItem(&mUpdateItem);
    vix::CPerformanceTracker::AddItem(&mQueueItem);
    vix::CPerformanceTracker::AddItem(&mRenderItem);
    mbItemsAdded = true;
  }
}

void TolvVP::Queue(Renderer* renderer, TolvSceneInst* scene) {
  vix::CheckpointScope checkpoint("TolvVP::Queue");
  const int mode = scene->GetMode();
  // In other modes, or without a camera or its list, nothing is queued, and draw() carries on all
  // the same.
  if (mode != 2 && mode != 4)
    return;
  ent::CameraComponentInst* camera = FindWorldCamera(scene);
  ent::CameraComponentInst::DrawableList* drawables = camera != nullptr ? camera->GetVisibleDrawables() : nullptr;
  if (drawables == nullptr)
    return;
  for (vix::ent::Drawable* drawable : *drawables)
    drawable->QueueToRenderer(renderer);
}

void TolvVP::draw(GfxTarget* target) {
  const vix::TMatrix4<float> identity;
  {
    vix::CheckpointScope checkpoint("TolvVP::draw begin");
    mRenderer.RewindVertexBuffer();
    target->SetRenderFrameInfo(&mRenderer.GetFrameInfo());
    // A pending size change is dealt with before the rectangle is read for the viewport.
    if (GetFlagsRef().IsSizeDirty())
      resize();
    // The rectangle takes the far corner as well as the size: x 10 and width 640 give a right edge
    // of 650.
    target->PushViewport(SRect{GetX(), GetY(), GetX() + GetW(), GetY() + GetH(), GetW(), GetH()});
  }
  {
    vix::CheckpointScope checkpoint("TolvVP::draw 1");
    mRenderer.SetTarget(target);
  }
  // A running scene without a world camera has nothing to look through:
  // only the interface is drawn.
  ent::CameraComponentInst* camera = mpScene != nullptr ? FindWorldCamera(mpScene) : nullptr;
  if (camera != nullptr) {
    // This is a reference to the camera's own data, so the target set here stays in the component
    // after the frame.
    CameraData& cameradata = camera->GetCameraData();
    cameradata.SetGfxTarget(target);
    mRenderer.SetCameraData(&cameradata);
    mRenderer.GetFrameInfo().mpCameraData = &cameradata;
    {
      vix::CheckpointScope checkpoint("TolvVP::draw 2");
    }
    // Built each frame even if the scene has its own lights. It must live until the queue is
    // drawn, because the frame info may point at its manager.
    FrameHeadLight headlight(cameradata);
    LightManager* scenelights = SceneLights(mpScene);
    mRenderer.GetFrameInfo().mpLightManager = scenelights != nullptr ? scenelights : &headlight.manager;
    {
      vix::CheckpointScope checkpoint("TolvVP::draw 3");
      mQueueItem.Enter();
      Queue(&mRenderer, mpScene);
      mQueueItem.Exit();
    }
    {
      vix::CheckpointScope checkpoint("TolvVP::draw 4");
      target->PushMMatrix(identity);
      target->PushVMatrix(cameradata.GetVMatrix());
      target->PushPMatrix(cameradata.GetPMatrix());
      // Where this frame's menus erase the world, it is not drawn, nor under
      // the letterbox bars drawn over it.
      const int w = GetW(), h = GetH();
      MenuRect area = UncoveredRect(MenuManager::GetErasedRect(&mRenderer), w, h);
      const HUDManager::CoveredRows bars = HUDManager::GetRef().LetterboxCover(target, h);
      // With a height of 480 and bars of 60 rows each, an uncovered area of 0 to 480 shrinks to 60
      // to 420, height 360. If the bars meet, the outer max() holds the bottom at the top, so the
      // height is 0 and not negative.
      area.top = std::max(area.top, bars.top);
      area.bottom = std::max(area.top, std::min(area.bottom, h - bars.bottom));
      area.height = area.bottom - area.top;
      const bool clipped = area.width < w || area.height < h;
      if (clipped)
        ScissorTo(target, target->GetViewport(), area);
      mRenderItem.Enter();
      mRenderer.DrawQueue();
      mRenderItem.Exit();
      // The scissor test goes off before the interface is drawn, which has to reach the whole
      // viewport.
      if (clipped)
        target->SetScissorTest(false);
      target->PopPMatrix();
      target->PopVMatrix();
      target->PopMMatrix();
    }
    vix::CheckpointScope checkpoint("TolvVP::draw 5");
    // Both pointers are cleared while the head light still exists; it ends with this block.
    mRenderer.GetFrameInfo().mpLightManager = nullptr;
    mRenderer.GetFrameInfo().mpCameraData = nullptr;
  }
  // The interface is drawn with identity matrices, whether or not a camera's matrices were in use
  // before.
  target->PushMMatrix(identity);
  target->PushVMatrix(identity);
  target->PushPMatrix(identity);
  {
    vix::CheckpointScope checkpoint("TolvVP::draw 6");
  }
  {
    vix::CheckpointScope checkpoint("TolvVP::draw 7");
    MenuManager::Draw(&mRenderer);
    HUDManager::GetRef().Draw(&mRenderer);
    LevelEndScreen::GetRef().Draw(&mRenderer);
    // This second run of the queue comes after the scene's, so the interface lands on top.
    mRenderer.DrawQueue();
  }
  {
    vix::CheckpointScope checkpoint("TolvVP::draw 8");
    // The cast gives null for an application of another type, which counts as not shown.
    auto* app = dynamic_cast<TolvApplication*>(vix::AppContextStack::GetRef().GetCurrentApplication());
    const bool shown = app != nullptr && app->mbShowPerformance;
    // The next frames record their items and update checkpoints while shown.
    vix::CPerformanceTracker::SetDisplayOn(shown);
    if (shown)
      vix::CPerformanceTracker::Draw(target);
  }
  vix::CheckpointScope checkpoint("TolvVP::draw 9");
  // The pops mirror the pushes: the matrices first, then the viewport that was pushed before them.
  target->PopPMatrix();
  target->PopVMatrix();
  target->PopMMatrix();
  target->PopViewport();
  target->SetRenderFrameInfo(nullptr);
}

} // namespace tolv
