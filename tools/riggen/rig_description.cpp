/*
 * Reads a character description on top of a built-in skeleton with default box sizes.
 * ParseRigDescription resets the rig to RigTemplate, then sends each line by keyword to a helper
 * that changes bones, opens a clip or adds curves to the clip opened last. The rig's name
 * therefore has to come first and a clip before its curves. Once the lines are read, it checks
 * that the required clips are there. RigCurve::Value later gives a curve's value at a moment in
 * time.
 */
#include "rig_description.h"

#include "description_lines.h"
#include "generated_text.h"

#include <cctype>
#include <cmath>

namespace vixtools {

// The position in this table is the joint's index; kRigJointParents and the box table in
// RigTemplate use the same order and must change with it.
const char* const kRigJointNames[kRigJoints] = {
    "root",      "hips",       "spine",     "chest",  "neck",   "head",     "upperarm_l", "forearm_l",
    "upperarm_r", "forearm_r", "thigh_l",   "shin_l", "foot_l", "thigh_r", "shin_r",     "foot_r"};
// Each parent comes before its children, and -1 marks the root. For example, forearm_r is joint 9
// and its parent 8 is upperarm_r.
const int kRigJointParents[kRigJoints] = {-1, 0, 1, 2, 3, 4, 3, 6, 3, 8, 1, 10, 11, 1, 13, 14};
const char* const kRigRequiredClips[8] = {"idle", "walk", "run", "jump", "fall", "attack", "hurt", "die"};

namespace {

constexpr double kPi = 3.14159265358979323846;

// The joints a name stands for: one joint, or both sides of a limb.
std::vector<int> RigJointsNamed(const std::string& name) {
  // "thigh" gives joints 10 and 13, "thigh_l" just 10, and an unknown name an empty list that
  // callers report.
  std::vector<int> joints;
  for (int j = 0; j < kRigJoints; ++j) {
    const std::string joint = kRigJointNames[j];
    if (joint == name || joint == name + "_l" || joint == name + "_r")
      joints.push_back(j);
  }
  return joints;
}

bool IsRightSide(int joint) {
  const std::string name = kRigJointNames[joint];
  return name.size() > 2 && name.compare(name.size() - 2, 2, "_r") == 0;
}

bool ReadLength(std::istringstream& words, double& out) {
  std::string word;
  return (words >> word) && ParseBoundedNumber(word, kRigMaxLength, out);
}

bool IsColour(const std::string& text) {
  if (text.size() != 7 || text[0] != '#')
    return false;
  // The cast matters: isxdigit is undefined for the negative values a plain char can hold.
  for (size_t i = 1; i < text.size(); ++i)
    if (!std::isxdigit(static_cast<unsigned char>(text[i])))
      return false;
  return true;
}

bool ParseCurve(const std::string& keyword, std::istringstream& words, RigDescription& rig,
                const DescriptionLines& lines, std::string& error) {
  if (rig.clips.empty())
    return lines.Fail(error, keyword + " before any clip");
  RigClip& clip = rig.clips.back();
  static const char* const kAxes[6] = {"rx", "ry", "rz", "tx", "ty", "tz"};
  std::string joint, axis;
  RigCurve curve;
  curve.kind = keyword == "sine" ? RigCurveKind::kSine : RigCurveKind::kStep;
  if (!(words >> joint >> axis) || !ReadLength(words, curve.period) || !ReadLength(words, curve.amplitude) ||
      !ReadLength(words, curve.phase))
    return lines.Fail(error, keyword + " needs a joint, an axis, a period, an amplitude and a phase");
  // The offset is optional: without a fifth value the curve keeps its default one.
  std::string word;
  if ((words >> word) && !ParseBoundedNumber(word, kRigMaxLength, curve.offset))
    return lines.Fail(error, "the offset " + word + " is not a number");
  const std::vector<int> joints = RigJointsNamed(joint);
  if (joints.empty())
    return lines.Fail(error, "the skeleton has no joint " + joint);
  // The index follows kAxes: 0 to 2 are rx, ry and rz, 3 to 5 are tx, ty and tz.
  curve.axis = -1;
  for (int a = 0; a < 6; ++a)
    if (axis == kAxes[a])
      curve.axis = a;
  if (curve.axis < 0)
    return lines.Fail(error, "the axis " + axis + " is none of rx ry rz tx ty tz");
  // RigCurve::Value divides by the period. Written as a negated comparison, the test also refuses
  // NaN.
  if (!(curve.period > 0))
    return lines.Fail(error, "the period must be above 0");
  // Counts both sides of a limb before adding either, so a pair is never half added.
  if (clip.curves.size() + joints.size() > size_t(kRigMaxCurves))
    return lines.Fail(error, "a clip has at most " + std::to_string(kRigMaxCurves) + " curves");
  for (int j : joints) {
    RigCurve made = curve;
    made.joint = j;
    // Both sides from one name mirror each other across the middle.
    if (joints.size() == 2 && IsRightSide(j) && (curve.axis == 1 || curve.axis == 2 || curve.axis == 3)) {
      // Negating both numbers negates the whole value of the curve. "sine upperarm rz 1 20 0 5"
      // swings the left arm by 20 around 5 and the right by -20 around -5. A name such as
      // upperarm_r matches one joint and keeps its signs.
      made.amplitude = -made.amplitude;
      made.offset = -made.offset;
    }
    clip.curves.push_back(made);
  }
  return true;
}

bool ParseClip(std::istringstream& words, RigDescription& rig, const DescriptionLines& lines, std::string& error) {
  RigClip clip;
  double seconds = 0;
  if (!(words >> clip.name) || !ReadLength(words, seconds))
    return lines.Fail(error, "clip needs a name and a length in seconds");
  if (!IsPlainName(clip.name))
    return lines.Fail(error, "the clip name " + clip.name + " is refused: letters, digits, '_' and '-' only");
  // At the 30 frames a second named in the message, 0.5 seconds gives 15 frames, while 0.01
  // seconds rounds to 0 and is refused. The range is tested before the conversion to int below.
  const double frames = std::round(seconds * kRigFramesPerSecond);
  if (!(frames >= 1 && frames <= kRigMaxFrames))
    return lines.Fail(error, "a clip has 1 to " + std::to_string(kRigMaxFrames) + " frames (30 a second)");
  for (const RigClip& other : rig.clips)
    if (other.name == clip.name)
      return lines.Fail(error, "the clip " + clip.name + " is given twice (line " + std::to_string(other.line) + ")");
  if (rig.clips.size() == size_t(kRigMaxClips))
    return lines.Fail(error, "a rig has at most " + std::to_string(kRigMaxClips) + " clips");
  clip.frames = int(frames);
  clip.line = lines.Number();
  // From here on, sine and step lines add to this clip, until the next clip line.
  rig.clips.push_back(clip);
  return true;
}

// bone, spread and colour: the joint's box.
bool ParseBoneLine(const std::string& keyword, std::istringstream& words, RigDescription& rig,
                   const DescriptionLines& lines, std::string& error) {
  std::string joint;
  if (!(words >> joint))
    return lines.Fail(error, keyword + " needs a joint");
  // No joint is called "*", so the list is still empty when the colour case fills it with all
  // joints.
  std::vector<int> joints = RigJointsNamed(joint);
  if (keyword == "colour" && joint == "*")
    for (int j = 0; j < kRigJoints; ++j)
      joints.push_back(j);
  if (joints.empty())
    return lines.Fail(error, "the skeleton has no joint " + joint);
  // Values are read into a copy and reach the rig after they pass the checks, so a refused line
  // changes no bone. Only the fields of the keyword are copied below, since the two sides may
  // differ in the others.
  RigBone given = rig.bones[size_t(joints.front())];
  if (keyword == "bone") {
    if (!ReadLength(words, given.length) || !ReadLength(words, given.width) || !ReadLength(words, given.depth) ||
        given.length < 0 || !(given.width > 0) || !(given.depth > 0))
      return lines.Fail(error, "bone needs a length of 0 or more, a width and a depth above 0");
  } else if (keyword == "spread") {
    // A spread of 0 marks a joint that has none. New spreads must be above 0, so a joint that has
    // one can be given another later.
    if (rig.bones[size_t(joints.front())].spread == 0)
      return lines.Fail(error, "only the upper arms and thighs have a spread");
    if (!ReadLength(words, given.spread) || !(given.spread > 0))
      return lines.Fail(error, "spread needs a distance above 0");
  } else if (!(words >> given.colour) || !IsColour(given.colour)) {
    return lines.Fail(error, "colour needs a colour #rrggbb");
  }
  for (int j : joints) {
    RigBone& bone = rig.bones[size_t(j)];
    if (keyword == "bone") {
      bone.length = given.length, bone.width = given.width, bone.depth = given.depth;
    } else if (keyword == "spread") {
      bone.spread = given.spread;
    } else {
      bone.colour = given.colour;
    }
  }
  return true;
}

} // namespace

double RigCurve::Value(double t) const {
  // Counts periods, with the phase in degrees: a sine of period 2 and phase 90 is a quarter turn
  // in at t = 0 and starts at offset + amplitude.
  const double turns = t / period + phase / 360.0;
  if (kind == RigCurveKind::kSine)
    return offset + amplitude * std::sin(2.0 * kPi * turns);
  // The first half of each period gives the offset, the second half adds the amplitude.
  // Subtracting the floor also works for negative turns: -0.25 becomes 0.75, in the second half.
  return offset + (turns - std::floor(turns) >= 0.5 ? amplitude : 0.0);
}

RigDescription RigTemplate() {
  RigDescription rig;
  // length, width, depth, spread per joint, in the order of kRigJointNames.
  static const double kBones[kRigJoints][4] = {
      {0, 1, 1, 0},   {10, 24, 14, 0}, {12, 22, 12, 0}, {14, 28, 14, 0}, {4, 6, 6, 0},   {16, 16, 16, 0},
      {20, 6, 6, 17}, {18, 5, 5, 0},   {20, 6, 6, 17},  {18, 5, 5, 0},   {24, 9, 9, 7}, {22, 8, 8, 0},
      {4, 8, 16, 0},  {24, 9, 9, 7},   {22, 8, 8, 0},   {4, 8, 16, 0}};
  for (int j = 0; j < kRigJoints; ++j) {
    RigBone& bone = rig.bones[size_t(j)];
    bone.length = kBones[j][0], bone.width = kBones[j][1], bone.depth = kBones[j][2], bone.spread = kBones[j][3];
  }
  return rig;
}

bool ParseRigDescription(std::istream& in, RigDescription& rig, std::string& error) {
  rig = RigTemplate();
  DescriptionLines lines(in);
  const bool read = ReadDescriptionLines(lines, error, [&](const std::string& keyword, std::istringstream& words) {
    // An empty name means that no rig line has been read yet, which is also how a second one is
    // noticed below.
    if (keyword != "rig" && rig.name.empty())
      return lines.Fail(error, keyword + " before the rig's name");
    if (keyword == "rig") {
      if (!rig.name.empty())
        return lines.Fail(error, "the rig is named twice");
      if (!(words >> rig.name) || !IsPlainName(rig.name))
        return lines.Fail(error, "rig needs a name of letters, digits, '_' and '-'");
      rig.line = lines.Number();
      return true;
    }
    if (keyword == "scale") {
      if (!ReadLength(words, rig.scale) || !(rig.scale > 0))
        return lines.Fail(error, "scale needs a number above 0");
      return true;
    }
    if (keyword == "bone" || keyword == "spread" || keyword == "colour")
      return ParseBoneLine(keyword, words, rig, lines, error);
    if (keyword == "texture") {
      if (!(words >> rig.texture))
        return lines.Fail(error, "texture needs a path");
      if (!IsSafeAssetPath(rig.texture))
        return lines.Fail(error, "the texture " + rig.texture + " is refused: a \"..\" segment or an absolute path");
      return true;
    }
    if (keyword == "clip")
      return ParseClip(words, rig, lines, error);
    if (keyword == "sine" || keyword == "step")
      return ParseCurve(keyword, words, rig, lines, error);
    return lines.Fail(error, "unknown keyword " + keyword);
  });
  if (!read)
    return false;
  if (rig.name.empty())
    return lines.Fail(error, "the description names no rig");
  // Checked after the last line because clips may come in any order. The message carries the
  // number of the rig line, as a missing clip has no line of its own.
  for (const char* required : kRigRequiredClips) {
    bool found = false;
    for (const RigClip& clip : rig.clips)
      found = found || clip.name == required;
    if (!found) {
      error = "line " + std::to_string(rig.line) + ": the rig has no clip " + required;
      return false;
    }
  }
  return true;
}

} // namespace vixtools
