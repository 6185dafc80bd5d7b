// A renderer whose slots draw as the game's renderer does: boxes as the axis
// primitive under the box transform, model clusters through the model's
// skinned or rigid draw with the instance's material state (and, for skinned
// models, the renderable's light mask over the frame's light manager), glyph
// quads as triangle pairs through a textured user-interface material of its
// own ("uitextured"), callbacks with a cleared context naming the renderer.
#pragma once

#include "vix/gfx/renderer/renderer.h"

#include "vix/math/vector.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace vix {
class TransformNode;
}

namespace vix::lev2 {
class CameraData;
class GfxMaterialUITextured;
class GfxTarget;
class LightManager;
class XgmModelInst;
}

namespace vixtest {

class TestRenderer : public vix::lev2::Renderer {
public:
  explicit TestRenderer(vix::lev2::GfxTarget* target);
  ~TestRenderer() override;

  void RenderReserved(const vix::lev2::IRenderable&) const override {}
  void RenderBox(const vix::lev2::CBoxRenderable& renderable) const override;
  void RenderModel(const vix::lev2::CModelRenderable& renderable) const override;
  void RenderFrustum(const vix::lev2::FrustumRenderable&) const override {}
  void RenderSphere(const vix::lev2::SphereRenderable&) const override {}
  void RenderGlyphs(const vix::lev2::CGlyphsRenderable& renderable) const override;
  void RenderCallback(const vix::lev2::CallbackRenderable& renderable) const override;

  // The material glyph quads draw with; it carries the last glyph
  // renderable's texture, blending and colour.
  vix::lev2::GfxMaterialUITextured& GetGlyphMaterial() const { return *mGlyphMaterial; }

private:
  std::unique_ptr<vix::lev2::GfxMaterialUITextured> mGlyphMaterial;
};

// Queues a model instance as the entity system's model drawable does: one
// model renderable per cluster of every sub-mesh of every enabled mesh, with
// the light bits of the frame's active lights that reach a 100-unit sphere
// around the position, and the sub-mesh material's sort pass as sort key.
struct TestModelDrawable {
  vix::lev2::XgmModelInst* mpInstance = nullptr;
  vix::TransformNode* const* mpTransformSource = nullptr;
  uintptr_t mDrawableData = 0;
  vix::TVector3<float> mPosition{0, 0, 0};

  void QueueToRenderer(vix::lev2::Renderer* renderer) const;
};


// One frame of a model instance as the game's viewport draws the world: the
// frame's lights (the fallback head light without a manager) and camera, the
// instance queued by a TestModelDrawable, the camera's matrices pushed. The
// read-back runs inside the frame, after the queue is drawn.
void DrawModelFrame(vix::lev2::GfxTarget* target, vix::lev2::XgmModelInst& inst, vix::lev2::CameraData& camera,
                    vix::lev2::LightManager* manager, const vix::TVector4<float>& clear,
                    const std::function<void()>& read_back);

} // namespace vixtest
