#include "vix/lev2/gfx/gfxenv.h"

#include "vix/lev2/gfx/dummy/gfxtarget_dummy.h"
#include "vix/lev2/gfx/dx/gfxtarget_dx.h"
#include "vix/lev2/gfx/gfxbuffer.h"
#include "vix/lev2/gfx/gfxmaterial_wiibasic.h"
#include "vix/lev2/gfx/gfxprimitives.h"

namespace vix::lev2 {

rtti::Class* GfxEnv::gpTargetClass = nullptr;

GfxEnv::GfxEnv() : mGlobalMutex("GfxEnvGlobalMutex"), mGlobalLock(mGlobalMutex) {}

GfxEnv* GfxEnv::GetRef() {
  static GfxEnv sEnv;
  return &sEnv;
}

GfxBuffer* GfxEnv::GetMainWindow() const { return mpMainWindow; }

void GfxEnv::SetLoaderTarget(GfxBuffer* buffer) {
  mpLoaderTarget = buffer->GetContext();
  CGfxPrimitives::Init(mpLoaderTarget);
}

void GfxClassLink() {
  GfxEnv::GetRef();
  CGfxPrimitives::GetGridVB();
  GfxMaterialWiiBasic::InitTechniqueMap();
  GfxTargetDummy::SetAsTargetClass();
  GfxTargetDX::SetAsTargetClass(); // the last one wins: the game draws through the device
}

} // namespace vix::lev2
