// The two small records handed to everything that draws: the per-draw
// context and the per-frame information of a renderer.
#pragma once

#include <cstdint>

namespace vix::lev2 {

class Renderer;
class LightManager;
class LightMask;
class CameraData;
class XgmMaterialStateInst;

struct RenderFrameInfo {
  Renderer* mpRenderer = nullptr;
  LightManager* mpLightManager = nullptr; // the lights this frame's draws may use
  CameraData* mpCameraData = nullptr;
};

struct RenderDrawContext {
  int32_t imat = 0;  // sub-mesh index within the mesh
  int32_t ipass = 0; // the material pass to draw
  Renderer* mpRenderer = nullptr;
  LightMask* mpLightMask = nullptr;
  XgmMaterialStateInst* mpMaterialInstState = nullptr;

  void Clear() { *this = RenderDrawContext(); }
};

} // namespace vix::lev2
