// The graphics side of the entity tests that load models or draw: one hidden
// window over offscreen GL whose Direct3D target draws and loads (with the
// engine's shaders), the models of the scene fixtures written from their
// descriptions into a folder served as "entmodel://", and the material those
// models name.
#pragma once

#include "gfx/dx_window.h"
#include "vix/lev2/gfx/gfxmaterial_solid.h"

namespace enttest {

// Made once per program; the environment's loading target from then on.
// Every call serves the engine's Direct3D shaders again.
vixtest::DxWindow& EntDxWindow();

// Writes "entmodel://quad" (one mesh "quad": a 2 x 2 square around the
// origin in the plane z = 0, one cluster) and "entmodel://pair" (meshes
// "left" and "right" of one cluster each) once per program, drawn with the
// basic material in its modulation-colour technique.
void ServeEntModels();

} // namespace enttest
