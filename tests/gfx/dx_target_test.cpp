// The Direct3D target over the platform device, headless: device creation,
// raster-state mapping, viewports and scissors, frames with a lost device,
// buffers and draws read back as pixels.
#include "dx_test_support.h"

#include "../testing/death.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace vix::lev2;
using namespace vixtest;
namespace pg = plat::gfx;

// The window, context and device checked here come from the shared Env(), so this holds however
// many tests ran earlier in the program. The sizes 64 and 48 are the ones Env() asks for, and a
// test that resizes the target has to put them back or this one fails.
TEST_F(DxTargetTest, OneDeviceMadeForTheWindowWithItsPresentationBlock) {
  EXPECT_EQ(device->GetWindow(), Env().ctx->mWindow);
  EXPECT_EQ(Env().ctx->GetTarget(), target);
  EXPECT_EQ(target->GetOwner(), Env().window);
  EXPECT_EQ(target->GetW(), 64);
  EXPECT_EQ(target->GetH(), 48);
  EXPECT_NE(target->RefUIBatchBuffer().GetHandle(), nullptr); // made by CreateUIVertexBuffer
  EXPECT_FALSE(target->RefUIBatchBuffer().IsLocked());
  EXPECT_EQ(GfxTargetDX::GetClassStatic()->Name(), vix::ConstString("GfxTargetDX"));
  EXPECT_TRUE(GfxTargetDX::GetClassStatic()->HasFactory());
}

// Alpha sits in the top byte, then red, green and blue, so opaque red is FF FF 00 00. A
// three-component colour has no alpha to pack and must come out fully opaque.
TEST_F(DxTargetTest, ColoursPackAsARGB) {
  EXPECT_EQ(target->CColor4ToU32(vix::TVector4<float>(1, 0, 0, 1)), 0xFFFF0000u);
  EXPECT_EQ(target->CColor3ToU32(vix::TVector3<float>(0, 0, 1)), 0xFF0000FFu);
}

TEST_F(DxTargetTest, ViewportClampsAndScissorCountsFromTheBottom) {
  // Each argument is out of range in its own way: x is pulled up from -5 to 0, y down from 5000 to
  // 4096, width up from 2 to a minimum of 8, and height down from 9000 to 4096.
  target->SetViewport(-5, 5000, 2, 9000);
  pg::Viewport vp{};
  device->GetViewport(&vp);
  EXPECT_EQ(vp.x, 0u);
  EXPECT_EQ(vp.y, 4096u);
  EXPECT_EQ(vp.width, 8u);
  EXPECT_EQ(vp.height, 4096u);

  // The scissor flip depends on the target's height, so a size is set that differs from the
  // widget's. The viewport keeps the widget's y of 100, while the scissor runs from 480 - (100 +
  // 200) = 180 down to 480 - 100 = 380.
  target->SetSize(0, 0, 640, 480);
  CUIViewport widget("vp", 10, 100, 300, 200, vix::TVector3<float>(0, 0, 0), 1.0f);
  target->SetViewportFromWidget(&widget);
  device->GetViewport(&vp);
  EXPECT_EQ(vp.x, 10u);
  EXPECT_EQ(vp.y, 100u);
  EXPECT_EQ(vp.width, 300u);
  EXPECT_EQ(vp.height, 200u);
  pg::Rect scissor{};
  device->GetScissorRect(&scissor);
  EXPECT_EQ(scissor.left, 10);
  EXPECT_EQ(scissor.top, 180);
  EXPECT_EQ(scissor.right, 310);
  EXPECT_EQ(scissor.bottom, 380);
  // The target outlives this test, so its size and viewport go back to the window's 64 x 48 for
  // whichever test runs next.
  target->SetSize(0, 0, 64, 48);
  target->SetViewport(0, 0, 64, 48);
}

TEST_F(DxTargetTest, ProjectionsOfTheDirect3DTarget) {
  vix::TMatrix4<float> ortho, frustum;
  // The vertical range runs from 0 at the top to 480 at the bottom, which is why the y scale is
  // negative: y = 0 lands on 1 and y = 480 on -2 + 1 = -1. The offsets are in row 3, as they are
  // for row vectors.
  target->Ortho(ortho, 0, 640, 0, 480, 0, 1);
  EXPECT_FLOAT_EQ(ortho.GetElemYX(0, 0), 2.0f / 640);
  EXPECT_FLOAT_EQ(ortho.GetElemYX(1, 1), -2.0f / 480);
  EXPECT_FLOAT_EQ(ortho.GetElemYX(2, 2), 1.0f);
  EXPECT_FLOAT_EQ(ortho.GetElemYX(3, 0), -1.0f);
  EXPECT_FLOAT_EQ(ortho.GetElemYX(3, 1), 1.0f);
  // With near 1 and far 11 the depth scale is 11 / 10 = 1.1 and the offset -1.1. Element (2, 3)
  // copies view z into w, so z = 1 gives (1.1 - 1.1) / 1 = 0 and z = 11 gives (12.1 - 1.1) / 11 =
  // 1, the depth range of Direct3D. The x scale is expected negative, which mirrors the image
  // horizontally.
  target->Frustum(frustum, -1, 1, 1, -1, 1, 11);
  EXPECT_FLOAT_EQ(frustum.GetElemYX(0, 0), -1.0f);
  EXPECT_FLOAT_EQ(frustum.GetElemYX(1, 1), 1.0f);
  EXPECT_FLOAT_EQ(frustum.GetElemYX(2, 2), 1.1f);
  EXPECT_FLOAT_EQ(frustum.GetElemYX(3, 2), -1.1f);
  EXPECT_FLOAT_EQ(frustum.GetElemYX(2, 3), 1.0f);
  EXPECT_FLOAT_EQ(frustum.GetElemYX(3, 3), 0.0f);
}

uint32_t RS(pg::Device* d, pg::RenderState s) { return d->GetRenderState(s); }

TEST_F(DxTargetTest, DefaultRasterStateMapping) {
  // The device keeps its render states from one test to the next, so the default state is bound
  // here before anything is read back.
  target->BindRasterState(SRasterState(), true);
  using R = pg::RenderState;
  EXPECT_EQ(RS(device, R::CullMode), uint32_t(pg::Cull::CCW));
  EXPECT_EQ(RS(device, R::ZWriteEnable), 1u);
  EXPECT_EQ(RS(device, R::StencilRef), 0u);
  EXPECT_EQ(RS(device, R::StencilMask), 0xFFFFFFFFu);
  EXPECT_EQ(RS(device, R::StencilPass), uint32_t(pg::StencilOp::Keep));
  EXPECT_EQ(RS(device, R::StencilFail), uint32_t(pg::StencilOp::Keep));
  EXPECT_EQ(RS(device, R::StencilEnable), 0u);
  EXPECT_EQ(RS(device, R::StencilFunc), uint32_t(pg::Cmp::Always));
  EXPECT_EQ(RS(device, R::AlphaTestEnable), 0u);
  EXPECT_EQ(RS(device, R::ZEnable), 1u);
  EXPECT_EQ(RS(device, R::ZFunc), uint32_t(pg::Cmp::LessEqual));
  EXPECT_EQ(RS(device, R::AlphaBlendEnable), 0u);
  EXPECT_EQ(RS(device, R::ShadeMode), uint32_t(pg::Shade::Gouraud));
}

TEST_F(DxTargetTest, EveryValueOfEveryFieldMaps) {
  using R = pg::RenderState;
  // One row of the table: a change made to a default raster state, and the device states to read
  // back after binding it. States that a row does not list are not checked for it, so "alpha
  // enable" says nothing about the compare function or the reference.
  struct Case {
    const char* name;
    std::function<void(SRasterState&)> set;
    std::vector<std::pair<R, uint32_t>> expect;
  };
  std::vector<Case> cases = {
      {"cull off", [](SRasterState& s) { s.SetCullTest(ECULLTEST_OFF); }, {{R::CullMode, uint32_t(pg::Cull::None)}}},
      {"cull ccw", [](SRasterState& s) { s.SetCullTest(ECULLTEST_PASS_FRONT); }, {{R::CullMode, uint32_t(pg::Cull::CCW)}}},
      {"cull cw", [](SRasterState& s) { s.SetCullTest(ECULLTEST_PASS_BACK); }, {{R::CullMode, uint32_t(pg::Cull::CW)}}},
      {"zwrite off", [](SRasterState& s) { s.SetZWriteMask(false); }, {{R::ZWriteEnable, 0u}}},
      {"alpha greater", [](SRasterState& s) { s.SetAlphaTest(EALPHATEST_GREATER, 0.5f); },
       {{R::AlphaTestEnable, 1u}, {R::AlphaFunc, uint32_t(pg::Cmp::Greater)}, {R::AlphaRef, 128u}}},
      {"alpha enable", [](SRasterState& s) { s.SetAlphaTest(EALPHATEST_ENABLE, 0.0f); }, {{R::AlphaTestEnable, 1u}}},
      {"depth off", [](SRasterState& s) { s.SetDepthTest(EDEPTHTEST_OFF); }, {{R::ZEnable, 0u}}},
      {"depth less", [](SRasterState& s) { s.SetDepthTest(EDEPTHTEST_LESS); }, {{R::ZEnable, 1u}, {R::ZFunc, uint32_t(pg::Cmp::Less)}}},
      {"depth greater", [](SRasterState& s) { s.SetDepthTest(EDEPTHTEST_GREATER); }, {{R::ZFunc, uint32_t(pg::Cmp::Greater)}}},
      {"depth gequal", [](SRasterState& s) { s.SetDepthTest(EDEPTHTEST_GEQUALS); }, {{R::ZFunc, uint32_t(pg::Cmp::GreaterEqual)}}},
      {"depth equal", [](SRasterState& s) { s.SetDepthTest(EDEPTHTEST_EQUALS); }, {{R::ZFunc, uint32_t(pg::Cmp::Equal)}}},
      {"depth always", [](SRasterState& s) { s.SetDepthTest(EDEPTHTEST_ALWAYS); }, {{R::ZFunc, uint32_t(pg::Cmp::Always)}}},
      {"blend alpha", [](SRasterState& s) { s.SetBlending(EBLENDING_ALPHA); },
       {{R::AlphaBlendEnable, 1u}, {R::SrcBlend, uint32_t(pg::Blend::SrcAlpha)}, {R::DestBlend, uint32_t(pg::Blend::InvSrcAlpha)}}},
      {"blend dstalpha", [](SRasterState& s) { s.SetBlending(EBLENDING_DSTALPHA); },
       {{R::SrcBlend, uint32_t(pg::Blend::DestAlpha)}, {R::DestBlend, uint32_t(pg::Blend::InvDestAlpha)}}},
      {"blend additive", [](SRasterState& s) { s.SetBlending(EBLENDING_ADDITIVE); },
       {{R::SrcBlend, uint32_t(pg::Blend::One)}, {R::DestBlend, uint32_t(pg::Blend::One)}}},
      {"blend alpha additive", [](SRasterState& s) { s.SetBlending(EBLENDING_ALPHA_ADDITIVE); },
       {{R::SrcBlend, uint32_t(pg::Blend::SrcAlpha)}, {R::DestBlend, uint32_t(pg::Blend::One)}}},
      {"blend subtractive", [](SRasterState& s) { s.SetBlending(EBLENDING_SUBTRACTIVE); },
       {{R::SrcBlend, uint32_t(pg::Blend::Zero)}, {R::DestBlend, uint32_t(pg::Blend::InvSrcColor)}}},
      {"blend alpha subtractive", [](SRasterState& s) { s.SetBlending(EBLENDING_ALPHA_SUBTRACTIVE); },
       {{R::SrcBlend, uint32_t(pg::Blend::Zero)}, {R::DestBlend, uint32_t(pg::Blend::InvSrcAlpha)}}},
      {"blend modulate", [](SRasterState& s) { s.SetBlending(EBLENDING_MODULATE); },
       {{R::SrcBlend, uint32_t(pg::Blend::Zero)}, {R::DestBlend, uint32_t(pg::Blend::SrcColor)}}},
      {"flat", [](SRasterState& s) { s.SetShadeModel(ESHADEMODEL_FLAT); }, {{R::ShadeMode, uint32_t(pg::Shade::Flat)}}},
  };
  // Stencil modes and operations.
  const pg::Cmp funcs[16] = {pg::Cmp::Always, pg::Cmp::Never, pg::Cmp::Always, pg::Cmp::Equal,
                             pg::Cmp::Always, pg::Cmp::GreaterEqual, pg::Cmp::Equal, pg::Cmp::Always,
                             pg::Cmp::Always, pg::Cmp::Always, pg::Cmp::Always, pg::Cmp::Always,
                             pg::Cmp::Always, pg::Cmp::Always, pg::Cmp::Always, pg::Cmp::Always};
  // All sixteen mode numbers are tried, including those without a comparison of their own, which
  // must fall back to Always with the stencil test off. Mode 8 is the exception: its function is
  // Always too, yet the test stays enabled so that the stencil operations can still run.
  for (int mode = 0; mode < 16; ++mode) {
    const bool on = mode == 1 || mode == 3 || mode == 5 || mode == 6 || mode == 8;
    cases.push_back({"stencil mode", [mode](SRasterState& s) {
                       // The reference 0x5A has to arrive in StencilRef, while the final argument
                       // 7 is not expected in StencilMask, which reads back as all ones.
                       s.SetStencilMode(mode, ESTENCILOP_KEEP, ESTENCILOP_KEEP, 0x5A, 7);
                     },
                     {{R::StencilFunc, uint32_t(funcs[mode])}, {R::StencilEnable, uint32_t(on)},
                      {R::StencilRef, 0x5Au}, {R::StencilMask, 0xFFFFFFFFu}}});
  }
  const pg::StencilOp ops[8] = {pg::StencilOp::Zero, pg::StencilOp::Keep, pg::StencilOp::Replace,
                                pg::StencilOp::Incr, pg::StencilOp::IncrSat, pg::StencilOp::Decr,
                                pg::StencilOp::DecrSat, pg::StencilOp::Invert};
  // Pairing op with 7 - op puts each of the eight operations once in the pass slot and once in the
  // fail slot. The two never coincide, so swapped slots would show: op 2 expects Replace on pass
  // and ops[5], Decr, on fail.
  for (int op = 0; op < 8; ++op)
    cases.push_back({"stencil op", [op](SRasterState& s) {
                       // Mode 0 leaves the stencil test disabled, and the operations must reach
                       // the device even so.
                       s.SetStencilMode(0, EStencilOp(op), EStencilOp(7 - op), 0, 0);
                     },
                     {{R::StencilPass, uint32_t(ops[op])}, {R::StencilFail, uint32_t(ops[7 - op])}}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh state for each case keeps one row's change from leaking into the next.
    SRasterState state;
    c.set(state);
    target->BindRasterState(state, false);
    for (const auto& [rs, value] : c.expect)
      EXPECT_EQ(RS(device, rs), value) << int(rs);
  }
  // Overrides take the flagged fields before the mapping.
  target->RefOverrideRasterState().SetBlending(EBLENDING_ADDITIVE);
  // The state bound next is a default one with blending off, so additive factors on the device can
  // come only from the override. Storing a value in the override state is not enough by itself;
  // this flag selects the field.
  target->SetRasterOverride(ERASTER_BLENDING, true);
  target->BindRasterState(SRasterState(), false);
  EXPECT_EQ(RS(device, R::SrcBlend), uint32_t(pg::Blend::One));
  EXPECT_EQ(RS(device, R::DestBlend), uint32_t(pg::Blend::One));
  // The remembered state is the merged one, after overrides, not the one the caller passed in.
  EXPECT_EQ(target->GetLastBoundRasterState().GetBlending(), EBLENDING_ADDITIVE);
  // The flag lives on the shared target, and left on it would force additive blending on later
  // tests. The additive value itself stays behind in the override state.
  target->SetRasterOverride(ERASTER_BLENDING, false);
}

// EXPECT_DEATH runs its block in a child process, so the assertion stops that child and the shared
// target here carries on unchanged. The cast makes a depth test value that the mapping has no case
// for.
TEST_F(DxTargetDeathTest, DepthValueSevenStops) {
  EXPECT_DEATH(
      {
        SRasterState state;
        state.SetDepthTest(EDepthTest(7));
        Env().target->BindRasterState(state, false);
      },
      vixtest::AssertCondition("false"));
}

TEST_F(DxTargetTest, AFrameDrawsQuadsThroughTheMaterialAndPresents) {
  target->SetClearColor(vix::TVector4<float>(0, 0, 1, 1));
  DynamicVertexBuffer<SVtxV12C4T8> vb(4 * 200, 0, EPRIM_QUADS);
  const int frames = target->GetFrameCounter();
  // Starts at -1 so that a frame which never calls on_draw cannot pass the count check below.
  int primitives = -1;
  vixtest::RecordingWidget widget;
  Env().window->SetRootWidget(&widget);
  widget.on_draw = [&](GfxTarget* t) {
    FillQuad(t, vb, 0xFFFF0000u, 200); // 200 quads: more than one batch of 170
    t->BindMaterial(&material);
    const int before = t->GetPrimitiveCount();
    // EPRIM_NONE takes the primitive type from the buffer, here quads. The 200 quads go out as
    // batches of 170 and 30 and count as two triangles each, 400 in all, inside a single material
    // block and pass.
    t->DrawPrimitive(vb, EPRIM_NONE, 0, 0);
    primitives = t->GetPrimitiveCount() - before;
  };
  target->Draw();
  // The window outlives this test but the widget is a local, so it is detached before it goes out
  // of scope.
  Env().window->SetRootWidget(nullptr);
  EXPECT_EQ(target->GetFrameCounter(), frames + 1);
  EXPECT_EQ(primitives, 400);
  EXPECT_EQ(material.blocks_begun, 1);
  EXPECT_EQ(material.passes_ended, 1);
  EXPECT_FALSE(device->InScene());
  EXPECT_EQ(target->GetViewportStackDepth(), 0);
  target->VtxBuf_Release(vb);
}

TEST_F(DxTargetTest, DrawsReachThePixels) {
  DynamicVertexBuffer<SVtxV12C4T8> vb(6, 0, EPRIM_TRIANGLES);
  target->BeginFrame();
  // AddVertex() appends at the current count, so the count goes to zero before the buffer is
  // filled.
  vb.miNumVerts = 0;
  target->VtxBuf_Lock(vb, 0, 0);
  const uint32_t green = 0xFF00FF00u;
  for (auto [x, y] : {std::pair{-1.f, 1.f}, {1.f, 1.f}, {1.f, -1.f}, {-1.f, 1.f}, {1.f, -1.f}, {-1.f, -1.f}})
    vb.AddVertex(SVtxV12C4T8(vix::TVector3<float>(x, y, 0), vix::TVector2<float>(0, 0), green));
  target->VtxBuf_UnLock(vb);
  target->BindMaterial(&material);
  target->DrawPrimitive(vb, EPRIM_NONE, 0, 0);
  // The two triangles share the diagonal from the top left to the bottom right corner, and the
  // pixels lie on opposite sides of it. At x = 10 the diagonal is near y = 7.5, so y = 10 is in
  // the lower left triangle; at x = 60 it is near 45, so y = 40 is in the upper right one.
  EXPECT_EQ(BackBufferPixel(10, 10), green);
  EXPECT_EQ(BackBufferPixel(60, 40), green);
  target->EndFrame();
  target->VtxBuf_Release(vb);
}

TEST_F(DxTargetTest, EmptyBuffersBeginNoBlockAndPrimitiveCountsFollowTheType) {
  DynamicVertexBuffer<SVtxV12C4T8> vb(7, 0, EPRIM_TRIANGLES);
  target->BindMaterial(&material);
  // No vertex has been written yet, so this draw must return before it begins a material block,
  // even outside a frame.
  target->DrawPrimitive(vb, EPRIM_NONE, 0, 0);
  EXPECT_EQ(material.blocks_begun, 0);
  target->BeginFrame();
  target->VtxBuf_Lock(vb, 0, 0);
  for (int i = 0; i < 7; ++i)
    vb.AddVertex(SVtxV12C4T8());
  target->VtxBuf_UnLock(vb);
  // Seven vertices tell the formulas apart: a triangle list gives 7 / 3 = 2 with one vertex left
  // over, a strip or fan 7 - 2 = 5, and points one for each vertex. The line types are expected to
  // add nothing to the count.
  struct Case {
    EPrimitiveType type;
    int primitives;
  } cases[] = {{EPRIM_TRIANGLES, 2}, {EPRIM_TRIANGLESTRIP, 5}, {EPRIM_TRIANGLEFAN, 5},
               {EPRIM_POINTS, 7},    {EPRIM_LINES, 0},         {EPRIM_LINESTRIP, 0},
               {EPRIM_POINTSPRITES, 7}};
  for (const Case& c : cases) {
    const int before = target->GetPrimitiveCount();
    // The type passed here takes precedence over the EPRIM_TRIANGLES that the buffer was made
    // with.
    target->DrawPrimitiveEML(vb, c.type, 0, 0);
    EXPECT_EQ(target->GetPrimitiveCount() - before, c.primitives) << int(c.type);
  }
  // Indexed draws draw the whole index buffer.
  StaticIndexBuffer<unsigned short> ib(6);
  auto* indices = static_cast<unsigned short*>(target->IdxBuf_Lock(ib, 0, 0));
  for (unsigned short i = 0; i < 6; ++i)
    indices[i] = i;
  target->IdxBuf_UnLock(ib);
  target->BindMaterial(&material); // the frame made the UI material current
  const int before = target->GetPrimitiveCount();
  target->DrawIndexedPrimitive(vb, ib, EPRIM_TRIANGLES, 3, 1);
  target->DrawIndexedPrimitiveEML(vb, ib, EPRIM_MULTI, 0, 0);
  // Six indices make two triangles, and both come from the first call: its arguments 3 and 1 do
  // not narrow the range, and EPRIM_MULTI adds nothing.
  EXPECT_EQ(target->GetPrimitiveCount() - before, 2);
  target->EndFrame();
  target->IdxBuf_Release(ib);
  target->VtxBuf_Release(vb);
}

// Three misuses that must assert: six vertices drawn as quads (6 % 4 = 2), a buffer whose own type
// is EPRIM_MULTI drawn directly, and a second lock of a buffer that is still locked.
TEST_F(DxTargetDeathTest, BadDrawsStop) {
  EXPECT_DEATH(
      {
        DynamicVertexBuffer<SVtxV12C4T8> vb(6, 0, EPRIM_QUADS);
        Env().target->VtxBuf_Lock(vb, 0, 0);
        for (int i = 0; i < 6; ++i)
          vb.AddVertex(SVtxV12C4T8());
        Env().target->VtxBuf_UnLock(vb);
        Env().target->DrawPrimitiveEML(vb, EPRIM_NONE, 0, 0);
      },
      vixtest::AssertCondition("0 == (inum%4)"));
  EXPECT_DEATH(
      {
        DynamicVertexBuffer<SVtxV12C4T8> vb(6, 0, EPRIM_MULTI);
        Env().target->VtxBuf_Lock(vb, 0, 0);
        vb.AddVertex(SVtxV12C4T8());
        Env().target->VtxBuf_UnLock(vb);
        Env().target->DrawPrimitiveEML(vb, EPRIM_NONE, 0, 0);
      },
      vixtest::AssertCondition("false"));
  EXPECT_DEATH(
      {
        DynamicVertexBuffer<SVtxV4C4> vb(4, 0, EPRIM_LINES);
        Env().target->VtxBuf_Lock(vb, 0, 0);
        Env().target->VtxBuf_Lock(vb, 0, 0);
      },
      vixtest::AssertCondition("false == VBuf.IsLocked()"));
}

TEST_F(DxTargetTest, DrawListsReplayTheirItemsInOrder) {
  DynamicVertexBuffer<SVtxV12C4T8> vb(6, 0, EPRIM_TRIANGLES);
  target->BeginFrame();
  FillQuad(target, vb, 0xFF00FFFFu, 1); // four vertices drawn as 1 triangle
  DisplayList* list = nullptr;
  target->DisplayListAddPrimitive(list, vb); // no list yet: ignored
  target->DisplayListCreate(list);
  ASSERT_NE(list, nullptr);
  target->DisplayListAddPrimitive(list, vb);
  target->DisplayListAddPrimitive(list, vb);
  target->DisplayListEnd(list);
  EXPECT_EQ(list->items.size(), 2u);
  target->BindMaterial(&material);
  int before = target->GetPrimitiveCount();
  // The list holds the same buffer twice, so replaying it counts two triangles. One material block
  // surrounds the whole list rather than one for each item.
  target->DisplayListDraw(list);
  EXPECT_EQ(target->GetPrimitiveCount() - before, 2);
  EXPECT_EQ(material.blocks_begun, 1);
  before = target->GetPrimitiveCount();
  // The EML form leaves the material alone, so the block count stays at 1 while two more triangles
  // are counted. The null list after it must add nothing.
  target->DisplayListDrawEML(list);
  target->DisplayListDraw(nullptr);
  EXPECT_EQ(target->GetPrimitiveCount() - before, 2);
  EXPECT_EQ(material.blocks_begun, 1);
  target->EndFrame();
  target->VtxBuf_Release(vb);
}

TEST_F(DxTargetTest, ImmediateThreeDimensionalDraws) {
  target->BeginFrame();
  target->BindMaterial(&material);
  const float triangles[6][4] = {{-1, 1, 0, 1}, {1, 1, 0, 1},  {1, -1, 0, 1},
                                 {-1, 1, 0, 1}, {1, -1, 0, 1}, {-1, -1, 0, 1}};
  target->ImmDrawPrimUP(triangles, 6, EPRIM_TRIANGLES);
  EXPECT_EQ(material.blocks_begun, 1);
  target->ImmDrawLine3D(vix::TVector3<float>(0, 0, 0), vix::TVector3<float>(1, 1, 0));
  target->ImmDrawPoint3D(0, 0, 0);
  // Render states are 32-bit words, so the float point size is stored, and compared, as its bit
  // pattern.
  EXPECT_EQ(RS(device, pg::RenderState::PointSize), pg::FloatBits(4.0f));
  EXPECT_EQ(RS(device, pg::RenderState::PointSpriteEnable), 0u);
  target->ImmDrawPrimUP(triangles, 6, EPRIM_QUADS); // other types draw nothing
  EXPECT_EQ(material.blocks_begun, 3);

  // A refused pass is not ended by the user-pointer draw.
  material.refused_pass = 0;
  // The block begins but BeginPass() refuses pass 0, so EndPass() must not be called. The count of
  // ended passes therefore stays at 3, one for each of the triangle, line and point draws above.
  target->ImmDrawPrimUP(triangles, 3, EPRIM_TRIANGLES);
  EXPECT_EQ(material.passes_ended, 3);
  target->EndFrame();
}

// The user-pointer draw takes whole primitives and asserts on a remainder: 7 % 3 = 1 for triangles
// and 3 % 2 = 1 for lines. This is stricter than the buffer draws, which drop leftover triangle
// vertices.
TEST_F(DxTargetDeathTest, UserPointerCountsMustFitTheType) {
  const float v[8][4] = {};
  EXPECT_DEATH(
      {
        Env().target->BindMaterial(&material);
        Env().target->ImmDrawPrimUP(v, 7, EPRIM_TRIANGLES);
      },
      vixtest::AssertCondition("(inumpoints%3)==0"));
  EXPECT_DEATH(
      {
        Env().target->BindMaterial(&material);
        Env().target->ImmDrawPrimUP(v, 3, EPRIM_LINES);
      },
      vixtest::AssertCondition("(inumpoints%2)==0"));
}

// The hook is a free function with no object to count in, so the count is global and the test
// using it sets it to zero first.
int gResets = 0;
void CountReset(pg::Device*) { ++gResets; }

TEST_F(DxTargetTest, ALostDeviceSkipsFramesUntilItIsReset) {
  const GfxTargetDX::ResetHook saved = GfxTargetDX::GetResetHook();
  GfxTargetDX::SetResetHook(&CountReset);
  gResets = 0;
  const int frames = target->GetFrameCounter();
  // A lost device passes through two stages. While it is lost, Draw() skips the rendering, marks
  // the target invalid and leaves no scene open; once it is available again it reports
  // DeviceNotReset, and the next Draw() resets it and renders.
  device->SimulateLost(true);
  target->Draw();
  EXPECT_FALSE(target->IsValid());
  EXPECT_FALSE(device->InScene());
  EXPECT_EQ(target->GetFrameCounter(), frames + 1); // still counted
  device->SimulateLost(false);
  EXPECT_EQ(device->TestCooperativeLevel(), pg::Result::DeviceNotReset);
  target->Draw();
  EXPECT_TRUE(target->IsValid());
  EXPECT_EQ(device->TestCooperativeLevel(), pg::Result::Ok);
  EXPECT_EQ(target->GetFrameCounter(), frames + 2);
  EXPECT_EQ(gResets, 1); // the effects reload once per reset
  // The hook is static and would keep counting resets in later tests, so the earlier one goes
  // back.
  GfxTargetDX::SetResetHook(saved);
}

// Unlike the assertions elsewhere, this is an orderly exit with code 255 and the error's name on
// stderr. EXPECT_EXIT runs it in a child process, so the simulated error does not stay on the
// device used by other tests.
TEST_F(DxTargetDeathTest, ADriverErrorEndsTheProcess) {
  EXPECT_EXIT(
      {
        GfxTargetDX::GetDevice()->SimulateDriverError();
        Env().target->Draw();
      },
      ::testing::ExitedWithCode(255), "D3DERR_DRIVERINTERNALERROR");
}

} // namespace
