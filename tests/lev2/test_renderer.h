// A renderer whose slots draw as the game's renderer does: boxes as the axis
// primitive under the box transform, glyph quads as triangle pairs through a
// textured user-interface material of its own ("uitextured"), callbacks with a
// cleared context naming the renderer.
#pragma once

#include "vix/gfx/renderer/renderer.h"

#include <memory>

namespace vix::lev2 {
class GfxMaterialUITextured;
}

namespace vixtest {

class TestRenderer : public vix::lev2::Renderer {
public:
  explicit TestRenderer(vix::lev2::GfxTarget* target);
  ~TestRenderer() override;

  void RenderReserved(const vix::lev2::IRenderable&) const override {}
  void RenderBox(const vix::lev2::CBoxRenderable& renderable) const override;
  void RenderModel(const vix::lev2::CModelRenderable&) const override {}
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

} // namespace vixtest
