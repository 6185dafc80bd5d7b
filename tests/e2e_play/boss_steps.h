// The boss's footfalls, watched frame by frame in the play-through: every
// time its looping walk passes a foot's landing frame (once each way round
// the loop, across the loop's end too) the walk's sequence table thuds. The
// watcher only reads the boss's animation; the play-through counts what it
// heard.
#pragma once

namespace bosssteps {

// The walk's frames a foot lands on, and the thud's program and note.
constexpr float kFootFrames[] = {7.0f, 22.0f};
constexpr const char* kStepProgram = "land";
constexpr int kStepNote = 33;

// Armed at the arena's start.
void Watch();
// Every frame while armed: the game time.
void Look(double time);
// The footfalls the walk passed so far, the loop ends it crossed and the
// game time of the first and the last footfall (-1 without).
struct Seen {
  int footfalls = 0;
  int wraps = 0;
  double first = -1.0, last = -1.0;
};
Seen Counted();
void StopWatching();

} // namespace bosssteps
