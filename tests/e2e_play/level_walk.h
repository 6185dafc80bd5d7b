// A level of the play-through walked as a player walks it: come to play
// after its cinematic, a jump, its shut exit tried, its own set piece, every
// collectible taken and every enemy beaten, then into its exit; and the walk
// around the levels: the new game from the main menu, the level-end screen,
// and what was walked saved after a failure.
#pragma once

namespace tolv {
class TolvGameProfile;
}

namespace playthrough {

// The level started and its cinematic, if any, watched to its end; the
// game time of its start noted.
bool ComeToPlay(const char* path, double& levelStart, void (*started)() = nullptr);

// Plays the level whole, its set piece (if any) before it is cleared;
// false when the walk could not go on.
bool PlayLevel(const char* path, bool jump, bool (*setPiece)() = nullptr);

// From the start to a new game on the first slot; false without a main menu.
bool WalkToANewGame();
// From the start to the first slot's saved game, continued from the main
// menu by Return (the saved game arranged before the start,
// e2e::ArrangeBeforeStart); false without a main menu.
bool ContinueTheSavedGame();
// Waits for the level that follows; false when it did not start.
bool ReachTheNextLevel(const char* path);
// Plays on the game's one clock, in the smallest window (the walk reads
// positions, not pixels), with every frame watched and its printed text
// read for complaints. Called before the driver's first use.
void PlayWatched();
// The first slot of the profiles file as the game last saved it, in the
// settings folder; false when the file does not load.
bool LoadTheSavedGame(tolv::TolvGameProfile& first);
// Ends the running level and reports what the walk found: a walk that
// stopped, failures, complaints (the frames and the trail are saved then).
void ReportTheWalk(bool walked);
// Through the level-end screen after world 1, its figures checked.
bool WalkThroughTheLevelEnd();
// The frames of the checkpoints and the trail walked, saved after a failure.
void SaveWhatWasWalked();

} // namespace playthrough
