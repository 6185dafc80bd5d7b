// What ends the game when its X display fails: a connection that is lost (the
// window's client killed by the window system, the display server ended) or a
// request the display refuses. Xlib's own handlers end the process through
// exit(), which runs the static destructors while the game's memory zones are
// still in use; these end it as every other stop does, with one "ERROR: "
// line on standard error and status 1.
#pragma once

namespace plat {

// Puts the handlers in place when the video subsystem runs on X11 (Xlib is
// then loaded); does nothing on any other video driver. Called once the video
// subsystem is up.
void WatchDisplayConnection();

// The two stops, for the handlers and the tests.
[[noreturn]] void StopOnDisplayLost();
[[noreturn]] void StopOnDisplayError(unsigned errorCode, unsigned requestCode, unsigned minorCode,
                                     unsigned long resource);

} // namespace plat
