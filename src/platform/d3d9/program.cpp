#include "platform/d3d9/program.h"

#include <cstring>

#include "platform/d3d9/device.h"
#include "platform/d3d9/gl_state.h"

namespace plat::gfx {

namespace {

const char kVertexPrelude[] = R"(
#define main vix_main
#line 1
)";

// Clip space of the layer (y up, depth 0..1) to OpenGL's, with rows counted
// from the top of every target.
const char kVertexEpilogue[] = R"(
#undef main
void main() {
  vix_main();
  gl_Position = vec4(gl_Position.x, -gl_Position.y, 2.0 * gl_Position.z - gl_Position.w, gl_Position.w);
}
)";

const char kFragmentPrelude[] = R"(
layout(location = 0) out vec4 vix_FragColor0;
#define vix_FragColor vix_FragColor0
uniform int vix_AlphaFunc;
uniform float vix_AlphaRef;
uniform bool vix_PointSprite;
vec2 vix_SpriteCoord(vec2 tc) { return vix_PointSprite ? gl_PointCoord : tc; }
#define main vix_main
#line 1
)";

// The alpha test: the alpha as a byte against the reference byte. Only the
// variant that draws with the test enabled discards: a program that can
// discard costs the rasteriser more on every state change. The comparison
// functions 0 to 7 (never, less, equal, less or equal, greater, not equal,
// greater or equal, always) are sets of the three outcomes: bit 0 passes
// "less", bit 1 "equal", bit 2 "greater"; any other value passes all. The
// test picks the outcome's bit instead of choosing among the eight
// comparisons: a software rasteriser would work out every case of a choice
// for every pixel.
const char kFragmentEpilogue[] = R"(
#undef main
#ifndef VIX_ALPHA_TEST
void main() { vix_main(); }
#else
void main() {
  vix_main();
  float a = floor(clamp(vix_FragColor0.a, 0.0, 1.0) * 255.0 + 0.5);
  int outcome = a < vix_AlphaRef ? 1 : (a == vix_AlphaRef ? 2 : 4);
  if (uint(vix_AlphaFunc) <= 7u && (vix_AlphaFunc & outcome) == 0) discard;
}
#endif
)";

// A body may carry a version line of its own; the prelude supplies it.
std::string WithoutVersion(std::string_view body) {
  std::string out(body);
  size_t at = 0;
  while ((at = out.find("#version", at)) != std::string::npos) {
    out.replace(at, 2, "//");
  }
  return out;
}

// Attributes, declared only when the body names them: inputs that exist cost
// the vertex stage even when nothing reads them.
std::string Attributes(std::string_view body) {
  std::string s;
  for (int loc = 0; loc < kAttributeCount; ++loc) {
    const char* name = AttributeName(loc);
    if (body.find(name) != std::string::npos) {
      s += "layout(location = " + std::to_string(loc) + ") in vec4 " + name + ";\n";
    }
  }
  return s;
}

// Outputs for render targets 1..3, declared only when the body writes them:
// outputs that exist cost the rasteriser even when nothing reads them.
std::string ExtraOutputs(std::string_view body) {
  std::string s;
  for (char i = '1'; i <= '3'; ++i) {
    std::string name = std::string("vix_FragColor") + i;
    if (body.find(name) != std::string::npos) {
      s += std::string("layout(location = ") + i + ") out vec4 " + name + ";\n";
    }
  }
  return s;
}

std::string Source(uint32_t variant, const char* prelude, std::string_view body, const char* epilogue) {
  std::string s = "#version 330 core\n";
  s += prelude == kFragmentPrelude ? ExtraOutputs(body) : Attributes(body);
  s += variant & Program::kFlat ? "#define vix_shade flat\n" : "#define vix_shade smooth\n";
  if (variant & Program::kAlphaTest) {
    s += "#define VIX_ALPHA_TEST 1\n";
  }
  s += prelude;
  s += WithoutVersion(body);
  s += "\n";
  s += epilogue;
  return s;
}

GLuint CompileStage(GLenum stage, const std::string& src, std::string* messages) {
  GLuint sh = glCreateShader(stage);
  const char* text = src.c_str();
  glShaderSource(sh, 1, &text, nullptr);
  glCompileShader(sh);
  GLint ok = 0, len = 0;
  glGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
  glGetShaderiv(sh, GL_INFO_LOG_LENGTH, &len);
  if (len > 1 && messages) {
    std::string log(static_cast<size_t>(len), '\0');
    glGetShaderInfoLog(sh, len, nullptr, log.data());
    log.resize(std::strlen(log.c_str()));
    *messages += stage == GL_VERTEX_SHADER ? "vertex program: " : "fragment program: ";
    *messages += log;
  }
  if (!ok) {
    glDeleteShader(sh);
    return 0;
  }
  return sh;
}

UniformType TypeOf(GLenum t, uint32_t* components, bool* isInt) {
  *isInt = false;
  switch (t) {
  case GL_FLOAT: *components = 1; return UniformType::Float;
  case GL_FLOAT_VEC2: *components = 2; return UniformType::Vec2;
  case GL_FLOAT_VEC3: *components = 3; return UniformType::Vec3;
  case GL_FLOAT_VEC4: *components = 4; return UniformType::Vec4;
  case GL_FLOAT_MAT2: *components = 4; return UniformType::Mat2;
  case GL_FLOAT_MAT3: *components = 9; return UniformType::Mat3;
  case GL_FLOAT_MAT4: *components = 16; return UniformType::Mat4;
  default: break;
  }
  *isInt = true;
  switch (t) {
  case GL_INT: *components = 1; return UniformType::Int;
  case GL_INT_VEC2: *components = 2; return UniformType::IVec2;
  case GL_INT_VEC3: *components = 3; return UniformType::IVec3;
  case GL_INT_VEC4: *components = 4; return UniformType::IVec4;
  case GL_BOOL: *components = 1; return UniformType::Bool;
  case GL_SAMPLER_2D: *components = 1; return UniformType::Sampler2D;
  case GL_SAMPLER_CUBE: *components = 1; return UniformType::SamplerCube;
  case GL_SAMPLER_3D: *components = 1; return UniformType::Sampler3D;
  default: *components = 1; return UniformType::Other;
  }
}

bool IsBuiltin(const std::string& name) {
  return name == "vix_AlphaFunc" || name == "vix_AlphaRef" || name == "vix_PointSprite";
}

} // namespace

Program::Program(Device* device, std::string vertexBody, std::string fragmentBody)
    : Resource(device), mVertexBody(vertexBody.data(), vertexBody.size()),
      mFragmentBody(fragmentBody.data(), fragmentBody.size()) {}

Program::~Program() {
  if (Attached()) {
    FreeGpu();
  }
}

void Program::FreeGpu() {
  mDevice->ForgetProgram(this);
  mDevice->MakeCurrent();
  for (Variant& v : mVariants) {
    if (v.name) {
      mDevice->Gl().ForgetProgram(v.name);
      glDeleteProgram(v.name);
      v.name = 0;
    }
  }
}

bool Program::GlSources(uint32_t glName, std::string* vertex, std::string* fragment) const {
  for (uint32_t vi = 0; vi < kVariants; ++vi) {
    if (glName != 0 && mVariants[vi].name == glName) {
      *vertex = Source(vi, kVertexPrelude, mVertexBody, kVertexEpilogue);
      *fragment = Source(vi, kFragmentPrelude, mFragmentBody, kFragmentEpilogue);
      return true;
    }
  }
  return false;
}

bool Program::Build(uint32_t vi, std::string* messages) {
  GLuint vs = CompileStage(GL_VERTEX_SHADER, Source(vi, kVertexPrelude, mVertexBody, kVertexEpilogue), messages);
  GLuint fs = CompileStage(GL_FRAGMENT_SHADER, Source(vi, kFragmentPrelude, mFragmentBody, kFragmentEpilogue), messages);
  if (!vs || !fs) {
    if (vs) {
      glDeleteShader(vs);
    }
    if (fs) {
      glDeleteShader(fs);
    }
    return false;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  glDetachShader(p, vs);
  glDetachShader(p, fs);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0, len = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  glGetProgramiv(p, GL_INFO_LOG_LENGTH, &len);
  if (len > 1 && messages) {
    std::string log(static_cast<size_t>(len), '\0');
    glGetProgramInfoLog(p, len, nullptr, log.data());
    log.resize(std::strlen(log.c_str()));
    *messages += "link: ";
    *messages += log;
  }
  if (!ok) {
    glDeleteProgram(p);
    return false;
  }

  Variant& v = mVariants[vi];
  v.name = p;
  v.builtins.alphaFunc = glGetUniformLocation(p, "vix_AlphaFunc");
  v.builtins.alphaRef = glGetUniformLocation(p, "vix_AlphaRef");
  v.builtins.pointSprite = glGetUniformLocation(p, "vix_PointSprite");
  // Values no upload can equal, so the first draw sends them.
  v.builtins.lastAlphaFunc = ~0u;
  v.builtins.lastAlphaRef = ~0u;
  v.builtins.lastPointSprite = ~0u;

  if (vi == 0) {
    GLint count = 0;
    glGetProgramiv(p, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
      char name[256];
      GLint size = 0;
      GLenum type = 0;
      glGetActiveUniform(p, static_cast<GLuint>(i), sizeof name, nullptr, &size, &type, name);
      std::string n = name;
      if (n.size() > 3 && n.compare(n.size() - 3, 3, "[0]") == 0) {
        n.resize(n.size() - 3);
      }
      if (IsBuiltin(n)) {
        continue;
      }
      Slot s;
      s.type = TypeOf(type, &s.components, &s.isInt);
      s.size = static_cast<uint32_t>(size);
      s.data.assign(static_cast<size_t>(s.components) * s.size, 0);
      for (int& l : s.location) {
        l = -1;
      }
      s.location[0] = glGetUniformLocation(p, name);
      mSlots.push_back(std::move(s));
      mUniforms.push_back(UniformInfo{HeapString(n.data(), n.size()), mSlots.back().type, static_cast<uint32_t>(size)});
    }
  } else {
    for (size_t i = 0; i < mSlots.size(); ++i) {
      std::string n(mUniforms[i].name.data(), mUniforms[i].name.size());
      if (mSlots[i].size > 1) {
        n += "[0]";
      }
      mSlots[i].location[vi] = glGetUniformLocation(p, n.c_str());
    }
  }
  // Every stored value goes to the new program at its first draw (the linker
  // leaves all uniforms zero, as the store starts).
  v.uploaded.assign(mSlots.size(), 0);
  for (size_t i = 0; i < mSlots.size(); ++i) {
    if (mSlots[i].version != 0) {
      v.dirty = true;
    }
  }
  return true;
}

int Program::FindUniform(const char* name) const {
  if (!name) {
    return -1;
  }
  for (size_t i = 0; i < mUniforms.size(); ++i) {
    if (mUniforms[i].name == name) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

void Program::SetFloats(int handle, const float* values, uint32_t count) {
  if (handle < 0 || static_cast<size_t>(handle) >= mSlots.size() || !values) {
    return;
  }
  Slot& s = mSlots[static_cast<size_t>(handle)];
  if (s.isInt) {
    return;
  }
  if (count > s.data.size()) {
    count = static_cast<uint32_t>(s.data.size());
  }
  if (std::memcmp(s.data.data(), values, count * 4u) == 0 && s.version != 0) {
    return;
  }
  std::memcpy(s.data.data(), values, count * 4u);
  ++s.version;
  for (Variant& v : mVariants) {
    v.dirty = true;
  }
}

void Program::SetInts(int handle, const int32_t* values, uint32_t count) {
  if (handle < 0 || static_cast<size_t>(handle) >= mSlots.size() || !values) {
    return;
  }
  Slot& s = mSlots[static_cast<size_t>(handle)];
  if (!s.isInt) {
    return;
  }
  if (count > s.data.size()) {
    count = static_cast<uint32_t>(s.data.size());
  }
  if (std::memcmp(s.data.data(), values, count * 4u) == 0 && s.version != 0) {
    return;
  }
  std::memcpy(s.data.data(), values, count * 4u);
  ++s.version;
  for (Variant& v : mVariants) {
    v.dirty = true;
  }
}

void Program::Upload(Variant& v, uint32_t vi) {
  for (size_t i = 0; i < mSlots.size(); ++i) {
    Slot& s = mSlots[i];
    if (v.uploaded[i] == s.version) {
      continue;
    }
    v.uploaded[i] = s.version;
    GLint loc = s.location[vi];
    if (loc < 0) {
      continue;
    }
    const float* f = reinterpret_cast<const float*>(s.data.data());
    const GLint* n = reinterpret_cast<const GLint*>(s.data.data());
    GLsizei size = static_cast<GLsizei>(s.size);
    switch (s.type) {
    case UniformType::Float: glUniform1fv(loc, size, f); break;
    case UniformType::Vec2: glUniform2fv(loc, size, f); break;
    case UniformType::Vec3: glUniform3fv(loc, size, f); break;
    case UniformType::Vec4: glUniform4fv(loc, size, f); break;
    case UniformType::Mat2: glUniformMatrix2fv(loc, size, GL_FALSE, f); break;
    case UniformType::Mat3: glUniformMatrix3fv(loc, size, GL_FALSE, f); break;
    case UniformType::Mat4: glUniformMatrix4fv(loc, size, GL_FALSE, f); break;
    case UniformType::IVec2: glUniform2iv(loc, size, n); break;
    case UniformType::IVec3: glUniform3iv(loc, size, n); break;
    case UniformType::IVec4: glUniform4iv(loc, size, n); break;
    default: glUniform1iv(loc, size, n); break;
    }
  }
  v.dirty = false;
}

uint32_t Program::Prepare(uint32_t variant, Builtins** builtins) {
  uint32_t vi = variant & (kVariants - 1);
  if (!mVariants[vi].name && !Build(vi, nullptr)) {
    vi = 0; // a body that does not build in a variant draws as built first
  }
  Variant& v = mVariants[vi];
  mDevice->Gl().UseProgram(v.name);
  if (v.dirty) {
    Upload(v, vi);
  }
  *builtins = &v.builtins;
  return v.name;
}

} // namespace plat::gfx
