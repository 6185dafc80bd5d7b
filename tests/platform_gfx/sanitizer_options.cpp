// Sanitizer defaults of the drawing test program. The OpenGL driver's worker
// threads are still running when a test ends, and the leak checker's exit-time
// scan cannot stop them (its tracer crashes), so this program runs without the
// leak scan; every other sanitizer check stays on. Ordinary builds never call
// this function.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
