// A scalar function of a parameter u in [0, 1] as a chain of segments between
// vertices (u, value), for data edited as a curve: fades, ramps, response
// curves. vix::MultiCurve1D (vix/object/MultiCurve1D.h) is its reflected form,
// which saves the vertices and rebuilds the segments on loading.
#pragma once

#include "vix/kernel/vixvector.h"
#include "vix/math/vector.h"

namespace vix {

class MultiCurve1DShape {
public:
  // The kinds of segment; only straight ones are defined.
  enum { kLinearSegment = 0 };

  // No segments and no vertices: not valid until Init or loading.
  MultiCurve1DShape() = default;

  // numSegments straight segments of equal length in u, every value 0: the
  // vertices are (i / numSegments, 0) and (1, 0). Replaces what the curve held.
  void Init(int inumsegs);

  // The value at u, interpolated along the first segment whose ends enclose
  // u (a u on an inner vertex uses the segment before it). A segment of
  // zero length gives the value at its first vertex.
  float Sample(float fu) const;

  // Vertex ipoint becomes (u, value). SetPoint leaves the curve's validity to
  // the caller (for edits of several vertices); SetPointAndCheck stops the
  // program when the curve is no longer valid afterwards.
  void SetPoint(int ipoint, float fu, float fvalue);
  void SetPointAndCheck(int ipoint, float fu, float fvalue);

  // Inserts the midpoint of segment iseg as a new vertex, splitting it into
  // two straight segments.
  void SplitSegment(int iseg);

  // One more vertex than segments, the first vertex at u = 0, the last at u = 1.
  bool IsOk() const;

  int NumSegments() const { return int(mSegmentTypes.size()); }
  int NumVertices() const { return int(mVertices.size()); }
  const TVector2<float>& Vertex(int index) const { return mVertices.at(size_t(index)); }
  int SegmentType(int index) const { return mSegmentTypes.at(size_t(index)); }

protected:
  vector<int> mSegmentTypes;
  vector<TVector2<float>> mVertices;
};

} // namespace vix
