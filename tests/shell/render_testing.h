// Shared pieces of the game renderer, viewport and loading screen tests: the
// program's one window target over offscreen GL (the environment's loader
// target while a drawing test runs, the null one afterwards), pixel
// read-back, textures written as files and a lit quad model served as
// "data://viewport/lit_quad".
#pragma once

#include "gfx/dx_window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace rendertest {

// The shell test program's one window, 640 x 480 (the device's back buffer
// takes the size of the first window made, so the program makes only this
// one), over the engine's shaders: the loader target from this call on. The
// user-interface, solid and basic shaders that a test loaded under the null
// loader target are compiled for the device.
vixtest::DxWindow& ShellDxWindow();

// A test that draws on the window's target; the loader target is the window's
// for its length.
class DxTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  vix::lev2::GfxTargetDX* target = nullptr;
  vix::lev2::GfxWindow* window = nullptr;
};

// The window's pixel (0xAARRGGBB), rows from the top.
inline uint32_t WindowPixel(vix::lev2::GfxTargetDX* target, int x, int y) {
  return vixtest::TargetWindowPixel(target, x, y);
}
int Channel(uint32_t pixel, int shift);

// An uncompressed 32-bit TGA of the texels (0xAARRGGBB, rows from the top),
// written under the served data folder.
void WriteTga(const std::string& name, int w, int h, const std::vector<uint32_t>& texels);

// "data://viewport/lit_quad.xgm": a 2 x 2 square around the origin in the
// plane z = 0 facing -z, the basic material's lit technique over a white
// texture. Written once.
void ServeLitQuad();

// A fixture scene file under tests/data/viewport.
std::string ViewportDataPath(const std::string& name);

} // namespace rendertest
