// A window and a drawing device for tests that draw and read pixels back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/d3d9/driver.h"
#include "platform/win32/window.h"

namespace vixtest {

class GfxDeviceTest : public ::testing::Test {
protected:
  static constexpr uint32_t kWidth = 64;
  static constexpr uint32_t kHeight = 48;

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

} // namespace vixtest
