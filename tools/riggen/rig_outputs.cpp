/*
 * Turns one parsed character into text: a skinned model, a colour-swatch texture and one animation
 * per clip. GenerateRig parses first and then passes the same RigDescription to the three writers,
 * which share no other state. The model and the clips both take joint positions from
 * RigBindOffsets, so an unmoved joint in a clip matches the bind pose. The model and the skin both
 * take colour slots from RigPalette, so the texture coordinates land on the right swatches.
 */
#include "rig_outputs.h"

#include "box_faces.h"
#include "generated_text.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vixtools {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kSwatch = 8; // pixels of one colour in the skin texture

// Hips to head: the box rises from the joint. The limb boxes hang below theirs.
bool GoesUp(int joint) { return joint >= 1 && joint <= 5; }

// The distinct colours in joint order; `slot` gets each joint's colour index.
std::vector<std::string> RigPalette(const RigDescription& rig, std::array<int, kRigJoints>& slot) {
  std::vector<std::string> colours;
  for (int j = 0; j < kRigJoints; ++j) {
    const std::string& colour = rig.bones[size_t(j)].colour;
    auto it = std::find(colours.begin(), colours.end(), colour);
    // For a new colour, find returns the end, so the slot is already the index that the push_back
    // below gives it. It has to be computed before that push_back, which may invalidate the
    // iterator.
    slot[size_t(j)] = int(it - colours.begin());
    if (it == colours.end())
      colours.push_back(colour);
  }
  return colours;
}

// Quaternion product a * b, (x, y, z, w).
std::array<double, 4> QuatMul(const std::array<double, 4>& a, const std::array<double, 4>& b) {
  // As a rotation, the product turns by b first and by a second, so swapping the arguments changes
  // the pose.
  return {a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1], a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0],
          a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3], a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]};
}

// A quaternion holds half the angle, hence 360 and not 180: 90 degrees about x gives (0.7071, 0,
// 0, 0.7071). The axis must be 0 to 2.
std::array<double, 4> AxisTurn(int axis, double degrees) {
  std::array<double, 4> q = {0, 0, 0, std::cos(degrees * kPi / 360.0)};
  q[size_t(axis)] = std::sin(degrees * kPi / 360.0);
  return q;
}

} // namespace

std::array<std::array<double, 3>, kRigJoints> RigBindOffsets(const RigDescription& rig) {
  const auto length = [&](int j) { return rig.bones[size_t(j)].length * rig.scale; };
  const auto spread = [&](int j) { return rig.bones[size_t(j)].spread * rig.scale; };
  std::array<std::array<double, 3>, kRigJoints> at{};
  // Leg lengths of 24, 22 and 4 at scale 1 put the hips at 50.
  at[1] = {0, length(10) + length(11) + length(12), 0}; // hips over the left leg's length
  for (int j = 2; j <= 5; ++j)
    at[size_t(j)] = {0, length(j - 1), 0};
  at[6] = {spread(6), length(3), 0};
  at[8] = {-spread(8), length(3), 0};
  at[10] = {spread(10), 0, 0};
  at[13] = {-spread(13), 0, 0};
  // Lower limb joints sit at the far end of the parent's box, so a longer thigh of 30 at scale 2
  // puts the shin at -60.
  for (int j : {7, 9, 11, 12, 14, 15})
    at[size_t(j)] = {0, -length(kRigJointParents[j]), 0};
  return at;
}

std::string RigModelText(const RigDescription& rig) {
  const auto offsets = RigBindOffsets(rig);
  std::array<std::array<double, 3>, kRigJoints> place{};
  std::string text = "# Written by riggen: the rig " + rig.name + ", a box per joint weighted to it.\n";
  for (int j = 0; j < kRigJoints; ++j) {
    const int parent = kRigJointParents[j];
    // Sums the offsets down from the root, which needs each parent to come before its children in
    // the joint table.
    for (int i = 0; i < 3; ++i)
      place[size_t(j)][size_t(i)] = (parent >= 0 ? place[size_t(parent)][size_t(i)] : 0) + offsets[size_t(j)][size_t(i)];
    text += "joint " + std::string(kRigJointNames[j]) + " " + std::to_string(parent) + "\nbind 1 0 0 0 0 1 0 0 0 0 1 0";
    AppendNumbers(text, offsets[size_t(j)][0], offsets[size_t(j)][1], offsets[size_t(j)][2], 1);
    text += "\ninverse 1 0 0 0 0 1 0 0 0 0 1 0";
    // The bind matrix is relative to the parent, but the inverse undoes the joint's whole place in
    // the model. Without any bind rotation, negating the translation is enough.
    AppendNumbers(text, -place[size_t(j)][0], -place[size_t(j)][1], -place[size_t(j)][2], 1);
    text += '\n';
  }
  for (int j = 1; j < kRigJoints; ++j)
    text += "bone " + std::to_string(kRigJointParents[j]) + " " + std::to_string(j) + "\n";

  std::array<int, kRigJoints> slot{};
  const std::vector<std::string> palette = RigPalette(rig, slot);
  std::string vertices, indices;
  int count = 0;
  double lo[3], hi[3];
  std::fill(lo, lo + 3, std::numeric_limits<double>::max());
  std::fill(hi, hi + 3, -std::numeric_limits<double>::max());
  for (int j = 1; j < kRigJoints; ++j) {
    const RigBone& bone = rig.bones[size_t(j)];
    const double length = bone.length * rig.scale, width = bone.width * rig.scale, depth = bone.depth * rig.scale;
    // A joint of zero length gets no box but stays in the skeleton, so its curves and children
    // still work.
    if (length <= 0)
      continue;
    const auto& p = place[size_t(j)];
    const bool foot = j == 12 || j == 15; // feet reach forward
    // A foot of depth 20 reaches from 5 behind its joint to 15 in front of it.
    const BoxCorner boxLo = {p[0] - width / 2, GoesUp(j) ? p[1] : p[1] - length, foot ? p[2] - depth / 4 : p[2] - depth / 2};
    const BoxCorner boxHi = {p[0] + width / 2, GoesUp(j) ? p[1] + length : p[1], foot ? p[2] + depth * 3 / 4 : p[2] + depth / 2};
    for (int i = 0; i < 3; ++i) {
      lo[i] = std::min(lo[i], boxLo[size_t(i)]);
      hi[i] = std::max(hi[i], boxHi[size_t(i)]);
    }
    ForEachBoxFace(boxLo, boxHi, [&](const BoxFace& f) {
      double normal[3] = {0, 0, 0};
      normal[f.axis] = f.outward;
      for (int n = 0; n < 4; ++n) {
        // Colours: every corner on the middle of its colour's swatch.
        const double u = rig.texture.empty() ? (slot[size_t(j)] + 0.5) / double(palette.size()) : f.s[n];
        // A texture covers the whole face with v flipped. With two colours, slot 1 gives u = 0.75,
        // which is pixel 12 of 16.
        const double v = rig.texture.empty() ? 0.5 : 1.0 - f.t[n];
        vertices += "vertex";
        AppendNumbers(vertices, f.corners[n][0], f.corners[n][1], f.corners[n][2], normal[0], normal[1], normal[2], u, v);
        // Four joint indices, then four weights: the first has the full 255, so the box moves
        // rigidly with its joint.
        vertices += " b:" + std::to_string(j) + " b:0 b:0 b:0 b:255 b:0 b:0 b:0\n";
      }
      for (int corner : {0, 1, 2, 0, 2, 3})
        indices += ' ' + std::to_string(count + corner);
      // Counts only the vertices written, so skipped boxes leave no gaps in the indices.
      count += 4;
    });
  }
  text += "bounds";
  AppendNumbers(text, (lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2, hi[0] - lo[0], hi[1] - lo[1],
                hi[2] - lo[2]);
  text += "\nbonespercluster " + std::to_string(kRigJoints) + "\n";
  text += "material skin MaterialBasic\ntechnique /lambert/tex/skinned EBLENDING_OFF\n";
  text += "texture ETEXDEST_DIFFUSE " + (rig.texture.empty() ? rig.name + "_skin" : rig.texture) + " 1 1\n";
  text += "mesh body\nsubmesh skin\ncluster EVTXSTREAMFMT_V12N12T8I4W4\n" + vertices + "group EPRIM_TRIANGLES" +
          indices + "\njoints";
  for (const char* name : kRigJointNames)
    text += ' ' + std::string(name);
  return text + '\n';
}

std::string RigSkinText(const RigDescription& rig) {
  if (!rig.texture.empty())
    return std::string();
  std::array<int, kRigJoints> slot{};
  const std::vector<std::string> palette = RigPalette(rig, slot);
  std::string text = "# Written by riggen: the colours of the rig " + rig.name + ", one swatch each.\n";
  text += "image " + rig.name + "_skin " + std::to_string(kSwatch * int(palette.size())) + " " +
          std::to_string(kSwatch) + "\n";
  // Swatch i starts at pixel 8 x i, in the palette order that the model's u values assume.
  for (size_t i = 0; i < palette.size(); ++i)
    text += "rect " + std::to_string(kSwatch * int(i)) + " 0 " + std::to_string(kSwatch) + " " +
            std::to_string(kSwatch) + " " + palette[i] + "\n";
  return text;
}

std::string RigClipText(const RigDescription& rig, const RigClip& clip) {
  const auto offsets = RigBindOffsets(rig);
  std::string text = "# Written by riggen: the clip " + clip.name + " of the rig " + rig.name + ".\nframes " +
                     std::to_string(clip.frames) + "\n";
  // Joints without curves get a full channel too, repeating their bind place in every frame.
  for (int j = 0; j < kRigJoints; ++j) {
    text += "channel XgmDecompAnimChannel - " + std::string(kRigJointNames[j]) + " Joint\n";
    for (int f = 0; f < clip.frames; ++f) {
      // Time starts at 0, so a clip of 15 frames ends on the sample at 14/30 seconds.
      const double t = double(f) / kRigFramesPerSecond;
      double values[6] = {0, 0, 0, 0, 0, 0};
      for (const RigCurve& curve : clip.curves)
        if (curve.joint == j)
          values[curve.axis] += curve.Value(t);
      // About x first, then y, then z.
      const auto q = QuatMul(AxisTurn(2, values[2]), QuatMul(AxisTurn(1, values[1]), AxisTurn(0, values[0])));
      text += "sample";
      // The bind offsets are already scaled, so only the curves' moves are multiplied here: at
      // scale 2, hips at 100 with a ty of 3 come to 106.
      AppendNumbers(text, q[0], q[1], q[2], q[3], offsets[size_t(j)][0] + values[3] * rig.scale,
                    offsets[size_t(j)][1] + values[4] * rig.scale, offsets[size_t(j)][2] + values[5] * rig.scale, 1);
      text += '\n';
    }
  }
  return text;
}

bool GenerateRig(std::istream& in, RigOutputs& outputs, std::string& error) {
  RigDescription rig;
  // On failure, outputs keeps whatever it held before.
  if (!ParseRigDescription(in, rig, error))
    return false;
  outputs.model = RigModelText(rig);
  outputs.skin = RigSkinText(rig);
  // The caller may reuse outputs, and clips are appended, so the old ones must go first.
  outputs.clips.clear();
  for (const RigClip& clip : rig.clips)
    outputs.clips.emplace_back(clip.name, RigClipText(rig, clip));
  return true;
}

} // namespace vixtools
