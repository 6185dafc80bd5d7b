// Collecting a level's collectibles in the play-through: each walked to,
// nearest first, and checked counted once by its scene variable and on the
// display, with its pick-up sound; the world's running totals kept for the
// level-end screen.
#pragma once

namespace playthrough {

// The walks that took more than one collectible at a touch.
extern int gHeapsTaken;

// The collectibles the levels of the world being played held, all taken:
// the level-end screen's figures.
extern int gWorldTotalSkulls;
extern int gWorldTotalSalvage;

// Collects every collectible of the level (collecting.cpp); false when the
// walk could not go on.
bool CollectEverything();

} // namespace playthrough
