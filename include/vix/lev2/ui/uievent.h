// One user-interface input event, and the answer of an event handler.
#pragma once

#include "vix/math/vector.h"

#include <cstdint>
#include <string>

namespace vix::lev2 {

// 0 not handled, 1 handled.
enum EUIHandled : int32_t {
  EUI_NOT_HANDLED = 0,
  EUI_HANDLED = 1,
};

struct CUIEvent {
  // Codes the widgets test: 3 starts a drag, 5 ends any widget state, 6 moves
  // a drag, 7 presses a tile.
  int32_t miEventCode = 0;
  int32_t miX = 0;
  int32_t miY = 0;
  int32_t miLastX = 0;
  int32_t miLastY = 0;
  int32_t miWord0 = -1;
  int32_t miWord1 = -1;
  std::string mName = "NONE";
  int32_t miWord2 = 0;
  float mfFloat0 = 0.0f;
  float mfFloat1 = 0.0f;
  int32_t miWord3 = 0;
  int32_t miWord4 = 3;
  int32_t miWords[3] = {0, 0, 0};
  uint8_t mBytes[6] = {0, 0, 0, 0, 0, 0};
  TVector4<float> mVec0 = TVector4<float>::Zero();
  TVector4<float> mVec1 = TVector4<float>::Zero();
  int32_t miWord5 = 0;
};

} // namespace vix::lev2
