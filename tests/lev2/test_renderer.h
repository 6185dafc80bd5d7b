// A renderer whose slots draw as the game's renderer does: boxes as the axis
// primitive under the box transform, glyph quads as triangle pairs through a
// textured user-interface material, callbacks with a cleared context naming
// the renderer. The glyph material is the caller's (the environment's UI
// material by default).
#pragma once

#include "vix/gfx/renderer/renderer.h"

namespace vix::lev2 {
class GfxMaterial;
}

namespace vixtest {

class TestRenderer : public vix::lev2::Renderer {
public:
  explicit TestRenderer(vix::lev2::GfxTarget* target, vix::lev2::GfxMaterial* glyphMaterial = nullptr);

  void RenderReserved(const vix::lev2::IRenderable&) const override {}
  void RenderBox(const vix::lev2::CBoxRenderable& renderable) const override;
  void RenderModel(const vix::lev2::CModelRenderable&) const override {}
  void RenderFrustum(const vix::lev2::FrustumRenderable&) const override {}
  void RenderSphere(const vix::lev2::SphereRenderable&) const override {}
  void RenderGlyphs(const vix::lev2::CGlyphsRenderable& renderable) const override;
  void RenderCallback(const vix::lev2::CallbackRenderable& renderable) const override;

private:
  vix::lev2::GfxMaterial* mpGlyphMaterial;
};

} // namespace vixtest
