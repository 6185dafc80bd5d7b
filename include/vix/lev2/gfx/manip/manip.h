// The editor's transform handles: three axis-translation handles, three
// plane-translation handles and three rotation rings. A handle draws itself
// around the manager's current transform and, while it is the manager's
// active handle, turns pointer events into a new transform that it hands to
// the manager.
#pragma once

#include "vix/math/matrix4.h"
#include "vix/math/plane.h"
#include "vix/math/transform.h"
#include "vix/math/vector.h"
#include "vix/object/Object.h"

#include <cstdint>

namespace vix::lev2 {

class CManipManager;
class GfxTarget;
struct CUIEvent;

// Where the pick ray of the current pointer position meets one of the three
// planes through the handle, and where it met it when the drag began.
struct ManipPickRecord {
  TVector3<float> mCurrentHit;
  TVector3<float> mStartHit;
  TVector3<float> mSecondStartHit;
  int32_t miHit = 0;
};

class CManip : public rtti::RTTI<CManip, Object, rtti::AbstractPolicy> {
public:
  enum { kRecordXZ = 0, kRecordYZ = 1, kRecordXY = 2 };

  virtual void Draw(GfxTarget* target) const = 0;
  // True for the event codes the handle uses.
  virtual bool UIEventHandler(CUIEvent* event) = 0;

  // The three planes through the current position: normals along the world
  // axes in translate mode, along the transform's axes otherwise.
  void CalcPlanes();
  // Intersects the pick ray of the window point with the three planes
  // (records XZ, YZ, XY); returns the ray's unit direction.
  TVector4<float> IntersectPlanes(const TVector2<float>& point);
  // Starts a pick: the planes, the intersections, the start hits and the
  // record the drag works in.
  void BeginPick(const TVector2<float>& point);

  // The RGBA pick colour of the handle at the index (TX, TY, TZ, TXY, TXZ,
  // TYZ, RX, RY, RZ): red grows with the index, green and blue are fixed, so
  // no handle's colour is black.
  static constexpr uint32_t PickIdOf(int index) {
    return (uint32_t((index + 1) * 16) << 24) | (0x40u << 16) | (0x80u << 8) | 0xffu;
  }

  // The colour a pick read-back maps back to this handle.
  uint32_t GetPickId() const { return muPickId; }
  const TVector4<float>& GetColor() const { return mColor; }
  CManipManager& GetManager() const { return mManager; }
  const TransformNode& GetTransform() const { return mTransform; }
  const ManipPickRecord& GetRecord(int index) const { return mRecords[index]; }
  const ManipPickRecord* GetActiveRecord() const { return mpActiveRecord; }
  const TPlane<float>& GetXZPlane() const { return mXZPlane; }
  const TPlane<float>& GetYZPlane() const { return mYZPlane; }
  const TPlane<float>& GetXYPlane() const { return mXYPlane; }

protected:
  CManip(CManipManager& manager, const TVector4<float>& color, uint32_t pickId);
  // Begins a drag at the point: the manager's picker prepared from the
  // camera, and the handle's transform taken from the manager's.
  void PrepareDrag(const TVector2<float>& point);

  TMatrix4<float> mRayMatrix;
  TransformNode mTransform;
  ManipPickRecord mRecords[3];
  ManipPickRecord* mpActiveRecord = &mRecords[kRecordXZ];
  TPlane<float> mXZPlane, mYZPlane, mXYPlane;
  CManipManager& mManager;
  TVector4<float> mColor;
  uint32_t muPickId;
};

class CManipTrans : public rtti::RTTI<CManipTrans, CManip, rtti::AbstractPolicy> {
public:
  // Code 3 begins, 5 ends and 6 moves a drag.
  bool UIEventHandler(CUIEvent* event) override;
  virtual void BeginDrag(const TVector2<float>& point);
  virtual void EndDrag(const TVector2<float>& point);
  virtual void Drag(const TVector2<float>& previous, const TVector2<float>& current);

protected:
  using RTTIType::RTTIType;
};

class CManipSingleTrans : public rtti::RTTI<CManipSingleTrans, CManipTrans, rtti::AbstractPolicy> {
public:
  // Two axis arrows, one on each side of the object.
  void Draw(GfxTarget* target) const override;
  // Moves along the axis by the pointer movement along the axis's screen
  // direction; a move leaving the view frustum is ignored.
  void Drag(const TVector2<float>& previous, const TVector2<float>& current) override;
  virtual void DrawAxis(GfxTarget* target) const;
  virtual TVector3<float> GetAxis() const = 0;

  const TMatrix4<float>& GetOrientation() const { return mOrientation; }

protected:
  CManipSingleTrans(CManipManager& manager, const TVector4<float>& color, uint32_t pickId,
                    const TMatrix4<float>& orientation, const TVector3<float>& flipAxis);

  TMatrix4<float> mOrientation;
  TVector3<float> mFlipAxis; // the second arrow turns half a turn about it
};

class CManipDualTrans : public rtti::RTTI<CManipDualTrans, CManipTrans, rtti::AbstractPolicy> {
public:
  // A square in the handle's plane.
  void Draw(GfxTarget* target) const override;
  // Moves in the plane by the difference of the two pointer rays' hits.
  void Drag(const TVector2<float>& previous, const TVector2<float>& current) override;
  // The four corners of the square of the half size, in drawing order.
  virtual void GetQuad(float half, TVector4<float> corners[4]) const = 0;

  const TVector3<float>& GetNormal() const { return mNormal; }

protected:
  CManipDualTrans(CManipManager& manager, const TVector4<float>& color, uint32_t pickId,
                  const TVector3<float>& normal);

  TVector3<float> mNormal;
};

class CManipRot : public rtti::RTTI<CManipRot, CManip, rtti::AbstractPolicy> {
public:
  // A ring about the axis; never into the pick buffer when seen edge-on.
  void Draw(GfxTarget* target) const override;
  // Code 3 begins, 5 ends and 6 turns: every drag event sets the rotation
  // held at the start turned by the angle swept since the start.
  bool UIEventHandler(CUIEvent* event) override;
  // The angle from the start vector to the current vector about the axis.
  virtual float CalcAngle(const TVector4<float>& start, const TVector4<float>& current) const = 0;

  const TMatrix4<float>& GetOrientation() const { return mOrientation; }
  const TVector4<float>& GetAxis() const { return mAxis; }

protected:
  CManipRot(CManipManager& manager, const TVector4<float>& color, uint32_t pickId,
            const TMatrix4<float>& orientation, const TVector4<float>& axis);

  TMatrix4<float> mOrientation;
  TVector4<float> mAxis;
};

class CManipTX final : public rtti::RTTI<CManipTX, CManipSingleTrans, rtti::AbstractPolicy> {
public:
  explicit CManipTX(CManipManager& manager);
  TVector3<float> GetAxis() const override { return TVector3<float>(1, 0, 0); }
};

class CManipTY final : public rtti::RTTI<CManipTY, CManipSingleTrans, rtti::AbstractPolicy> {
public:
  explicit CManipTY(CManipManager& manager);
  TVector3<float> GetAxis() const override { return TVector3<float>(0, 1, 0); }
};

class CManipTZ final : public rtti::RTTI<CManipTZ, CManipSingleTrans, rtti::AbstractPolicy> {
public:
  explicit CManipTZ(CManipManager& manager);
  TVector3<float> GetAxis() const override { return TVector3<float>(0, 0, 1); }
};

class CManipTXY final : public rtti::RTTI<CManipTXY, CManipDualTrans, rtti::AbstractPolicy> {
public:
  explicit CManipTXY(CManipManager& manager);
  void GetQuad(float half, TVector4<float> corners[4]) const override;
};

class CManipTXZ final : public rtti::RTTI<CManipTXZ, CManipDualTrans, rtti::AbstractPolicy> {
public:
  explicit CManipTXZ(CManipManager& manager);
  void GetQuad(float half, TVector4<float> corners[4]) const override;
};

class CManipTYZ final : public rtti::RTTI<CManipTYZ, CManipDualTrans, rtti::AbstractPolicy> {
public:
  explicit CManipTYZ(CManipManager& manager);
  void GetQuad(float half, TVector4<float> corners[4]) const override;
};

class CManipRX final : public rtti::RTTI<CManipRX, CManipRot, rtti::AbstractPolicy> {
public:
  explicit CManipRX(CManipManager& manager);
  float CalcAngle(const TVector4<float>& start, const TVector4<float>& current) const override;
};

class CManipRY final : public rtti::RTTI<CManipRY, CManipRot, rtti::AbstractPolicy> {
public:
  explicit CManipRY(CManipManager& manager);
  float CalcAngle(const TVector4<float>& start, const TVector4<float>& current) const override;
};

class CManipRZ final : public rtti::RTTI<CManipRZ, CManipRot, rtti::AbstractPolicy> {
public:
  explicit CManipRZ(CManipManager& manager);
  float CalcAngle(const TVector4<float>& start, const TVector4<float>& current) const override;
};

// The rotation step of a Shift-drag: pi/8.
constexpr float kManipSnapStep = 0.39269909f;
// step x (value / step truncated toward zero); prints its trace line.
float SnapReal(float value, float step);

} // namespace vix::lev2
