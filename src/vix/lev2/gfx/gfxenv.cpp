/*
 * Holds the single graphics environment and picks the drawing back end. GfxClassLink sets the
 * target class and has to run before a buffer makes its target. SetLoaderTarget then takes the
 * target from a buffer, creating it if needed, and sets up the primitives and the two default
 * materials with it.
 */
#include "vix/lev2/gfx/gfxenv.h"

#include "vix/lev2/gfx/dummy/gfxtarget_dummy.h"
#include "vix/lev2/gfx/dx/gfxtarget_dx.h"
#include "vix/lev2/gfx/gfxbuffer.h"
#include "vix/lev2/gfx/gfxmaterial_solid.h"
#include "vix/lev2/gfx/gfxmaterial_ui.h"
#include "vix/lev2/gfx/gfxprimitives.h"

namespace vix::lev2 {

rtti::Class* GfxEnv::gpTargetClass = nullptr;

GfxEnv::GfxEnv() : mGlobalMutex("GfxEnvGlobalMutex"), mGlobalLock(mGlobalMutex) {}

GfxEnv* GfxEnv::GetRef() {
  static GfxEnv sEnv;
  return &sEnv;
}

GfxBuffer* GfxEnv::GetMainWindow() const { return mpMainWindow; }

GfxEnv::~GfxEnv() {
  delete mpDefaultUIMaterial;
  delete mpDefault3DMaterial;
}

void GfxEnv::SetLoaderTarget(GfxBuffer* buffer) {
  mpLoaderTarget = buffer->GetContext();
  CGfxPrimitives::Init(mpLoaderTarget);
  // Both materials are made and deleted together, so testing one is enough.
  if (mpDefaultUIMaterial != nullptr) {
    delete mpDefaultUIMaterial;
    delete mpDefault3DMaterial;
  }
  mpDefaultUIMaterial = new GfxMaterialUI();
  mpDefault3DMaterial = new GfxMaterial3DSolid();
  mpDefaultUIMaterial->Init(mpLoaderTarget);
  mpDefault3DMaterial->Init(mpLoaderTarget);
}

void GfxClassLink() {
  GfxEnv::GetRef();
  CGfxPrimitives::GetGridVB();
  GfxTargetDummy::SetAsTargetClass();
  GfxTargetDX::SetAsTargetClass(); // the last one wins: the game draws through the device
}

} // namespace vix::lev2
