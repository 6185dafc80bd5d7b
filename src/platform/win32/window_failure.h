// Why a window could not be made, for the caller that must say why it cannot
// go on.
#pragma once

namespace plat {

// Why the last Window::Create gave null, without the "ERROR: " prefix (empty
// when it gave a window).
const char* WindowCreateFailure();

} // namespace plat
