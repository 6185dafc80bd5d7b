// The skull comment streams every level's start-up loads, served for the
// test programs that start world controllers: each name of the general lists
// and of the worlds' lists as a short WAV file (the wavwrite library) under
// "data://audio/streams/randomvo/skulls/". A program that uses it links
// vix_wavwrite.
#pragma once

#include "common/archetypes/world_skullvo.h"
#include "testing/set_up_once.h"
#include "wav_description.h"

#include <cstdio>
#include <string>

namespace vixtest {

inline const char* SkullStreamFolder() { return "audio/streams/randomvo/skulls/"; }

// One stream, its name relative to the skulls folder.
inline void ServeSkullStream(const std::string& name) {
  static const std::string sBytes = [] {
    vixtools::WavDescription wav;
    wav.rate = 22050;
    wav.AddTone(440.0f, 0.25f, 220);
    const auto bytes = vixtools::BuildSound(wav);
    return std::string(bytes.begin(), bytes.end());
  }();
  ServedDataFolder().Write(SkullStreamFolder() + name + ".wav", sBytes);
}

inline void RemoveSkullStream(const std::string& name) {
  std::remove((ServedDataPath() + SkullStreamFolder() + name + ".wav").c_str());
}

// Every stream, once per program.
inline void ServeSkullStreams() {
  static const bool sDone = [] {
    auto serve = [](const char* const* names, size_t count) {
      for (size_t i = 0; i < count; ++i)
        ServeSkullStream(names[i]);
    };
    for (int character = 0; character < tolv::SkullVoiceOvers::ENUMCHARACTERS; ++character) {
      size_t count = 0;
      const char* const* names = tolv::SkullVoiceOvers::GeneralList(character, count);
      serve(names, count);
      for (int world = 1; world <= 7; ++world) {
        names = tolv::SkullVoiceOvers::WorldList(character, world, count);
        serve(names, count);
      }
    }
    return true;
  }();
  (void)sDone;
}

} // namespace vixtest
