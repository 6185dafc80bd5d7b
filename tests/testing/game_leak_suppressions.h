// Leaks the leak checker reports in the sanitizer build (system allocator)
// that a program running the game's driver only brings to light. Include it in
// one source of such a program.
// - the display's life bars and portraits: the display is a static object
//   whose destructor at exit frees its lists but not what they point to;
// - the assets a level declares and loads (models, clips, textures, streams,
//   archetypes and the objects read for them), the loading image chosen at
//   each level start and the legal screens' images among them: they are
//   declared while the level's context is current, and the asset classes
//   forget the context's assets when the level ends; with the engine's own
//   allocator their memory goes with the context, with the system allocator
//   it stays.
#pragma once

extern "C" const char* __lsan_default_suppressions() {
  return "leak:HUDManager::Init\n"
         "leak:tolv::TolvFileWatcher::Begin\n"
         "leak:vix::asset::AssetClass::CreateAsset\n"
         "leak:vix::asset::FileAssetLoader::ResolveAndLoad\n"
         "leak:vix::LoadObject\n";
}
