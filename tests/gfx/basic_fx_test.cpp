// The basic material's effect file as the effect parser reads it: its four
// techniques, the parameters the material binds, shader stages in every pass,
// the lit pixel stage's list of positioned lights and its forms by their count.
#include "platform/d3dx9/effect_source.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace plat::dxx;

// The path climbs two folders from the test data folder to reach data/shaders, so the tests parse
// the effect file kept there and not a copy among the fixtures.
std::string BasicEffectPath() { return std::string(VIX_TEST_DATA_DIR) + "/../../data/shaders/dx9/fx/basic.fx"; }

// GoogleTest builds a new fixture object for each test, so the effect is read and parsed again
// every time and no test sees another's state. A fatal failure in SetUp keeps the test body from
// running on an empty effect.
class BasicEffectTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::ifstream in(BasicEffectPath(), std::ios::binary);
    ASSERT_TRUE(in.good()) << BasicEffectPath();
    std::stringstream text;
    text << in.rdbuf();
    const std::string source = text.str();
    std::string messages;
    ASSERT_TRUE(ParseEffect(source.data(), source.size(), "basic.fx", &effect, &messages)) << messages;
    // A parse can succeed and still leave text in messages; that fails the test too, but as a
    // non-fatal check, so the body still runs.
    EXPECT_EQ(messages, "");
  }

  // Gives a pointer into effect.techniques, good as long as the fixture's effect is unchanged, or
  // null when no technique has the name. Callers assert on it before reading.
  const TechniqueSource* Technique(const std::string& name) const {
    for (const TechniqueSource& t : effect.techniques)
      if (t.name == name)
        return &t;
    return nullptr;
  }

  // Same contract as Technique, over effect.params: the first match by exact name, or null.
  const ParamSource* Find(const std::string& name) const {
    for (const ParamSource& p : effect.params)
      if (p.name == name)
        return &p;
    return nullptr;
  }

  // Passes refer to the rest of this structure by index: their shader numbers point into shaders
  // and formIndex points into params.
  EffectSource effect;
};

TEST_F(BasicEffectTest, FourTechniquesOfOnePassWithBothStages) {
  const char* names[] = {"tek_modcolor", "tek_modcolor_skinned", "tek_lamberttex", "tek_lamberttex_skinned"};
  // Together with the lookups below, the count rules out extra techniques: four distinct names
  // found among four entries leave no room for a fifth or a duplicate.
  ASSERT_EQ(effect.techniques.size(), 4u);
  for (const char* name : names) {
    const TechniqueSource* found = Technique(name);
    ASSERT_NE(found, nullptr) << name;
    ASSERT_EQ(found->passes.size(), 1u) << name;
    const PassSource& pass = found->passes[0];
    // The indices are signed and must be checked before the cast to size_t, which would turn -1
    // into a huge subscript.
    ASSERT_GE(pass.vertexShader, 0) << name;
    ASSERT_GE(pass.fragmentShader, 0) << name;
    const ShaderSource& vs = effect.shaders[size_t(pass.vertexShader)];
    // The expectation comes from the name and works both ways: "tek_lamberttex_skinned" must
    // mention vix_BlendIndices, and "tek_lamberttex" must not.
    const bool skinned = std::string(name).find("skinned") != std::string::npos;
    EXPECT_EQ(vs.code.find("vix_BlendIndices") != std::string::npos, skinned) << name;
    EXPECT_NE(vs.code.find("vix_Position"), std::string::npos) << name;
  }
}

// Which light slots hold lights at a position depends on the light arrays
// alone: the lit techniques' vertex stage lists them once (flat), and their
// pixel stage sums from that list instead of going through the six slots at
// every pixel.
TEST_F(BasicEffectTest, TheLitPixelStageTakesTheListOfPositionedLightsFromTheVertexStage) {
  for (const char* name : {"tek_lamberttex", "tek_lamberttex_skinned"}) {
    const TechniqueSource* found = Technique(name);
    ASSERT_NE(found, nullptr) << name;
    const PassSource& pass = found->passes[0];
    const std::string& vs = effect.shaders[size_t(pass.vertexShader)].code;
    // These are plain text searches, so a change of spacing or spelling in the shader code fails
    // them even if its meaning stays the same.
    EXPECT_NE(vs.find("flat out ivec2 vPositionLights"), std::string::npos) << name;
    EXPECT_NE(vs.find("vPositionLights = PositionLights()"), std::string::npos) << name;
    // One form for each count from 0 to 6; each entry is an index into effect.shaders.
    ASSERT_EQ(pass.fragmentForms.size(), 7u) << name;
    // Starts at 1 because form 0, for no lights, has no sum to look for; the next test covers it.
    for (size_t form = 1; form < pass.fragmentForms.size(); ++form) {
      const std::string& fs = effect.shaders[size_t(pass.fragmentForms[form])].code;
      EXPECT_NE(fs.find("flat in ivec2 vPositionLights"), std::string::npos) << name << " form " << form;
      EXPECT_NE(fs.find("PositionLightSum(vPositionLights,"), std::string::npos) << name << " form " << form;
      EXPECT_EQ(fs.find("LightSlots"), std::string::npos) << name << " form " << form;
    }
  }
}

// The lit techniques pick their pixel stage by NumPositionLights, 0 to 6:
// with no light at a position, one without the per-pixel light term.
TEST_F(BasicEffectTest, TheLitPixelStageIsPickedByTheCountOfLightsAtAPosition) {
  for (const char* name : {"tek_lamberttex", "tek_lamberttex_skinned"}) {
    const TechniqueSource* found = Technique(name);
    ASSERT_NE(found, nullptr) << name;
    const PassSource& pass = found->passes[0];
    ASSERT_GE(pass.formIndex, 0) << name;
    EXPECT_EQ(effect.params[size_t(pass.formIndex)].name, "NumPositionLights") << name;
    ASSERT_EQ(pass.fragmentForms.size(), 7u) << name;
    const std::string& none = effect.shaders[size_t(pass.fragmentForms[0])].code;
    EXPECT_EQ(none.find("PositionLightSum"), std::string::npos) << name;
    EXPECT_EQ(none.find("vWorldPosition"), std::string::npos) << name;
    EXPECT_NE(none.find("vNormalLight"), std::string::npos) << name;
    // Compares shader indices, not their text. Only form 0 has to stand apart; forms 1 to 6 may
    // share a shader among themselves.
    for (size_t form = 1; form < pass.fragmentForms.size(); ++form)
      EXPECT_NE(pass.fragmentForms[form], pass.fragmentForms[0]) << name << " form " << form;
  }
  // The techniques without lighting carry no list of forms, so the light count has nothing to
  // choose between.
  for (const char* name : {"tek_modcolor", "tek_modcolor_skinned"}) {
    const TechniqueSource* found = Technique(name);
    ASSERT_NE(found, nullptr) << name;
    EXPECT_TRUE(found->passes[0].fragmentForms.empty()) << name;
  }
}

TEST_F(BasicEffectTest, TheParametersTheMaterialBinds) {
  // An elements value of 0 marks a parameter that is not an array. A vector is one row with its
  // components as columns, so a three-component one is 1 by 3.
  struct Expected {
    const char* name;
    ParamClass cls;
    ParamType type;
    uint32_t rows, columns;
    uint32_t elements;
  };
  const Expected params[] = {
      {"MatMV", ParamClass::MatrixRows, ParamType::Float, 4, 4, 0},
      {"MatP", ParamClass::MatrixRows, ParamType::Float, 4, 4, 0},
      {"WVPMatrix", ParamClass::MatrixRows, ParamType::Float, 4, 4, 0},
      {"VPMatrix", ParamClass::MatrixRows, ParamType::Float, 4, 4, 0},
      {"WMatrix", ParamClass::MatrixRows, ParamType::Float, 4, 4, 0},
      {"IWMatrix", ParamClass::MatrixRows, ParamType::Float, 4, 4, 0},
      {"VMatrix", ParamClass::MatrixRows, ParamType::Float, 4, 4, 0},
      {"DiffuseMapMatrix", ParamClass::MatrixRows, ParamType::Float, 4, 4, 0},
      {"BoneMatrices", ParamClass::MatrixRows, ParamType::Float, 4, 4, 32},
      {"DiffuseMap", ParamClass::Object, ParamType::Texture, 1, 1, 0},
      {"modcolor", ParamClass::Vector, ParamType::Float, 1, 4, 0},
      {"time", ParamClass::Scalar, ParamType::Float, 1, 1, 0},
      {"WCamLoc", ParamClass::Vector, ParamType::Float, 1, 3, 0},
      {"AmbientLight", ParamClass::Vector, ParamType::Float, 1, 4, 0},
      {"NumDirectionalLights", ParamClass::Scalar, ParamType::Int, 1, 1, 0},
      {"DirectionalLightColor", ParamClass::Vector, ParamType::Float, 1, 4, 6},
      {"DirectionalLightDir", ParamClass::Vector, ParamType::Float, 1, 4, 6},
      {"DirectionalLightPos", ParamClass::Vector, ParamType::Float, 1, 4, 6},
      {"DirectionalAttenA", ParamClass::Vector, ParamType::Float, 1, 4, 6},
      {"DirectionalAttenK", ParamClass::Vector, ParamType::Float, 1, 4, 6},
      {"NumPositionLights", ParamClass::Scalar, ParamType::Int, 1, 1, 0},
  };
  for (const Expected& e : params) {
    const ParamSource* p = Find(e.name);
    ASSERT_NE(p, nullptr) << e.name;
    EXPECT_EQ(p->type, e.type) << e.name;
    // For a texture only the type is compared, so the class and shape given for DiffuseMap in the
    // table are not checked.
    if (e.type == ParamType::Texture)
      continue;
    EXPECT_EQ(p->cls, e.cls) << e.name;
    EXPECT_EQ(p->rows, e.rows) << e.name;
    EXPECT_EQ(p->columns, e.columns) << e.name;
    EXPECT_EQ(p->elements, e.elements) << e.name;
  }
  // The texture reaches the shaders through its sampler.
  const ParamSource* sampler = Find("DiffuseMapSampler");
  ASSERT_NE(sampler, nullptr);
  // The link is by name: samplerTexture holds the name of the texture parameter, which the table
  // above has already shown to exist.
  EXPECT_EQ(sampler->samplerTexture, "DiffuseMap");
}

TEST_F(BasicEffectTest, TheTextureMatrixStartsAsIdentityAndTheModulationColourWhite) {
  const ParamSource* matrix = Find("DiffuseMapMatrix");
  ASSERT_NE(matrix, nullptr);
  ASSERT_EQ(matrix->initial.size(), 16u);
  // In a flat 4 by 4 matrix the diagonal sits at 0, 5, 10 and 15, the multiples of 5: i = 10
  // expects 1, i = 6 expects 0. An identity reads the same by rows or by columns.
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(matrix->initial[size_t(i)], (i % 5 == 0) ? 1.0f : 0.0f) << i;
  const ParamSource* color = Find("modcolor");
  ASSERT_NE(color, nullptr);
  // Comparing whole vectors checks the length as well, so a missing initial value fails here.
  EXPECT_EQ(color->initial, std::vector<float>({1, 1, 1, 1}));
}

} // namespace
