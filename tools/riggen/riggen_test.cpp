// riggen's generator: the template's proportions and the descriptions'
// changes to them, the curves and the clips' samples, the outputs of the tool
// and the descriptions it refuses.
#include "rig_outputs.h"

#include "testing/temp_folder.h"
#include "testing/tool_command.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

using namespace vixtools;

constexpr const char* kClips =
    "clip idle 1\nclip walk 1\nclip run 1\nclip jump 1\nclip fall 1\nclip attack 1\nclip hurt 1\nclip die 1\n";

bool Parse(const std::string& text, RigDescription& rig, std::string& error) {
  std::istringstream in(text);
  return ParseRigDescription(in, rig, error);
}

RigDescription Rig(const std::string& text) {
  RigDescription rig;
  std::string error;
  EXPECT_TRUE(Parse(text, rig, error)) << error;
  return rig;
}

// The samples of one joint's channel in an animwrite description: eight
// numbers per frame.
std::vector<std::vector<float>> Samples(const std::string& clip, const std::string& joint) {
  std::istringstream in(clip);
  std::string line;
  std::vector<std::vector<float>> samples;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line.rfind("channel ", 0) == 0)
      inside = line == "channel XgmDecompAnimChannel - " + joint + " Joint";
    else if (inside && line.rfind("sample ", 0) == 0) {
      std::istringstream words(line.substr(7));
      std::vector<float> values;
      float v;
      while (words >> v)
        values.push_back(v);
      samples.push_back(values);
    }
  }
  return samples;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The template stands on the ground: the hips sit over the legs' lengths,
// each limb hangs below its parent, and scale and bone lines move the joints
// below the bone they change.
TEST(Riggen, ProportionsPlaceTheJointsAlongTheTemplate) {
  const RigDescription plain = Rig(std::string("rig a\n") + kClips);
  const auto at = RigBindOffsets(plain);
  EXPECT_EQ(at[1][1], 24 + 22 + 4);
  EXPECT_EQ(at[6][0], 17);   // upperarm_l to the left
  EXPECT_EQ(at[8][0], -17);  // upperarm_r mirrored
  EXPECT_EQ(at[11][1], -24); // shin below the thigh
  EXPECT_EQ(at[6][1], 14);   // the arms hang from the top of the chest

  const RigDescription changed =
      Rig(std::string("rig b\nscale 2\nbone thigh 30 9 9\nbone chest 20 28 14\nspread upperarm 10\n") + kClips);
  const auto moved = RigBindOffsets(changed);
  EXPECT_EQ(moved[1][1], 2 * (30 + 22 + 4));
  EXPECT_EQ(moved[11][1], -60);
  EXPECT_EQ(moved[14][1], -60); // both sides from one name
  EXPECT_EQ(moved[6][1], 40);
  EXPECT_EQ(moved[8][0], -20);
}

// Sine and step curves with their period, amplitude, phase and offset; one
// name for both sides mirrors the turns about y and z.
TEST(Riggen, CurvesFollowTheirFormAndBothSidesMirror) {
  RigCurve sine;
  sine.period = 2, sine.amplitude = 10, sine.phase = 90, sine.offset = 1;
  EXPECT_NEAR(sine.Value(0), 11, 1e-9);
  EXPECT_NEAR(sine.Value(1), -9, 1e-9);
  RigCurve step;
  step.kind = RigCurveKind::kStep;
  step.period = 1, step.amplitude = 5, step.phase = 0;
  EXPECT_EQ(step.Value(0.25), 0);
  EXPECT_EQ(step.Value(0.75), 5);
  step.phase = 180;
  EXPECT_EQ(step.Value(0.25), 5);

  const RigDescription rig = Rig(std::string("rig c\n") + kClips + "sine upperarm rz 1 30 90\nsine upperarm rx 1 30 90\n");
  ASSERT_EQ(rig.clips.back().curves.size(), 4u);
  for (const RigCurve& curve : rig.clips.back().curves) {
    const bool right = curve.joint == 8;
    EXPECT_EQ(curve.amplitude, right && curve.axis == 2 ? -30 : 30) << curve.joint << " " << curve.axis;
  }
}

// A clip has round(seconds x 30) frames of every joint; a turn about x
// shows in the quaternion and the joint keeps its bind place plus the moves.
TEST(Riggen, ClipsSampleEveryJointAtThirtyFramesASecond) {
  const RigDescription rig =
      Rig(std::string("rig d\n") + kClips + "clip swing 0.5\nsine thigh_l rx 2 90 90\nsine hips ty 1 0 0 3\n");
  const std::string text = RigClipText(rig, rig.clips.back());
  EXPECT_NE(text.find("frames 15\n"), std::string::npos);
  for (const char* joint : kRigJointNames)
    EXPECT_EQ(Samples(text, joint).size(), 15u) << joint;
  const auto thigh = Samples(text, "thigh_l");
  ASSERT_EQ(thigh[0].size(), 8u);
  EXPECT_NEAR(thigh[0][0], std::sin(45 * M_PI / 180), 1e-6); // 90 degrees about x at t = 0
  EXPECT_NEAR(thigh[0][3], std::cos(45 * M_PI / 180), 1e-6);
  EXPECT_EQ(thigh[0][4], 7);
  const auto hips = Samples(text, "hips");
  EXPECT_EQ(hips[3][5], 50 + 3);
  EXPECT_EQ(hips[3][3], 1);
}

// Colours become one swatch each in the skin texture; a texture takes their
// place and no skin is written.
TEST(Riggen, ColoursMakeASwatchTextureAndATextureReplacesIt) {
  RigOutputs outputs;
  std::string error;
  std::istringstream coloured(std::string("rig e\ncolour * #102030\ncolour head #ff0000\n") + kClips);
  ASSERT_TRUE(GenerateRig(coloured, outputs, error)) << error;
  EXPECT_EQ(outputs.skin.find("image e_skin 16 8\nrect 0 0 8 8 #102030\nrect 8 0 8 8 #ff0000\n") != std::string::npos,
            true)
      << outputs.skin;
  EXPECT_NE(outputs.model.find("texture ETEXDEST_DIFFUSE e_skin 1 1\n"), std::string::npos);
  EXPECT_EQ(outputs.clips.size(), 8u);

  std::istringstream textured(std::string("rig f\ntexture chars/f_skin\n") + kClips);
  ASSERT_TRUE(GenerateRig(textured, outputs, error)) << error;
  EXPECT_TRUE(outputs.skin.empty());
  EXPECT_NE(outputs.model.find("texture ETEXDEST_DIFFUSE chars/f_skin 1 1\n"), std::string::npos);
}

TEST(Riggen, RefusedDescriptions) {
  const std::string clips = kClips;
  const struct {
    std::string text;
    const char* message;
  } cases[] = {
      {"scale 2\n", "line 1: scale before the rig's name"},
      {"rig a/b\n", "line 1: rig needs a name of letters"},
      {"rig a\nrig b\n", "line 2: the rig is named twice"},
      {"rig a\nclip idle 1\n", "line 1: the rig has no clip walk"},
      {"rig a\n" + clips + "clip ../up 1\n", "line 10: the clip name ../up is refused"},
      {"rig a\n" + clips + "clip idle 1\n", "line 10: the clip idle is given twice (line 2)"},
      {"rig a\n" + clips + "clip long 61\n", "line 10: a clip has 1 to 1800 frames"},
      {"rig a\n" + clips + "clip short 0.01\n", "line 10: a clip has 1 to 1800 frames"},
      {"rig a\nsine head rx 1 1 0\n" + clips, "line 2: sine before any clip"},
      {"rig a\n" + clips + "sine tail rx 1 1 0\n", "line 10: the skeleton has no joint tail"},
      {"rig a\n" + clips + "step head rw 1 1 0\n", "line 10: the axis rw is none of rx ry rz tx ty tz"},
      {"rig a\n" + clips + "sine head rx 0 1 0\n", "line 10: the period must be above 0"},
      {"rig a\n" + clips + "sine head rx 1 nan 0\n", "line 10: sine needs a joint, an axis"},
      {"rig a\n" + clips + "sine head rx 1 1 0 x\n", "line 10: the offset x is not a number"},
      {"rig a\nbone shin 10 0 4\n" + clips, "line 2: bone needs a length of 0 or more, a width and a depth above 0"},
      {"rig a\nspread forearm 4\n" + clips, "line 2: only the upper arms and thighs have a spread"},
      {"rig a\ncolour head red\n" + clips, "line 2: colour needs a colour #rrggbb"},
      {"rig a\ncolour tail #ffffff\n" + clips, "line 2: the skeleton has no joint tail"},
      {"rig a\ntexture ../skins/a\n" + clips, "line 2: the texture ../skins/a is refused"},
      {"rig a\ntexture /skins/a\n" + clips, "line 2: the texture /skins/a is refused"},
      {"rig a\nscale 0\n" + clips, "line 2: scale needs a number above 0"},
      {"rig a\nwings 2\n" + clips, "line 2: unknown keyword wings"},
      {"rig a\nscale 2 3\n" + clips, "line 2: unexpected 3"},
      {"# nothing\n", "the description names no rig"},
  };
  for (const auto& c : cases) {
    RigDescription rig;
    std::string error;
    EXPECT_FALSE(Parse(c.text, rig, error)) << c.text;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.text << "\n  got: " << error;
  }
}

// The tool writes the model, the skin and one description per clip, the same
// bytes each run; on an error it names the file and line and writes nothing.
TEST(Riggen, TheToolWritesItsDescriptionsTheSameEachRunAndNothingOnError) {
  const vixtest::TempFolder folder;
  const std::string hero = std::string(VIX_TOOLS_DATA) + "/hero.rig";
  std::string errors;
  for (const char* run : {"a", "b"})
    ASSERT_EQ(vixtest::RunToolCommand(std::string(VIX_RIGGEN) + " " + hero + " " + folder / run, folder, errors), 0)
        << errors;
  for (const char* name : {"model.txt", "skin.tex", "idle.txt", "walk.txt", "run.txt", "jump.txt", "fall.txt",
                           "attack.txt", "hurt.txt", "die.txt"}) {
    EXPECT_FALSE(ReadFile(folder / "a/" + name).empty()) << name;
    EXPECT_EQ(ReadFile(folder / "a/" + name), ReadFile(folder / "b/" + name)) << name;
  }
  const std::string bad = folder.Write("bad.rig", "rig bad\n" + std::string(kClips) + "sine head rq 1 1 0\n");
  EXPECT_EQ(vixtest::RunToolCommand(std::string(VIX_RIGGEN) + " " + bad + " " + folder / "c", folder, errors), 1);
  EXPECT_NE(errors.find("ERROR: " + bad + ": line 10: the axis rq"), std::string::npos) << errors;
  EXPECT_FALSE(std::filesystem::exists(folder / "c"));
}

} // namespace
