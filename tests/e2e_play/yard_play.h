// The yard (1_1) played through: its signal post touched and its gong
// struck by each character in turn.
#pragma once

namespace playthrough {

// The yard's set piece, before its collectibles and enemies; false when the
// walk could not go on.
bool PlayTheYard();

} // namespace playthrough
