// The characters' skull comments: per level, four audio streams drawn for
// each character from its general list and its list for the level's world,
// played in turn by the world controller's play functions.
#pragma once

#include "vix/kernel/vixvector.h"

#include <cstddef>

namespace vix::lev2 {
class AudioStream;
}

namespace tolv {

struct SkullVoiceOvers {
  // The characters in the order the tables are drawn.
  enum ECharacter : int { EQUORR = 0, EKESH = 1, EGRIX = 2, ETOBBLE = 3, ENUMCHARACTERS = 4 };
  static constexpr int kDrawsPerCharacter = 4;

  struct Table {
    // Streams are assets: they belong to their asset set.
    vix::vector<vix::lev2::AudioStream*> mStreams;
    size_t mCursor = 0;
    // The stream under the cursor (null for an empty table); the cursor
    // moves on, back to the first after the last.
    vix::lev2::AudioStream* Next();
  };

  // Draws the four streams of each character for world `world` (0 for
  // none) with the engine's generator. A stream that cannot be declared or
  // loaded stops the program ("stream"). The tables live until the program
  // ends.
  static SkullVoiceOvers* Build(int world);

  // The name list a character draws from: the general list, or the list of
  // the world (empty for a world without one). Names are relative to
  // kFolder.
  static const char* const* GeneralList(int character, size_t& count);
  static const char* const* WorldList(int character, int world, size_t& count);

  static constexpr const char* kFolder = "data://audio/streams/randomvo/skulls/";

  Table mTables[ENUMCHARACTERS];
};

} // namespace tolv
