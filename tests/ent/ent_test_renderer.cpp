// The renderer tests' test renderer, built into this program too: the
// drawing tests draw entity scenes through it.
#include "lev2/test_renderer.cpp"
