// From a character description to the descriptions the landed writers take:
// the skinned model (a box per joint weighted to it, bind matrices, bounds,
// one material) for modelwrite, the colours' texture for texgen, and one
// animation per clip for animwrite.
#pragma once

#include "rig_description.h"

#include <array>
#include <istream>
#include <string>
#include <utility>
#include <vector>

namespace vixtools {

struct RigOutputs {
  std::string model;                                      // modelwrite description
  std::string skin;                                       // texgen description; empty with a texture
  std::vector<std::pair<std::string, std::string>> clips; // clip name, animwrite description
};

// Each joint's place relative to its parent in the bind pose, in units.
std::array<std::array<double, 3>, kRigJoints> RigBindOffsets(const RigDescription& rig);

std::string RigModelText(const RigDescription& rig);
std::string RigSkinText(const RigDescription& rig);
std::string RigClipText(const RigDescription& rig, const RigClip& clip);

// Every output of a description; false with "line N: ..." when it cannot be
// read.
bool GenerateRig(std::istream& in, RigOutputs& outputs, std::string& error);

} // namespace vixtools
