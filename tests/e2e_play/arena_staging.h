// The boss arena's staging, watched frame by frame in the play-through:
// the team taking its marks in the intro (a timed path, waits on arrival
// and on turns, a character set on a mark), the intro camera's swing to the
// boss's face (re-timed as it runs), the guard the boss calls when hurt to
// half its health, and the camera's look at the fallen boss (face to body,
// the ground shaking until the outro stills it). Only read, never moved or
// called.
#pragma once

namespace arena {

// Armed at the arena's start, before its intro's first frame.
void WatchTheStaging();
// Every frame of the walk: the game time, whether the arena still runs and
// whether the letterbox shows.
void Look(double time, bool inLevel, bool letterbox);
// Disarmed (the arena left).
void StopWatching();

// The checks, each noting its failures (E2E_CHECK); true when all held.
bool ExpectTheTeamOnItsMarks(); // once play has started
bool ExpectTheGuardCalled();    // once the boss is down
bool ExpectTheFallSeen();       // once the outro has been watched

} // namespace arena
