// A point in one of a viewport's coordinate systems.
#pragma once

namespace vix::lev2 {

class CUIViewport;

class CUICoord {
public:
  enum ECOORDSYS : int {
    ECS_UNIT = 0,     // 0 to 1 across the viewport
    ECS_RELATIVE = 1, // viewport-relative: only converted from
    ECS_VIEWPORT = 2, // viewport pixels
    ECS_WINDOW = 3,   // window pixels
  };

  CUICoord() = default;
  CUICoord(float x, float y, CUIViewport* viewport, ECOORDSYS system)
      : mfX(x), mfY(y), mpViewport(viewport), meSystem(system) {}

  // The point in the target system, with the same viewport. Stops with
  // "mpViewport" where the viewport is needed and missing, and with "0" for
  // a conversion to the relative system.
  CUICoord Convert(ECOORDSYS target) const;

  float GetX() const { return mfX; }
  float GetY() const { return mfY; }
  CUIViewport* GetViewport() const { return mpViewport; }
  ECOORDSYS GetSystem() const { return meSystem; }

private:
  float mfX = 0.0f, mfY = 0.0f;
  CUIViewport* mpViewport = nullptr;
  ECOORDSYS meSystem = ECS_UNIT;
};

} // namespace vix::lev2
