// The mixer the game plays through, noting each sound the game starts on
// one of its channels, as the game starts it, in a log of the test
// program's own static storage (a level's heap goes with the level). A look
// at the playback slots after every frame would miss a short sound that ends
// between two looks while a loaded machine runs a frame long and the
// mixer's thread plays on, and a sound started again in the slot that just
// played the same one.
#pragma once

#include "vix/lev2/aud/audiodevice_fmod.h"

#include <cstdio>

namespace gametest {

// A sound started on the audio device: program name, note, game time.
struct Heard {
  char program[32];
  int note;
  double time;
};

// Where the device notes what it hears, and the game time it notes it at.
struct HeardLog {
  Heard* entries;
  int capacity;
  int* length;
  const double* time;
};

class HearingDevice : public vix::lev2::AudioDeviceFMOD {
public:
  explicit HearingDevice(const HeardLog& log) : mLog(log) {}

  void DoPlaySound(vix::lev2::AudioInstrumentPlayback* playback) override {
    AudioDeviceFMOD::DoPlaySound(playback);
    // A voice that got a channel keeps it in the playback until the next
    // start, whether or not the mixer has played it out since.
    bool started = false;
    for (int i = 0; i < playback->GetNumVoices(); ++i)
      started = started || playback->GetChannel(i) != nullptr;
    const vix::lev2::AudioProgram* program = playback->GetProgram();
    if (!started || program == nullptr || *mLog.length >= mLog.capacity)
      return;
    Heard& heard = mLog.entries[(*mLog.length)++];
    const char* name = program->mName.c_str();
    std::snprintf(heard.program, sizeof heard.program, "%s", name != nullptr ? name : "");
    heard.note = playback->GetNote();
    heard.time = *mLog.time;
  }

private:
  HeardLog mLog;
};

// Makes the device `make` gives (once) the game's audio device, before the
// game makes its own; false when the game has one already. Called again, it
// tells whether the device still is the game's.
template <typename Device> bool ListenToTheGame(Device* (*make)()) {
  static Device* sDevice = nullptr;
  if (sDevice != nullptr)
    return vix::lev2::AudioDevice::GetDevice() == sDevice;
  sDevice = make();
  if (vix::lev2::AudioDevice::ReplaceDevice(sDevice) != nullptr)
    return false;
  sDevice->ResetPlaybacks();
  return true;
}

} // namespace gametest
