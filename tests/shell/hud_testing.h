// The heads-up display's test fixture: the menu fixture's data folder, fonts,
// language, application and recording renderer, plus the display's textures
// (all but the boss bar's background and the level-end background, which
// stay missing), a level with the entity "world" and its world controller and
// the four players with health, attached to a display built by Init.
#pragma once

#include "menu_testing.h"

#include "common/menu/hud.h"
#include "common/menu/hudcounters.h"
#include "common/menu/hudgauges.h"

#include "vix/lev2/gfx/camera/cameradata.h"
#include "vix/lev2/ui/ui.h"

#include <memory>
#include <string>
#include <vector>

namespace tolv {
class WorldControllerInst;
}
namespace vix::ent {
class Entity;
}

namespace hudtest {

// Serves the menus' files and the display's textures, once per program.
// Whatever declares or loads the display's textures first needs them there:
// a texture whose file was missing when it was first loaded stays unloaded.
void PrepareHudData();

// The texture asset of a data path.
vix::lev2::CTexture* Texture(const char* path);

class HudTest : public menutest::MenuTest {
protected:
  void SetUp() override;
  void TearDown() override;

  HUDManager& Hud() { return HUDManager::GetRef(); }
  // The level's scene, its path set to the full path of the level.
  void SetLevel(const char* path);
  // One display update with the scene's frame step.
  void Step(float dt);
  // The display drawn into the recorder.
  std::vector<vix::lev2::CGlyphsRenderable>& DrawHud();
  void SetVariable(const char* name, const char* value);
  // The player of the character index (0 Grix, 1 Tobble, 2 Quorr, 3 Kesh).
  vix::ent::Entity* Player(int character);
  void SetHealthPercent(int character, float percent);

  shelltest::LoadedScene mLevel;
  tolv::WorldControllerInst* mpWorld = nullptr;
  // The game viewport given to Init and the "game" camera (identity
  // matrices: a world point's x and y are its place in the viewport's
  // -1 to 1 square).
  vix::lev2::CUIViewport mViewport{"game", 0, 0, 640, 480, {0, 0, 0}, 1.0f};
  vix::lev2::CameraData mCamera;
};

// The quad's corner k.
inline const vix::lev2::SVtxV12C4T8& Vertex(const vix::lev2::CGlyphsRenderable& r, int quad, int k) {
  return r.mVerts[quad * 4 + k];
}

} // namespace hudtest
