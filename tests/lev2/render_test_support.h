// A null target that records the draws reaching it, and a renderer whose
// slots log which renderable each one received.
#pragma once

#include "vix/gfx/renderer/renderer.h"
#include "vix/lev2/gfx/dummy/gfxtarget_dummy.h"
#include "vix/lev2/gfx/gfxmaterial.h"

#include <string>
#include <vector>

namespace vixtest {

// Each draw becomes a snapshot, pushed in call order. Colour, matrix and vertex bytes are copied,
// so later pushes, pops or buffer refills do not alter a record. The vb, material and texture
// fields are bare pointers, and a test may look through them only while those objects live.
class DrawRecordingTarget : public vix::lev2::GfxTargetDummy {
public:
  void DrawPrimitive(vix::lev2::VertexBufferBase& vb, vix::lev2::EPrimitiveType etype, int ivbase,
                     int ivcount) override {
    // A zero ivcount stands for the whole buffer, and EPRIM_NONE in the next statement for the
    // buffer's own type, so a record holds the resolved values and not the caller's shorthand.
    const int count = ivcount != 0 ? ivcount : vb.GetNumVertices();
    Draw draw{&vb, etype != vix::lev2::EPRIM_NONE ? etype : vb.GetPrimType(), ivbase, count,
              GetCurMaterial(), RefModColor(), RefMMatrix(), {}};
    // An empty draw or a buffer without vertex storage is still recorded, with bytes left empty.
    if (count > 0 && vb.mpVertices != nullptr) {
      const auto* first = static_cast<const unsigned char*>(vb.mpVertices);
      draw.bytes.assign(first, first + size_t(count) * size_t(vb.GetVtxSize()));
    }
    // Read now, because one material can be given another texture or blending before its next
    // draw. Without a material the record keeps its defaults, null and EBLENDING_OFF.
    if (draw.material != nullptr) {
      draw.texture = draw.material->GetTexture(vix::lev2::ETEXDEST_DIFFUSE).mpTexture;
      draw.blending = draw.material->RefRasterState().GetBlending();
    }
    draws.push_back(std::move(draw));
  }

  struct Draw {
    const vix::lev2::VertexBufferBase* vb;
    vix::lev2::EPrimitiveType type;
    int base;
    int count;
    vix::lev2::GfxMaterial* material;
    vix::TVector4<float> modColor;
    vix::TMatrix4<float> model;
    std::vector<unsigned char> bytes;
    // The material's diffuse texture and blending at the draw.
    const vix::lev2::CTexture* texture = nullptr;
    vix::lev2::EBlending blending = vix::lev2::EBLENDING_OFF;
  };
  std::vector<Draw> draws;
};

// A material with one pass that does nothing.
class PlainMaterial : public vix::lev2::GfxMaterial {
public:
  void ReservedHook() override {}
  void Init(vix::lev2::GfxTarget*) override {}
  bool BeginPass(vix::lev2::GfxTarget*, int) override { return true; }
  void EndPass(vix::lev2::GfxTarget*) override {}
  int BeginBlock(vix::lev2::GfxTarget*, const vix::lev2::RenderDrawContext&) override { return 1; }
  void EndBlock(vix::lev2::GfxTarget*) override {}
};

// Logs "<slot>:<renderable address>" per draw and the drawn object tag.
class LoggingRenderer : public vix::lev2::Renderer {
public:
  using Renderer::Renderer;

  struct Entry {
    int slot;
    const vix::lev2::IRenderable* renderable;
    uintptr_t drawnObject;
    bool tempLocked;
  };
  // Mutable because the renderer's slots are const and still have to append here.
  mutable std::vector<Entry> log;

  void RenderReserved(const vix::lev2::IRenderable& r) const override { Log(0, r); }
  void RenderBox(const vix::lev2::CBoxRenderable& r) const override { Log(1, r); }
  void RenderModel(const vix::lev2::CModelRenderable& r) const override { Log(2, r); }
  void RenderFrustum(const vix::lev2::FrustumRenderable& r) const override { Log(3, r); }
  void RenderSphere(const vix::lev2::SphereRenderable& r) const override { Log(4, r); }
  void RenderGlyphs(const vix::lev2::CGlyphsRenderable& r) const override { Log(5, r); }
  void RenderCallback(const vix::lev2::CallbackRenderable& r) const override { Log(6, r); }

private:
  // Samples the drawn object and the memory manager's temp lock during the call, since both can
  // differ by the time a test reads the log.
  void Log(int slot, const vix::lev2::IRenderable& r) const {
    log.push_back({slot, &r, GetDrawnObject(), vix::GetCurrentMemoryManager()->IsTempLocked()});
  }
};

} // namespace vixtest
