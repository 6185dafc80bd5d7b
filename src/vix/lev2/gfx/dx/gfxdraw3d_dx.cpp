// Draw lists and the immediate 3D draws of the Direct3D target.
#include "vix/gfx/renderer/rendercontext.h"
#include "vix/lev2/gfx/dx/gfxtarget_dx.h"
#include "vix/lev2/gfx/gfxmaterial.h"

namespace vix::lev2 {

using namespace plat::gfx;

// The callback is handed to the current material, which decides when it runs, so it must issue a
// complete draw each time it is called. A material has to be set first.
template <typename Fn> void GfxTargetDX::InPasses(Fn&& fn, bool endrefused) {
  VIX_ASSERT(0 != mpCurMaterial);
  static const RenderDrawContext sContext;
  mpCurMaterial->DrawPasses(this, sContext, fn, endrefused);
}

// The target owns the list and the caller gets a borrowed pointer. It stays valid as more lists
// are added, because the vector moves only the owning pointers.
void GfxTargetDX::DisplayListCreate(DisplayList*& list) {
  mDisplayLists.push_back(std::make_unique<DisplayList>());
  list = mDisplayLists.back().get();
}

// Items store the addresses of the buffers, not copies, so the buffers must outlive the list.
void GfxTargetDX::DisplayListAddPrimitive(DisplayList* list, VertexBufferBase& vb) {
  if (list != nullptr)
    list->items.push_back({&vb, nullptr, vb.mePrimType});
}

void GfxTargetDX::DisplayListAddIndexedPrimitive(DisplayList* list, VertexBufferBase& vb,
                                                 IndexBufferBase& ib, EPrimitiveType etype) {
  if (list != nullptr)
    list->items.push_back({&vb, &ib, etype});
}

void GfxTargetDX::ReplayDisplayList(DisplayList* list) {
  for (const DisplayList::Item& item : list->items) {
    if (item.ib != nullptr)
      DrawIndexedPrimitiveEML(*item.vb, *item.ib, item.type, 0, 0);
    else
      DrawPrimitiveEML(*item.vb, item.type, 0, 0);
  }
}

void GfxTargetDX::DisplayListDraw(DisplayList* list) {
  if (list == nullptr)
    return;
  InPasses([&] { ReplayDisplayList(list); });
}

// Replays without entering the material's passes, unlike DisplayListDraw, so the caller must have
// set up the pass already.
void GfxTargetDX::DisplayListDrawEML(DisplayList* list) {
  if (list != nullptr)
    ReplayDisplayList(list);
}

// The declaration is made on first use and kept. It reads three floats at offset 0 and nothing
// else, so it serves both the 12-byte and the 16-byte vertices drawn below; the stride skips the
// rest.
void GfxTargetDX::BindPositionDeclaration() {
  static VertexDecl* sDecl = nullptr;
  if (sDecl == nullptr) {
    const VertexElement position{0, 0, DeclType::Float3, DeclUsage::Position, 0};
    const Result hr = DeviceRef()->CreateVertexDeclaration(&position, 1, &sDecl);
    VIX_ASSERT(Succeeded(hr));
  }
  DeviceRef()->SetVertexDeclaration(sDecl);
}

void GfxTargetDX::ImmDrawLine3D(const TVector3<float>& a, const TVector3<float>& b) {
  const float vertices[6] = {a.x, a.y, a.z, b.x, b.y, b.z};
  InPasses([&] {
    BindPositionDeclaration();
    DeviceRef()->DrawPrimitiveUP(Primitive::LineList, 1, vertices, 12);
  });
}

// The point size is written as the float 4.0.
void GfxTargetDX::ImmDrawPoint3D(float x, float y, float z) {
  const float vertex[4] = {x, y, z, 1.0f};
  InPasses([&] {
    Device* device = DeviceRef();
    BindPositionDeclaration();
    device->SetRenderState(RenderState::PointSpriteEnable, 1u);
    device->SetRenderState(RenderState::PointScaleEnable, 1u);
    // Render states take 32-bit integers, so the float travels as its bit pattern: 4.0 is
    // 0x40800000.
    device->SetRenderState(RenderState::PointSize, FloatBits(4.0f));
    device->DrawPrimitiveUP(Primitive::PointList, 1, vertex, 16);
    device->SetRenderState(RenderState::PointSpriteEnable, 0u);
  });
}

// Turns a point count into a primitive count: 6 points make 3 lines or 2 triangles. Vertices must
// be 16 bytes apart with the position in the first 12. Other primitive types draw nothing.
void GfxTargetDX::ImmDrawPrimUP(const void* vertices, int inumpoints, EPrimitiveType etype) {
  Primitive kind = Primitive::PointList;
  uint32_t count = 0;
  switch (etype) {
  case EPRIM_POINTS:
    count = uint32_t(inumpoints);
    break;
  case EPRIM_LINES:
    VIX_ASSERT((inumpoints%2)==0);
    kind = Primitive::LineList;
    count = uint32_t(inumpoints / 2);
    break;
  case EPRIM_TRIANGLES:
    VIX_ASSERT((inumpoints%3)==0);
    kind = Primitive::TriangleList;
    count = uint32_t(inumpoints / 3);
    break;
  default:
    return;
  }
  InPasses(
      [&] {
        BindPositionDeclaration();
        DeviceRef()->DrawPrimitiveUP(kind, count, vertices, 16);
      },
      false);
}

} // namespace vix::lev2
