// A renderer that draws nothing: it queues and sorts like any other and
// carries the camera data of a draw context, for tests and benchmarks that
// look at what is queued or need a context's renderer.
#pragma once

#include "vix/gfx/renderer/renderer.h"

namespace vixtest {

class SilentRenderer : public vix::lev2::Renderer {
public:
  using Renderer::Renderer;
  void RenderReserved(const vix::lev2::IRenderable&) const override {}
  void RenderBox(const vix::lev2::CBoxRenderable&) const override {}
  void RenderModel(const vix::lev2::CModelRenderable&) const override {}
  void RenderFrustum(const vix::lev2::FrustumRenderable&) const override {}
  void RenderSphere(const vix::lev2::SphereRenderable&) const override {}
  void RenderGlyphs(const vix::lev2::CGlyphsRenderable&) const override {}
  void RenderCallback(const vix::lev2::CallbackRenderable&) const override {}
};

} // namespace vixtest
