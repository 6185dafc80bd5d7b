// Start-up of a program that draws with the engine, in the order the steps
// depend on each other. `engineData` is the folder that holds the engine's
// "shaders" and "textures"; `attach` gives the window its native context
// (the platform shell's CTXBASE).
#pragma once

#include "vix/file/file_env.h"
#include "vix/lev2/gfx/fxshader.h"
#include "vix/lev2/gfx/gfxbuffer.h"
#include "vix/lev2/gfx/gfxenv.h"
#include "vix/rtti/Class.h"

#include <string>

inline vix::lev2::GfxTarget* StartEngine(const std::string& engineData,
                                         void (*attach)(vix::lev2::GfxWindow* window)) {
  // 1. Classes: every registered class gets its name, factory and loaders.
  vix::rtti::Class::InitializeClasses();
  // 2. Class links: the drawing back end and the basic material's techniques.
  vix::lev2::GfxClassLink();
  // 3. URL bases: the engine's data and its shader folder.
  vix::SFileDevContext lev2;
  lev2.SetFilesystemBase(engineData);
  lev2.mbPrependFilesystemBase = true;
  vix::CFileEnv::RegisterUrlBase("lev2://", lev2);
  vix::lev2::RegisterShaderUrlBase("shaders\\dx9\\fx\\", "fx");
  // 4. Loader target: the main window's target loads textures, shaders and
  //    models from here on.
  auto* window = new vix::lev2::GfxWindow(0, 0, 640, 480, "game");
  attach(window);
  vix::lev2::GfxEnv::GetRef()->SetLoaderTarget(window);
  // 5. Window target: its frames (GfxTarget::Draw) draw the root widget.
  return window->GetContext();
}
