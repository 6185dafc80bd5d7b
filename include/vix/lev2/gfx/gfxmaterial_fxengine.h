// The values the engine supplies to shader parameters by semantic: matrices
// from the target's stacks, the modulation colour, the time and a few
// constants.
#pragma once

#include "vix/lev2/gfx/gfxmaterial_fxparam.h"

#include <string>

namespace vix::lev2 {

// A new engine parameter for a lower-cased shader semantic, or null when the
// engine supplies nothing for it (the first rule that matches decides; any
// other semantic holding "view" gets the view matrix, its rigid inverse, its
// transpose or both). The parameter has no instance record yet; it comes
// disabled when the engine has no source for its value ("shadowmap",
// "toshadow"). Asked without a target, the values read from the target are
// their type's default (the identity, zero).
GfxMaterialFxParamBase* CreateFxEngineParam(const std::string& semantic);

// The view matrix's rigid inverse, transposed, times the scale (1, -1, 1)
// on the right.
TMatrix4<float> FxViewInverseTranspose(const TMatrix4<float>& view);

} // namespace vix::lev2
