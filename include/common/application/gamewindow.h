// Whether the game window is the active window: true at start; the window's
// activation messages set it as the window gains and loses the focus. The
// players' input controllables drop their pads while it is false.
#pragma once

inline bool GameWindowActive = true;
