/*
 * Counts references to the driver, reports fixed capabilities and builds devices, keeping the
 * reason for the last failure in one static buffer. CreateDevice checks its arguments, then makes
 * and initialises a Device, and only one whose Init succeeded reaches the caller.
 */
#include "platform/d3d9/driver.h"
#include "platform/d3d9/device_failure.h"

#include "platform/win32/window.h"
#include "vix/kernel/debug.h"

#include <cstdarg>
#include <cstdio>

namespace plat::gfx {

namespace {

char gDeviceFailure[512] = "";

} // namespace

void SetDeviceFailure(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // Text past 511 characters is cut, since vsnprintf keeps the last byte for the terminator.
  std::vsnprintf(gDeviceFailure, sizeof gDeviceFailure, format, args);
  va_end(args);
}

const char* DeviceFailureReason() { return gDeviceFailure; }

Driver* Driver::Create(uint32_t) { return new Driver; }

uint32_t Driver::Release() {
  // The count goes into a local because mRefs is gone once the object has deleted itself.
  uint32_t left = --mRefs;
  if (left == 0) {
    delete this;
  }
  return left;
}

Result Driver::GetDeviceCaps(uint32_t adapter, Caps* caps) const {
  if (adapter != 0 || !caps) {
    return Result::InvalidCall;
  }
  // What every OpenGL 3.3 core context offers; a device reports its own
  // limits once it exists.
  *caps = Caps{};
  caps->hardwareTransformAndLight = true;
  caps->vertexShaderVersion = ShaderVersion(3, 0);
  caps->pixelShaderVersion = ShaderVersion(3, 0);
  caps->maxTextureWidth = caps->maxTextureHeight = 4096;
  caps->maxVolumeExtent = 256;
  caps->maxSimultaneousTextures = kMaxSamplers;
  caps->numSimultaneousRTs = kMaxRenderTargets;
  caps->maxPointSize = 64.0f;
  caps->maxPrimitiveCount = 0xFFFFFFu;
  caps->maxVertexIndex = 0xFFFFFFu;
  return Result::Ok;
}

Result Driver::CreateDevice(uint32_t adapter, plat::Window* window, uint32_t behavior, PresentParams* params,
                            Device** out) {
  if (adapter != 0 || !params || !out) {
    SetDeviceFailure("the call named no adapter 0, parameters or result");
    return Result::InvalidCall;
  }
  if (!window && !params->deviceWindow) {
    SetDeviceFailure("no window to draw in");
    return Result::InvalidCall;
  }
  // A copy, so that filling in a missing window leaves the caller's block unchanged.
  PresentParams p = *params;
  if (!p.deviceWindow) {
    p.deviceWindow = window;
  }
  Device* d = new Device(window ? window : p.deviceWindow, behavior, p);
  Result r = d->Init();
  if (!Succeeded(r)) {
    // A device that failed to initialise is given up here, and *out stays as it was.
    d->Release();
    return r;
  }
  *out = d;
  gDeviceFailure[0] = '\0';
  return Result::Ok;
}

} // namespace plat::gfx
