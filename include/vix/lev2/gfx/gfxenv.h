// The graphics environment: the process-wide root of the graphics layer. It
// owns the lock that serialises drawing with asset loading, remembers the main
// window, the loaders' target, the default materials and the current colour,
// and holds the drawing back end that every render buffer instantiates.
#pragma once

#include "vix/kernel/mutex.h"
#include "vix/kernel/vixvector.h"
#include "vix/lev2/gfx/gfxenums.h"
#include "vix/math/vector.h"

namespace vix::rtti {
class Class;
}

namespace vix::lev2 {

class GfxBuffer;
class GfxWindow;
class GfxTarget;
class GfxMaterial;

class GfxEnv {
public:
  // The one instance, built on the first call.
  static GfxEnv* GetRef();

  // "GfxEnvGlobalMutex": taken by a whole frame and by each texture, model
  // and shader load; the owning thread may take it again.
  MutexLock& GetGlobalLock() { return mGlobalLock; }
  mutex& GetGlobalMutex() { return mGlobalMutex; }

  GfxBuffer* GetMainWindow() const;
  void SetMainWindow(GfxWindow* window) { mpMainWindow = window; }

  // The current colour and the text colour are one value.
  void SetColor(const TVector4<float>& color) { mCurrentColor = color; }
  TVector4<float>& GetColor() { return mCurrentColor; }
  static void SetTextColor(const TVector4<float>& color) { GetRef()->mCurrentColor = color; }

  // Made by SetLoaderTarget (a GfxMaterialUI and a GfxMaterial3DSolid) and
  // owned by the environment; null before.
  static GfxMaterial* GetDefaultUIMaterial() { return GetRef()->mpDefaultUIMaterial; }
  static GfxMaterial* GetDefault3DMaterial() { return GetRef()->mpDefault3DMaterial; }

  static void SetUIColorMode(EUIColorMode mode) { GetRef()->meUIColorMode = mode; }
  static EUIColorMode GetUIColorMode() { return GetRef()->meUIColorMode; }

  // The target the texture, model and shader loaders use: the buffer's own.
  GfxTarget* GetLoaderTarget() const { return mpLoaderTarget; }
  // Makes the buffer's target the loader target, fills the primitive shapes
  // on it and makes the default UI and 3D materials for it, destroying the
  // ones an earlier call made.
  void SetLoaderTarget(GfxBuffer* buffer);

  // The back-end class: a class of GfxTarget that render buffers create.
  static void SetTargetClass(rtti::Class* clazz) { gpTargetClass = clazz; }
  static rtti::Class* GetTargetClass() { return gpTargetClass; }

  GfxEnv(const GfxEnv&) = delete;
  GfxEnv& operator=(const GfxEnv&) = delete;

private:
  GfxEnv();
  ~GfxEnv();

  mutex mGlobalMutex;
  MutexLock mGlobalLock;
  EUIColorMode meUIColorMode = EUICOLOR_MOD;
  GfxMaterial* mpDefaultUIMaterial = nullptr;
  GfxMaterial* mpDefault3DMaterial = nullptr;
  GfxWindow* mpMainWindow = nullptr;
  TVector4<float> mCurrentColor{1.0f, 1.0f, 1.0f, 0.0f};
  GfxTarget* mpLoaderTarget = nullptr;
  vector<void*> mVectors[3]; // kept empty

  static rtti::Class* gpTargetClass;
};

// The graphics layer's start-up link step: builds the environment and
// chooses the back end. Called once, before any window exists.
void GfxClassLink();

} // namespace vix::lev2
