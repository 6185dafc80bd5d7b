// The engine's built-in effect files parse with the effect parser and hold
// the techniques and parameters their materials look up.
#include "platform/d3dx9/effect_source.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using plat::dxx::EffectSource;
using plat::dxx::ParamClass;
using plat::dxx::ParamType;

std::string DataFile(const std::string& name) {
  return std::string(VIX_TEST_DATA_DIR) + "/../../data/" + name;
}

bool ReadText(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  text = all.str();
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
  std::vector<const char*> techniques;
  std::vector<ParamExpectation> params;
};

class BuiltInEffectFiles : public ::testing::TestWithParam<EffectFileCase> {};

TEST_P(BuiltInEffectFiles, ParseWithTheirTechniquesAndParameters) {
  const EffectFileCase& c = GetParam();
  std::string text;
  ASSERT_TRUE(ReadText(DataFile(c.file), text)) << c.file;
  EffectSource fx;
  std::string messages;
  ASSERT_TRUE(plat::dxx::ParseEffect(text.data(), text.size(), c.file, &fx, &messages)) << messages;
  EXPECT_EQ(messages, "");

  std::vector<std::string> names;
  for (const plat::dxx::TechniqueSource& t : fx.techniques) {
    names.push_back(t.name);
    // One pass with both stages: the materials draw one pass.
    ASSERT_EQ(t.passes.size(), 1u) << t.name;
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
                        {"ColorMap", kObj, ParamType::Texture, 1}}},
        EffectFileCase{"shaders/dx9/fx/solid.fx",
                       {"vtxmodcolor", "vtxcolor", "texcolor", "texvtxcolor", "modcolor", "checker3d",
                        "particle"},
                       {{"MatM", kMat, ParamType::Float, 4},
                        {"MatMV", kMat, ParamType::Float, 4},
                        {"MatP", kMat, ParamType::Float, 4},
                        {"MatMVP", kMat, ParamType::Float, 4},
                        {"modcolor", kVec, ParamType::Float, 4},
                        {"ColorMap", kObj, ParamType::Texture, 1},
                        {"ColorMap2", kObj, ParamType::Texture, 1}}}),
    [](const ::testing::TestParamInfo<EffectFileCase>& info) {
      return std::filesystem::path(info.param.file).stem().string();
    });

TEST(BuiltInEffectFiles, TheNullTargetsShaderFilesExist) {
  for (const char* name : {"ui", "solid", "basic"})
    EXPECT_TRUE(std::filesystem::is_regular_file(DataFile(std::string("shaders/dummy/") + name + ".fxml")))
        << name;
}

} // namespace
