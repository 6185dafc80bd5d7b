// How the game camera frames the team and the pick-ups in every frame of
// play of the walk (no letterbox, fade, pause or level-end screen), measured
// from the eye, look-at point, up vector and projection the frame was drawn
// with. The view is 4:3 at both screen sizes a player picks, 640 by 480 and
// 1024 by 768, so a share of the view is the same share of either screen and
// the pixels of the one are 1.6 times those of the other.
//
// In every frame of play: the lead's drawn box lies inside the view, feet to
// head; so does the box of every companion within its follow band of the
// lead (its walk-toward radius, over the ground). In every frame whose
// camera has settled (its eye within kSettled of its rest distance from its
// goal) the lead stands at least a twentieth of the screen's height tall,
// as it does stood still in each camera sector. Every pick-up still in the
// level, wherever some of it shows in the view, reads at least kLeastPickup
// pixels across at 640 by 480 (each level's narrowest is checked). Kept for
// the report: the lead's height over each level's walk (its least, its
// median, its share of frames at an eighth and at a twentieth of the
// screen's height or more), and how many pick-up sightings each level had.
#pragma once

namespace playthrough {

inline constexpr float kLeastPickup = 12.0f; // pixels across at 640 by 480
inline constexpr float kSettled = 1.0f / 20.0f;

// Measures the frame; read after every frame of the walk.
void LookAtTheFraming();
// Prints each level's figures and checks that no frame fell short.
void ReportTheFraming();

} // namespace playthrough
