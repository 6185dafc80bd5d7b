/*
 * Checks the effect-file parser on source text held in memory, with no graphics device.
 * ParseEffect fills an EffectSource with lists of parameters, shaders, shader arrays and
 * techniques, and writes warnings and errors into a string; the tests compare both with expected
 * values. Passes refer to shaders and index parameters by their position in those lists, so
 * expected numbers such as 1 or 2 follow from the order of declaration in the text. Each test
 * parses into its own EffectSource and shares nothing but the two constant sample texts, whose
 * order and line breaks several expectations depend on.
 */
#include "platform/d3dx9/effect_source.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace plat::dxx;
using plat::gfx::RenderState;
using plat::gfx::SamplerState;

namespace {

// The text begins right after the raw string's opening bracket, so its comment is the first line
// and mvp stands on the second, as a check below expects. Adding, removing or reordering a
// parameter or shader here shifts the indices and counts in three tests. Mixed spellings such as
// magfilter and TRUE are deliberate input: state names and values are matched without regard to
// case.
const char kEffect[] = R"FX(// two techniques over one set of parameters
float4x4 mvp : WORLDVIEWPROJECTION < string UIName = "Transform"; int Order = 2; >;
float4 ModColor : MODCOLOR = { 1, 0.5, 0.25, 1 };
float Scale = 2.5;
float3 LightDir[2] : LIGHTDIR;
bool Lit = true;
int Count = 3;
string Note = "hello";
texture ColorMap < string ResourceName = "rock.dds"; >;
sampler2D ColorSampler = sampler_state {
  Texture = <ColorMap>;
  MinFilter = Linear; magfilter = point; AddressU = Clamp; BorderColor = 0xFF00FF00;
};

glsl Common { vec4 Tint(vec4 c) { return c * ModColor; } }

vertex_shader VsMain {
  /* braces in comments } and strings "}" do not count */
  out vec2 uv;
  void main() { uv = vix_TexCoord0.xy; gl_Position = mvp * vix_Position; }
}

fragment_shader PsMain {
  in vec2 uv;
  void main() { vix_FragColor = Tint(texture(ColorSampler, uv)); }
}

technique first < string Kind = "plain"; >
{
  pass p0 < string tessor_rq_sortpass = "post"; string tessor_rq_sortoffset = "12abc"; >
  {
    VertexShader = VsMain;
    PixelShader = PsMain;
    CullMode = None;
    ZWriteEnable = false;
    AlphaBlendEnable = TRUE;
    SrcBlend = SrcAlpha;
    DestBlend = InvSrcAlpha;
    AlphaRef = 128;
    PointSize = 4.5;
  }
  pass
  {
  }
}

technique second
{
  pass only { VertexShader = VsMain; FragmentShader = PsMain; }
}
)FX";

// The parameters are looked up by index throughout, so the fixed order checked first is what gives
// the later checks their meaning.
TEST(D3dx9EffectParse, ParametersKeepDeclarationOrderAndDetails) {
  EffectSource fx;
  std::string messages;
  ASSERT_TRUE(ParseEffect(kEffect, std::strlen(kEffect), "sample.fx", &fx, &messages)) << messages;
  EXPECT_EQ(messages, "");
  // A fatal check, because the loop and the lines after it index up to fx.params[8]; with a
  // shorter list they would read outside the vector.
  ASSERT_EQ(fx.params.size(), 9u);
  const char* names[] = {"mvp", "ModColor", "Scale", "LightDir", "Lit", "Count", "Note", "ColorMap", "ColorSampler"};
  for (size_t i = 0; i < 9; ++i)
    EXPECT_EQ(fx.params[i].name, names[i]);

  const ParamSource& mvp = fx.params[0];
  EXPECT_EQ(mvp.semantic, "WORLDVIEWPROJECTION");
  EXPECT_EQ(mvp.cls, ParamClass::MatrixRows);
  EXPECT_EQ(mvp.rows, 4u);
  EXPECT_EQ(mvp.columns, 4u);
  // A parameter remembers the line of its declaration, counted from 1.
  EXPECT_EQ(mvp.line, 2);
  ASSERT_EQ(mvp.annotations.size(), 2u);
  EXPECT_EQ(mvp.annotations[0].name, "UIName");
  EXPECT_EQ(mvp.annotations[0].type, ParamType::String);
  EXPECT_EQ(mvp.annotations[0].text, "Transform");
  EXPECT_EQ(mvp.annotations[1].type, ParamType::Int);
  // An int annotation also keeps its value in the float field number; its type field is what tells
  // it from a float one. A string annotation uses text instead.
  EXPECT_EQ(mvp.annotations[1].number, 2.0f);

  // Vectors take their component count from columns: float4 gives 4. The initial values are
  // compared exactly, which works because 1, 0.5 and 0.25 have exact float forms.
  EXPECT_EQ(fx.params[1].cls, ParamClass::Vector);
  EXPECT_EQ(fx.params[1].columns, 4u);
  EXPECT_EQ(fx.params[1].initial, (std::vector<float>{1, 0.5f, 0.25f, 1}));
  EXPECT_EQ(fx.params[2].cls, ParamClass::Scalar);
  EXPECT_EQ(fx.params[2].initial, (std::vector<float>{2.5f}));
  EXPECT_EQ(fx.params[3].elements, 2u);
  // LightDir has no initialiser, yet its storage is full size: 2 elements of 3 components give 6
  // floats.
  EXPECT_EQ(fx.params[3].initial.size(), 6u);
  EXPECT_EQ(fx.params[4].type, ParamType::Bool);
  // Initial values are floats whatever the declared type: true is held as 1.0 and the int 3 as
  // 3.0.
  EXPECT_EQ(fx.params[4].initial[0], 1.0f);
  EXPECT_EQ(fx.params[5].initial[0], 3.0f);
  EXPECT_EQ(fx.params[6].type, ParamType::String);
  // A string parameter's value goes to text, without its quotes.
  EXPECT_EQ(fx.params[6].text, "hello");
  EXPECT_TRUE(fx.params[7].IsTexture());
  EXPECT_EQ(fx.params[7].annotations[0].text, "rock.dds");

  const ParamSource& sampler = fx.params[8];
  EXPECT_EQ(sampler.type, ParamType::Sampler2D);
  EXPECT_EQ(sampler.samplerTexture, "ColorMap");
  // The block assigns five things but lists four states: Texture is kept apart, by name, in
  // samplerTexture. The states keep the order in which they were written, which the indices below
  // rely on.
  ASSERT_EQ(sampler.samplerStates.size(), 4u);
  EXPECT_EQ(sampler.samplerStates[0].state, SamplerState::MinFilter);
  // A filter name is already turned into the number of the device's enum, as a 32-bit word; the
  // same goes for the address mode below.
  EXPECT_EQ(sampler.samplerStates[0].value, static_cast<uint32_t>(plat::gfx::TextureFilter::Linear));
  EXPECT_EQ(sampler.samplerStates[1].value, static_cast<uint32_t>(plat::gfx::TextureFilter::Point));
  EXPECT_EQ(sampler.samplerStates[2].value, static_cast<uint32_t>(plat::gfx::TextureAddress::Clamp));
  EXPECT_EQ(sampler.samplerStates[3].value, 0xFF00FF00u);
}

// A pixel stage picked per draw from an array of forms by an int parameter.
const char kForms[] = R"FX(
int Lights;
float Scale;
int Mode = 1;
vertex_shader V { void main() { gl_Position = vix_Position; } }
fragment_shader Plain { void main() { vix_FragColor = vec4(1.0); } }
fragment_shader Lit { void main() { vix_FragColor = vec4(Scale); } }
PixelShader Forms[3] = { Plain, Lit, Lit };
technique picked { pass { VertexShader = V; PixelShader = (Forms[Mode]); } }
technique fixed { pass { VertexShader = V; PixelShader = (Forms[Lights]); PixelShader = Lit; } }
)FX";

TEST(D3dx9EffectParse, ShadersAndTechniques) {
  EffectSource fx;
  std::string messages;
  ASSERT_TRUE(ParseEffect(kEffect, std::strlen(kEffect), "sample.fx", &fx, &messages)) << messages;
  // The glsl block counts as a shader too, so the list is Common at 0, VsMain at 1 and PsMain at
  // 2. The passes checked further down refer to these positions.
  ASSERT_EQ(fx.shaders.size(), 3u);
  EXPECT_EQ(fx.shaders[0].kind, ShaderKind::Common);
  // The block's code is kept as written, comments included. The comment holds two closing braces;
  // had either been taken for the end of the block, the gl_Position line searched for next would
  // be cut off.
  EXPECT_NE(fx.shaders[1].code.find("braces in comments } and strings \"}\""), std::string::npos);
  EXPECT_NE(fx.shaders[1].code.find("gl_Position = mvp * vix_Position;"), std::string::npos);
  EXPECT_EQ(fx.shaders[2].kind, ShaderKind::Fragment);

  ASSERT_EQ(fx.techniques.size(), 2u);
  const TechniqueSource& first = fx.techniques[0];
  EXPECT_EQ(first.name, "first");
  EXPECT_EQ(first.annotations[0].text, "plain");
  ASSERT_EQ(first.passes.size(), 2u);
  const PassSource& p0 = first.passes[0];
  EXPECT_EQ(p0.name, "p0");
  // Indices into fx.shaders, not counts per kind: VsMain is 1 because the common block comes
  // before it.
  EXPECT_EQ(p0.vertexShader, 1);
  EXPECT_EQ(p0.fragmentShader, 2);
  ASSERT_EQ(p0.annotations.size(), 2u);
  // The text looks partly numeric but stays a string, with nothing trimmed or converted.
  EXPECT_EQ(p0.annotations[1].text, "12abc");
  // The pass makes nine assignments; the two that name shaders become the indices above, and the
  // other seven are states in the order written.
  ASSERT_EQ(p0.states.size(), 7u);
  EXPECT_EQ(p0.states[0].state, RenderState::CullMode);
  EXPECT_EQ(p0.states[0].value, static_cast<uint32_t>(plat::gfx::Cull::None));
  EXPECT_EQ(p0.states[1].state, RenderState::ZWriteEnable);
  EXPECT_EQ(p0.states[1].value, 0u);
  EXPECT_EQ(p0.states[2].value, 1u);
  EXPECT_EQ(p0.states[3].value, static_cast<uint32_t>(plat::gfx::Blend::SrcAlpha));
  EXPECT_EQ(p0.states[4].value, static_cast<uint32_t>(plat::gfx::Blend::InvSrcAlpha));
  // Whole-number states are stored as the number itself, while PointSize, a float state, is stored
  // as the bit pattern of 4.5f. A reader of value has to know which kind of state it holds.
  EXPECT_EQ(p0.states[5].value, 128u);
  EXPECT_EQ(p0.states[6].value, plat::gfx::FloatBits(4.5f));
  const PassSource& unnamed = first.passes[1];
  EXPECT_EQ(unnamed.name, "");
  // -1 stands for no shader. An empty pass is valid because it gives neither stage; giving just
  // one of them is an error, as the error cases show.
  EXPECT_EQ(unnamed.vertexShader, -1);
  EXPECT_EQ(fx.techniques[1].passes[0].name, "only");
  // FragmentShader and PixelShader are two spellings of the same assignment: this pass uses the
  // first, p0 the second, and both end up at shader 2.
  EXPECT_EQ(fx.techniques[1].passes[0].fragmentShader, 2);
}

// The shaders are V at 0, Plain at 1 and Lit at 2, so the array { Plain, Lit, Lit } is stored as
// 1, 2, 2; a form may be listed more than once.
TEST(D3dx9EffectParse, APixelShaderArrayListsTheFormsAPassPicksByAnIntParameter) {
  EffectSource fx;
  std::string messages;
  ASSERT_TRUE(ParseEffect(kForms, std::strlen(kForms), "forms.fx", &fx, &messages)) << messages;
  // The raw string opens with a line break, so its first line is empty and the technique fixed
  // falls on the tenth. The text is accepted in spite of the warning.
  EXPECT_EQ(messages, "forms.fx(10): warning: fragment shader given twice; the last one is used\n");
  ASSERT_EQ(fx.shaderArrays.size(), 1u);
  EXPECT_EQ(fx.shaderArrays[0].name, "Forms");
  EXPECT_EQ(fx.shaderArrays[0].shaders, (std::vector<int>{1, 2, 2}));
  const PassSource& picked = fx.techniques[0].passes[0];
  EXPECT_EQ(picked.fragmentForms, (std::vector<int>{1, 2, 2}));
  EXPECT_EQ(picked.formIndex, 2); // Mode
  // With an array, fragmentShader holds the first form, not the one the index starts at: Mode
  // begins as 1, which would pick forms[1], shader 2, but the value here is 1.
  EXPECT_EQ(picked.fragmentShader, 1);
  // A plain pixel shader given after the array replaces it.
  const PassSource& fixed = fx.techniques[1].passes[0];
  EXPECT_TRUE(fixed.fragmentForms.empty());
  // Replacing the array clears the index parameter as well, so -1 together with an empty form list
  // marks a pass with one fixed pixel shader.
  EXPECT_EQ(fixed.formIndex, -1);
  EXPECT_EQ(fixed.fragmentShader, 2);
  // The array is no uniform of the programs.
  EXPECT_EQ(GlslUniformDeclarations(fx), "uniform int Lights;\nuniform float Scale;\nuniform int Mode;\n");
}

// Nine parameters give seven uniforms: the string Note and the texture ColorMap have no
// declaration, while the sampler that reads the texture does. Semantics, annotations and initial
// values are dropped, and array sizes are kept. The message pointer is null here; the sample gives
// no messages.
TEST(D3dx9EffectParse, UniformDeclarations) {
  EffectSource fx;
  ASSERT_TRUE(ParseEffect(kEffect, std::strlen(kEffect), "sample.fx", &fx, nullptr));
  EXPECT_EQ(GlslUniformDeclarations(fx),
            "uniform mat4 mvp;\nuniform vec4 ModColor;\nuniform float Scale;\nuniform vec3 LightDir[2];\n"
            "uniform bool Lit;\nuniform int Count;\nuniform sampler2D ColorSampler;\n");
}

TEST(D3dx9EffectParse, ErrorsNameTheLine) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Each text is otherwise well formed, so that the named fault is the first one met; the array
  // cases declare V, F and n for that reason. The int cases lie outside -2147483648 to 2147483647:
  // 2147483648 is over by one, and -3e9 is too low.
  const Case cases[] = {
      {"float a;\nfloat a;", "t.fx(2): error: parameter 'a' declared twice\n"},
      {"float4 c = {1,2,3,4,5};", "t.fx(1): error: too many initial values for 'c' (5 for 4)\n"},
      {"half x;", "t.fx(1): error: unknown type or keyword 'half'\n"},
      {"float x\n", "t.fx(2): error: expected ';' after the parameter declaration, found the end of the file\n"},
      {"float x[0];", "t.fx(1): error: array size must be a whole number from 1 to 65536\n"},
      {"string s[2];", "t.fx(1): error: only numeric parameters may be arrays\n"},
      {"float x < half y = 1; >;", "t.fx(1): error: annotation type must be string, bool, int or float, not 'half'\n"},
      {"float x < string y = 1; >;", "t.fx(1): error: string annotation 'y' takes a quoted text\n"},
      {"float x < string y = \"a; >;", "t.fx(1): error: string not closed on its line\n"},
      {"/* open\n\n", "t.fx(1): error: comment not closed\n"},
      {"vertex_shader V {\n void main() {\n", "t.fx(1): error: shader block not closed\n"},
      {"technique t { pass { CullMode = Sideways; } }", "t.fx(1): error: bad value 'Sideways' for pass state CullMode\n"},
      {"technique t {\n pass { Wobble = 1; } }", "t.fx(2): error: unknown pass state 'Wobble'\n"},
      {"technique t { pass { VertexShader = Nope; } }", "t.fx(1): error: unknown shader 'Nope'\n"},
      {"vertex_shader V { }\ntechnique t { pass { VertexShader = V; } }",
       "t.fx(2): error: a pass needs both a vertex and a fragment shader, or neither\n"},
      {"fragment_shader F { }\ntechnique t { pass { VertexShader = F; PixelShader = F; } }",
       "t.fx(2): error: 'F' is not a vertex_shader block\n"},
      {"sampler2D s = sampler_state { Texture = <nothing>; };", "t.fx(1): error: unknown texture parameter 'nothing'\n"},
      {"float f;\nsampler2D s = sampler_state {\n Texture = <f>; };", "t.fx(3): error: 'f' is not a texture parameter\n"},
      {"texture t; sampler s = sampler_state { Texture = t; MinFilter = Cubic; };",
       "t.fx(1): error: bad value 'Cubic' for sampler state MinFilter\n"},
      {"technique a { pass { } }\ntechnique a { pass { } }", "t.fx(2): error: technique 'a' declared twice\n"},
      {"technique a { pass p { } pass p { } }", "t.fx(1): error: pass 'p' declared twice in technique 'a'\n"},
      {"float vix_x;", "t.fx(1): error: parameter names may not start with 'vix_' or 'gl_'\n"},
      {"float x = @;", "t.fx(1): error: unexpected character '@'\n"},
      {"float x = \x01;", "t.fx(1): error: unexpected byte 0x01\n"},
      {"technique t { pass { AlphaRef = 1.5; } }", "t.fx(1): error: bad value '1.5' for pass state AlphaRef\n"},
      {"int i = 4000000000;", "t.fx(1): error: initial value of 'i' does not fit an int\n"},
      {"int i[2] = { 1, -3e9 };", "t.fx(1): error: initial value of 'i' does not fit an int\n"},
      {"float x < int n = 2147483648; >;", "t.fx(1): error: annotation 'n' does not fit an int\n"},
      // Pixel shader arrays and the pass state that picks from one.
      {"fragment_shader F { }\nPixelShader A[2] = { F };", "t.fx(2): error: pixel shader array 'A' of 2 forms lists 1\n"},
      {"fragment_shader F { }\nPixelShader A[0] = { F };", "t.fx(2): error: array size must be a whole number from 1 to 65536\n"},
      {"fragment_shader F { }\nPixelShader A[1] = { };", "t.fx(2): error: expected a fragment_shader name, found '}'\n"},
      {"vertex_shader V { }\nPixelShader A[1] = { V };", "t.fx(2): error: 'V' is not a fragment_shader block\n"},
      {"PixelShader A[1] = { F };", "t.fx(1): error: unknown shader 'F'\n"},
      {"fragment_shader F { }\nPixelShader A[1] = { F }", "t.fx(2): error: expected ';' after the pixel shader array, found the end of the file\n"},
      {"float A;\nfragment_shader F { }\nPixelShader A[1] = { F };", "t.fx(3): error: 'A' declared twice\n"},
      {"fragment_shader F { }\nPixelShader A[1] = { F };\nint A;", "t.fx(3): error: parameter 'A' declared twice\n"},
      {"int i; vertex_shader V { } fragment_shader F { }\ntechnique t { pass { VertexShader = V; PixelShader = (B[i]); } }",
       "t.fx(2): error: unknown pixel shader array 'B'\n"},
      {"vertex_shader V { } fragment_shader F { } PixelShader A[1] = { F };\n"
       "technique t { pass { VertexShader = V; PixelShader = (A[n]); } }",
       "t.fx(2): error: unknown parameter 'n'\n"},
      {"float n; vertex_shader V { } fragment_shader F { } PixelShader A[1] = { F };\n"
       "technique t { pass { VertexShader = V; PixelShader = (A[n]); } }",
       "t.fx(2): error: the index 'n' is not an int parameter\n"},
      {"int n[2]; vertex_shader V { } fragment_shader F { } PixelShader A[1] = { F };\n"
       "technique t { pass { VertexShader = V; PixelShader = (A[n]); } }",
       "t.fx(2): error: the index 'n' is not an int parameter\n"},
      {"int n; vertex_shader V { } fragment_shader F { } PixelShader A[1] = { F };\n"
       "technique t { pass { VertexShader = V; PixelShader = (A[n]; } }",
       "t.fx(2): error: expected ')' after the pixel shader form, found ';'\n"},
      {"int n; vertex_shader V { } fragment_shader F { } PixelShader A[1] = { F };\n"
       "technique t { pass { VertexShader = V; PixelShader = (A[1]); } }",
       "t.fx(2): error: expected an int parameter as the index, found '1'\n"},
      {"int n; vertex_shader V { } fragment_shader F { } PixelShader A[1] = { F };\n"
       "technique t { pass { PixelShader = (A[n]); } }",
       "t.fx(2): error: a pass needs both a vertex and a fragment shader, or neither\n"},
      {"int n; vertex_shader V { } fragment_shader F { } PixelShader A[1] = { F };\n"
       "technique t { pass { VertexShader = (A[n]); PixelShader = F; } }",
       "t.fx(2): error: expected a state value, found '('\n"},
  };
  // The checks do not stop the loop, so one run shows every case that differs, with its source
  // text printed beside it.
  for (const Case& c : cases) {
    EffectSource fx;
    std::string messages;
    EXPECT_FALSE(ParseEffect(c.text, std::strlen(c.text), "t.fx", &fx, &messages)) << c.text;
    EXPECT_EQ(messages, c.message) << c.text;
  }
}

// Warnings go into the same string as errors, but the call still returns true, so a caller that
// wants them has to look at the string after success as well.
TEST(D3dx9EffectParse, WarningsDoNotFail) {
  const char text[] = "vertex_shader V { }\nfragment_shader F { }\nfragment_shader G { }\n"
                      "technique t { pass { VertexShader = V; PixelShader = F;\n ZEnable = true; ZEnable = false; } }\n"
                      "technique empty { }\n";
  EffectSource fx;
  std::string messages;
  ASSERT_TRUE(ParseEffect(text, std::strlen(text), "w.fx", &fx, &messages));
  EXPECT_EQ(messages, "w.fx(5): warning: pass state ZEnable given twice; the last value is used\n"
                      "w.fx(6): warning: technique 'empty' has no passes\n"
                      "w.fx(3): warning: shader 'G' is not used by any pass\n");
  const char unused[] = "fragment_shader F { }\nPixelShader A[1] = { F };\n";
  // Emptied so that the next comparison sees the second parse alone. The same fx is passed again,
  // still filled from the first text, and nothing of that, such as shader G, may show up in the
  // new messages.
  messages.clear();
  ASSERT_TRUE(ParseEffect(unused, std::strlen(unused), "w.fx", &fx, &messages));
  // Being listed in an array is enough use for F: only the array is reported. A text with no
  // technique at all is accepted too.
  EXPECT_EQ(messages, "w.fx(2): warning: pixel shader array 'A' is not used by any pass\n");
}

TEST(D3dx9EffectParse, TruncatedInputNeverReadsPastTheEnd) {
  // Every prefix of a valid file either parses or fails with a message.
  for (const char* text : {kEffect, kForms}) {
    const size_t n = std::strlen(text);
    // Starts at 0, so empty input is covered, where data() may even be null; the full text is left
    // out, as other tests parse it. Every cut parses again from the start, so the time grows with
    // the square of the sample's length.
    for (size_t cut = 0; cut < n; ++cut) {
      std::vector<char> copy(text, text + cut); // exact size: ASan catches over-reads
      EffectSource fx;
      std::string messages;
      // Either result is accepted, as a cut can fall just after a complete declaration. A failure
      // without an error line is not: the caller would have no reason to show.
      if (!ParseEffect(copy.data(), copy.size(), "cut.fx", &fx, &messages)) {
        EXPECT_NE(messages.find(": error: "), std::string::npos) << cut;
      }
    }
  }
}

TEST(D3dx9EffectParse, NumbersInEveryForm) {
  const char text[] = "float4 a = { -1.5, 2e2, .25f, 0x10 };\nfloat b = -3;\nbool c = 2;\nint d = 7.9;";
  EffectSource fx;
  std::string messages;
  ASSERT_TRUE(ParseEffect(text, std::strlen(text), "n.fx", &fx, &messages)) << messages;
  // In order: a sign, an exponent (2e2 is 200), a leading point with an f suffix, and hexadecimal
  // (0x10 is 16).
  EXPECT_EQ(fx.params[0].initial, (std::vector<float>{-1.5f, 200.0f, 0.25f, 16.0f}));
  EXPECT_EQ(fx.params[1].initial[0], -3.0f);
  // Any non-zero number makes a bool true and is stored as 1, not as the 2 that was written.
  EXPECT_EQ(fx.params[2].initial[0], 1.0f);
  // A fraction given to an int parameter is cut off, not rounded: 7.9 becomes 7. Pass states are
  // stricter, as AlphaRef = 1.5 is an error.
  EXPECT_EQ(fx.params[3].initial[0], 7.0f);
}

} // namespace
