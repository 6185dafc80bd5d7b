// Ready-made debug and utility geometry, each shape in one static vertex
// buffer filled once by Init with the first target that calls it; the Render
// operations draw the buffers with the bound material and current matrices.
#pragma once

#include "vix/lev2/gfx/gfxvtxbuf.h"
#include "vix/math/matrix4.h"

#include <vector>

namespace vix::lev2 {

class GfxTarget;

// Two-dimensional gradient noise over tables of 4096 entries, filled from the
// engine's random generator when the object is made.
class PerlinNoise2D {
public:
  static constexpr int kB = 4096;
  PerlinNoise2D();
  float Noise(float x, float y) const;

private:
  std::vector<int> mPerm;       // kB + kB + 2 entries
  std::vector<float> mGradient; // two components per entry
};

class CGfxPrimitives {
public:
  using Vtx = SVtxV12C4T8;
  using TerrainVtx = SVtxV12N12B12T8C4;

  // The singleton, built on first use and never destroyed.
  static CGfxPrimitives& GetRef();

  // Fills every buffer, once per process.
  static void Init(GfxTarget* target);

  static void RenderAxis(GfxTarget* target);
  static void RenderGridX100(GfxTarget* target);
  static void RenderCone(GfxTarget* target);
  static void RenderDirCone(GfxTarget* target);
  static void RenderCircleStrip(GfxTarget* target);
  static void RenderCircleUI(GfxTarget* target);
  static void RenderCircleStripUI(GfxTarget* target);
  static void RenderTriCircle(GfxTarget* target);
  static void RenderDiamond(GfxTarget* target);
  static void RenderEQSphere(GfxTarget* target);
  static void RenderSkySphere(GfxTarget* target);
  static void RenderGroundPlane(GfxTarget* target);
  static void RenderPerlinTerrain(GfxTarget* target);
  static void RenderDome(GfxTarget* target);
  static void RenderWireFrameBox(GfxTarget* target);
  static void RenderWireFrameDome(GfxTarget* target);
  static void RenderCylinder(GfxTarget* target, bool bdrawoutline = false);
  static void RenderBox(GfxTarget* target, bool bdrawoutline = false);
  static void RenderAxisLineCone(GfxTarget* target);
  static void RenderAxisBox(GfxTarget* target);
  // Hemispheres of the radius at the ends of the unit cylinder as the model
  // matrix places them, keeping the world axes; the body under the matrix.
  static void RenderCapsule(GfxTarget* target, float radius);

  static void RenderQuad(GfxTarget* target, TVector4<float>& p0, TVector4<float>& p1,
                         TVector4<float>& p2, TVector4<float>& p3);
  static void RenderQuadAtX(GfxTarget* target, float yA, float yB, float zA, float zB, float x,
                            float uA, float uB, float vA, float vB);
  static void RenderQuadAtY(GfxTarget* target, float xA, float xB, float zA, float zB, float y,
                            float uA, float uB, float vA, float vB);
  static void RenderQuadAtZ(GfxTarget* target, float xA, float xB, float yA, float yB, float z,
                            float uA, float uB, float vA, float vB);
  static void RenderOrthoQuad(GfxTarget* target, float xA, float xB, float yA, float yB, float uA,
                              float uB, float vA, float vB);

  static CVtxBuffer<Vtx>& GetGridVB() { return GetRef().mGridVB; }
  static CVtxBuffer<Vtx>& GetAxisVB() { return GetRef().mAxisVB; }
  static CVtxBuffer<Vtx>& GetConeVB() { return GetRef().mConeVB; }
  static CVtxBuffer<Vtx>& GetTriCircleVB() { return GetRef().mTriCircleVB; }
  static CVtxBuffer<Vtx>& GetDiamondVB() { return GetRef().mDiamondVB; }
  static CVtxBuffer<Vtx>& GetGroundVB() { return GetRef().mGroundVB; }
  static CVtxBuffer<TerrainVtx>& GetPerlinVB() { return GetRef().mPerlinVB; }
  static CVtxBuffer<Vtx>& GetCircleStripVB() { return GetRef().mCircleStripVB; }
  static CVtxBuffer<Vtx>& GetCircleStripUI() { return GetRef().mCircleStripUIVB; }
  static CVtxBuffer<Vtx>& GetCircleUI() { return GetRef().mCircleUIVB; }

  // Every buffer in member order, for inspection.
  static constexpr int kNumBuffers = 22;
  VertexBufferBase* GetBuffer(int index);

  // Fills a terrain buffer (capacity at least 37446) with the noise height
  // field; the colours are packed by the target.
  static void FillPerlinTerrain(GfxTarget* target, CVtxBuffer<TerrainVtx>& vb,
                                const PerlinNoise2D& noise);

  CGfxPrimitives(const CGfxPrimitives&) = delete;
  CGfxPrimitives& operator=(const CGfxPrimitives&) = delete;

private:
  CGfxPrimitives();
  void Fill(GfxTarget* target);

  StaticVertexBuffer<Vtx> mGridVB;
  StaticVertexBuffer<Vtx> mConeVB;
  StaticVertexBuffer<Vtx> mDirConeVB;
  StaticVertexBuffer<Vtx> mAxisVB;
  StaticVertexBuffer<Vtx> mTriCircleVB;
  StaticVertexBuffer<Vtx> mDiamondVB;
  StaticVertexBuffer<Vtx> mEQSphereVB;
  StaticVertexBuffer<Vtx> mSkySphereVB;
  StaticVertexBuffer<Vtx> mGroundVB;
  StaticVertexBuffer<TerrainVtx> mPerlinVB;
  StaticVertexBuffer<Vtx> mCircleStripVB;
  StaticVertexBuffer<Vtx> mCircleStripUIVB;
  StaticVertexBuffer<Vtx> mCircleUIVB;
  StaticVertexBuffer<Vtx> mCylinderVB;
  StaticVertexBuffer<Vtx> mCapsuleVB;
  StaticVertexBuffer<Vtx> mDomeVB;
  StaticVertexBuffer<Vtx> mBoxVB;
  StaticVertexBuffer<Vtx> mAxisLineVB;
  StaticVertexBuffer<Vtx> mAxisConeVB;
  StaticVertexBuffer<Vtx> mAxisBoxVB;
  StaticVertexBuffer<Vtx> mWireFrameBoxVB;
  StaticVertexBuffer<Vtx> mWireFrameDomeVB;

  static bool gbInitialised;
};

} // namespace vix::lev2
