// Viewing cameras: the camera manager (cameras by name with one current
// camera) and the abstract camera base, which keeps a camera data block, a
// point of interest with a viewing distance, the vectors derived from them,
// and the axis-plane picker its manipulators use.
#pragma once

#include "vix/kernel/vixvector.h"
#include "vix/lev2/gfx/camera/axisplanepicker.h"
#include "vix/lev2/gfx/camera/cameradata.h"
#include "vix/math/matrix4.h"
#include "vix/math/quaternion.h"
#include "vix/math/vector.h"

#include <map>
#include <string>

namespace vix::lev2 {

class CUIWidget;
class GfxTarget;
struct CUIEvent;

// The engine-wide unit scale: multiplies camera viewing distances.
extern float gfUnitScale;

class CCamera {
public:
  CCamera();
  CCamera(const CCamera&) = delete;
  CCamera& operator=(const CCamera&) = delete;

  // Input that reaches the camera through its viewport; true when used.
  virtual bool UIEventHandler(CUIEvent* event) = 0;
  // Draws whatever the camera shows of itself (a marker, a frustum).
  virtual void draw(GfxTarget* target) = 0;
  // Fills the camera data from the camera's own state and calls
  // CommonPostSetup.
  virtual void RenderUpdate() = 0;
  virtual const TMatrix4<float>& ProjectionMatrix() const = 0;
  virtual const TMatrix4<float>& ViewMatrix() const = 0;
  // Places the camera at a world matrix (its axes and position).
  virtual void SetFromWorldSpaceMatrix(const TMatrix4<float>& matrix) = 0;
  // World vectors one pixel long along the camera's X and Y axes at a point.
  virtual void GetPixelLengthVectors(const TVector3<float>& point, TVector3<float>& outX,
                                     TVector3<float>& outY) const = 0;
  // The world length that a screen length in pixels covers at a point.
  virtual float ViewLengthToWorldLength(const TVector3<float>& point, float pixels) const = 0;
  // Draws a frame around the camera's rectangle; nothing in the base.
  virtual void DrawBorder(GfxTarget* target, int x, int y, int w, int h);
  // The world ray through a window point: its near and far points; the
  // matrix is the caller's.
  virtual void PickRay(const TVector2<float>& point, TVector3<float>& outNear, TVector3<float>& outFar,
                       TMatrix4<float>& rayMatrix) = 0;

  // Recomputes the derived vectors from the camera data (after a concrete
  // camera has filled it): axes, frustum corners, centre points, eye point.
  void CommonPostSetup();
  // The near test with hysteresis: set when the eye comes closer to the
  // reference point than a thousandth of a pixel's world length while it was
  // farther before; cleared once it is farther again.
  bool CheckNearThreshold();
  bool IsUpNearX() const;
  bool IsUpNearY() const;
  bool IsUpNearZ() const;
  // A rotation by the angle (radians) about the world axis nearest the
  // camera's up axis; identity when none is near.
  TQuaternion<float> RotationAboutUpAxis(float angle) const;

  const std::string& GetName() const { return mName; }
  void SetName(const std::string& name) { mName = name; }
  CameraData& GetCameraData() { return mCameraData; }
  const CameraData& GetCameraData() const { return mCameraData; }
  CUIWidget* GetViewport() const { return mpViewport; }
  void SetViewport(CUIWidget* viewport) { mpViewport = viewport; }
  AxisPlanePicker& GetPicker() { return mPicker; }
  const TQuaternion<float>& GetOrientation() const { return mOrientation; }
  void SetOrientation(const TQuaternion<float>& q) { mOrientation = q; }
  const TVector4<float>& GetEyePoint() const { return mEyePoint; }
  const TVector4<float>& GetRightAxis() const { return mRightAxis; }
  const TVector4<float>& GetUpAxis() const { return mUpAxis; }
  const TVector3<float>& GetCenterNear() const { return mCenterNear; }
  const TVector3<float>& GetCenterFar() const { return mCenterFar; }
  float GetViewDistance() const { return mfViewDistance; }
  void SetViewDistance(float distance) { mfViewDistance = distance; }
  const TVector4<float>& GetPointOfInterest() const { return mPointOfInterest; }
  void SetPointOfInterest(const TVector4<float>& point) { mPointOfInterest = point; }
  const TVector4<float>& GetReferencePoint() const { return mReferencePoint; }
  void SetReferencePoint(const TVector4<float>& point) { mReferencePoint = point; }
  const TVector4<float>& GetOffsetNow() const { return mOffsetNow; }
  const TVector4<float>& GetOffsetBefore() const { return mOffsetBefore; }
  bool IsNear() const { return mbNear; }

protected:
  // The manager never deletes a camera: ownership stays with the host.
  ~CCamera() = default;

  std::string mText0;
  std::string mName;
  std::string mText2;
  CameraData mCameraData;
  TMatrix4<float> mMatrixA;
  TQuaternion<float> mOrientation{0.0f, -1.0f, 0.0f, 0.0f};
  TQuaternion<float> mQuat0, mQuat1;
  TMatrix4<float> mMatrix0, mMatrix1, mMatrix2;
  TVector3<float> mCenterNear, mCenterFar;
  TVector4<float> mVec0{0.0f, 0.0f, 0.0f, 1.0f};
  TVector4<float> mVec1, mVec2;
  TVector4<float> mEyePoint;
  TVector4<float> mReferencePoint;
  TVector4<float> mOffsetNow{0.0f, 0.0f, 0.0f, 1.0f};
  TVector4<float> mOffsetBefore{0.0f, 0.0f, 0.0f, 1.0f};
  TVector4<float> mRightAxis;
  TVector4<float> mUpAxis;
  float mfViewDistance;
  TVector4<float> mPointOfInterest{0.0f, 0.0f, 0.0f, 1.0f};
  float mfUnitFactor = 1.0f;
  CUIWidget* mpViewport = nullptr;
  AxisPlanePicker mPicker;
  bool mbNear = false;
};

class CCamMan {
public:
  // Appends the camera, enters it under its name (replacing a camera of the
  // same name) and makes it current.
  void AddCamera(CCamera* camera);
  // The camera of that name; a name never added gets a null entry.
  CCamera* GetCamera(std::string name);
  CCamera* GetCurrentCamera() const { return mpCurrentCamera; }
  void SetCurrentCamera(CCamera* camera) { mpCurrentCamera = camera; }
  const vector<CCamera*>& GetCameras() const { return mCameras; }

private:
  CCamera* mpCurrentCamera = nullptr;
  vector<CCamera*> mCameras;
  std::map<std::string, CCamera*> mCameraMap;
};

} // namespace vix::lev2
