// A loader target for programs that load engine assets (shaders, textures)
// without a device.
#pragma once

#include "vix/file/file_env.h"
#include "vix/lev2/gfx/dummy/gfxtarget_dummy.h"
#include "vix/lev2/gfx/fxshader.h"
#include "vix/lev2/gfx/gfxbuffer.h"
#include "vix/lev2/gfx/gfxenv.h"

#include <string>

namespace vixtest {

// The engine's data folder as "lev2://" (when nothing is registered there)
// and the null target's shaders, with a null loader target, as the game's
// start-up gives them before the loading target makes its default materials:
// assets loaded from now on (buffers included) are the null target's. The
// buffer lives as long as the program, as the game's window does.
inline void UseNullLoaderTarget() {
  using namespace vix::lev2;
  static GfxBuffer* sBuffer = [] {
    vix::SFileDevContext lev2;
    lev2.SetFilesystemBase(std::string(VIX_TEST_DATA_DIR) + "/../../data/");
    lev2.mbPrependFilesystemBase = true;
    if (!vix::CFileEnv::IsUrlBaseRegistered("lev2://"))
      vix::CFileEnv::RegisterUrlBase("lev2://", lev2);
    vix::rtti::Class* saved = GfxEnv::GetTargetClass();
    GfxEnv::SetTargetClass(GfxTargetDummy::GetClassStatic());
    auto* buffer = new GfxBuffer(nullptr, 0, 0, 8, 8, EBUFFMT_RGBA32, ETGTTYPE_MRT0, "null loader");
    buffer->GetContext();
    GfxEnv::SetTargetClass(saved);
    return buffer;
  }();
  RegisterShaderUrlBase("shaders\\dummy\\", "fxml");
  GfxEnv::GetRef()->SetLoaderTarget(sBuffer);
}

// The same unless the program has a loader target already. An asset first
// asked for where no file is found stays without a loader for the program,
// so tests that make materials or debug fonts call this first.
inline void EnsureNullLoaderTarget() {
  if (vix::lev2::GfxEnv::GetRef()->GetLoaderTarget() == nullptr)
    UseNullLoaderTarget();
}

} // namespace vixtest
