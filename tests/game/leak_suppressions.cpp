// Leaks the leak checker reports in the sanitizer build (system allocator)
// that this program's driver only brings to light:
// - the display's life bars and portraits: the display is a static object
//   whose destructor at exit frees its lists but not what they point to;
// - the loading image chosen at each level start: it is declared while the
//   level's context is current, and the asset class forgets the context's
//   assets when the level ends; with the engine's own allocator their memory
//   goes with the context, with the system allocator it stays.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:HUDManager::Init\n"
         "leak:tolv::TolvFileWatcher::Begin\n";
}
