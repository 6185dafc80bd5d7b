/*
 * Moves and turns an attached object through a set of handles and prepares them for drawing.
 * AttachObject creates the interface class named by the object's class annotation; SyncFromObject
 * reads the transform through it, and a dragged handle writes back through ApplyTransform. Setup
 * has to run before handles can be drawn, because it creates them and their material once a target
 * is known. At render time CManipRenderable draws the handles for the current mode and then
 * recalculates the grid. miState is 1 from EnableManip until the manipulation ends or the object
 * is detached.
 */
#include "vix/lev2/gfx/manip/manipmanager.h"

#include "pkg/ent/manipinterface.h"
#include "platform/win32/keystate.h"
#include "vix/gfx/renderer/renderer.h"
#include "vix/kernel/debug.h"
#include "vix/kernel/system.h"
#include "vix/lev2/gfx/camera/cameradata.h"
#include "vix/lev2/gfx/gfxtarget.h"
#include "vix/lev2/gfx/manip/manip.h"
#include "vix/lev2/gfx/manip/manipmaterial.h"
#include "vix/lev2/ui/uievent.h"
#include "vix/object/ObjectClass.h"

#include <cmath>

namespace vix::lev2 {

bool gbManipulating = false;

CManipManager::CManipManager() = default;

// The manager owns the handles, the material and the interface, but not the attached object.
// Handles that Setup never created are null, which delete accepts.
CManipManager::~CManipManager() {
  delete mpTX;
  delete mpTY;
  delete mpTZ;
  delete mpTXY;
  delete mpTXZ;
  delete mpTYZ;
  delete mpRX;
  delete mpRY;
  delete mpRZ;
  delete mpMaterial;
  DeleteInterface();
}

// Clearing the pointer makes repeated calls harmless; AttachObject can come through here twice in
// one call.
void CManipManager::DeleteInterface() {
  delete mpInterface;
  mpInterface = nullptr;
}

// The object must not be null, since its class is read first. The annotation holds the name of an
// interface class, which is looked up and created at run time.
void CManipManager::AttachObject(Object* object) {
  auto* clazz = rtti::downcast<object::ObjectClass*>(object->GetClass());
  const ConstString name = clazz->Description().GetClassAnnotation("editor.3dxfinterface");
  if (mpObject != nullptr && mpObject != object)
    DeleteInterface();
  if (name.empty())
    return;
  rtti::Class* interfaceClass = rtti::Class::FindClass(name);
  // The subclass test has to come before the static_cast, which checks nothing itself. An unknown
  // or unrelated class ends with no interface and no object.
  if (interfaceClass != nullptr && interfaceClass->IsSubclassOf(IManipInterface::GetClassStatic())) {
    DeleteInterface();
    mpInterface = static_cast<IManipInterface*>(interfaceClass->CreateObject());
    mpObject = object;
    // Comes last because the sync does its reading only when both the interface and the object are
    // set.
    SyncFromObject();
  } else {
    DeleteInterface();
    mpObject = nullptr;
  }
}

void CManipManager::DetachObject() {
  DeleteInterface();
  mpObject = nullptr;
  miState = 0;
}

// Syncing here makes the drag start from the object's present transform, even if something else
// moved it since it was attached.
void CManipManager::EnableManip(CManip* manip) {
  vixprintf("Enable Manip\n");
  mpActiveManip = manip;
  miState = 1;
  SyncFromObject();
}

// EndManip must run before the state is cleared, because it calls the interface's Detach only
// while miState is 1.
void CManipManager::DisableManip() {
  if (miState == 1)
    EndManip();
  vixprintf("Disable Manip\n");
  mpActiveManip = nullptr;
  miState = 0;
}

// Codes 8 and 9 update the dual mode even when no handle is active. They are then still passed on
// to an active handle like other events.
bool CManipManager::UIEventHandler(CUIEvent* event) {
  if (event->miEventCode == 8 || event->miEventCode == 9)
    mbDualMode = event->mBytes[2] != 0;
  if (mpActiveManip == nullptr)
    return false;
  return mpActiveManip->UIEventHandler(event);
}

// The transform is stored even with nothing attached, so the handles follow the drag in either
// case.
void CManipManager::ApplyTransform(const TransformNode& transform) {
  mCurTransform = transform;
  if (mpInterface != nullptr && mpObject != nullptr)
    mpInterface->SetTransform(mpObject, transform);
}

void CManipManager::EndManip() {
  if (mpInterface != nullptr && mpObject != nullptr && miState == 1)
    mpInterface->Detach(mpObject);
  miState = 0;
  gbManipulating = false;
}

// The start transform is set along with the current one, so after a sync both describe the same
// state. Without an object the scale values are still refreshed from the stored transform.
void CManipManager::SyncFromObject() {
  if (mpInterface != nullptr && mpObject != nullptr) {
    mCurTransform = mpInterface->GetTransform(mpObject);
    mStartTransform = mCurTransform;
  }
  UpdateScale();
}

void CManipManager::UpdateScale() {
  TVector3<float> position;
  TQuaternion<float> rotation;
  float scale = 0.0f;
  mCurTransform.GetTransform()->GetMatrix().DecomposeMatrix(position, rotation, scale);
  mfObjectScale = scale;
  // A vanishing scale has no useful inverse: the last one stays.
  constexpr float kSmallestScale = 1e-6f;
  // A scale of 2 stores 0.5. A scale of 0 is recorded in mfObjectScale, but the division is
  // skipped.
  if (std::fabs(scale) >= kSmallestScale)
    mfInverseScale = 1.0f / scale;
}

void CManipManager::Setup(const RenderFrameInfo& frame) {
  GfxTarget* target = frame.GetTarget();
  // While shift is held the object's transform is read again on each call, replacing the one the
  // manager holds.
  if (mpInterface != nullptr && mpObject != nullptr && CSystem::IsKeyDepressed(plat::VK_SHIFT, nullptr))
    mCurTransform = mpInterface->GetTransform(mpObject);

  if (frame.mpCameraData != nullptr) {
    TMatrix4<float> world;
    mCurTransform.GetMatrix(world);
    TVector3<float> up;
    TVector3<float> right;
    const TVector2<float> size(float(target->GetW()), float(target->GetH()));
    frame.mpCameraData->GetPixelLengthVectors(world.GetTranslation(), size, up, right);
    // The length of the right vector follows the size of a pixel at the object's position, so the
    // handles grow with distance and keep about the same size on screen. Without a camera the last
    // draw scale stays.
    mfDrawScale = mfScreenSize * (right.Mag() / 100.0f);
  }

  // The missing material marks the first call. Depth testing is turned off so that the handles
  // show through the geometry in front of them.
  if (mpMaterial == nullptr) {
    mpMaterial = new GfxMaterialManip(target, *this);
    mpMaterial->RefRasterState().SetDepthTest(EDEPTHTEST_OFF);
    if (mpTX == nullptr)
      mpTX = new CManipTX(*this);
    if (mpTY == nullptr)
      mpTY = new CManipTY(*this);
    if (mpTZ == nullptr)
      mpTZ = new CManipTZ(*this);
    if (mpTXY == nullptr)
      mpTXY = new CManipTXY(*this);
    if (mpTXZ == nullptr)
      mpTXZ = new CManipTXZ(*this);
    if (mpTYZ == nullptr)
      mpTYZ = new CManipTYZ(*this);
    if (mpRX == nullptr)
      mpRX = new CManipRX(*this);
    if (mpRY == nullptr)
      mpRY = new CManipRY(*this);
    if (mpRZ == nullptr)
      mpRZ = new CManipRZ(*this);
  }
}

// The queued item holds a plain pointer back to this manager, which therefore has to live until
// the renderer has drawn it.
CManipRenderable* CManipManager::QueueRenderable(Renderer* renderer) {
  CManipRenderable* renderable = renderer->QueueRenderableOfType<CManipRenderable>();
  renderable->mpManager = this;
  return renderable;
}

// An index outside the range gives null, and so does a valid one before Setup has created the
// handles; callers have to test for both.
CManip* CManipManager::GetManip(int index) const {
  CManip* const manips[kNumManips] = {mpTX, mpTY, mpTZ, mpTXY, mpTXZ, mpTYZ, mpRX, mpRY, mpRZ};
  return (index >= 0 && index < kNumManips) ? manips[index] : nullptr;
}

CManip* CManipManager::FindManipByPickId(uint32_t id) const {
  for (int i = 0; i < kNumManips; ++i) {
    CManip* manip = GetManip(i);
    if (manip != nullptr && manip->GetPickId() == id)
      return manip;
  }
  return nullptr;
}

void CManipManager::DrawManip(GfxTarget* target, CManip* manip) {
  if (manip == nullptr)
    return;
  target->SetPickObject(manip);
  TVector4<float> color;
  if (target->GetPickState() > 0) {
    // While picking, the colour is the handle's id, which FindManipByPickId can turn back into the
    // handle. Hover colour and the 0.6 alpha are applied only in the other branch, as they would
    // change the id.
    color.SetRGBAU32(manip->GetPickId());
  } else {
    color = (manip == mpHoverManip) ? TVector4<float>::Yellow() : manip->GetColor();
    color.w = 0.6f;
  }
  target->PushModColor(color);
  manip->Draw(target);
  target->PopModColor();
}

void CManipManager::DrawManips(GfxTarget* target) {
  CManip* drawn[3] = {nullptr, nullptr, nullptr};
  // Dual mode swaps the three axis handles for the three plane handles and has no effect on
  // rotation. In other modes the entries stay null and DrawManip skips them.
  if (miMode == EMODE_TRANSLATE && !mbDualMode) {
    drawn[0] = mpTX, drawn[1] = mpTY, drawn[2] = mpTZ;
  } else if (miMode == EMODE_TRANSLATE) {
    drawn[0] = mpTXY, drawn[1] = mpTXZ, drawn[2] = mpTYZ;
  } else if (miMode == EMODE_ROTATE) {
    drawn[0] = mpRX, drawn[1] = mpRY, drawn[2] = mpRZ;
  }
  for (CManip* manip : drawn)
    DrawManip(target, manip);
}

void CManipRenderable::Render(const Renderer& renderer) const {
  if (mpManager == nullptr)
    return;
  GfxTarget* target = renderer.GetTarget();
  if (mpManager->GetMaterial() != nullptr)
    target->BindMaterial(mpManager->GetMaterial());
  mpManager->DrawManips(target);
  // The grid is calculated after the handles are drawn, so the values are ready for a later
  // DrawGrid.
  if (renderer.GetCameraData() != nullptr)
    mpManager->CalcGrid(*renderer.GetCameraData());
}

} // namespace vix::lev2
