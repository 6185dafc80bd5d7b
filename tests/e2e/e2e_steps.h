// The play programs' frames by the game's clock: each frame stepped adds the
// scene's step to the game time, and after it the program's own watchers
// look at the game (what happens between two of a program's checks, such as
// a bar that follows a wound or a cart that turns back). A program that
// keeps the game's complaints has every frame's printed text read for them.
// All of it in static storage: a level's heap goes with the level.
#pragma once

#include "testing/game_driver.h"

#include "e2e_driver.h"
#include "e2e_notes.h"

#include "common/scene/tolvsceneinst.h"

#include <SDL.h>

#include <cstddef>
#include <cstdio>
#include <string>

namespace e2e {

// The game seconds stepped: the scene's steps summed over the frames.
inline double gGameTime = 0.0;

// What the program looks at after every frame, once its game time is
// counted; none when null. Set before play.
inline void (*gWatch)() = nullptr;

// Whether every frame's printed text is read for complaints (a frame's
// output then goes to a file, not to the program's output). Set before play.
inline bool gbKeepComplaints = false;
// The complaints: error and warning lines, and script statements that
// failed, each under the checkpoint it came at.
inline char gComplaints[8192];
inline size_t gComplaintsLength = 0;

inline void KeepComplaints(const std::string& printed) {
  for (const char* kind : {"ERROR: ", "WARNING: ", "Tick failed"})
    for (size_t at = printed.find(kind); at != std::string::npos; at = printed.find(kind, at + 1)) {
      const size_t end = printed.find('\n', at);
      const std::string line = printed.substr(at, end == std::string::npos ? std::string::npos : end - at);
      char full[600];
      std::snprintf(full, sizeof full, "[%s] %.500s\n", gCheckpoint, line.c_str());
      Append(gComplaints, sizeof gComplaints, gComplaintsLength, full);
    }
}

// One frame, its game time counted and the watchers called.
inline void Step() {
  if (gbKeepComplaints) {
    std::string printed;
    gametest::Frame(&printed);
    KeepComplaints(printed);
  } else {
    gametest::Frame();
  }
  if (tolv::TolvSceneInst* scene = gametest::Driver().GetScene())
    gGameTime += double(scene->mfDeltaTime);
  if (gWatch != nullptr)
    gWatch();
}

inline void Steps(int count) {
  for (int i = 0; i < count; ++i)
    Step();
}

// Frames for the game seconds, `each` after every frame.
template <typename Each> void Wait(double seconds, Each each) {
  const double end = gGameTime + seconds;
  for (int guard = 0; gGameTime < end && guard < 100000; ++guard) {
    Step();
    each();
  }
}
inline void Wait(double seconds) {
  Wait(seconds, [] {});
}

// Frames until the predicate holds, for at most the game seconds; false when
// it never did.
template <typename Predicate> bool StepUntil(Predicate done, double seconds) {
  const double end = gGameTime + seconds;
  for (int guard = 0; gGameTime < end && guard < 100000; ++guard) {
    if (done())
      return true;
    Step();
  }
  return done();
}

// A key held for the game seconds, then let go.
inline void Press(SDL_Scancode key, double seconds = 0.15) {
  gametest::PushKey(key, true);
  Wait(seconds);
  gametest::PushKey(key, false);
  Step();
}

} // namespace e2e
