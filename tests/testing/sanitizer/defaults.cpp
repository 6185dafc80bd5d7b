// Sanitizer defaults of every test program of the sanitizer build (linked
// into each one by vix_link_test_support; ordinary builds never see it).
//
// intercept_tls_get_addr=0: this sanitizer runtime records each thread's
// dynamic thread-local blocks (those of modules loaded at run time, such as
// the OpenGL driver and the code generator it loads) as they are first
// reached through __tls_get_addr. It takes a block's extent from a header it
// expects just before the block whenever the block starts 16 bytes into a
// page. The C library allocates these blocks with malloc, so what lies there
// is the sanitizer allocator's own chunk header: the exit-time leak scan then
// walks a nonsense range and its tracer faults ("Tracer caught signal 11"),
// after every test has passed. Whether a block lands there depends only on
// how many blocks of its size were allocated before it, so the fault came
// and went with unrelated changes. Every other block is recorded with size
// zero (never scanned), so the record adds nothing to the leak check: without
// it the scan is the same, minus the fault. The leak check itself stays on.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
