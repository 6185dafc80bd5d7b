#include "d3d9_fixture.h"

namespace vixtest {
namespace {

using namespace plat::gfx;

TEST_F(GfxDeviceTest, ClearFillsTheBackBuffer) {
  ASSERT_EQ(Result::Ok, mDevice->Clear(0, nullptr, kClearTarget | kClearZBuffer | kClearStencil, 0xFF336699, 1.0f, 0));
  std::vector<uint32_t> px = ReadBack();
  EXPECT_EQ(0xFF336699u, px.front());
  EXPECT_EQ(0xFF336699u, px.back());
}

TEST_F(GfxDeviceTest, DrawsATriangle) {
  Program* prog = ColorProgram();
  VertexDecl* decl = PositionColorDecl();
  mDevice->SetProgram(prog);
  mDevice->SetVertexDeclaration(decl);
  mDevice->SetRenderState(RenderState::CullMode, Cull::None);
  mDevice->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
  ColorVertex tri[3] = {{-1, -1, 0.5f, 0xFFFF0000}, {-1, 3, 0.5f, 0xFFFF0000}, {3, -1, 0.5f, 0xFFFF0000}};
  ASSERT_EQ(Result::Ok, mDevice->DrawPrimitiveUP(Primitive::TriangleList, 1, tri, sizeof(ColorVertex)));
  EXPECT_EQ(0xFFFF0000u, PixelAt(10, 10));
  prog->Release();
  decl->Release();
}

} // namespace
} // namespace vixtest
