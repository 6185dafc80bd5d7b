// The camp (1_0) played through: its bell struck, and struck again while
// it tolls.
#pragma once

namespace playthrough {

// The camp's set piece, before its collectibles and enemies; false when the
// walk could not go on.
bool PlayTheCamp();

} // namespace playthrough
