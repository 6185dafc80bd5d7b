// The game's renderer: how each renderable kind of the game draws. Boxes
// draw the coordinate axes, models through their rigid or skinned draw with
// the renderable's light mask over the frame's light manager, glyph quads as
// triangle pairs through a textured user-interface material of its own, and
// callbacks are called with a draw context naming this renderer.
//
// Glyph quads go through one dynamic buffer of kMaxVertices vertices, rewound
// once a frame (RewindVertexBuffer); a glyph renderable that would not fit
// behind the vertices already written starts the buffer again from its
// beginning with a discarding lock.
#pragma once

#include "vix/gfx/renderer/renderer.h"
#include "vix/lev2/gfx/gfxvtxbuf.h"
#include "vix/math/vector.h"

#include <cstdint>

#include <memory>

namespace vix::lev2 {
class GfxMaterial;
class GfxMaterialUITextured;
class GfxTarget;
} // namespace vix::lev2

namespace tolv {

class TolvRenderer : public vix::lev2::Renderer {
public:
  static constexpr int kMaxVertices = 2048;

  // Init must follow before anything is drawn.
  explicit TolvRenderer(vix::lev2::GfxTarget* target = nullptr);
  ~TolvRenderer() override;

  // Stops the program without a target ("ptarg != 0"). Remembers the
  // target, makes the vertex buffer's device buffer and readies the glyph
  // material with the technique "ui_modtex".
  void Init(vix::lev2::GfxTarget* target);

  // The next glyph renderable writes from the buffer's start again.
  void RewindVertexBuffer() { mVertexBuffer.Reset(); }

  void RenderReserved(const vix::lev2::IRenderable&) const override {}
  void RenderBox(const vix::lev2::CBoxRenderable& renderable) const override;
  void RenderModel(const vix::lev2::CModelRenderable& renderable) const override;
  void RenderFrustum(const vix::lev2::FrustumRenderable&) const override {}
  void RenderSphere(const vix::lev2::SphereRenderable&) const override {}
  void RenderGlyphs(const vix::lev2::CGlyphsRenderable& renderable) const override;
  void RenderCallback(const vix::lev2::CallbackRenderable& renderable) const override;

  vix::lev2::GfxMaterialUITextured& GetGlyphMaterial() const { return *mpGlyphMaterial; }
  const vix::lev2::DynamicVertexBuffer<vix::lev2::SVtxV12C4T8>& GetVertexBuffer() const { return mVertexBuffer; }
  // How often a glyph renderable started the buffer again from its start.
  int GetBufferWraps() const { return miBufferWraps; }

private:
  mutable vix::lev2::DynamicVertexBuffer<vix::lev2::SVtxV12C4T8> mVertexBuffer;
  std::unique_ptr<vix::lev2::GfxMaterialUITextured> mpGlyphMaterial;
  mutable int miBufferWraps = 0;
};

// The screens that draw frames of their own (loading, legal): identity
// matrices, the modulation colour, the material and the target's whole
// viewport pushed; popped again, with the default interface material bound.
void PushScreenPass(vix::lev2::GfxTarget* target, const vix::TVector4<float>& color,
                    vix::lev2::GfxMaterial* material);
void PopScreenPass(vix::lev2::GfxTarget* target);

// Appends a quad as two triangles: top-left, top-right, bottom-right and
// top-left, bottom-right, bottom-left.
void AddScreenQuad(vix::lev2::DynamicVertexBuffer<vix::lev2::SVtxV12C4T8>& vb, float x0, float y0, float x1, float y1,
                   float z, float u0, float v0, float u1, float v1, uint32_t color);

} // namespace tolv
