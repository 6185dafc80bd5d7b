/*
 * Holds a piecewise curve over 0 to 1 as vertices of position and value, with one type per segment
 * and so one vertex more than segments. Init builds a flat curve at zero, points can then be moved
 * or segments split, and Sample interpolates within the segment it finds. IsOk checks the counts
 * and both end positions, but not that the positions between them ascend.
 */
#include "vix/math/curve.h"

#include "vix/kernel/assert.h"

namespace vix {

void MultiCurve1DShape::Init(int inumsegs) {
  VIX_ASSERT(inumsegs>0);
  mSegmentTypes.clear();
  mVertices.clear();
  mSegmentTypes.reserve(size_t(inumsegs));
  mVertices.reserve(size_t(inumsegs) + 1);
  for (int i = 0; i < inumsegs; i++) {
    mSegmentTypes.push_back(kLinearSegment);
    mVertices.push_back(TVector2<float>(float(i) / float(inumsegs), 0.0f));
  }
  // Closes the last segment: four segments give 0, 0.25, 0.5, 0.75 and this 1.
  mVertices.push_back(TVector2<float>(1.0f, 0.0f));
  bool bOK = IsOk();
  VIX_ASSERT(bOK);
}

float MultiCurve1DShape::Sample(float fu) const {
  VIX_ASSERT(fu <= 1.0f);
  VIX_ASSERT(fu >= 0.0f);
  int inumv = NumVertices();
  int isegb = inumv;
  for (int i = 0; i + 1 < inumv; i++) {
    // Both ends count as inside and the first match wins, so a position on a shared vertex is
    // sampled from the segment to its left.
    if (mVertices[size_t(i)].x <= fu && fu <= mVertices[size_t(i) + 1].x) {
      isegb = i;
      break;
    }
  }
  VIX_ASSERT(isegb<inumv);
  const TVector2<float>& va = mVertices[size_t(isegb)];
  const TVector2<float>& vb = mVertices[size_t(isegb) + 1];
  switch (mSegmentTypes.at(size_t(isegb))) {
  case kLinearSegment: {
    float span = vb.x - va.x;
    // A segment of no width would divide by zero; it yields its left value instead.
    float t = (span > 0.0f) ? (fu - va.x) / span : 0.0f;
    return (1.0f - t) * va.y + t * vb.y;
  }
  default:
    VIX_ASSERT(false);
    return 0.0f;
  }
}

void MultiCurve1DShape::SetPoint(int ipoint, float fu, float fvalue) {
  int inumv = NumVertices();
  VIX_ASSERT(ipoint >= 0);
  VIX_ASSERT(ipoint < inumv);
  mVertices[size_t(ipoint)] = TVector2<float>(fu, fvalue);
}

void MultiCurve1DShape::SetPointAndCheck(int ipoint, float fu, float fvalue) {
  SetPoint(ipoint, fu, fvalue);
  VIX_ASSERT(IsOk() == true);
}

void MultiCurve1DShape::SplitSegment(int iseg) {
  int inumseg = NumSegments();
  VIX_ASSERT(iseg < inumseg);
  VIX_ASSERT(iseg >= 0);
  // Copies, not references, because the insert below may move the vector's storage.
  const TVector2<float> va = mVertices.at(size_t(iseg));
  const TVector2<float> vb = mVertices.at(size_t(iseg) + 1);
  TVector2<float> middle((va.x + vb.x) * 0.5f, (va.y + vb.y) * 0.5f);
  mVertices.insert(mVertices.begin() + (iseg + 1), middle);
  mSegmentTypes.insert(mSegmentTypes.begin() + (iseg + 1), int(kLinearSegment));
  VIX_ASSERT(IsOk() == true);
}

bool MultiCurve1DShape::IsOk() const {
  size_t inumv = mVertices.size();
  if (inumv != mSegmentTypes.size() + 1)
    return false;
  return mVertices[0].x == 0.0f && mVertices[inumv - 1].x == 1.0f;
}

} // namespace vix
