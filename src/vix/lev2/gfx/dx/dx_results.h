// Result checks of the Direct3D target's device calls, spelled as the
// assertion texts name them ("D3D_OK == hr", "false == FAILED( hr )",
// "SUCCEEDED( hr )").
#pragma once

#include "platform/d3d9/types.h"

namespace vix::lev2 {

inline constexpr plat::gfx::Result D3D_OK = plat::gfx::Result::Ok;
inline bool FAILED(plat::gfx::Result hr) { return hr != plat::gfx::Result::Ok; }
inline bool SUCCEEDED(plat::gfx::Result hr) { return hr == plat::gfx::Result::Ok; }

} // namespace vix::lev2
