// The FX material: Init from the model data's texts (attributes, shader,
// artist and engine parameters, techniques), its stops, the block and pass
// protocol and the bind modes counted at a recording target. Shaders are the
// test effects under tests/data/shaders/dx, compiled by the Direct3D target.
#include "fxmat_support.h"

#include "../testing/death.h"
#include "vix/gfx/renderer/rendercontext.h"
#include "vix/lev2/gfx/fxshader.h"
#include "vix/lev2/gfx/gfxenv.h"
#include "vix/lev2/gfx/gfxmaterial_fx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <sstream>

namespace {

using namespace vix::lev2;
using vix::TVector4;
using vixtest::FxArtistParams;
using vixtest::FxRecordingTarget;

// Fixture for the tests of Init and of the block and pass calls. Its artist values are members, so
// they are destroyed after the materials a test declares in its body. FxMaterialDeathTest is the
// same class under a second name, because GoogleTest runs suites whose names end in DeathTest
// before the others.
class FxMaterialTest : public vixtest::GfxTest {
protected:
  // The base fixture is set up first, and the material shaders are chosen before a test body can
  // call Init.
  void SetUp() override {
    GfxTest::SetUp();
    vixtest::UseFxMaterialShaders();
  }

  // Init on a material named `name` with the texts and a few artist values.
  void Make(GfxMaterialFx& material, const char* name, const std::string& shader,
            const std::string& technique, const std::string& list = "",
            const std::string& source = "") {
    // The name has to be set before Init, which prints it in its binding lines, as in "[material
    // lambert]".
    material.SetName(vix::AddPooledString(name));
    // Empty lists leave no table entries: the InitReadsTheModelTexts case without lists expects
    // neither vertexAttributeList nor vertexAttributeSource.
    artists.AddMaterialTexts(material, shader, technique, list, source);
    // Artist values go in before Init, because Init is what joins them by name to the shader's
    // parameters.
    artists.Add(material, "tint", TVector4<float>(0, 0, 1, 1));
    artists.Add(material, "gloss", 0.5f);
    artists.Add(material, "ghost", 1.0f); // no shader parameter of this name
    // No target is passed: these tests need the effect's records and techniques, and drawing is
    // replaced by a recording target.
    material.Init(nullptr);
  }

  FxArtistParams artists;
};
using FxMaterialDeathTest = FxMaterialTest;

// "name/semantic/mode/enabled" of every table entry, in table order.
std::string FxTestTableText(const GfxMaterialFx& material) {
  // Reads each entry's instance without a null check, so it is meant for a material after Init. An
  // artist value bound without a semantic gives "tint//2/1": empty semantic, mode 2, enabled.
  std::ostringstream text;
  for (const auto& entry : material.GetParameters()) {
    const FxParamInstance* instance = entry.second->GetInstance();
    // The position is above zero once something has been written, so the separating space is left
    // out before the first entry only.
    text << (text.tellp() > 0 ? " " : "") << entry.first << "/" << instance->mSemantic << "/"
         << instance->miBindMode << "/" << entry.second->IsEnabled();
  }
  return text.str();
}

// "name,type,source,usage" of every attribute, separated by ";".
std::string FxTestAttributeText(const GfxMaterialFx& material) {
  // Each attribute ends with ";", so a material without attributes gives an empty string. An
  // attribute without a source keeps its empty field, as in "uv,f2,,TEXCOORD0;".
  std::string text;
  for (const FxVertexAttribute& a : material.GetVertexAttributes())
    text += a.mName + "," + a.mType + "," + a.mSource + "," + a.mUsage + ";";
  return text;
}

// The looked-up techniques: base, skinned, skinned shadow, pick, skinned pick.
std::string FxTestTechniques(const GfxMaterialFx& material) {
  // The text is five characters long whatever was found, so a letter's place tells which lookup
  // failed: "B--P-" means base and pick only.
  std::string text;
  text += material.GetBaseTechnique() ? "B" : "-";
  text += material.GetSkinnedTechnique() ? "S" : "-";
  text += material.GetSkinnedShadowTechnique() ? "H" : "-";
  text += material.GetPickTechnique() ? "P" : "-";
  text += material.GetSkinnedPickTechnique() ? "K" : "-";
  return text;
}

// Covers what holds before Init: registration, defaults, and parameter texts that can already be
// read from the table.
TEST_F(FxMaterialTest, ClassDefaultsAndParameterTable) {
  GfxMaterialFx material;
  EXPECT_EQ(GfxMaterialFx::GetClassStatic()->Name(), vix::ConstString("MaterialFx"));
  EXPECT_EQ(GfxMaterialFx::GetClassStatic()->Parent(), GfxMaterial::GetClassStatic());
  // Creates the object through the registry by its registered name, which tests name and factory
  // together; the unique_ptr deletes it.
  std::unique_ptr<vix::rtti::ICastable> made(
      vix::rtti::Class::FindClass(vix::ConstString("MaterialFx"))->CreateObject());
  EXPECT_NE(dynamic_cast<GfxMaterialFx*>(made.get()), nullptr);
  EXPECT_EQ(material.GetNumPasses(), 1);
  EXPECT_EQ(material.RefRasterState().GetShadeModel(), ESHADEMODEL_SMOOTH);
  EXPECT_EQ(material.RefRasterState().GetDepthTest(), EDEPTHTEST_LEQUALS);
  EXPECT_EQ(material.GetEffect(), nullptr);

  artists.Add<std::string>(material, "technique", "lit");
  artists.Add(material, "gloss", 0.25f);
  EXPECT_EQ(material.GetParameterText("technique"), "lit");
  EXPECT_EQ(material.GetParameterText("gloss"), "0.25");
  // Asking for a name that is not in the table gives an empty text and does not stop the program.
  EXPECT_EQ(material.GetParameterText("absent"), "");
  EXPECT_EQ((*material.GetParameters().begin()).first, "gloss"); // name order
}

// The parameter table holds one entry per name, so a second "gloss" stops the program and does not
// replace 0.25.
TEST_F(FxMaterialDeathTest, ANameTwiceStops) {
  GfxMaterialFx material;
  artists.Add(material, "gloss", 0.25f);
  EXPECT_DEATH(artists.Add(material, "gloss", 0.5f),
               vixtest::AssertMessage(vix::detail::kSingleKeyLutMessage));
}

TEST_F(FxMaterialTest, InitReadsTheModelTexts) {
  // Entries that match no shader parameter (description, technique, ghost) show 3/0: 3 is the
  // default mode of a new instance, and 0 means disabled. Bound artist values have mode 2. Engine
  // parameters have mode 1 for modColor and time and mode 3 for the matrices, with semantics in
  // lower case.
  const std::string lambert_table =
      "description//3/0 ghost//3/0 gloss//2/1 modColor/modcolor/1/1 "
      "modelView/worldview/3/1 mvp/worldviewprojection/3/1 technique//3/0 "
      "time/reltime/1/1 tint//2/1";
  // The same artist "gloss" is 2/1 in the lambert table and 3/0 here, because binding depends on
  // the effect having a parameter of that name.
  const std::string quad_table = "description//3/0 ghost//3/0 gloss//3/0 "
                                 "mvp/worldviewprojection/3/1 technique//3/0 tint//2/1";
  struct Case {
    const char* what;
    const char* shader; // as the description names it
    const char* technique;
    const char* list;
    const char* source;
    const char* loaded; // the shader's asset name
    const char* attributes;
    std::string table; // without the two attribute-list entries
    const char* techniques;
  } cases[] = {
      {"plain name, two attributes, mixed-case semantics", "fxmat_lambert", "lit",
       "{position}{float3}{unused}{POSITION} junk {colour}{ubyte4}{unused}{COLOR0}",
       "{vtx.pos}{color:vtx.colcolor:}", "data://shaders/dx/fxmat_lambert",
       "position,float3,vtx.pos,POSITION;colour,ubyte4,vtx.col,COLOR0;",
       lambert_table + " viewIT/viewinversetranspose/3/1", "BSHPK"},
      {"URL name, three attributes, fewer sources", "data://shaders/dx/fxmat_quad", "flat",
       "{p}{f3}{x}{POSITION}{uv}{f2}{x}{TEXCOORD0}{c}{u4}{x}{COLOR0}", "{uv:uv0}",
       "data://shaders/dx/fxmat_quad", "p,f3,uv0,POSITION;uv,f2,,TEXCOORD0;c,u4,,COLOR0;",
       quad_table, "B--P-"},
      {"no attribute lists", "fxmat_quad", "pick", "", "", "data://shaders/dx/fxmat_quad", "",
       quad_table, "B--P-"},
      {"one attribute, sources without prefixes", "fxmat_lambert", "litSkinned",
       "{n}{f3}{x}{NORMAL}", "{uv:color:normal}", "data://shaders/dx/fxmat_lambert",
       "n,f3,normal,NORMAL;", lambert_table + " viewIT/viewinversetranspose/3/1", "B--PK"},
  };
  // Every case but the third adds both lists.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case has its own values and material. The material is declared second and so is
    // destroyed first, before the values added to it.
    FxArtistParams params;
    GfxMaterialFx material;
    material.SetName(vix::AddPooledString("lambert"));
    params.AddMaterialTexts(material, c.shader, c.technique, c.list, c.source);
    params.Add(material, "tint", TVector4<float>(0, 0, 1, 1));
    params.Add(material, "gloss", 0.5f);
    params.Add(material, "ghost", 1.0f);
    material.Init(nullptr);
    // ASSERT and not EXPECT, because the next line follows this pointer; a failure here also skips
    // the remaining cases.
    ASSERT_NE(material.GetEffect(), nullptr);
    EXPECT_STREQ(material.GetEffect()->GetName().c_str(), c.loaded);
    // Every four braced tokens make one attribute from the first, second and fourth; text outside
    // braces, like "junk", is skipped. Sources are matched by position, not by name: with
    // "{uv:uv0}" the first attribute "p" gets uv0 and "uv" gets none. The "uv:", "color:" and
    // "normal:" style prefixes are cut wherever they stand, so "{color:vtx.colcolor:}" gives
    // vtx.col and "{uv:color:normal}" gives normal.
    EXPECT_EQ(FxTestAttributeText(material), c.attributes);
    std::string table = c.table;
    // The list texts are themselves parameters without a match in the shader, hence 3/0. A
    // non-empty list stands for both, as the rows fill them together.
    if (*c.list != 0)
      table += " vertexAttributeList//3/0 vertexAttributeSource//3/0";
    // Entries sort by name: put the expected ones in the same order.
    std::istringstream words(table);
    // Splits at white space, which works because no entry contains a space.
    std::vector<std::string> sorted{std::istream_iterator<std::string>(words), {}};
    // Whole entries are compared, yet the result is name order: "/" sorts before digits and
    // letters, so a name that begins another still comes first. Capitals sort before small
    // letters, which puts modColor ahead of modelView.
    std::sort(sorted.begin(), sorted.end());
    std::string expected;
    for (const std::string& word : sorted)
      expected += (expected.empty() ? "" : " ") + word;
    EXPECT_EQ(FxTestTableText(material), expected);
    // With the lambert effect "lit" gives BSHPK but "litSkinned" gives B--PK: the skinned and
    // shadow lookups depend on the technique named in the model data, while the two pick lookups
    // do not.
    EXPECT_EQ(FxTestTechniques(material), c.techniques);
  }
}

// Follows one Init through its printed lines and then through the records it keeps, compared by
// address with those the effect returns.
TEST_F(FxMaterialTest, InitRemembersTheSwitchesAndBindsByName) {
  GfxMaterialFx material;
  // Capturing has to start before Make, since the lines are printed during Init; GetCapturedStdout
  // ends it and gives the output back.
  testing::internal::CaptureStdout();
  Make(material, "lambert", "fxmat_lambert", "lit");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("FxShader: ModelFXParameterInstance to FX shader [material lambert] "
                     "[ParamInstName tint] BOUND !\n"),
            std::string::npos);
  EXPECT_EQ(out.find("[ParamInstName ghost] BOUND"), std::string::npos);
  // An artist value without a shader parameter is still listed, with its null pointer printed as
  // eight zeros.
  EXPECT_NE(out.find("<FX> ArtistParam ghost plath 00000000\n"), std::string::npos);
  // The address differs from run to run, so the search stops before it.
  EXPECT_NE(out.find("<FX> ArtistParam tint plath "), std::string::npos);

  FxShader* shader = material.GetEffect();
  EXPECT_EQ(material.GetBonesSwitch(), shader->FindParam("bones"));
  EXPECT_EQ(material.GetSkinnedSwitch(), shader->FindParam("skinned"));
  EXPECT_EQ(material.GetPickSwitch(), shader->FindParam("picking"));
  EXPECT_EQ(material.GetShadowRecieverSwitch(), shader->FindParam("receiver"));
  EXPECT_EQ(material.GetShadowCasterSwitch(), shader->FindParam("caster"));
  // Equal pointers mean that the instance refers to the effect's own record and not to a copy.
  EXPECT_EQ(material.FindParameter("tint")->GetInstance()->mpParameter, shader->FindParam("tint"));
  EXPECT_EQ(material.FindParameter("mvp")->GetInstance()->mpParameter, shader->FindParam("mvp"));
  EXPECT_EQ(material.FindParameter("ghost")->GetInstance()->mpParameter, nullptr);
  // The switches are kept apart from the table: "bones" is reached by GetBonesSwitch and has no
  // entry of its own.
  EXPECT_EQ(material.FindParameter("bones"), nullptr);
  EXPECT_EQ(material.FindParameter("diffuse"), nullptr);
  EXPECT_EQ(material.GetBaseTechnique(), shader->FindTechnique("lit"));
  EXPECT_EQ(material.GetSkinnedPickTechnique(), shader->FindTechnique("skinned_pick"));
}

// Texts that cannot be parsed stop the program, unlike a shader that does not load, which only
// fails Init.
TEST_F(FxMaterialDeathTest, MalformedModelTextsStop) {
  // Each row is malformed in one way: six tokens leave a remainder of 2 when divided by 4, and the
  // two descriptions lack one or both ends of the shader tag.
  struct Case {
    const char* what;
    const char* description;
    const char* list;
    std::string stop;
  } cases[] = {
      {"attribute list not in fours", "quibshader<fxmat_quad>", "{a}{b}{c}{d}{e}{f}",
       vixtest::AssertCondition("(inumtoks%4) == 0")},
      {"no shader tag", "fxmat_quad", "",
       vixtest::AssertCondition("iposb!=std::string::npos && ipose!=std::string::npos")},
      {"no closing bracket", "quibshader<fxmat_quad", "",
       vixtest::AssertCondition("iposb!=std::string::npos && ipose!=std::string::npos")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The block runs in the death test's child process, so the stop does not end the loop and no
    // material is left behind in the parent.
    VIXTEST_EXPECT_DEATH_WITH_OUTPUT(
        {
          FxArtistParams params;
          GfxMaterialFx material;
          params.Add<std::string>(material, "description", c.description);
          params.Add<std::string>(material, "technique", "flat");
          if (*c.list != 0)
            params.Add<std::string>(material, "vertexAttributeList", c.list);
          material.Init(nullptr);
        },
        c.stop);
  }
}

// Model data naming a shader that cannot be had, or an artist parameter in
// the place of one the engine binds, fails the material's Init with an
// "ERROR: " line naming the material; the program goes on.
TEST_F(FxMaterialTest, ShadersThatDoNotLoadAndClashingParametersFailInit) {
  // All the texts in "lines" must be found in the output, but each is searched for from the start,
  // so their order is not tested.
  struct Case {
    const char* what;
    const char* description;
    const char* artist; // an extra artist parameter, or null
    std::vector<std::string> lines;
  } cases[] = {
      {"missing shader", "quibshader<fxmat_absent>", nullptr,
       {"ERROR: FX material <m>: its shader <data://shaders/dx/fxmat_absent> did not load"}},
      {"shader name leaving its folder", "quibshader<../secret>", nullptr,
       {"../secret", "ERROR: FX material <m>: its shader <data://shaders/dx/../secret> did not load"}},
      {"absolute shader name", "quibshader</etc/secret>", nullptr, {"ERROR: FX material <m>: its shader"}},
      {"artist parameter named like an engine one", "quibshader<fxmat_quad>", "mvp",
       {"ERROR: FX material <m>: artist parameter <mvp> has the name of the shader's parameter of semantic "
        "<WorldViewProjection>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FxArtistParams params;
    GfxMaterialFx material;
    material.SetName(vix::AddPooledString("m"));
    params.Add<std::string>(material, "description", c.description);
    params.Add<std::string>(material, "technique", "flat");
    // Must precede Init: the clash arises because the effect's "mvp" would need an engine entry
    // under a name that the artist value already holds. The message quotes the semantic as the
    // effect spells it, while the table holds it in lower case.
    if (c.artist != nullptr)
      params.Add(material, c.artist, TVector4<float>(1, 0, 0, 1));
    testing::internal::CaptureStdout();
    material.Init(nullptr);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(material.InitFailed());
    EXPECT_NE(out.find("ERROR: "), std::string::npos) << out;
    for (const std::string& line : c.lines)
      EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    // A failed Init leaves the techniques unset, even in the clash case, whose effect does contain
    // "flat".
    EXPECT_EQ(material.GetBaseTechnique(), nullptr);
  }
  // Failure belongs to the single material: after four failed ones, another over fxmat_quad still
  // initializes in the same process.
  GfxMaterialFx good;
  Make(good, "good", "fxmat_quad", "flat");
  EXPECT_FALSE(good.InitFailed());
}

// Over records filled by hand, as from a compiled effect: the same binding
// of artist and engine parameters and the same clash as Init's.
TEST_F(FxMaterialTest, InitOnEffectBindsOverTheGivenRecords) {
  // Declared before both materials, so that it outlives them; they keep its address as their
  // effect.
  FxShader effect;
  // The first element spells out std::pair so that the list's type can be deduced. "mvp" has a
  // semantic and gets an engine value; "tint" has none and waits for an artist value.
  for (auto [name, semantic] : {std::pair{"mvp", "WorldViewProjection"}, {"tint", ""}}) {
    auto* param = new FxShaderParam;
    param->mParameterName = name;
    param->mParameterSemantic = semantic;
    effect.AddParam(param);
  }
  auto* flat = new FxShaderTechnique;
  flat->mTechniqueName = "flat";
  effect.AddTechnique(flat);

  GfxMaterialFx good;
  good.SetName(vix::AddPooledString("good"));
  artists.Add<std::string>(good, "technique", "flat");
  artists.Add(good, "tint", TVector4<float>(0, 0, 1, 1));
  // The effect comes as the argument, so the material needs no "description" text, only the
  // technique's name.
  good.InitOnEffect(&effect);
  EXPECT_FALSE(good.InitFailed());
  EXPECT_EQ(good.GetEffect(), &effect);
  EXPECT_EQ(good.GetBaseTechnique(), flat);
  EXPECT_EQ(good.FindParameter("tint")->GetInstance()->mpParameter, effect.FindParam("tint"));
  EXPECT_EQ(good.FindParameter("mvp")->GetInstance()->mSemantic, "worldviewprojection");

  // The same effect again, now with an artist value where the engine's belongs; the earlier
  // success has no influence on this failure.
  GfxMaterialFx clash;
  clash.SetName(vix::AddPooledString("clash"));
  artists.Add<std::string>(clash, "technique", "flat");
  artists.Add(clash, "mvp", TVector4<float>(0, 0, 1, 1));
  testing::internal::CaptureStdout();
  clash.InitOnEffect(&effect);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(clash.InitFailed());
  EXPECT_NE(out.find("ERROR: FX material <clash>: artist parameter <mvp>"), std::string::npos) << out;
  EXPECT_EQ(clash.GetBaseTechnique(), nullptr);
}

TEST_F(FxMaterialTest, BlockChoosesThePickTechniqueWhilePicking) {
  GfxMaterialFx material;
  Make(material, "quad", "fxmat_quad", "flat");
  FxRecordingTarget target;
  RenderDrawContext ctx;
  // The 7 is a marker: finding it in both the material and the target shows that the context given
  // to BeginBlock reached each.
  ctx.imat = 7;
  EXPECT_EQ(material.BeginBlock(&target, ctx), 1);
  EXPECT_EQ(target.bound_technique, material.GetBaseTechnique());
  EXPECT_EQ(material.GetDrawContext().imat, 7);
  EXPECT_EQ(target.block_context->imat, 7);
  material.EndBlock(&target);
  // The pick state is read when a block begins, so changing it between blocks switches the
  // technique without another Init.
  target.SetPickState(1);
  material.BeginBlock(&target, ctx);
  EXPECT_EQ(target.bound_technique, material.GetPickTechnique());
  material.EndBlock(&target);
  ASSERT_EQ(target.Count("EndBlock"), 2);
}

// Init accepts an effect without a pick technique; the stop comes only when a block begins with
// the pick state set.
TEST_F(FxMaterialDeathTest, PickingWithoutPickTechniqueStops) {
  GfxMaterialFx material;
  Make(material, "mended", "fxmat_mended", "mended");
  FxRecordingTarget target;
  target.SetPickState(1);
  EXPECT_DEATH(material.BeginBlock(&target, RenderDrawContext()),
               vixtest::AssertCondition("htek != 0"));
}

// The material has had no Init and so has no effect. BeginBlock returns 0 and BeginPass false, and
// the matching End calls may still be made without reaching the target.
TEST_F(FxMaterialTest, WithoutShaderNothingReachesTheTarget) {
  GfxMaterialFx material;
  FxRecordingTarget target;
  EXPECT_EQ(material.BeginBlock(&target, RenderDrawContext()), 0);
  EXPECT_FALSE(material.BeginPass(&target, 0));
  material.EndPass(&target);
  material.EndBlock(&target);
  EXPECT_TRUE(target.calls.empty());
}

TEST_F(FxMaterialTest, PassesStampBindCommitAndEnd) {
  GfxMaterialFx material;
  Make(material, "quad", "fxmat_quad", "flat");
  FxRecordingTarget target;
  // Two steps bring the frame counter to 2, the value expected in the low part of the stamp below.
  target.NextFrame();
  target.NextFrame();
  target.BindMaterial(&material);
  material.BeginBlock(&target, RenderDrawContext());
  // Drops what BindMaterial and BeginBlock recorded, so that the list holds the calls of the pass
  // alone.
  target.calls.clear();
  EXPECT_TRUE(material.BeginPass(&target, 0));
  material.EndPass(&target);
  std::vector<std::string> slots;
  for (const auto& call : target.calls)
    slots.push_back(call.slot);
  // mvp (every pass) and tint (first commit) in name order, then the commit;
  // the pass is ended.
  EXPECT_EQ(slots, (std::vector<std::string>{"BeginPass", "BindParamMatrix", "BindParamFloat4",
                                             "CommitParams", "EndPass"}));
  // Index 2 is tint's call, after BeginPass and the matrix. Gloss and ghost have no parameter in
  // this effect and make no call.
  EXPECT_EQ(target.calls[2].values, (std::vector<float>{0, 0, 1, 1}));
  // The target's index sits from bit 24 upwards and the frame counter below it: index 1 in frame 2
  // would give 16777216 + 2 = 16777218.
  const int stamp = (target.GetTargetIndex() << 24) | 2;
  EXPECT_EQ(material.FindParameter("mvp")->GetInstance()->miStamp, stamp);
  EXPECT_EQ(material.FindParameter("ghost")->GetInstance()->miStamp, stamp); // disabled too
  EXPECT_EQ(target.GetLastCommittedFxMaterial(), &material);
  material.EndBlock(&target);
}

// Counts one parameter of each mode: mvp is bound in every pass, modColor once per frame for a
// material on a target, and tint when its material follows another or starts the frame.
TEST_F(FxMaterialTest, BindModesCountedOverDrawsAndFrames) {
  GfxMaterialFx a, b;
  Make(a, "a", "fxmat_lambert", "lit");
  Make(b, "b", "fxmat_lambert", "lit");
  FxRecordingTarget target, other;
  // Two passes per draw separate "once per pass" from "once per draw": values of modes 1 and 2
  // must not be repeated in the second pass.
  target.passes = 2;
  other.passes = 2;
  const FxShaderParam* tint = a.GetEffect()->FindParam("tint");
  const FxShaderParam* mod = a.GetEffect()->FindParam("modColor");
  const FxShaderParam* mvp = a.GetEffect()->FindParam("mvp");
  // Expecting the same counts in all three frames shows that nothing bound in one frame is taken
  // as still valid in the next.
  for (int frame = 0; frame < 3; ++frame) {
    SCOPED_TRACE(frame);
    target.calls.clear();
    other.calls.clear();
    target.BeginFrame();
    vixtest::FxDrawThrough(&target, &a);
    // The repeated draw of a adds only matrix binds; tint and modColor are still current from the
    // draw before.
    vixtest::FxDrawThrough(&target, &a);
    vixtest::FxDrawThrough(&target, &b);
    vixtest::FxDrawThrough(&target, &a);
    // An instance holds one stamp, so this draw puts the other target's on a's parameters. It
    // comes after the four draws that are counted on the first target.
    vixtest::FxDrawThrough(&other, &a); // another target, same frame counter
    target.EndFrame();
    // Both counters advance together, so the stamps of the two targets differ by index and not by
    // frame.
    target.NextFrame();
    other.NextFrame();
    // Both materials share the shader's parameters: a and b each bind.
    // Every pass: 4 draws of 2 passes.
    EXPECT_EQ(target.Count("BindParamMatrix", mvp), 8);
    // Material values: the first pass of the frame's first draw of a, of b,
    // and of a again after b.
    EXPECT_EQ(target.Count("BindParamFloat4", tint), 3);
    // Frame values: once per material on this target, once on the other.
    EXPECT_EQ(target.Count("BindParamFloat4", mod), 2);
    EXPECT_EQ(other.Count("BindParamFloat4", mod), 1);
    EXPECT_EQ(target.Count("EndPass"), 8);
    // Parameters are committed in each of the 4 x 2 passes, including those where only the
    // matrices were bound.
    EXPECT_EQ(target.Count("CommitParams"), 8);
  }
}

} // namespace
