// Animations (".xga") from a readable description:
//
//   # a comment
//   frames 3                        the frame count
//   list 2                          later channels go to the second channel
//                                   list (the first is the default)
//   channel <class> <object> <name> <usage>
//                                   a channel record; "-" is an empty text
//   offset <n>                      the channel's samples start at byte n of
//                                   "animdata" instead of after the samples
//                                   written so far (samples may be shared)
//   sample <f> <f> ...              floats appended to the channel's samples:
//                                   8 per decomposed transform (rotation x y z
//                                   w, position x y z, scale), 16 per matrix
//                                   (row order), 1 per float, 3 per vector
//   pose <joint> qx qy qz qw px py pz s   a static-pose entry
#pragma once

#include "chunk_writer.h"

#include <istream>
#include <string>
#include <vector>

namespace vixtools {

struct XgaChannel {
  std::string className;
  std::string object;
  std::string name;
  std::string usage;
  std::vector<float> samples;
  int32_t offset = -1; // -1: right after the samples of the channels before it (0 without samples)
};

struct XgaPoseEntry {
  std::string joint;
  float values[8] = {0, 0, 0, 1, 0, 0, 0, 1};
};

struct XgaAnim {
  int32_t frames = 0;
  std::vector<XgaChannel> lists[2];
  std::vector<XgaPoseEntry> pose;
};

// Writes the animation's "header" and "animdata" chunks (file type "xga").
void WriteAnim(const XgaAnim& anim, ChunkWriter& writer);

// The whole ".xga" file.
ChunkWriter::Bytes BuildAnim(const XgaAnim& anim);

// Fills the animation from a description; false with a message naming the
// line when a line cannot be understood.
bool ParseAnimDescription(std::istream& in, XgaAnim& anim, std::string& error);

} // namespace vixtools
