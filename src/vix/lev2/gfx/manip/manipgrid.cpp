// The reference grid: its extent and step from the camera's centre ray, and
// its lines.
#include "vix/gfx/renderer/rendercontext.h"
#include "vix/lev2/gfx/camera/cameradata.h"
#include "vix/lev2/gfx/font/fontman.h"
#include "vix/lev2/gfx/gfxmaterial_solid.h"
#include "vix/lev2/gfx/gfxtarget.h"
#include "vix/lev2/gfx/manip/manipmanager.h"
#include "vix/math/plane.h"

#include <cmath>

namespace vix::lev2 {

// The averages of the four near and four far corners give the camera's centre ray. The distance t
// along it to the grid plane then serves twice: it selects the step and is half the width of the
// grid around the hit.
void CManipManager::CalcGrid(const CameraData& camera) {
  const vix::Frustum& frustum = camera.GetFrustum();
  TVector3<float> nearCenter(0, 0, 0);
  TVector3<float> farCenter(0, 0, 0);
  for (int i = 0; i < 4; ++i) {
    nearCenter = nearCenter + frustum.mNearCorners[i];
    farCenter = farCenter + frustum.mFarCorners[i];
  }
  nearCenter = nearCenter * 0.25f;
  farCenter = farCenter * 0.25f;
  TVector3<float> direction = farCenter - nearCenter;
  direction.Normalize();

  const bool xy = miGridPlane == EGRID_XY;
  const TPlane<float> plane(xy ? TVector3<float>(0, 0, 1) : TVector3<float>(0, 1, 0), 0.0f);
  float t = 0.0f;
  // A ray that misses the plane puts the hit at the near centre. With a positive factor and a base
  // above 1, the logarithm of 0 then drives the step to 0, and the lower limit below replaces it
  // with 10.
  if (!plane.Intersect(Ray3(nearCenter, direction), t))
    t = 0.0f;
  const TVector3<float> hit = nearCenter + direction * t;
  const float second = xy ? hit.y : hit.z;

  const float base = mfGridBase;
  // The step is a power of the base, one below the largest power that fits into the scaled
  // distance. With base 10 and a scaled distance of 2500 the exponent is 3 and the step 1000 / 10
  // = 100.
  const float exponent = std::floor(std::log(mfGridFactor * t) / std::log(base));
  mfGridStep = std::pow(base, exponent) / base;
  // The negated comparison is also true for a NaN step, which a plain "less than 10" would let
  // through.
  if (!(mfGridStep >= 10.0f))
    mfGridStep = 10.0f;

  // The ends are rounded outwards to multiples of the step, so lines stay at fixed places while
  // the camera moves. With hit.x = 3, t = 25 and a step of 10, they run from -30 to 30.
  mfGridFirstX = std::floor((hit.x - t) / mfGridStep) * mfGridStep;
  mfGridLastX = std::ceil((hit.x + t) / mfGridStep) * mfGridStep;
  mfGridFirstSecond = std::floor((second - t) / mfGridStep) * mfGridStep;
  mfGridLastSecond = std::ceil((second + t) / mfGridStep) * mfGridStep;
}

TVector4<float> CManipManager::GridLineColor(bool firstAxis, float c) const {
  if (c == 0.0f) {
    // The line x = 0 runs along the second axis: green on the XY grid, blue
    // on the XZ grid; the line where the second coordinate is 0 is red.
    if (firstAxis)
      return miGridPlane == EGRID_XY ? TVector4<float>::Green() : TVector4<float>::Blue();
    return TVector4<float>::Red();
  }
  // Multiples of the major spacing are drawn brighter. With a spacing of 100, 300 leaves 0 and is
  // bright, while 310 leaves 10 and is dim; the tolerance admits a small rounding excess.
  if (std::fmod(std::fabs(c), mfGridMajorSpacing) < 0.005f)
    return TVector4<float>(0.2f, 0.2f, 0.2f, 1.0f);
  return TVector4<float>(0.1f, 0.1f, 0.1f, 1.0f);
}

// Uses the extent and step that the last CalcGrid stored. The frame must carry camera data, since
// the pointer is dereferenced without a test.
void CManipManager::DrawGrid(const RenderFrameInfo& frame) {
  GfxTarget* target = frame.GetTarget();
  const CameraData& camera = *frame.mpCameraData;
  target->PushPMatrix(camera.GetPMatrix());
  target->PushVMatrix(camera.GetVMatrix());
  target->PushMMatrix(TMatrix4<float>());

  // One solid material for the whole program.
  static GfxMaterial3DSolid* sGridMaterial = [target] {
    // This runs on the first call only and uses that call's target; later calls bind the same
    // material whatever target they draw to.
    auto* material = new GfxMaterial3DSolid(target);
    material->RefRasterState().SetBlending(EBLENDING_ADDITIVE);
    material->SetColorMode(GfxMaterial3DSolid::EMODE_MOD_COLOR);
    return material;
  }();
  target->BindMaterial(sGridMaterial);
  target->PushModColor(TVector4<float>(0.1f, 0.1f, 0.1f, 1.0f));

  const bool xy = miGridPlane == EGRID_XY;
  auto point = [xy](float x, float s) { return xy ? TVector3<float>(x, s, 0) : TVector3<float>(x, 0, s); };
  auto line = [&](const TVector3<float>& a, const TVector3<float>& b, const TVector4<float>& color) {
    target->PushModColor(color);
    target->ImmDrawLine3D(a, b); // drawn at once
    target->PopModColor();
  };
  // A step of 0 would never advance the loops below, so nothing is drawn until a positive step has
  // been set.
  if (mfGridStep > 0.0f) {
    for (float x = mfGridFirstX; x <= mfGridLastX; x += mfGridStep)
      line(point(x, mfGridFirstSecond), point(x, mfGridLastSecond), GridLineColor(true, x));
    for (float s = mfGridFirstSecond; s <= mfGridLastSecond; s += mfGridStep)
      line(point(mfGridFirstX, s), point(mfGridLastX, s), GridLineColor(false, s));
  }

  // The text queues are flushed while the grid's camera matrices are still pushed, so text waiting
  // in any font is drawn under them. The pops then undo the pushes in reverse order.
  CFontMan& fonts = CFontMan::GetRef();
  for (int i = 0; i < fonts.GetNumFonts(); ++i)
    fonts.GetFont(i)->FlushQueue(target);
  target->PopModColor();
  target->PopMMatrix();
  target->PopVMatrix();
  target->PopPMatrix();
}

} // namespace vix::lev2
