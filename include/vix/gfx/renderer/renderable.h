// The renderable records queued to a renderer: each answers a 32-bit sort key
// and draws itself through the renderer operation of its kind. Renderables
// live in the renderer's frame zone until the batch is drawn or reset, so
// none owns anything.
#pragma once

#include "vix/lev2/gfx/gfxvtxbuf.h"
#include "vix/math/vector.h"

#include <cstdint>

namespace vix {
class TransformNode;
struct Frustum;
} // namespace vix

namespace vix::lev2 {

class Renderer;
class GfxTarget;
class CTexture;
class XgmModelInst;
class XgmSubMesh;
class XgmCluster;
class XgmMesh;
struct RenderDrawContext;

class IRenderable {
public:
  virtual void Render(const Renderer& renderer) const = 0;
  virtual uint32_t GetSortKey(const Renderer&) const { return 0; }

protected:
  ~IRenderable() = default;
};

// Bound to a scene object: the transform source is where that object keeps
// its transform node pointer.
class IRenderableDag : public IRenderable {
public:
  vix::TransformNode* const* mpTransformSource = nullptr;
  uintptr_t mDrawableData = 0;

  // The world matrix of the scene object (identity without a source or node).
  TMatrix4<float> GetWorldMatrix() const;

protected:
  ~IRenderableDag() = default;
};

class CBoxRenderable final : public IRenderableDag {
public:
  static constexpr uint32_t kSortKey = 0x1ffffffe;
  void Render(const Renderer& renderer) const override;
  uint32_t GetSortKey(const Renderer&) const override { return kSortKey; }

  TVector4<float> mColor{0, 0, 0, 0};
};

class CModelRenderable final : public IRenderableDag {
public:
  void Render(const Renderer& renderer) const override;
  uint32_t GetSortKey(const Renderer&) const override { return mSortKey; }

  XgmModelInst* mpModelInst = nullptr;
  uint32_t mSortKey = 0;
  TVector4<float> mModColor{1, 1, 1, 1};
  XgmSubMesh* mpSubMesh = nullptr;
  XgmCluster* mpCluster = nullptr;
  XgmMesh* mpMesh = nullptr;
  uint32_t mLightMask = 0;
};

class FrustumRenderable final : public IRenderableDag {
public:
  static constexpr uint32_t kSortKey = 0x7ffffffe;
  void Render(const Renderer& renderer) const override;
  uint32_t GetSortKey(const Renderer&) const override { return kSortKey; }

  vix::Frustum* mpFrustum = nullptr;
  TVector4<float> mColor{0, 0, 0, 1};
};

class SphereRenderable final : public IRenderableDag {
public:
  static constexpr uint32_t kSortKey = 0x7ffffffe;
  void Render(const Renderer& renderer) const override;
  uint32_t GetSortKey(const Renderer&) const override { return kSortKey; }

  TVector4<float> mColor{0, 0, 0, 1};
  TVector3<float> mCenter{0, 0, 0};
  float mRadius = 0.0f;
};

class CGlyphsRenderable final : public IRenderable {
public:
  static constexpr uint32_t kSortKey = 0x7fffff00;
  static constexpr int kmaxverts = 512;

  void Render(const Renderer& renderer) const override;
  uint32_t GetSortKey(const Renderer&) const override { return kSortKey; }

  // Copies one quad; a renderable holds at most 127 quads.
  void AddQuad(const SVtxV12C4T8& a, const SVtxV12C4T8& b, const SVtxV12C4T8& c,
               const SVtxV12C4T8& d);
  TVector4<float> GetColor() const { return mColor; }

  CTexture* mpTexture = nullptr;
  int32_t miNumQuads = 0;
  int32_t meBlendingMode = 0; // an EBlending value
  float mDepth = 0.0f;
  TVector4<float> mColor{1, 1, 1, 1};
  SVtxV12C4T8 mVerts[kmaxverts];
};

class CallbackRenderable final : public IRenderableDag {
public:
  using RenderCallbackType = void (*)(RenderDrawContext& context, GfxTarget* target,
                                      const CallbackRenderable* renderable);

  void Render(const Renderer& renderer) const override;
  uint32_t GetSortKey(const Renderer&) const override { return mSortKey; }

  uint32_t mSortKey = 0;
  uintptr_t mUserData = 0;
  RenderCallbackType mRenderCallback = nullptr;
};

} // namespace vix::lev2
