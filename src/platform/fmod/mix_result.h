// Result codes of the software mixer that stands in for the vendor sound
// library, with their texts.
#pragma once

namespace plat::mix {

enum MixResult {
  kMixOk = 0,
  kMixErrNoDevice = 1,    // no audio output device could be opened
  kMixErrFileNotFound = 2,
  kMixErrFormat = 3,      // neither valid WAV nor MP3, or a damaged file
  kMixErrMemory = 4,      // the sound memory budget is used up
  kMixErrInvalidParam = 5,
  kMixErrNotReady = 6,    // the system is not initialised
  kMixErrChannelLost = 7, // the channel ended or was taken by another sound
  kMixErrNoChannel = 8,   // every channel plays a stream, which is never taken
};

const char* MixErrorString(int result);

} // namespace plat::mix
