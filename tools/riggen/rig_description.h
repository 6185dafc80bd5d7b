// Character descriptions for riggen: one template skeleton of sixteen joints
// (root on the ground between the feet, hips, spine, chest, neck, head, an
// upper arm and forearm and a thigh, shin and foot on each side), given its
// proportions and colours or a texture, and the character's clips made of
// joint curves sampled at 30 frames per second.
//
//   # a comment; blank lines are skipped; "# " after the words of a line
//                      starts a comment too
//   rig <name>         first: the character's name (letters, digits, '_',
//                      '-'); its colours go to the texture "<name>_skin"
//   scale <s>          every length and offset times s (default 1)
//   bone <joint> <length> <width> <depth>
//                      the box of a joint: <length> along the bone (up for
//                      the body, down for the limbs), <width> across (x) and
//                      <depth> front to back (z); the joints below it move
//                      with its length
//   spread <joint> <x> how far an upper arm or thigh sits from the middle
//   colour <joint> <#rrggbb>
//                      the colour of a joint's box (default #808080); "*"
//                      colours every box
//   texture <path>     one texture over every face of every box instead of
//                      colours (a path without ".." segments, not absolute)
//   clip <name> <seconds>
//                      starts a clip of round(seconds x 30) frames (1 to
//                      1800); the curves below belong to it
//   sine <joint> <axis> <period> <amplitude> <phase> [<offset>]
//                      offset + amplitude x sin(360 x (t / period) + phase)
//   step <joint> <axis> <period> <amplitude> <phase> [<offset>]
//                      offset, and offset + amplitude in the second half of
//                      each period (the phase in degrees shifts the period)
//
// Joints are named root, hips, spine, chest, neck, head, upperarm_l,
// forearm_l, upperarm_r, forearm_r, thigh_l, shin_l, foot_l, thigh_r, shin_r
// and foot_r; a limb's name without "_l" or "_r" names both sides (a curve
// on both sides is mirrored: ry, rz and tx turn the other way on the right).
// Axes rx, ry and rz turn the joint about its parent's axes in degrees (x,
// then y, then z); tx, ty and tz move it in units (times the scale). Curves
// on the same joint and axis add up; periods are in seconds, phases in
// degrees. The character faces +z; the left side is +x.
//
// A rig has at least the clips idle, walk, run, jump, fall, attack, hurt and
// die. The masks "upper" (the spine and everything above it) and "lower" (the
// rest) can name its joints as tree(spine) and ~upper.
#pragma once

#include <array>
#include <istream>
#include <string>
#include <vector>

namespace vixtools {

constexpr int kRigJoints = 16;
constexpr int kRigMaxClips = 32;
constexpr int kRigMaxCurves = 512; // per clip
constexpr int kRigMaxFrames = 1800;
constexpr int kRigFramesPerSecond = 30;
constexpr double kRigMaxLength = 1.0e4;

extern const char* const kRigJointNames[kRigJoints];
extern const int kRigJointParents[kRigJoints];
extern const char* const kRigRequiredClips[8];

struct RigBone {
  double length = 0, width = 0, depth = 0;
  double spread = 0; // from the middle, for the upper arms and thighs
  std::string colour = "#808080";
};

enum class RigCurveKind { kSine, kStep };

struct RigCurve {
  RigCurveKind kind = RigCurveKind::kSine;
  int joint = 0;
  int axis = 0; // 0..2 rx ry rz, 3..5 tx ty tz
  double period = 1, amplitude = 0, phase = 0, offset = 0;
  double Value(double t) const;
};

struct RigClip {
  std::string name;
  int frames = 1;
  int line = 0;
  std::vector<RigCurve> curves;
};

struct RigDescription {
  std::string name;
  int line = 0;
  double scale = 1;
  std::array<RigBone, kRigJoints> bones;
  std::string texture; // empty: the colours
  std::vector<RigClip> clips;
};

// The template's proportions, for a character about 106 units tall.
RigDescription RigTemplate();

// Reads a character description over the template (`rig` starts as it); false with
// "line N: ..." at the first line that cannot be understood or breaks a bound.
bool ParseRigDescription(std::istream& in, RigDescription& rig, std::string& error);

} // namespace vixtools
