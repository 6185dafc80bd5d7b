/*
 * Builds a fixed set of simple shapes in vertex buffers once and draws them on request. Init has
 * to run first: it fills the buffers of the single shared instance through the target, and the
 * Render functions then only submit them. The shape helpers append unindexed vertices, so each
 * buffer's capacity must cover the full count its loops produce. The terrain takes its heights
 * from a gradient noise table, while the quad functions stand apart and refill small dynamic
 * buffers on each call.
 */
#include "vix/lev2/gfx/gfxprimitives.h"

#include "vix/kernel/random.h"
#include "vix/lev2/gfx/gfxtarget.h"

#include <algorithm>
#include <limits>

#include <cmath>

namespace vix::lev2 {

// Guards Init for the whole process, not per target.
bool CGfxPrimitives::gbInitialised = false;

namespace {

using Vtx = CGfxPrimitives::Vtx;
using V3 = TVector3<float>;
using V4 = TVector4<float>;

// Angles in this code are radians; most loops multiply an index by a fraction of a full turn
// rather than adding up steps, so rounding errors do not accumulate.
constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 2.0f * kPi;

// Grey 0.5, packed ARGB: 0xFF7F7F7F.
uint32_t GreyARGB() { return V4(0.5f, 0.5f, 0.5f, 1.0f).GetARGBU32(); }

// Texture coordinates default to 0 for the shapes that are drawn untextured.
Vtx MakeVtx(const V3& p, uint32_t color, float u = 0.0f, float v = 0.0f) {
  return Vtx(p, TVector2<float>(u, v), color);
}

// Locks the buffer through the target, runs the filler, unlocks.
template <typename T, typename Filler>
void FillBuffer(GfxTarget* target, CVtxBuffer<T>& vb, Filler&& filler) {
  // Vertices may only be added between lock and unlock; pairing them here means a filler cannot
  // forget the unlock.
  target->VtxBuf_Lock(vb, 0, 0);
  filler(vb);
  target->VtxBuf_UnLock(vb);
}

// The six per-cell colours of the domes.
constexpr uint32_t kDomeColors[6] = {0x11111111u, 0x44444444u, 0x77777777u,
                                     0xAAAAAAAAu, 0xCCCCCCCCu, 0xFFFFFFFFu};

// A box from (-a, y0, -a) to (a, y1, a), faces +Z, -Z, +Y, -Y, +X, -X.
void AddBox(CVtxBuffer<Vtx>& vb, float a, float y0, float y1, uint32_t color) {
  // Bounds indexed by axis (0 = x, 1 = y, 2 = z), so that a face can pick its coordinates by
  // number.
  const float lo[3] = {-a, y0, -a};
  const float hi[3] = {a, y1, a};
  struct Face {
    int axis;  // the face's normal axis
    bool high; // the upper bound on that axis
    int p, q;  // in-face axes
  } faces[6] = {{2, true, 0, 1}, {2, false, 0, 1}, {1, true, 0, 2},
                {1, false, 0, 2}, {0, true, 1, 2}, {0, false, 1, 2}};
  // Appends 6 faces of 6 vertices, 36 in all, which is the exact capacity of the box buffers.
  for (const Face& f : faces) {
    // For the first face (axis 2, high), corner(true, false) is x = a, y = y0, z = a: the fixed
    // axis takes its bound from the face, the other two from the flags.
    auto corner = [&](bool pp, bool qp) {
      float c[3];
      c[f.axis] = f.high ? hi[f.axis] : lo[f.axis];
      c[f.p] = pp ? hi[f.p] : lo[f.p];
      c[f.q] = qp ? hi[f.q] : lo[f.q];
      return MakeVtx(V3(c[0], c[1], c[2]), color);
    };
    // Two triangles per face, sharing the diagonal between (false, true) and (true, false).
    vb.AddVertex(corner(true, true));
    vb.AddVertex(corner(false, true));
    vb.AddVertex(corner(true, false));
    vb.AddVertex(corner(false, true));
    vb.AddVertex(corner(false, false));
    vb.AddVertex(corner(true, false));
  }
}

// A cone of 63 segments: base ring radius r at height y0, apex at height y1.
void AddCone(CVtxBuffer<Vtx>& vb, float r, float y0, float y1, uint32_t color) {
  // Gives 63 * 3 = 189 vertices. The base is left open.
  const float step = kTwoPi / 63.0f;
  for (int i = 0; i < 63; ++i) {
    // Angle 0 lies on +Z. The last segment ends at 63 steps, a full turn, and so meets the first
    // one.
    const float a0 = float(i) * step, a1 = float(i + 1) * step;
    vb.AddVertex(MakeVtx(V3(r * std::sin(a0), y0, r * std::cos(a0)), color));
    vb.AddVertex(MakeVtx(V3(r * std::sin(a1), y0, r * std::cos(a1)), color));
    vb.AddVertex(MakeVtx(V3(0.0f, y1, 0.0f), color));
  }
}

// The side of the unit cylinder (points (cos, height, sin)); with caps when asked.
void AddCylinder(CVtxBuffer<Vtx>& vb, bool caps, uint32_t color) {
  // Gives 360 vertices for the side and 720 with caps; the two buffers that use it hold 362 and
  // 722.
  const float step = kTwoPi / 60.0f;
  for (int i = 0; i < 60; ++i) {
    const float a0 = float(i) * step, a1 = float(i + 1) * step;
    const float c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
    const Vtx b0 = MakeVtx(V3(c0, 0, s0), color), b1 = MakeVtx(V3(c1, 0, s1), color);
    const Vtx t0 = MakeVtx(V3(c0, 1, s0), color), t1 = MakeVtx(V3(c1, 1, s1), color);
    // Splits the wall panel into two triangles that share the edge from b1 to t0.
    for (const Vtx& v : {b0, b1, t0, t0, b1, t1})
      vb.AddVertex(v);
    if (caps) {
      // One wedge of the bottom cap around (0, 0, 0) and one of the top cap around (0, 1, 0).
      for (const Vtx& v : {MakeVtx(V3(0, 0, 0), color), b0, b1, MakeVtx(V3(0, 1, 0), color), t0, t1})
        vb.AddVertex(v);
    }
  }
}

// Three unit circles of 32 segments: XZ green, XY blue, YZ red (ARGB); the
// wire dome's second and third arcs run over half circles.
void AddThreeCircles(CVtxBuffer<Vtx>& vb, bool dome) {
  const uint32_t green = V4::Green().GetARGBU32();
  const uint32_t blue = V4::Blue().GetARGBU32();
  const uint32_t red = V4::Red().GetARGBU32();
  // A full circle in 32 chords. Each chord is stored as its own pair of points because the buffers
  // are line lists, so three arcs take 192 vertices.
  const float full = kTwoPi / 32.0f;
  const float half = kPi / 32.0f;
  for (int i = 0; i < 32; ++i) {
    const float a0 = float(i) * full, a1 = float(i + 1) * full;
    vb.AddVertex(MakeVtx(V3(std::sin(a0), 0, std::cos(a0)), green));
    vb.AddVertex(MakeVtx(V3(std::sin(a1), 0, std::cos(a1)), green));
  }
  for (int i = 0; i < 32; ++i) {
    const float a0 = dome ? float(i + 1) * half : float(i) * full;
    const float a1 = dome ? float(i + 2) * half : float(i + 1) * full;
    vb.AddVertex(MakeVtx(V3(std::sin(a0), std::cos(a0), 0), blue));
    vb.AddVertex(MakeVtx(V3(std::sin(a1), std::cos(a1), 0), blue));
  }
  for (int i = 0; i < 32; ++i) {
    // With the half step the angle runs from 0 to pi, where the sine is not negative, so the
    // dome's red arc stays at or above y = 0.
    const float step = dome ? half : full;
    const float a0 = float(i) * step, a1 = float(i + 1) * step;
    vb.AddVertex(MakeVtx(V3(0, std::sin(a0), std::cos(a0)), red));
    vb.AddVertex(MakeVtx(V3(0, std::sin(a1), std::cos(a1)), red));
  }
}

// Keeps w * 32767 as a 16-bit integer and hands it back as a float.
float SkyTexCoord(float w) { return float(uint16_t(int(w * 32767.0f))); }

} // namespace

///////////////////////////////////////////////////////////////////////////////

PerlinNoise2D::PerlinNoise2D() : mPerm(kB + kB + 2), mGradient(2 * (kB + kB + 2)) {
  // Fills both tables with kB entries: the identity permutation and one random gradient of unit
  // length per entry. The values come from Rand(), so the noise depends on the generator's state
  // at this moment.
  for (int i = 0; i < kB; ++i) {
    mPerm[i] = i;
    // The remainder lies below 2 * kB, so the component lies between -1 and just under 1.
    float gx = float((Rand() % (kB + kB)) - kB) / float(kB);
    float gy = float((Rand() % (kB + kB)) - kB) / float(kB);
    const float len = std::sqrt(gx * gx + gy * gy);
    if (len > 0.0f) { // a zero gradient stays zero instead of becoming NaN
      gx /= len;
      gy /= len;
    }
    mGradient[2 * i] = gx;
    mGradient[2 * i + 1] = gy;
  }
  // Swapping entries only reorders them, so the table still holds each number from 0 to kB - 1
  // exactly once.
  for (int k = kB - 1; k > 0; --k) {
    const int j = Rand() % kB;
    std::swap(mPerm[k], mPerm[j]);
  }
  // Repeats the tables past kB so that Noise can add two indices below kB without wrapping the
  // sum. The loop has to run upward: its last two steps read entries kB and kB + 1, which its
  // first two steps wrote.
  for (int i = 0; i < kB + 2; ++i) {
    mPerm[kB + i] = mPerm[i];
    mGradient[2 * (kB + i)] = mGradient[2 * i];
    mGradient[2 * (kB + i) + 1] = mGradient[2 * i + 1];
  }
}

// Blends the contributions of the four gradients at the corners of the cell around (x, y). At
// whole-number coordinates the offsets and weights are 0, so the result is 0 there.
float PerlinNoise2D::Noise(float x, float y) const {
  // The shift by kB keeps coordinates down to -kB from going negative, so that int() rounds down.
  // For x = -0.25 the cell is kB - 1 and rx0 is 0.75.
  const float tx = x + float(kB), ty = y + float(kB);
  // Masking with kB - 1 wraps the cell index only if kB is a power of two. The right neighbour of
  // the last cell is cell 0, so the pattern repeats.
  const int bx0 = int(tx) & (kB - 1), bx1 = (bx0 + 1) & (kB - 1);
  // Offsets from the left and right cell edges; rx1 is always rx0 - 1, for example 0.75 and -0.25.
  const float rx0 = tx - float(int(tx)), rx1 = rx0 - 1.0f;
  const int by0 = int(ty) & (kB - 1), by1 = (by0 + 1) & (kB - 1);
  const float ry0 = ty - float(int(ty)), ry1 = ry0 - 1.0f;
  const int i = mPerm[bx0], j = mPerm[bx1];
  // Hashes each corner by looking up x first and then adding y. The sums reach at most 2 * kB - 2,
  // inside the repeated part of the table.
  const int b00 = mPerm[i + by0], b10 = mPerm[j + by0];
  const int b01 = mPerm[i + by1], b11 = mPerm[j + by1];
  // Smooth weight with zero slope at 0 and 1, so neighbouring cells join without a crease: 0.25
  // gives 0.15625, 0.5 gives 0.5.
  const float sx = rx0 * rx0 * (3.0f - 2.0f * rx0);
  const float sy = ry0 * ry0 * (3.0f - 2.0f * ry0);
  auto dot = [&](int b, float rx, float ry) {
    return rx * mGradient[2 * b] + ry * mGradient[2 * b + 1];
  };
  auto lerp = [](float t, float a, float b) { return a + t * (b - a); };
  // Blends along x on the lower and upper edge of the cell, then along y between the two results.
  const float a = lerp(sx, dot(b00, rx0, ry0), dot(b10, rx1, ry0));
  const float b = lerp(sx, dot(b01, rx0, ry1), dot(b11, rx1, ry1));
  return lerp(sy, a, b);
}

///////////////////////////////////////////////////////////////////////////////

CGfxPrimitives::CGfxPrimitives()
    : mGridVB(1000, 400, EPRIM_LINES), mConeVB(1000, 400, EPRIM_TRIANGLES),
      mDirConeVB(1000, 400, EPRIM_TRIANGLES), mAxisVB(6, 6, EPRIM_LINES),
      mTriCircleVB(204, 204, EPRIM_LINES), mDiamondVB(18, 18, EPRIM_TRIANGLES),
      mEQSphereVB(256, 256, EPRIM_POINTS), mSkySphereVB(32768, 32768, EPRIM_TRIANGLES),
      mGroundVB(6, 6, EPRIM_TRIANGLES), mPerlinVB(38400, 38400, EPRIM_TRIANGLES),
      mCircleStripVB(1000, 1000, EPRIM_TRIANGLES), mCircleStripUIVB(1000, 1000, EPRIM_QUADS),
      mCircleUIVB(1000, 1000, EPRIM_TRIANGLES), mCylinderVB(722, 722, EPRIM_TRIANGLES),
      mCapsuleVB(362, 362, EPRIM_TRIANGLES), mDomeVB(3000, 3000, EPRIM_TRIANGLES),
      mBoxVB(36, 36, EPRIM_TRIANGLES), mAxisLineVB(36, 36, EPRIM_TRIANGLES),
      mAxisConeVB(1000, 400, EPRIM_TRIANGLES), mAxisBoxVB(36, 36, EPRIM_TRIANGLES),
      mWireFrameBoxVB(48, 48, EPRIM_LINES), mWireFrameDomeVB(204, 204, EPRIM_LINES) {
  // All buffers exist by now, since members are constructed before the body runs.
  for (int i = 0; i < kNumBuffers; ++i)
    GetBuffer(i)->miAuxFlag = 1;
  // These two exceptions have to follow the loop, which sets the flag on every buffer.
  mDirConeVB.miAuxFlag = 0;
  mAxisLineVB.miAuxFlag = 0;
}

// Constructs the buffers on first use but does not fill them; Init does that.
CGfxPrimitives& CGfxPrimitives::GetRef() {
  static CGfxPrimitives* sPrimitives = new CGfxPrimitives; // never destroyed
  return *sPrimitives;
}

// Gives the buffers a numbering for loops. A new buffer needs an entry here and a matching
// kNumBuffers, or the constructor will not set its flag.
VertexBufferBase* CGfxPrimitives::GetBuffer(int index) {
  VertexBufferBase* buffers[kNumBuffers] = {
      &mGridVB,       &mConeVB,          &mDirConeVB,      &mAxisVB,         &mTriCircleVB,
      &mDiamondVB,    &mEQSphereVB,      &mSkySphereVB,    &mGroundVB,       &mPerlinVB,
      &mCircleStripVB, &mCircleStripUIVB, &mCircleUIVB,     &mCylinderVB,     &mCapsuleVB,
      &mDomeVB,       &mBoxVB,           &mAxisLineVB,     &mAxisConeVB,     &mAxisBoxVB,
      &mWireFrameBoxVB, &mWireFrameDomeVB};
  VIX_ASSERT(index >= 0 && index < kNumBuffers);
  return buffers[index];
}

void CGfxPrimitives::Init(GfxTarget* target) {
  // Later calls return at once, even when they pass another target.
  if (gbInitialised)
    return;
  gbInitialised = true;
  GetRef().Fill(target);
}

// Builds every buffer of the instance. Vertices are appended and no count is reset first, so this
// is meant to run once, which Init ensures.
void CGfxPrimitives::Fill(GfxTarget* target) {
  const uint32_t grey = GreyARGB();

  // Three unit lines from the origin: x red, y green, z blue. Their 6 vertices fill the buffer
  // exactly.
  FillBuffer(target, mAxisVB, [](CVtxBuffer<Vtx>& vb) {
    const V3 origin(0, 0, 0);
    vb.AddVertex(MakeVtx(origin, V4::Red().GetARGBU32()));
    vb.AddVertex(MakeVtx(V3(1, 0, 0), V4::Red().GetARGBU32()));
    vb.AddVertex(MakeVtx(origin, V4::Green().GetARGBU32()));
    vb.AddVertex(MakeVtx(V3(0, 1, 0), V4::Green().GetARGBU32()));
    vb.AddVertex(MakeVtx(origin, V4::Blue().GetARGBU32()));
    vb.AddVertex(MakeVtx(V3(0, 0, 1), V4::Blue().GetARGBU32()));
  });

  FillBuffer(target, mGridVB, [](CVtxBuffer<Vtx>& vb) {
    const uint32_t greyABGR = V4(0.5f, 0.5f, 0.5f, 1.0f).GetABGRU32();
    for (int i = 0; i < 32; ++i) {
      // Runs from -100 at i = 0 over 0 at i = 16 to 93.75 at i = 31.
      const float v = float(i) * 6.25f - 100.0f;
      // At i = 16 both lines pass through the origin, so they are coloured as the x and z axes.
      const bool centre = (i == 16);
      const uint32_t c1 = centre ? V4::Red().GetABGRU32() : greyABGR;
      const uint32_t c2 = centre ? V4::Blue().GetABGRU32() : greyABGR;
      vb.AddVertex(MakeVtx(V3(-100, 0, v), c1));
      vb.AddVertex(MakeVtx(V3(100, 0, v), c1));
      vb.AddVertex(MakeVtx(V3(v, 0, -100), c2));
      vb.AddVertex(MakeVtx(V3(v, 0, 100), c2));
    }
    // The vertical axis completes the grid, for 32 * 4 + 2 = 130 vertices.
    vb.AddVertex(MakeVtx(V3(0, -100, 0), V4::Green().GetABGRU32()));
    vb.AddVertex(MakeVtx(V3(0, 100, 0), V4::Green().GetABGRU32()));
  });

  // Shared by the three round shapes below, each of 63 segments.
  const float step63 = kTwoPi / 63.0f;
  FillBuffer(target, mCircleStripVB, [&](CVtxBuffer<Vtx>& vb) {
    for (int i = 0; i < 63; ++i) {
      const float a0 = float(i) * step63, a1 = float(i + 1) * step63;
      const V3 o0(std::sin(a0), 0, std::cos(a0)), o1(std::sin(a1), 0, std::cos(a1));
      // The ring is flat at y = 0, and its inner edge has 85 percent of the outer radius.
      const V3 i0 = o0 * 0.85f, i1 = o1 * 0.85f;
      // Two triangles per segment, joined along the diagonal from o0 to i1; 378 vertices in total.
      for (const V3& p : {o0, i0, i1, o1, o0, i1})
        vb.AddVertex(MakeVtx(p, grey));
    }
  });

  FillBuffer(target, mCircleStripUIVB, [&](CVtxBuffer<Vtx>& vb) {
    // The red share grows from 0.5 at the top (cosine 1) to 1.0 at the bottom (cosine -1).
    auto red = [](float c) { return (1.0f - (0.5f * c + 0.5f)) * 0.5f + 0.5f; };
    for (int i = 0; i < 63; ++i) {
      const float a0 = float(i) * step63, a1 = float(i + 1) * step63;
      const float s0 = std::sin(a0), c0 = std::cos(a0), s1 = std::sin(a1), c1 = std::cos(a1);
      // The outer edge at radius 1 has full blue and the inner edge at 0.5 has none, so the colour
      // also changes across the ring.
      vb.AddVertex(MakeVtx(V3(s0, c0, 0), V4(red(c0), 0, 1, 1).GetARGBU32()));
      vb.AddVertex(MakeVtx(V3(0.5f * s0, 0.5f * c0, 0), V4(red(c0), 0, 0, 1).GetARGBU32()));
      vb.AddVertex(MakeVtx(V3(s1, c1, 0), V4(red(c1), 0, 1, 1).GetARGBU32()));
      vb.AddVertex(MakeVtx(V3(0.5f * s1, 0.5f * c1, 0), V4(red(c1), 0, 0, 1).GetARGBU32()));
    }
  });

  FillBuffer(target, mCircleUIVB, [&](CVtxBuffer<Vtx>& vb) {
    auto rim = [](float c) {
      // Grey runs from 1.0 at the top to 0.5 at the bottom; the centre's 0.75 is the middle of the
      // two.
      const float g = (0.5f * c + 0.5f) * 0.5f + 0.5f;
      return V4(g, g, g, 1).GetARGBU32();
    };
    const uint32_t centre = V4(0.75f, 0.75f, 0.75f, 1).GetARGBU32();
    for (int i = 0; i < 63; ++i) {
      const float a0 = float(i) * step63, a1 = float(i + 1) * step63;
      vb.AddVertex(MakeVtx(V3(0, 0, 0), centre));
      // The later angle comes before the earlier one, which fixes the winding of each wedge.
      vb.AddVertex(MakeVtx(V3(std::sin(a1), std::cos(a1), 0), rim(std::cos(a1))));
      vb.AddVertex(MakeVtx(V3(std::sin(a0), std::cos(a0), 0), rim(std::cos(a0))));
    }
  });

  target->VtxBuf_Lock(mConeVB, 0, 0);
  target->VtxBuf_Lock(mDirConeVB, 0, 0);
  // Both cones stay locked while they are filled, and each needs its own unlock afterwards.
  AddCone(mConeVB, 1.0f, 0.0f, 1.0f, grey);
  AddCone(mDirConeVB, 1.5f, 0.0f, 20.0f, grey);
  target->VtxBuf_UnLock(mConeVB);
  target->VtxBuf_UnLock(mDirConeVB);

  FillBuffer(target, mCylinderVB, [&](CVtxBuffer<Vtx>& vb) { AddCylinder(vb, true, grey); });
  // Left open at both ends because RenderCapsule closes it with domes.
  FillBuffer(target, mCapsuleVB, [&](CVtxBuffer<Vtx>& vb) { AddCylinder(vb, false, grey); });
  FillBuffer(target, mWireFrameDomeVB, [](CVtxBuffer<Vtx>& vb) { AddThreeCircles(vb, true); });

  FillBuffer(target, mDomeVB, [](CVtxBuffer<Vtx>& vb) {
    // Point on the unit sphere: theta turns around the y axis starting at +Z, and phi rises from
    // the equator.
    auto P = [](float theta, float phi) {
      return V3(std::sin(theta) * std::cos(phi), std::sin(phi), std::cos(theta) * std::cos(phi));
    };
    // 50 slices of 10 bands with 6 vertices each make 3000, the exact capacity of the buffer, so
    // finer steps need a larger one.
    for (int j = 0; j < 50; ++j) {
      const float t0 = float(j) * 0.02f * kTwoPi, t1 = float(j + 1) * 0.02f * kTwoPi;
      for (int i = 0; i < 10; ++i) {
        // phi ends at 10 * 0.05 * pi, a quarter turn, so only the upper half is built. In the
        // topmost band the two upper corners meet at the pole, and one of the two triangles has no
        // area.
        const float p0 = float(i) * 0.05f * kPi, p1 = float(i + 1) * 0.05f * kPi;
        const V3 cell[6] = {P(t0, p1), P(t1, p0), P(t0, p0), P(t1, p0), P(t0, p1), P(t1, p1)};
        // The colour depends on the vertex's place in its cell, so all cells look alike and the
        // tessellation is visible.
        for (int k = 0; k < 6; ++k)
          vb.AddVertex(MakeVtx(cell[k], kDomeColors[k]));
      }
    }
  });

  FillBuffer(target, mBoxVB, [&](CVtxBuffer<Vtx>& vb) { AddBox(vb, 0.5f, -0.5f, 0.5f, grey); });
  // A thin shaft from y = 0 to 20. The cone below spans 15 to 20, so it sits around the upper end
  // of the shaft in RenderAxisLineCone.
  FillBuffer(target, mAxisLineVB,
             [&](CVtxBuffer<Vtx>& vb) { AddBox(vb, 0.2f, 0.0f, 20.0f, grey); });
  FillBuffer(target, mAxisConeVB,
             [&](CVtxBuffer<Vtx>& vb) { AddCone(vb, 1.0f, 15.0f, 20.0f, grey); });
  FillBuffer(target, mAxisBoxVB,
             [&](CVtxBuffer<Vtx>& vb) { AddBox(vb, 0.75f, 0.0f, 20.0f, grey); });

  FillBuffer(target, mWireFrameBoxVB, [&](CVtxBuffer<Vtx>& vb) {
    // Each pair of calls below is one edge; 12 edges give 24 vertices.
    auto add = [&](float x, float y, float z) { vb.AddVertex(MakeVtx(V3(x, y, z), grey)); };
    const float h = 0.5f;
    // Top face.
    add(h, h, h), add(-h, h, h);
    add(h, h, -h), add(-h, h, -h);
    add(h, h, h), add(h, h, -h);
    add(-h, h, h), add(-h, h, -h);
    // Vertical edges.
    add(h, h, h), add(h, -h, h);
    add(-h, h, h), add(-h, -h, h);
    add(h, h, -h), add(h, -h, -h);
    add(-h, h, -h), add(-h, -h, -h);
    // Bottom face, in the order of the top face.
    add(h, -h, h), add(-h, -h, h);
    add(h, -h, -h), add(-h, -h, -h);
    add(h, -h, h), add(h, -h, -h);
    add(-h, -h, h), add(-h, -h, -h);
  });

  FillBuffer(target, mTriCircleVB, [](CVtxBuffer<Vtx>& vb) { AddThreeCircles(vb, false); });

  FillBuffer(target, mGroundVB, [](CVtxBuffer<Vtx>& vb) {
    const uint32_t white = 0xFFFFFFFFu;
    // Two triangles over x and z from -1 to 1 at y = 0, sharing the diagonal from (-1, -1) to (1,
    // 1).
    for (const V3& p : {V3(-1, 0, -1), V3(1, 0, -1), V3(1, 0, 1), V3(-1, 0, -1), V3(1, 0, 1),
                        V3(-1, 0, 1)})
      vb.AddVertex(MakeVtx(p, white));
  });

  FillBuffer(target, mDiamondVB, [](CVtxBuffer<Vtx>& vb) {
    // Base points on the unit circle, shared by the upper and the lower pyramid.
    V3 e[3];
    for (int k = 0; k < 3; ++k)
      e[k] = V3(std::sin(float(k) * 2.0734513f), 0, std::cos(float(k) * 2.0734513f));
    const V3 top(0, 1, 0), bottom(0, -1, 0);
    for (const V3& apex : {top, bottom})
      for (int k = 0; k < 3; ++k) {
        vb.AddVertex(MakeVtx(e[k], 0xFF7F7F7Fu));
        // The remainder leads the third side back to the first point.
        vb.AddVertex(MakeVtx(e[(k + 1) % 3], 0xFF7F7F7Fu));
        vb.AddVertex(MakeVtx(apex, 0xFF7F7F7Fu));
      }
  });

  FillBuffer(target, mEQSphereVB, [](CVtxBuffer<Vtx>& vb) {
    uint32_t k = 0;
    for (int r = 0; r <= 20; ++r) {
      const float t = float(r) / 20.0f;
      // The root equals the sine of t * pi, so rings get points in proportion to their
      // circumference: 20 at the equator (20.5 cut down), 3 next to a pole.
      int n = int(std::sqrt(1.0f - (0.5f * std::cos(t * kTwoPi) + 0.5f)) * 20.5f);
      // At the poles the formula gives 0, but one point is still wanted there. With these two the
      // rings add up to 256 points, exactly the buffer's capacity.
      if (n < 1)
        n = 1;
      // Radius 50, from the top pole at t = 0 to the bottom pole at t = 1.
      const float ringy = 50.0f * std::cos(t * kPi);
      const float ringr = 50.0f * std::sin(t * kPi);
      for (int j = 0; j < n; ++j) {
        const float b = float(j) / float(n) * kTwoPi;
        // Puts the point's running number into the colour: k = 5 gives 0xFF000500. With 256 points
        // k stays within one byte and does not disturb the 0xFF above it.
        const uint32_t color = ((k | 0xFF0000u) & 0xFFFFFFu) * 256u;
        vb.AddVertex(MakeVtx(V3(ringr * std::sin(b), ringy, ringr * std::cos(b)), color));
        ++k;
      }
    }
  });

  FillBuffer(target, mSkySphereVB, [](CVtxBuffer<Vtx>& vb) {
    auto P = [](float theta, float phi) {
      return V3(std::cos(phi) * std::sin(theta), std::sin(phi), std::cos(phi) * std::cos(theta));
    };
    // 100 slices of 20 bands cover the upper half of the sphere; the last band again ends at the
    // pole.
    for (int j = 0; j < 100; ++j) {
      const float t0 = float(j) * 0.01f * kTwoPi, t1 = float(j + 1) * 0.01f * kTwoPi;
      for (int i = 0; i < 20; ++i) {
        const float p0 = float(i) * 0.025f * kPi, p1 = float(i + 1) * 0.025f * kPi;
        const V3 cell[6] = {P(t0, p0), P(t1, p0), P(t0, p1), P(t1, p1), P(t0, p1), P(t1, p0)};
        for (int k = 0; k < 6; ++k)
          vb.AddVertex(MakeVtx(cell[k], kDomeColors[k], SkyTexCoord((cell[k].x + 1.0f) * 0.5f),
                               SkyTexCoord((cell[k].z + 1.0f) * 0.5f)));
      }
    }
  });
  // Equals 100 * 20 * 6, the number of vertices added above, and has to change along with those
  // loops.
  mSkySphereVB.miNumVerts = 12000;

  // Created here rather than at start-up, so its random numbers are drawn during the first Fill.
  static const PerlinNoise2D* sNoise = new PerlinNoise2D; // kept for the process
  target->VtxBuf_Lock(mPerlinVB, 0, 0);
  FillPerlinTerrain(target, mPerlinVB, *sNoise);
  target->VtxBuf_UnLock(mPerlinVB);
}

// Works in three sweeps: heights with their range, then normals and colours, then triangles. The
// second needs the heights of all neighbours and the final range, so it cannot be merged into the
// first.
void CGfxPrimitives::FillPerlinTerrain(GfxTarget* target, CVtxBuffer<TerrainVtx>& vb,
                                       const PerlinNoise2D& noise) {
  constexpr int kN = 80;
  std::vector<V3> pos(kN * kN);
  float lowest = std::numeric_limits<float>::max();
  float highest = -std::numeric_limits<float>::max();
  for (int r = 0; r < kN; ++r)
    for (int c = 0; c < kN; ++c) {
      // Samples lie 2.5 apart, from -100 to 97.5 on both axes.
      const float x = float(r) * 2.5f - 100.0f, z = float(c) * 2.5f - 100.0f;
      float h = 0.0f, f = 0.023f, amp = 15.0f;
      // Adds 24 layers, each 1.3 times finer and 0.75 times as strong as the one before. The
      // strengths 15, 11.25, 8.4375 and so on add up to just under 60.
      for (int k = 0; k < 24; ++k) {
        h += amp * noise.Noise(x * f, z * f);
        f *= 1.3f;
        amp *= 0.75f;
      }
      lowest = std::min(lowest, h);
      highest = std::max(highest, h);
      pos[r * kN + c] = V3(x, h, z);
    }
  auto at = [&](int r, int c) -> const V3& {
    // Wraps row or column -1 to 79 and 80 to 0, so neighbour lookups at the border stay inside the
    // array. kN is added first because the remainder of a negative number is negative in C++.
    return pos[((r + kN) % kN) * kN + ((c + kN) % kN)];
  };
  std::vector<TerrainVtx> grid(kN * kN);
  for (int r = 0; r < kN; ++r)
    for (int c = 0; c < kN; ++c) {
      const V3& p = at(r, c);
      // The neighbours are listed in order around the point; the cross products of consecutive
      // ones rely on that order.
      const int nb[8][2] = {{r - 1, c - 1}, {r, c - 1},     {r + 1, c - 1}, {r + 1, c},
                            {r + 1, c + 1}, {r, c + 1},     {r - 1, c + 1}, {r - 1, c}};
      V3 d[8];
      for (int i = 0; i < 8; ++i)
        d[i] = at(nb[i][0], nb[i][1]) - p;
      V3 sum(0, 0, 0);
      // Each pair of neighbours spans a triangle with the point. Unnormalised products make larger
      // triangles count for more, and i = 7 pairs with 0 to close the ring.
      for (int i = 0; i < 8; ++i)
        sum += d[i].Cross(d[(i + 1) % 8]);
      const V3 n = sum.Normal();
      // Close to 1 on level ground and dropping fast with slope: 0.5 gives about 0.016. The
      // exponent is even, so the sign of n.y does not matter.
      const float y6 = std::pow(n.y, 6.0f);
      V4 a;
      a.Lerp(V4(0.4f, 0.5f, 0.3f, 1), V4(0.2f, 0.3f, 0.1f, 1), y6);
      float t = (p.y - lowest) / (highest - lowest);
      // Squaring keeps the white for the heights: halfway up the weight is only 0.25.
      t = t * t;
      V4 color;
      color.Lerp(a, V4(1, 1, 1, 1), t);
      TerrainVtx& v = grid[r * kN + c];
      v.mX = p.x, v.mY = p.y, v.mZ = p.z;
      v.mNX = n.x, v.mNY = n.y, v.mNZ = n.z;
      v.mBX = n.x, v.mBY = n.y, v.mBZ = n.z;
      v.mU = float(r) / 80.0f, v.mV = float(c) / 80.0f;
      // The target packs the colour, so the byte order is its choice.
      v.mColor = target->CColor4ToU32(color);
    }
  // Stops one short of the edge in both directions, so opposite borders are not joined. 79 * 79
  // cells give 37446 vertices, within the 38400 reserved.
  for (int r = 0; r < kN - 1; ++r)
    for (int c = 0; c < kN - 1; ++c) {
      const int r1 = (r + 1) % kN, c1 = (c + 1) % kN;
      for (const TerrainVtx* v : {&grid[r * kN + c], &grid[r * kN + c1], &grid[r1 * kN + c1],
                                  &grid[r * kN + c], &grid[r1 * kN + c1], &grid[r1 * kN + c]})
        vb.AddVertex(*v);
    }
}

///////////////////////////////////////////////////////////////////////////////
// Drawing.

namespace {
// Names no primitive type, because each buffer was given its own when it was constructed.
void Draw(GfxTarget* target, VertexBufferBase& vb) { target->DrawPrimitive(vb, EPRIM_NONE, 0, 0); }
} // namespace

// This and the following functions expect Init to have run; they build the instance if needed but
// do not fill it. Placement comes from the target's current matrices.
void CGfxPrimitives::RenderAxis(GfxTarget* t) { Draw(t, GetRef().mAxisVB); }
void CGfxPrimitives::RenderGridX100(GfxTarget* t) { Draw(t, GetRef().mGridVB); }
void CGfxPrimitives::RenderCone(GfxTarget* t) { Draw(t, GetRef().mConeVB); }
void CGfxPrimitives::RenderDirCone(GfxTarget* t) { Draw(t, GetRef().mDirConeVB); }
void CGfxPrimitives::RenderCircleStrip(GfxTarget* t) { Draw(t, GetRef().mCircleStripVB); }
void CGfxPrimitives::RenderCircleUI(GfxTarget* t) { Draw(t, GetRef().mCircleUIVB); }
void CGfxPrimitives::RenderCircleStripUI(GfxTarget* t) { Draw(t, GetRef().mCircleStripUIVB); }
void CGfxPrimitives::RenderTriCircle(GfxTarget* t) { Draw(t, GetRef().mTriCircleVB); }
void CGfxPrimitives::RenderDiamond(GfxTarget* t) { Draw(t, GetRef().mDiamondVB); }
void CGfxPrimitives::RenderEQSphere(GfxTarget* t) { Draw(t, GetRef().mEQSphereVB); }
void CGfxPrimitives::RenderSkySphere(GfxTarget* t) { Draw(t, GetRef().mSkySphereVB); }
void CGfxPrimitives::RenderGroundPlane(GfxTarget* t) { Draw(t, GetRef().mGroundVB); }
void CGfxPrimitives::RenderPerlinTerrain(GfxTarget* t) { Draw(t, GetRef().mPerlinVB); }
void CGfxPrimitives::RenderDome(GfxTarget* t) { Draw(t, GetRef().mDomeVB); }
void CGfxPrimitives::RenderWireFrameBox(GfxTarget* t) { Draw(t, GetRef().mWireFrameBoxVB); }
void CGfxPrimitives::RenderWireFrameDome(GfxTarget* t) { Draw(t, GetRef().mWireFrameDomeVB); }
// The buffer was built with caps, and the flag is not consulted.
void CGfxPrimitives::RenderCylinder(GfxTarget* t, bool) { Draw(t, GetRef().mCylinderVB); }
void CGfxPrimitives::RenderAxisBox(GfxTarget* t) { Draw(t, GetRef().mAxisBoxVB); }

void CGfxPrimitives::RenderBox(GfxTarget* t, bool) {
  // The solid box and its edges have the same half size of 0.5, so the lines lie on the edges of
  // the faces.
  Draw(t, GetRef().mBoxVB);
  Draw(t, GetRef().mWireFrameBoxVB);
}

void CGfxPrimitives::RenderAxisLineCone(GfxTarget* t) {
  Draw(t, GetRef().mAxisConeVB);
  Draw(t, GetRef().mAxisLineVB);
}

// Draws the cylinder with the caller's matrix and a dome at either end with matrices of their own,
// so the domes keep the given radius even when the caller's matrix stretches the cylinder. With a
// scale of (2, 5, 2) and a translation to (0, 3, 0), the cylinder spans y 3 to 8 and the radius to
// pass is 2.
void CGfxPrimitives::RenderCapsule(GfxTarget* t, float radius) {
  // A copy, because RefMMatrix is about to change with each push, and both domes need the
  // original.
  const TMatrix4<float> m = t->RefMMatrix();
  TMatrix4<float> scale, translate, rotate;
  scale.SetScale(radius);

  // The cylinder's upper end is (0, 1, 0) in its own space; in the example above it lands at (0,
  // 8, 0).
  translate.SetTranslation(V3(0, 1, 0).Transform(m).GetXYZ());
  t->PushMMatrix(scale * translate);
  Draw(t, GetRef().mDomeVB);
  t->PopMMatrix();

  // Half a turn about z points the dome downward for the lower end, which lies at the matrix's own
  // translation.
  rotate.SetRotateZ(kPi);
  translate.SetTranslation(m.GetTranslation());
  t->PushMMatrix(scale * rotate * translate);
  Draw(t, GetRef().mDomeVB);
  t->PopMMatrix();

  // Needs the caller's matrix back, so it has to come after the last pop.
  Draw(t, GetRef().mCapsuleVB);
}

///////////////////////////////////////////////////////////////////////////////
// Quads: each operation refills its own six-vertex buffer per call.

namespace {

// One vertex of a quad before colouring; DrawQuad makes them all white.
struct QuadCorner {
  V3 pos;
  float u, v;
};

void DrawQuad(GfxTarget* target, DynamicVertexBuffer<Vtx>& vb, const QuadCorner (&corners)[6]) {
  // Starts the buffer over. It has room for six vertices, so without this the second call would
  // append past its end.
  vb.miNumVerts = 0;
  target->VtxBuf_Lock(vb, 0, 0);
  for (const QuadCorner& c : corners)
    vb.AddVertex(MakeVtx(c.pos, 0xFFFFFFFFu, c.u, c.v));
  target->VtxBuf_UnLock(vb);
  target->DrawPrimitive(vb, EPRIM_TRIANGLES, 0, 0);
}

} // namespace

// The points go row by row, not around the edge: p0 and p1 have v = 0, p2 and p3 have v = 1. The
// triangles share the edge from p1 to p2, and w is ignored.
void CGfxPrimitives::RenderQuad(GfxTarget* target, TVector4<float>& p0, TVector4<float>& p1,
                                TVector4<float>& p2, TVector4<float>& p3) {
  // Lives on between calls, so its contents are valid only until the next call of this function.
  static DynamicVertexBuffer<Vtx> sVB(6, 0, EPRIM_TRIANGLES);
  DrawQuad(target, sVB,
           {{p0.GetXYZ(), 0, 0}, {p1.GetXYZ(), 1, 0}, {p2.GetXYZ(), 0, 1}, {p1.GetXYZ(), 1, 0},
            {p2.GetXYZ(), 0, 1}, {p3.GetXYZ(), 1, 1}});
}

// Quad in the plane of constant x: u follows y and v follows z, each A value pairing with the A
// bound.
void CGfxPrimitives::RenderQuadAtX(GfxTarget* target, float yA, float yB, float zA, float zB,
                                   float x, float uA, float uB, float vA, float vB) {
  static DynamicVertexBuffer<Vtx> sVB(6, 0, EPRIM_TRIANGLES);
  DrawQuad(target, sVB,
           {{V3(x, yA, zA), uA, vA}, {V3(x, yB, zA), uB, vA}, {V3(x, yB, zB), uB, vB},
            {V3(x, yA, zA), uA, vA}, {V3(x, yB, zB), uB, vB}, {V3(x, yA, zB), uA, vB}});
}

// Quad in the plane of constant y, with u along x and v along z. The corners start at the B end,
// unlike in the functions for x and z.
void CGfxPrimitives::RenderQuadAtY(GfxTarget* target, float xA, float xB, float zA, float zB,
                                   float y, float uA, float uB, float vA, float vB) {
  static DynamicVertexBuffer<Vtx> sVB(6, 0, EPRIM_TRIANGLES);
  DrawQuad(target, sVB,
           {{V3(xB, y, zB), uB, vB}, {V3(xB, y, zA), uB, vA}, {V3(xA, y, zA), uA, vA},
            {V3(xA, y, zB), uA, vB}, {V3(xB, y, zB), uB, vB}, {V3(xA, y, zA), uA, vA}});
}

// Quad in the plane of constant z, with u along x and v along y.
void CGfxPrimitives::RenderQuadAtZ(GfxTarget* target, float xA, float xB, float yA, float yB,
                                   float z, float uA, float uB, float vA, float vB) {
  static DynamicVertexBuffer<Vtx> sVB(6, 0, EPRIM_TRIANGLES);
  DrawQuad(target, sVB,
           {{V3(xA, yA, z), uA, vA}, {V3(xB, yA, z), uB, vA}, {V3(xB, yB, z), uB, vB},
            {V3(xA, yA, z), uA, vA}, {V3(xB, yB, z), uB, vB}, {V3(xA, yB, z), uA, vB}});
}

// Draws at z = 0 with its own three matrices, so the caller's camera and model placement have no
// effect on the quad.
void CGfxPrimitives::RenderOrthoQuad(GfxTarget* target, float xA, float xB, float yA, float yB,
                                     float uA, float uB, float vA, float vB) {
  static DynamicVertexBuffer<Vtx> sVB(6, 0, EPRIM_TRIANGLES);
  TMatrix4<float> translate, scale;
  translate.SetTranslation(-1.0f, 1.0f, 0.0f);
  scale.SetScale(2.0f, -2.0f, 0.0f);
  target->PushPMatrix(target->GetUIOrthoProjectionMatrix());
  target->PushVMatrix(translate * scale);
  target->PushMMatrix(TMatrix4<float>());
  DrawQuad(target, sVB,
           {{V3(xA, yA, 0), uA, vA}, {V3(xB, yA, 0), uB, vA}, {V3(xB, yB, 0), uB, vB},
            {V3(xA, yA, 0), uA, vA}, {V3(xB, yB, 0), uB, vB}, {V3(xA, yB, 0), uA, vB}});
  // Each push above needs its pop, or later draws would inherit these matrices. The three stacks
  // are separate, so the order among them is free.
  target->PopPMatrix();
  target->PopVMatrix();
  target->PopMMatrix();
}

} // namespace vix::lev2
