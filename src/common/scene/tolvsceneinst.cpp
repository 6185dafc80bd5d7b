/*
 * Runs a scene's frame: Update measures the time since its last call, walks the component families
 * in a fixed order and then applies the queued deactivations and activations. The first families
 * update whole; the camera on the entity named "world" then supplies the subsets for light,
 * animate and attach and the far audio list. Describe must have pooled the family names before
 * Update looks one up, and OnBeginStart sets the time base that Update measures from. The clock,
 * the pooled names and the performance items are shared by all scene instances.
 */
#include "common/scene/tolvsceneinst.h"

#include "pkg/ent/updatelist.h"

#include "common/components/camera/CameraComponent.h"

#include "vix/kernel/debug.h"
#include "vix/kernel/perf_item.h"
#include "vix/kernel/system_timer.h"

#include <algorithm>

namespace tolv {

namespace {

// Indexes kFamilyNames and gFamilies, so a new family needs its name at the same position in that
// table. This is not the update order: audio stands first here but is updated last.
enum EFamily {
  EFAMILY_AUDIO,
  EFAMILY_CONTROL,
  EFAMILY_CHSM,
  EFAMILY_MOTION,
  EFAMILY_PHYSICS,
  EFAMILY_NAVIGATE,
  EFAMILY_VISHACK,
  EFAMILY_CAMERA,
  EFAMILY_FRUSTUM,
  EFAMILY_ANIMATE,
  EFAMILY_ATTACH,
  EFAMILY_COLLIDE,
  EFAMILY_LIGHT,
  EFAMILY_WORLD,
  EFAMILY_COUNT
};

constexpr const char* kFamilyNames[EFAMILY_COUNT] = {"audio",    "control", "chsm",    "motion",  "physics",
                                                     "navigate", "vishack", "camera",  "frustum", "animate",
                                                     "attach",   "collide", "light",   "world"};

vix::PoolString gFamilies[EFAMILY_COUNT];

// Must keep the order of the array in PerformanceItems. Vishack, light and audio have no item.
// EITEM_NONE equals the array's size, so it must be tested for before indexing.
enum EItem {
  EITEM_CONTROL,
  EITEM_CHSM,
  EITEM_MOTION,
  EITEM_PHYSICS,
  EITEM_NAVIGATE,
  EITEM_CAMERA,
  EITEM_FRUSTUM,
  EITEM_ANIMATE,
  EITEM_ATTACH,
  EITEM_COLLIDE,
  EITEM_COUNT,
  EITEM_NONE = EITEM_COUNT
};

vix::CPerformanceItem* PerformanceItems() {
  // Built on the first call and kept until the program ends, so the pointers handed to the tracker
  // stay valid.
  static vix::CPerformanceItem items[EITEM_COUNT] = {
      vix::CPerformanceItem("tsi_control"),  vix::CPerformanceItem("tsi_chsm"),
      vix::CPerformanceItem("tsi_motion"),   vix::CPerformanceItem("tsi_physics"),
      vix::CPerformanceItem("tsi_navigate"), vix::CPerformanceItem("tsi_camera"),
      vix::CPerformanceItem("tsi_frustum"),  vix::CPerformanceItem("tsi_animate"),
      vix::CPerformanceItem("tsi_attach"),   vix::CPerformanceItem("tsi_collide"),
  };
  return items;
}

// The families that update every active instance, ahead of the camera's
// selection, with their items and checkpoints.
struct WholeFamilyStep {
  EFamily mFamily;
  EItem mItem;
  const char* mCheckpoint;
};

// Update runs the rows from top to bottom, so moving one changes which families have already
// updated when another runs.
constexpr WholeFamilyStep kLeadingSteps[] = {
    {EFAMILY_CONTROL, EITEM_CONTROL, "sControlFamily:Update"},
    {EFAMILY_CHSM, EITEM_CHSM, "sChsmFamily:Update"},
    {EFAMILY_MOTION, EITEM_MOTION, "sMotionFamily:Update"},
    {EFAMILY_PHYSICS, EITEM_PHYSICS, "sPhysicsFamily:Update"},
    {EFAMILY_NAVIGATE, EITEM_NAVIGATE, "sNavigateFamily:Update"},
    {EFAMILY_VISHACK, EITEM_NONE, "sVishackFamily:Update"},
    {EFAMILY_CAMERA, EITEM_CAMERA, "sCameraFamily:Update"},
    {EFAMILY_FRUSTUM, EITEM_FRUSTUM, "sFrustumFamily:Update"},
};

TolvSceneInst::ClockFunction gClock = &vix::GetTimerSeconds;

// Enters the item (when there is one and the performance display is on) for
// its lifetime.
class ItemScope {
public:
  explicit ItemScope(EItem item)
      : mpItem(item == EITEM_NONE || !vix::CPerformanceTracker::IsDisplayOn() ? nullptr
                                                                                : &PerformanceItems()[item]) {
    if (mpItem != nullptr)
      mpItem->Enter();
  }
  // Depends on mpItem alone, not on the display state, so a display switched off in mid-scope
  // still gets the Exit that matches its Enter.
  ~ItemScope() {
    if (mpItem != nullptr)
      mpItem->Exit();
  }
  // A copy would call Exit a second time for a single Enter.
  ItemScope(const ItemScope&) = delete;
  ItemScope& operator=(const ItemScope&) = delete;

private:
  vix::CPerformanceItem* mpItem;
};

const TolvSceneInst::SubsetList& EmptySubset() {
  static const TolvSceneInst::SubsetList sEmpty;
  return sEmpty;
}

} // namespace

void RegisterFamilyNames() {
  for (int i = 0; i < EFAMILY_COUNT; ++i)
    gFamilies[i] = vix::AddProgramPooledLiteral(kFamilyNames[i]);
}

void TolvSceneInst::Describe() { RegisterFamilyNames(); }

TolvSceneInst::TolvSceneInst(vix::ent::SceneData* data) : RTTIType(data) {}

TolvSceneInst::~TolvSceneInst() = default;

void TolvSceneInst::SetClock(ClockFunction clock) { gClock = clock != nullptr ? clock : &vix::GetTimerSeconds; }

void TolvSceneInst::RegisterPerformanceItems() {
  // The initialiser of a local static runs once per program, so further calls add no item twice.
  static const bool sbDone = [] {
    for (int i = 0; i < EITEM_COUNT; ++i)
      vix::CPerformanceTracker::AddItem(&PerformanceItems()[i]);
    return true;
  }();
  (void)sbDone;
}

void TolvSceneInst::EmptyActiveLists() { ClearActiveLists(); }

void TolvSceneInst::OnCompose() { EmptyActiveLists(); }

void TolvSceneInst::OnBeginStart() {
  EmptyActiveLists();
  const float now = gClock();
  mfGameTime = 0;
  mfPrevGameTime = 0;
  mfLastDeltaTime = 0;
  // The first Update therefore counts only the time since this start.
  mfPrevTime = now;
  mfStartTime = now;
  // Stands until an Update in mode 2 or 4 replaces it.
  mfDeltaTime = kStartFrameStep;
}

void TolvSceneInst::SlotSceneDataChanged() { ComposeEntities(); }

const TolvSceneInst::SubsetList& TolvSceneInst::GetFamilySubset(ent::CameraComponentInst& camera,
                                                                vix::PoolString family) {
  if (camera.mpFamilyLists == nullptr)
    return EmptySubset();
  return (*camera.mpFamilyLists)[family];
}

// Searches on every call, so a camera that turns up later is used from then on. Only the warning
// is held back, by a flag that nothing here resets.
ent::CameraComponentInst* TolvSceneInst::FindWorldCamera() {
  vix::ent::Entity* world = FindEntity(gFamilies[EFAMILY_WORLD]);
  auto* camera = world != nullptr ? world->GetTypedComponent<ent::CameraComponentInst>() : nullptr;
  if (camera == nullptr && !mbWorldCameraWarned) {
    mbWorldCameraWarned = true;
    const char* scene = mCurrentScenePath.empty() ? "(unnamed)" : mCurrentScenePath.c_str();
    vixprintf("WARNING: scene %s %s: the light, animate and attach families and the far audio list are "
              "not updated\n",
              scene, world == nullptr ? "has no entity \"world\"" : "has no camera on its entity \"world\"");
  }
  return camera;
}

void TolvSceneInst::Update() {
  const float now = gClock();
  const float fdelta = now - mfPrevTime;
  VIX_ASSERT(fdelta >= 0.0f);
  // A frame longer than kMaxFrameStep advances the game by that maximum only. The excess is
  // dropped, not carried over, because mfPrevTime still moves to now.
  const float step = std::min(fdelta, kMaxFrameStep);
  mfLastDeltaTime = step;
  // Moved on in every mode, so time spent outside mode 2 is not added to the first step after
  // returning to it.
  mfPrevTime = now;
  // Only mode 2 goes on to the families. Mode 4 sets mfDeltaTime to zero while the other modes
  // leave its last value; game time stands still in both cases.
  switch (GetMode()) {
  case 2:
    break;
  case 4:
    mfDeltaTime = 0;
    return;
  default:
    return;
  }
  mfDeltaTime = step;
  mfPrevGameTime = mfGameTime;
  mfGameTime += step;

  for (const WholeFamilyStep& family : kLeadingSteps) {
    ItemScope item(family.mItem);
    vix::CheckpointScope checkpoint("%s", family.mCheckpoint);
    vix::ent::UpdateEach(this, GetFamilyComponents(gFamilies[family.mFamily]));
  }

  // Looked up after the leading steps, so the subsets are read once the camera and frustum
  // families have updated.
  ent::CameraComponentInst* camera = FindWorldCamera();
  // The written return type matters: a deduced one would drop the reference and copy the list on
  // each call.
  auto subset = [&](EFamily family) -> const SubsetList& {
    return camera != nullptr ? GetFamilySubset(*camera, gFamilies[family]) : EmptySubset();
  };
  vix::ent::UpdateEach(this, subset(EFAMILY_LIGHT));
  {
    ItemScope item(EITEM_ANIMATE);
    vix::ent::UpdateEach(this, subset(EFAMILY_ANIMATE));
  }
  {
    ItemScope item(EITEM_ATTACH);
    vix::ent::UpdateEach(this, subset(EFAMILY_ATTACH));
  }
  {
    ItemScope item(EITEM_COLLIDE);
    // Taken whole rather than from the camera, so it runs even without a world camera.
    vix::ent::UpdateEach(this, GetFamilyComponents(gFamilies[EFAMILY_COLLIDE]));
  }
  if (camera != nullptr && camera->mpFarAudioComponents != nullptr)
    vix::ent::UpdateEach(this, *camera->mpFarAudioComponents);
  vix::ent::UpdateEach(this, GetFamilyComponents(gFamilies[EFAMILY_AUDIO]));

  // Queued changes wait until the last family has updated, and deactivations go before
  // activations.
  ProcessQueuedDeactivations();
  ProcessQueuedActivations();
}

} // namespace tolv

VIX_RTTI_IMPLEMENT(tolv::TolvSceneInst, "TolvSceneInst");
