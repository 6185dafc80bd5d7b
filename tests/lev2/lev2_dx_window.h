// The renderer and user-interface program's one window target, drawn headless.
#pragma once

#include "gfx/dx_window.h"

#include "vix/asset/Asset.h"
#include "vix/lev2/gfx/font/fontman.h"
#include "vix/lev2/gfx/fxshader.h"
#include "vix/lev2/gfx/gfxmaterial_solid.h"
#include "vix/lev2/gfx/gfxmaterial_ui.h"

#include <string>

namespace vixtest {

// A 64 x 48 window (the device's back buffer takes the size of the first
// window made, so the program makes only this one), whose target becomes the
// loader target over the engine's shaders: the default UI and solid materials
// are made for it. The UI and solid shaders that an earlier test of the
// program loaded under a null loader target have no device effect yet: they
// are compiled for the device before the materials are made again. The
// debug fonts another test made (perhaps on a null target, whose buffers the
// device cannot lock) are dropped: the window's next frame makes its own.
inline DxWindow& Lev2DxWindow() {
  static DxWindow sWindow = MakeDxWindow(64, 48, "lev2 pixels");
  vix::lev2::CFontMan::Reset();
  UseEngineShaders(sWindow.window, std::string(VIX_TEST_DATA_DIR) + "/../../data/");
  bool compiled = false;
  for (const char* name : {vix::lev2::kUIShaderName, vix::lev2::kSolidShaderName}) {
    auto* shader = vix::asset::DeclareAsset<vix::lev2::FxShader>(name);
    if (shader->IsLoaded() && shader->GetInternalHandle() == nullptr) {
      sWindow.target->FxLoadShaderAsset(shader);
      compiled = true;
    }
  }
  if (compiled)
    vix::lev2::GfxEnv::GetRef()->SetLoaderTarget(sWindow.window);
  return sWindow;
}

} // namespace vixtest
