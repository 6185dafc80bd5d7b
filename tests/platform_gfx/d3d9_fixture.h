// A window and a drawing device for tests that draw and read pixels back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d9/driver.h"
#include "platform/win32/window.h"

namespace vixtest {

struct ColorVertex;

class GfxDeviceTest : public ::testing::Test {
public:
  static constexpr uint32_t kWidth = 64;
  static constexpr uint32_t kHeight = 48;

protected:
  void SetUp() override;
  void TearDown() override;

  // Reads the device's back buffer (or any render-target surface) into
  // 0xAARRGGBB words, row 0 at the top.
  std::vector<uint32_t> ReadBack(plat::gfx::Surface* target = nullptr);
  uint32_t PixelAt(int x, int y, plat::gfx::Surface* target = nullptr);

  // A program that places vix_Position unchanged and writes the colour
  // vix_Color0 (or the uniform `tint` when `tinted`).
  plat::gfx::Program* ColorProgram();
  plat::gfx::VertexDecl* PositionColorDecl();
  // A program that places vix_Position.xy at depth 0.5 and hands
  // vix_TexCoord0.xy to the fragment body as `uv`; its sampler `tex` (if the
  // body declares it) reads stage 0. Its declaration: two floats of
  // position, two of texture coordinate.
  plat::gfx::Program* TexturedProgram(const char* fragmentBody);
  plat::gfx::VertexDecl* PositionTexCoordDecl();
  // Compiles a program; a failure fails the test and gives null.
  plat::gfx::Program* MakeProgram(const char* vs, const char* fs);
  // Sets the colour program and declaration (kept by the fixture).
  void UseColorProgram();
  // Draws colour vertices from memory.
  void DrawUP(plat::gfx::Primitive p, const ColorVertex* v, uint32_t primCount);
  // Draws a triangle covering the whole target in one colour at depth z.
  void FillScreen(uint32_t color, float z = 0.5f);
  // Clip-space coordinates of the centre of pixel (px, py) of the back buffer.
  static float ClipX(float px) { return (px + 0.5f) / kWidth * 2.0f - 1.0f; }
  static float ClipY(float py) { return 1.0f - (py + 0.5f) / kHeight * 2.0f; }

  plat::gfx::Program* mColorProgram = nullptr;
  plat::gfx::VertexDecl* mColorDecl = nullptr;

  plat::Window* mWindow = nullptr;
  plat::gfx::Driver* mDriver = nullptr;
  plat::gfx::Device* mDevice = nullptr;
  plat::gfx::PresentParams mParams;
};

// Vertex of the colour program: clip-space position and a packed colour.
struct ColorVertex {
  float x, y, z;
  uint32_t color;
};

// Reads a render-target surface (the back buffer too) into 0xAARRGGBB words,
// row 0 at the top; empty when it cannot be read.
std::vector<uint32_t> ReadSurface(plat::gfx::Device* device, plat::gfx::Surface* target);

// True when every channel of two packed colours differs by at most `tol`.
bool ColorNear(uint32_t a, uint32_t b, int tol = 2);
std::string Hex(uint32_t c);

} // namespace vixtest
