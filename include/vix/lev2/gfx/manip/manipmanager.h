// The editor's transform manager: the object being edited (reached through
// the manipulation interface its class names), its transforms, the camera
// the user looks through, the nine handles with their drawing (normally and
// into the pick buffer), and the reference grid.
#pragma once

#include "vix/gfx/renderer/renderable.h"
#include "vix/lev2/gfx/camera/axisplanepicker.h"
#include "vix/math/transform.h"
#include "vix/math/vector.h"

#include <cstdint>

namespace vix {
class Object;
}

namespace vix::lev2 {

class CCamera;
class CManip;
class CManipTX;
class CManipTY;
class CManipTZ;
class CManipTXY;
class CManipTXZ;
class CManipTYZ;
class CManipRX;
class CManipRY;
class CManipRZ;
class CameraData;
class GfxMaterialManip;
class GfxTarget;
class IManipInterface;
class Renderer;
struct CUIEvent;
struct RenderFrameInfo;

class CManipManager;

// Draws the manager's handles and grid after everything else.
class CManipRenderable final : public IRenderable {
public:
  static constexpr uint32_t kSortKey = 0x7fffffff;

  void Render(const Renderer& renderer) const override;
  uint32_t GetSortKey(const Renderer&) const override { return kSortKey; }

  CManipManager* mpManager = nullptr;
};

class CManipManager {
public:
  enum EManipMode { EMODE_TRANSLATE = 0, EMODE_ROTATE = 1 };
  enum EGridPlane { EGRID_XY = 0, EGRID_XZ = 1 };
  static constexpr int kNumManips = 9;

  CManipManager();
  ~CManipManager();
  CManipManager(const CManipManager&) = delete;
  CManipManager& operator=(const CManipManager&) = delete;

  // Edits the object through the interface class its class annotation
  // "editor.3dxfinterface" names; without a usable one nothing is attached.
  void AttachObject(Object* object);
  void DetachObject();
  // Makes the handle active and starts a manipulation from the object's
  // transform.
  void EnableManip(CManip* manip);
  // Ends a manipulation in progress and clears the active handle.
  void DisableManip();
  // Codes 8 and 9 take the dual (plane-handle) mode from the third modifier
  // flag; the event then goes to the active handle, whose answer is returned.
  bool UIEventHandler(CUIEvent* event);
  // Before drawing: follows the object while Shift is held, sets the draw
  // scale, and creates the material and the handles the first time.
  void Setup(const RenderFrameInfo& frame);
  CManipRenderable* QueueRenderable(Renderer* renderer);

  // For the handles.
  void ApplyTransform(const TransformNode& transform);
  void EndManip();
  void SyncFromObject();
  void UpdateScale();

  // Draws the handles of the current mode: their colours, or their pick
  // colours when the target draws for picking.
  void DrawManips(GfxTarget* target);
  // The visible grid extent and step from the camera's centre ray.
  void CalcGrid(const CameraData& camera);
  void DrawGrid(const RenderFrameInfo& frame);

  // The handle whose pick colour this is, or null.
  CManip* FindManipByPickId(uint32_t id) const;
  CManip* GetManip(int index) const;

  CCamera* GetCamera() const { return mpCamera; }
  void SetCamera(CCamera* camera) { mpCamera = camera; }
  int GetMode() const { return miMode; }
  void SetMode(int mode) { miMode = mode; }
  int GetState() const { return miState; }
  bool IsDualMode() const { return mbDualMode; }
  void SetDualMode(bool dual) { mbDualMode = dual; }
  bool IsWorldTrans() const { return mbWorldTrans; }
  int GetGridPlane() const { return miGridPlane; }
  void SetGridPlane(int plane) { miGridPlane = plane; }
  CManip* GetActiveManip() const { return mpActiveManip; }
  CManip* GetHoverManip() const { return mpHoverManip; }
  void SetHoverManip(CManip* manip) { mpHoverManip = manip; }
  AxisPlanePicker& GetPicker() { return mPicker; }
  float GetDrawScale() const { return mfDrawScale; }
  float GetScreenSize() const { return mfScreenSize; }
  void SetScreenSize(float size) { mfScreenSize = size; }
  IManipInterface* GetInterface() const { return mpInterface; }
  Object* GetObject() const { return mpObject; }
  const TransformNode& GetStartTransform() const { return mStartTransform; }
  TransformNode& GetCurTransform() { return mCurTransform; }
  const TransformNode& GetCurTransform() const { return mCurTransform; }
  float GetObjectScale() const { return mfObjectScale; }
  float GetInverseScale() const { return mfInverseScale; }
  GfxMaterialManip* GetMaterial() const { return mpMaterial; }
  float GetGridStep() const { return mfGridStep; }
  float GetGridFirstX() const { return mfGridFirstX; }
  float GetGridLastX() const { return mfGridLastX; }
  float GetGridFirstSecond() const { return mfGridFirstSecond; }
  float GetGridLastSecond() const { return mfGridLastSecond; }
  float GetGridMajorSpacing() const { return mfGridMajorSpacing; }
  // The colour of a grid line at coordinate c of the first (x) or second axis.
  TVector4<float> GridLineColor(bool firstAxis, float c) const;

private:
  void DrawManip(GfxTarget* target, CManip* manip);
  void DeleteInterface();

  [[maybe_unused]] int32_t miReserved = 0;
  int32_t miGridPlane = EGRID_XY;
  bool mbWorldTrans = true;
  [[maybe_unused]] bool mbSpare = false;
  bool mbDualMode = false;
  TransformNode mSpareTransform;
  GfxMaterialManip* mpMaterial = nullptr;
  CManipTX* mpTX = nullptr;
  CManipTY* mpTY = nullptr;
  CManipTZ* mpTZ = nullptr;
  CManipTXY* mpTXY = nullptr;
  CManipTXZ* mpTXZ = nullptr;
  CManipTYZ* mpTYZ = nullptr;
  CManipRX* mpRX = nullptr;
  CManipRY* mpRY = nullptr;
  CManipRZ* mpRZ = nullptr;
  CManip* mpActiveManip = nullptr;
  CManip* mpHoverManip = nullptr;
  int32_t miMode = EMODE_TRANSLATE;
  int32_t miState = 0;
  AxisPlanePicker mPicker;
  CCamera* mpCamera = nullptr;
  TVector4<float> mVec0, mVec1;
  [[maybe_unused]] int32_t miSpare = 0;
  float mfDrawScale = 1.0f;
  float mfScreenSize = 1000.0f;
  IManipInterface* mpInterface = nullptr;
  Object* mpObject = nullptr;
  TransformNode mStartTransform;
  TransformNode mCurTransform;
  float mfObjectScale = 0.0f;
  float mfInverseScale = 0.0f;
  float mfGridFactor = 0.3f;
  float mfGridBase = 10.0f;
  float mfGridMajorSpacing = 100.0f;
  float mfGridFirstX = 0.0f, mfGridLastX = 0.0f, mfGridLastSecond = 0.0f, mfGridFirstSecond = 0.0f;
  float mfGridStep = 0.0f;
};

// The manipulating byte, cleared when a manipulation ends.
extern bool gbManipulating;

} // namespace vix::lev2
