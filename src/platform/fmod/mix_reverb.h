// The mixer's reverb: a small feedback-delay network (four delay lines
// joined by a Householder matrix, each with a gain that makes the tail fall
// by 60 dB over the decay time) fed by the channels' reverb sends. The room
// level (millibels) scales what it returns.
#pragma once

#include "platform/heap_allocator.h"

namespace plat::mix {

struct MixReverbSettings {
  float mfDecayTime = 1.49f; // seconds to fall 60 dB
  int miRoom = -10000;       // return level in millibels; -10000 (off until set) is silence
  float mfDiffusion = 1.0f;  // 0..1: how much the lines mix
};

class MixReverb {
public:
  static constexpr int kLines = 4;

  explicit MixReverb(int rate = 44100);
  void Set(const MixReverbSettings& settings);
  const MixReverbSettings& Get() const { return mSettings; }
  // One frame: the send in, the stereo return out.
  void Process(float send, float& left, float& right);

private:
  int miRate;
  MixReverbSettings mSettings;
  plat::HeapVector<float> mLines[kLines];
  int miPos[kLines] = {0, 0, 0, 0};
  float mfGain[kLines] = {0, 0, 0, 0};
  float mfReturn = 0.0f;
};

} // namespace plat::mix
