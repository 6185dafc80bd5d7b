// The engine's built-in effect files parse with the effect parser, hold the
// techniques and parameters their materials look up, and their pixel stages
// take the modulation colour from the vertex stage.
#include "platform/d3dx9/effect_source.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using plat::dxx::EffectSource;
using plat::dxx::ParamClass;
using plat::dxx::ParamType;

// Whether `word` stands in `code` as a whole identifier (not as a part of a
// longer name).
bool NamesIdentifier(const std::string& code, const std::string& word) {
  // isalnum is undefined for a negative value, which a plain char outside ASCII may give, hence
  // the cast.
  auto part = [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_'; };
  // The search resumes one character after a rejected hit, so a hit inside a longer name does not
  // hide a later whole one. For modcolor in "vtxmodcolor modcolor", the hit at 3 follows an x and
  // is rejected; the hit at 12 follows a space and ends the text, so it counts.
  for (size_t at = code.find(word); at != std::string::npos; at = code.find(word, at + 1)) {
    const size_t end = at + word.size();
    // The bounds are tested first, so the start and end of the text count as word edges and no
    // character outside it is read.
    if ((at == 0 || !part(code[at - 1])) && (end == code.size() || !part(code[end])))
      return true;
  }
  return false;
}

std::string DataFile(const std::string& name) {
  return std::string(VIX_TEST_DATA_DIR) + "/../../data/" + name;
}

bool ReadText(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  text = all.str();
  // The text is taken straight from the stream's buffer, which leaves the stream's own state as
  // opening left it: false means the file did not open, and text is then empty.
  return bool(in);
}

struct ParamExpectation {
  const char* name;
  ParamClass cls;
  ParamType type;
  uint32_t columns;
};

struct EffectFileCase {
  const char* file;
  // Compared as a whole list, so the order in the file and the count matter.
  std::vector<const char*> techniques;
  // Looked up one by one by name; further parameters in the file do not fail the test.
  std::vector<ParamExpectation> params;
  const char* modulation; // the modulation colour's parameter
};
// GoogleTest finds this by argument lookup and shows the file name for a failing case instead of
// the struct's bytes.
void PrintTo(const EffectFileCase& c, std::ostream* os) { *os << c.file; }

class BuiltInEffectFiles : public ::testing::TestWithParam<EffectFileCase> {
protected:
  // A failed ASSERT returns from this helper only, so the tests call it inside
  // ASSERT_NO_FATAL_FAILURE to stop before they read a half-filled effect.
  void Parse(EffectSource& fx) {
    const EffectFileCase& c = GetParam();
    std::string text;
    ASSERT_TRUE(ReadText(DataFile(c.file), text)) << c.file;
    std::string messages;
    ASSERT_TRUE(plat::dxx::ParseEffect(text.data(), text.size(), c.file, &fx, &messages)) << messages;
    // Success alone is not enough: a parse that leaves any message fails too.
    EXPECT_EQ(messages, "");
  }
};

TEST_P(BuiltInEffectFiles, ParseWithTheirTechniquesAndParameters) {
  const EffectFileCase& c = GetParam();
  EffectSource fx;
  ASSERT_NO_FATAL_FAILURE(Parse(fx));

  std::vector<std::string> names;
  for (const plat::dxx::TechniqueSource& t : fx.techniques) {
    names.push_back(t.name);
    // One pass with both stages: the materials draw one pass.
    ASSERT_EQ(t.passes.size(), 1u) << t.name;
    // The stages are indices into fx.shaders, as the test below uses them, so a negative one names
    // no shader.
    EXPECT_GE(t.passes[0].vertexShader, 0) << t.name;
    EXPECT_GE(t.passes[0].fragmentShader, 0) << t.name;
  }
  EXPECT_EQ(names, std::vector<std::string>(c.techniques.begin(), c.techniques.end()));

  for (const ParamExpectation& want : c.params) {
    const plat::dxx::ParamSource* found = nullptr;
    for (const plat::dxx::ParamSource& p : fx.params)
      if (p.name == want.name)
        found = &p;
    ASSERT_NE(found, nullptr) << want.name;
    EXPECT_EQ(found->cls, want.cls) << want.name;
    EXPECT_EQ(found->type, want.type) << want.name;
    EXPECT_EQ(found->columns, want.columns) << want.name;
  }
}

// A software rasteriser reads a uniform in a pixel shader lane by lane, for
// every pixel, and passes a flat input on for less: no pixel stage reads the
// modulation colour's uniform; those that use it take it from their vertex
// stage's flat output.
TEST_P(BuiltInEffectFiles, ThePixelStagesTakeTheModulationColourFromTheVertexStage) {
  const EffectFileCase& c = GetParam();
  EffectSource fx;
  ASSERT_NO_FATAL_FAILURE(Parse(fx));
  int flat = 0;
  for (const plat::dxx::TechniqueSource& t : fx.techniques) {
    ASSERT_EQ(t.passes.size(), 1u) << t.name;
    const std::string& vs = fx.shaders[size_t(t.passes[0].vertexShader)].code;
    const std::string& fs = fx.shaders[size_t(t.passes[0].fragmentShader)].code;
    // The whole-word test matters here: vModColor, the input the stage may read, contains
    // ModColor, but the v before it makes that hit part of a longer name.
    EXPECT_FALSE(NamesIdentifier(fs, c.modulation)) << t.name;
    if (fs.find("flat in vec4 vModColor") == std::string::npos)
      continue;
    ++flat;
    EXPECT_NE(vs.find("flat out vec4 vModColor"), std::string::npos) << t.name;
    // The match is literal, spaces included: for ui.fx the vertex code must hold "vModColor =
    // ModColor;".
    EXPECT_NE(vs.find(std::string("vModColor = ") + c.modulation + ";"), std::string::npos) << t.name;
  }
  // Without this the test would pass with no flat input checked if no pixel stage declared one,
  // since each round would then skip the checks above.
  EXPECT_GT(flat, 0);
}

constexpr ParamClass kMat = ParamClass::MatrixRows;
constexpr ParamClass kVec = ParamClass::Vector;
constexpr ParamClass kObj = ParamClass::Object;

INSTANTIATE_TEST_SUITE_P(
    UiEffects, BuiltInEffectFiles,
    ::testing::Values(
        EffectFileCase{"shaders/dx9/fx/ui.fx",
                       {"uidev_modcolor", "ui_vtx", "ui_vtxmod", "uicircle", "uitext", "uitextured",
                        "ui_modtex"},
                       {{"mvp", kMat, ParamType::Float, 4},
                        {"ModColor", kVec, ParamType::Float, 4},
                        {"ColorMap", kObj, ParamType::Texture, 1}},
                       "ModColor"},
        EffectFileCase{"shaders/dx9/fx/solid.fx",
                       {"vtxmodcolor", "vtxcolor", "texcolor", "texvtxcolor", "modcolor", "checker3d",
                        "particle"},
                       {{"MatM", kMat, ParamType::Float, 4},
                        {"MatMV", kMat, ParamType::Float, 4},
                        {"MatP", kMat, ParamType::Float, 4},
                        {"MatMVP", kMat, ParamType::Float, 4},
                        {"modcolor", kVec, ParamType::Float, 4},
                        {"ColorMap", kObj, ParamType::Texture, 1},
                        {"ColorMap2", kObj, ParamType::Texture, 1}},
                       "modcolor"},
        EffectFileCase{"shaders/dx9/fx/heightmap_edit.fx",
                       {"skytest"},
                       {{"MatMVP", kMat, ParamType::Float, 4},
                        {"modcolor", kVec, ParamType::Float, 4},
                        {"ColorMap", kObj, ParamType::Texture, 1}},
                       "modcolor"},
        EffectFileCase{"shaders/dx9/fx/basic.fx",
                       {"tek_modcolor", "tek_modcolor_skinned", "tek_lamberttex", "tek_lamberttex_skinned"},
                       {{"modcolor", kVec, ParamType::Float, 4}},
                       "modcolor"}),
    [](const ::testing::TestParamInfo<EffectFileCase>& info) {
      // GoogleTest allows only letters, digits and underscores in a case name, so the path is cut
      // to its stem: shaders/dx9/fx/heightmap_edit.fx gives heightmap_edit.
      return std::filesystem::path(info.param.file).stem().string();
    });

TEST(BuiltInEffectFiles, TheNullTargetsShaderFilesExist) {
  for (const char* name : {"ui", "solid", "basic"})
    EXPECT_TRUE(std::filesystem::is_regular_file(DataFile(std::string("shaders/dummy/") + name + ".fxml")))
        << name;
}

} // namespace
