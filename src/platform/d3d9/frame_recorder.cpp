/*
 * Records one frame of OpenGL work into a GlFrame and writes it to a file. Arm makes a recorder
 * the active one; buffer writes, clears and draws are then reported to it until Present, which
 * finishes the recording, and Result hands over the outcome. Most state is read back from the
 * context at each draw, so these calls need that context current and its state already set up for
 * the draw. Buffers, textures and programs are stored once, on first use, and the commands refer
 * to them by index. The first failure is kept in mError, and from then on no file can come of the
 * frame.
 */
#include "platform/d3d9/frame_recorder.h"

#include <cstring>

#include "platform/d3d9/program.h"

namespace plat::gfx {

// A plain pointer to the recorder still taking calls. The object belongs to sLast, which outlives
// the recording so that Result can still ask about it.
FrameRecorder* FrameRecorder::sActive = nullptr;
std::unique_ptr<FrameRecorder> FrameRecorder::sLast;

namespace {

GLint GetInt(GLenum what) {
  // Only for states of a single value: OpenGL writes as many integers as the state has, and there
  // is room for one here.
  GLint v = 0;
  glGetIntegerv(what, &v);
  return v;
}

uint32_t GetU(GLenum what) { return static_cast<uint32_t>(GetInt(what)); }

uint32_t On(GLenum cap) { return glIsEnabled(cap) ? 1u : 0u; }

bool IsSampler(GLenum type) { return type == GL_SAMPLER_2D || type == GL_SAMPLER_3D || type == GL_SAMPLER_CUBE; }

GLenum SamplerTarget(GLenum type) {
  return type == GL_SAMPLER_3D ? GL_TEXTURE_3D : type == GL_SAMPLER_CUBE ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
}

// The query that gives the texture bound to a target on the active unit; it must cover the same
// three targets as SamplerTarget.
GLenum BindingOf(GLenum target) {
  return target == GL_TEXTURE_3D         ? GL_TEXTURE_BINDING_3D
         : target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_BINDING_CUBE_MAP
                                         : GL_TEXTURE_BINDING_2D;
}

GlFrameRaster ReadRaster() {
  GlFrameRaster r{};
  r.depthTest = On(GL_DEPTH_TEST);
  r.depthFunc = GetU(GL_DEPTH_FUNC);
  r.depthMask = GetU(GL_DEPTH_WRITEMASK);
  r.blend = On(GL_BLEND);
  r.blendSrcRgb = GetU(GL_BLEND_SRC_RGB);
  r.blendDstRgb = GetU(GL_BLEND_DST_RGB);
  r.blendSrcAlpha = GetU(GL_BLEND_SRC_ALPHA);
  r.blendDstAlpha = GetU(GL_BLEND_DST_ALPHA);
  r.blendEqRgb = GetU(GL_BLEND_EQUATION_RGB);
  r.blendEqAlpha = GetU(GL_BLEND_EQUATION_ALPHA);
  r.cull = On(GL_CULL_FACE);
  r.cullFace = GetU(GL_CULL_FACE_MODE);
  r.frontFace = GetU(GL_FRONT_FACE);
  // OpenGL may answer with a front and a back mode, so there is room for two; the first is kept.
  GLint modes[2] = {GL_FILL, GL_FILL};
  glGetIntegerv(GL_POLYGON_MODE, modes);
  r.polygonMode = static_cast<uint32_t>(modes[0]);
  r.stencilTest = On(GL_STENCIL_TEST);
  // These queries answer for front faces; back faces have their own names in OpenGL, which are not
  // read here.
  r.stencilFunc = GetU(GL_STENCIL_FUNC);
  r.stencilRef = GetU(GL_STENCIL_REF);
  r.stencilValueMask = GetU(GL_STENCIL_VALUE_MASK);
  r.stencilFail = GetU(GL_STENCIL_FAIL);
  r.stencilZFail = GetU(GL_STENCIL_PASS_DEPTH_FAIL);
  r.stencilPass = GetU(GL_STENCIL_PASS_DEPTH_PASS);
  r.stencilWriteMask = GetU(GL_STENCIL_WRITEMASK);
  GLboolean mask[4] = {};
  glGetBooleanv(GL_COLOR_WRITEMASK, mask);
  // Red, green, blue and alpha become bits 0 to 3, so writing only red and alpha gives 1 | 8 = 9.
  r.colorMask = (mask[0] ? 1u : 0u) | (mask[1] ? 2u : 0u) | (mask[2] ? 4u : 0u) | (mask[3] ? 8u : 0u);
  r.scissorTest = On(GL_SCISSOR_TEST);
  glGetIntegerv(GL_SCISSOR_BOX, r.scissor);
  glGetIntegerv(GL_VIEWPORT, r.viewport);
  glGetFloatv(GL_DEPTH_RANGE, r.depthRange);
  r.polygonOffsetFill = On(GL_POLYGON_OFFSET_FILL);
  glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &r.offsetFactor);
  glGetFloatv(GL_POLYGON_OFFSET_UNITS, &r.offsetUnits);
  r.programPointSize = On(GL_PROGRAM_POINT_SIZE);
  glGetFloatv(GL_POINT_SIZE, &r.pointSize);
  r.provokingVertex = GetU(GL_PROVOKING_VERTEX);
  r.spriteOrigin = GetU(GL_POINT_SPRITE_COORD_ORIGIN);
  return r;
}

} // namespace

// Arming again discards the earlier recorder together with any outcome not yet collected.
void FrameRecorder::Arm(const std::string& path) {
  sLast.reset(new FrameRecorder(path));
  sActive = sLast.get();
}

bool FrameRecorder::Result(std::string* error) {
  if (!sLast) {
    *error = "no frame recorded";
    return false;
  }
  // The recorder is kept in this case, so the caller can ask again after the next present.
  if (!sLast->mDone) {
    *error = "the frame has not ended (no present)";
    return false;
  }
  *error = sLast->mError;
  const bool written = sLast->mWritten;
  // The outcome is given out once. The error and the flag are copied first because the reset
  // destroys the recorder that holds them.
  sLast.reset();
  return written;
}

void FrameRecorder::Fail(const std::string& why) {
  // Only the first reason is kept, since later failures often follow from it.
  if (mError.empty()) {
    mError = why;
  }
}

// Draws and clears go to the window's back buffer, the framebuffer the first
// of them drew into.
bool FrameRecorder::CheckTarget() {
  GLint fb = GetInt(GL_DRAW_FRAMEBUFFER_BINDING);
  // A negative mTarget means that nothing has been drawn yet; a framebuffer name, 0 for the
  // window's own included, cannot be mistaken for that.
  if (mTarget < 0) {
    mTarget = fb;
  } else if (fb != mTarget) {
    Fail("the frame draws into another target than the back buffer");
  }
  // Also false for an error from before, so Clear and Draw stop recording once anything has
  // failed.
  return mError.empty();
}

void FrameRecorder::ReadBuffer(GLuint name, uint32_t offset, uint32_t bytes, uint8_t* out) {
  // The copy-read binding serves for the read because it plays no part in drawing, and it is put
  // back afterwards for whoever else uses it.
  GLint saved = GetInt(GL_COPY_READ_BUFFER_BINDING);
  glBindBuffer(GL_COPY_READ_BUFFER, name);
  glGetBufferSubData(GL_COPY_READ_BUFFER, offset, bytes, out);
  glBindBuffer(GL_COPY_READ_BUFFER, static_cast<GLuint>(saved));
}

// A buffer's index (+ 1) in the frame; seen first, its whole content as it is.
uint32_t FrameRecorder::BufferIndex(GLuint name) {
  if (name == 0) {
    // 0 stands for no buffer, which is why real indices are handed out one higher.
    return 0;
  }
  auto it = mBuffers.find(name);
  if (it != mBuffers.end()) {
    GLint saved = GetInt(GL_COPY_READ_BUFFER_BINDING);
    glBindBuffer(GL_COPY_READ_BUFFER, name);
    GLint size = 0;
    glGetBufferParameteriv(GL_COPY_READ_BUFFER, GL_BUFFER_SIZE, &size);
    glBindBuffer(GL_COPY_READ_BUFFER, static_cast<GLuint>(saved));
    // The stored bytes were sized on first sight and updates are offsets into them, so a buffer
    // given a new size could no longer be described.
    if (static_cast<size_t>(size) != mFrame.buffers[it->second].bytes.size()) {
      Fail("a buffer changed its size within the frame");
    }
    return it->second + 1;
  }
  GLint saved = GetInt(GL_COPY_READ_BUFFER_BINDING);
  glBindBuffer(GL_COPY_READ_BUFFER, name);
  GLint size = 0;
  glGetBufferParameteriv(GL_COPY_READ_BUFFER, GL_BUFFER_SIZE, &size);
  GlFrameBuffer buffer;
  buffer.bytes.resize(static_cast<size_t>(size));
  if (size > 0) {
    glGetBufferSubData(GL_COPY_READ_BUFFER, 0, size, buffer.bytes.data());
  }
  glBindBuffer(GL_COPY_READ_BUFFER, static_cast<GLuint>(saved));
  uint32_t index = static_cast<uint32_t>(mFrame.buffers.size());
  mFrame.buffers.push_back(std::move(buffer));
  // The map holds the plain index while the return value is one higher, so the first buffer is
  // stored as 0 and returned as 1.
  mBuffers[name] = index;
  return index + 1;
}

// A texture's index (+ 1); seen first, every image of it as it is.
uint32_t FrameRecorder::TextureIndex(GLuint name, GLenum target) {
  if (name == 0) {
    return 0;
  }
  auto it = mTextures.find(name);
  if (it != mTextures.end()) {
    return it->second + 1;
  }
  GLint savedUnit = GetInt(GL_ACTIVE_TEXTURE);
  // Unit 31 lies beyond the 16 units Draw accepts, so binding here does not disturb the textures
  // of the draw being recorded. The state changed below is saved first and restored at the end.
  glActiveTexture(GL_TEXTURE31);
  GLint savedTexture = GetInt(BindingOf(target));
  GLint savedAlignment = GetInt(GL_PACK_ALIGNMENT);
  GLint savedPack = GetInt(GL_PIXEL_PACK_BUFFER_BINDING);
  glBindTexture(target, name);
  // Rows must be packed without padding to match the sizes computed below. With an alignment of 4,
  // a row of 3 one-byte texels would take 4 bytes and the read would run past the vector.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // With a pack buffer bound, OpenGL would take the destination pointer as an offset into that
  // buffer instead of as memory.
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);

  GlFrameTexture t;
  t.target = target;
  glGetTexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, t.swizzle);
  glGetTexParameteriv(target, GL_TEXTURE_BASE_LEVEL, &t.baseLevel);
  glGetTexParameteriv(target, GL_TEXTURE_MAX_LEVEL, &t.maxLevel);
  const GLenum faces[] = {GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_X,
                          GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y,
                          GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z};
  const int faceCount = target == GL_TEXTURE_CUBE_MAP ? 6 : 1;
  for (int face = 0; face < faceCount && mError.empty(); ++face) {
    const GLenum image = target == GL_TEXTURE_CUBE_MAP ? faces[face] : target;
    for (GLint level = 0; level < 16 && mError.empty(); ++level) {
      GLint w = 0, h = 0, d = 0, internal = 0, compressed = 0;
      glGetTexLevelParameteriv(image, level, GL_TEXTURE_WIDTH, &w);
      // A level that does not exist reports a width of 0, which ends the chain for this face.
      if (w <= 0) {
        break;
      }
      glGetTexLevelParameteriv(image, level, GL_TEXTURE_HEIGHT, &h);
      glGetTexLevelParameteriv(image, level, GL_TEXTURE_DEPTH, &d);
      glGetTexLevelParameteriv(image, level, GL_TEXTURE_INTERNAL_FORMAT, &internal);
      glGetTexLevelParameteriv(image, level, GL_TEXTURE_COMPRESSED, &compressed);
      t.internalFormat = static_cast<uint32_t>(internal);
      GlFrameImage im;
      im.target = image;
      im.level = static_cast<uint32_t>(level);
      im.width = static_cast<uint32_t>(w);
      im.height = static_cast<uint32_t>(h);
      im.depth = static_cast<uint32_t>(d > 0 ? d : 1);
      if (compressed) {
        GLint bytes = 0;
        glGetTexLevelParameteriv(image, level, GL_TEXTURE_COMPRESSED_IMAGE_SIZE, &bytes);
        im.compressed = 1;
        im.bytes.resize(static_cast<size_t>(bytes));
        glGetCompressedTexImage(image, level, im.bytes.data());
      } else {
        uint32_t texel = GlFrameTransfer(t.internalFormat, &im.format, &im.type);
        if (texel == 0) {
          Fail("a texture of a format the frame file does not keep");
          // Leaves only the level loop; the face loop then stops on mError. Returning here instead
          // would skip the restoring of the bindings below.
          break;
        }
        // The product is widened to size_t from its first factor, so a large volume does not
        // overflow 32 bits.
        im.bytes.resize(static_cast<size_t>(texel) * im.width * im.height * im.depth);
        glGetTexImage(image, level, im.format, im.type, im.bytes.data());
      }
      t.images.push_back(std::move(im));
    }
  }

  glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(savedPack));
  glPixelStorei(GL_PACK_ALIGNMENT, savedAlignment);
  glBindTexture(target, static_cast<GLuint>(savedTexture));
  glActiveTexture(static_cast<GLenum>(savedUnit));
  uint32_t index = static_cast<uint32_t>(mFrame.textures.size());
  mFrame.textures.push_back(std::move(t));
  mTextures[name] = index;
  return index + 1;
}

// Returns the plain index, not one higher as for buffers and textures. A failure also returns 0,
// which is a valid index, so the caller has to look at mError before using it.
uint32_t FrameRecorder::ProgramIndex(GLuint name, const Program* program) {
  auto it = mPrograms.find(name);
  if (it != mPrograms.end()) {
    return it->second;
  }
  GlFrameProgram p;
  // The shader texts come from the Program object, which must know this GL name; without them the
  // program could not be built again from the file.
  if (!program || !program->GlSources(name, &p.vertex, &p.fragment)) {
    Fail("a program the device did not build");
    return 0;
  }
  ProgramSeen seen;
  GLint count = 0;
  glGetProgramiv(name, GL_ACTIVE_UNIFORMS, &count);
  for (GLint i = 0; i < count; ++i) {
    char text[256];
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(name, static_cast<GLuint>(i), sizeof text, nullptr, &size, &type, text);
    std::string n = text;
    // OpenGL reports an array as name[0]. The suffix is cut so that the elements can be named from
    // the bare name below.
    if (n.size() > 3 && n.compare(n.size() - 3, 3, "[0]") == 0) {
      n.resize(n.size() - 3);
    }
    uint32_t components = GlFrameUniformComponents(type);
    if (components == 0) {
      Fail("uniform " + n + " of a type the frame file does not keep");
      return 0;
    }
    // Every component takes 4 bytes, so an array of 3 elements with 4 components each gets 4 * 4 *
    // 3 = 48 bytes.
    GlFrameUniform u{n, type, static_cast<uint32_t>(size), components * 4 * static_cast<uint32_t>(size)};
    std::vector<GLint> locations;
    // Each element is looked up by its own name, as an array of 3 gives n[0], n[1] and n[2]. An
    // element the linker dropped has location -1, which Draw skips.
    for (GLint e = 0; e < size; ++e) {
      std::string element = size > 1 ? n + "[" + std::to_string(e) + "]" : n;
      locations.push_back(glGetUniformLocation(name, element.c_str()));
    }
    seen.locations.push_back(std::move(locations));
    seen.values.emplace_back(u.bytes);
    // Not known yet, so the first draw records the value even when it equals the zeros stored
    // above.
    seen.known.push_back(false);
    p.uniforms.push_back(std::move(u));
  }
  uint32_t index = static_cast<uint32_t>(mFrame.programs.size());
  mFrame.programs.push_back(std::move(p));
  // mSeen runs parallel to mFrame.programs, one entry for each; both must grow together because
  // Draw uses a single index for the two.
  mSeen.push_back(std::move(seen));
  mPrograms[name] = index;
  return index;
}

// Notes only the range; the bytes are read later, by FlushWrites. The write itself must therefore
// have reached the buffer before the next draw, clear or present is reported.
void FrameRecorder::BufferWritten(GLuint name, uint32_t offset, uint32_t bytes) {
  if (!mDone && bytes > 0) {
    mWrites.push_back({name, offset, bytes});
  }
}

// The writes since the last draw, as the buffers now hold them.
void FrameRecorder::FlushWrites() {
  for (const Write& w : mWrites) {
    uint32_t index = BufferIndex(w.name);
    if (!mError.empty()) {
      break;
    }
    GlFrameUpdate u;
    // BufferIndex gives the index plus one, while an update stores the plain index.
    u.buffer = index - 1;
    u.offset = w.offset;
    u.bytes.resize(w.bytes);
    ReadBuffer(w.name, w.offset, w.bytes, u.bytes.data());
    // A command is a kind and a position in that kind's own list, so the size is taken before the
    // update is appended. Updates pushed here stand ahead of the draw or clear that caused the
    // flush, which keeps the order for playback.
    mFrame.commands.push_back({GlFrameOp::Update, static_cast<uint32_t>(mFrame.updates.size())});
    mFrame.updates.push_back(std::move(u));
  }
  mWrites.clear();
}

void FrameRecorder::Clear(GLbitfield bits) {
  if (mDone || !CheckTarget()) {
    return;
  }
  FlushWrites();
  GlFrameClear c;
  c.bits = bits;
  glGetFloatv(GL_COLOR_CLEAR_VALUE, c.color);
  glGetFloatv(GL_DEPTH_CLEAR_VALUE, &c.depth);
  c.stencil = GetInt(GL_STENCIL_CLEAR_VALUE);
  glGetIntegerv(GL_SCISSOR_BOX, c.scissor);
  mFrame.commands.push_back({GlFrameOp::Clear, static_cast<uint32_t>(mFrame.clears.size())});
  mFrame.clears.push_back(c);
}

void FrameRecorder::Draw(const Program* program, bool indexed, GLenum mode, GLsizei count, GLenum indexType,
                         uintptr_t first, GLint baseVertex) {
  if (mDone || !CheckTarget()) {
    return;
  }
  FlushWrites();
  GlFrameDraw d;
  d.program = ProgramIndex(GetU(GL_CURRENT_PROGRAM), program);
  if (!mError.empty()) {
    return;
  }
  // The reference stays valid through this call because nothing below adds a program; BufferIndex
  // and TextureIndex grow other lists.
  const GlFrameProgram& p = mFrame.programs[d.program];
  ProgramSeen& seen = mSeen[d.program];
  const GLuint name = GetU(GL_CURRENT_PROGRAM);
  for (uint32_t u = 0; u < p.uniforms.size(); ++u) {
    const GlFrameUniform& info = p.uniforms[u];
    const uint32_t each = info.bytes / info.size;
    std::vector<uint8_t> value(info.bytes);
    for (uint32_t e = 0; e < info.size; ++e) {
      // The bytes of an element without a location stay 0, so they compare equal from draw to
      // draw.
      GLint at = seen.locations[u][e];
      if (at < 0) {
        continue;
      }
      // Integers, booleans and samplers are read as integers and the rest as floats, so that the
      // stored bits are those of the uniform's own type and not a conversion.
      if (info.type == GL_INT || info.type == GL_BOOL || IsSampler(info.type) || info.type == GL_INT_VEC2 ||
          info.type == GL_INT_VEC3 || info.type == GL_INT_VEC4) {
        glGetUniformiv(name, at, reinterpret_cast<GLint*>(value.data() + e * each));
      } else {
        glGetUniformfv(name, at, reinterpret_cast<GLfloat*>(value.data() + e * each));
      }
    }
    // Only values that changed since this program's last recorded draw go into the draw. Playback
    // therefore has to apply the draws in order, carrying earlier values forward.
    if (!seen.known[u] || value != seen.values[u]) {
      seen.known[u] = true;
      seen.values[u] = value;
      d.uniforms.push_back({u, std::move(value)});
    }
  }
  // The units the program samples, with their textures and samplers.
  GLint savedUnit = GetInt(GL_ACTIVE_TEXTURE);
  for (uint32_t u = 0; u < p.uniforms.size(); ++u) {
    if (!IsSampler(p.uniforms[u].type)) {
      continue;
    }
    for (uint32_t e = 0; e < p.uniforms[u].size; ++e) {
      GLint unit = 0;
      // A sampler uniform holds the number of its texture unit. It is read from seen.values
      // because the local copy may have been moved into the draw.
      std::memcpy(&unit, seen.values[u].data() + e * 4, 4);
      if (unit < 0 || unit >= 16) {
        Fail("a sampler reads a texture unit past 15");
        return;
      }
      GlFrameUnit unitState{};
      unitState.unit = static_cast<uint32_t>(unit);
      const GLenum target = SamplerTarget(p.uniforms[u].type);
      glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
      GLuint texture = GetU(BindingOf(target));
      GLuint sampler = GetU(GL_SAMPLER_BINDING);
      // The caller's active unit is put back before anything can fail or TextureIndex saves it, so
      // no way out leaves another unit active.
      glActiveTexture(static_cast<GLenum>(savedUnit));
      unitState.texture = TextureIndex(texture, target);
      if (sampler != 0) {
        glGetSamplerParameteriv(sampler, GL_TEXTURE_WRAP_S, &unitState.wrapS);
        glGetSamplerParameteriv(sampler, GL_TEXTURE_WRAP_T, &unitState.wrapT);
        glGetSamplerParameteriv(sampler, GL_TEXTURE_WRAP_R, &unitState.wrapR);
        glGetSamplerParameteriv(sampler, GL_TEXTURE_MIN_FILTER, &unitState.minFilter);
        glGetSamplerParameteriv(sampler, GL_TEXTURE_MAG_FILTER, &unitState.magFilter);
        glGetSamplerParameterfv(sampler, GL_TEXTURE_MIN_LOD, &unitState.minLod);
        glGetSamplerParameterfv(sampler, GL_TEXTURE_MAX_LOD, &unitState.maxLod);
        glGetSamplerParameterfv(sampler, GL_TEXTURE_MAX_ANISOTROPY, &unitState.anisotropy);
        glGetSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, unitState.border);
      } else {
        // Filtering and wrapping are read only from a sampler object, so a unit without one cannot
        // be described.
        Fail("a texture unit without a sampler object");
        return;
      }
      d.units.push_back(unitState);
    }
  }
  d.raster = ReadRaster();
  for (uint32_t loc = 0; loc < kGlFrameAttribs; ++loc) {
    GlFrameAttrib& a = d.attribs[loc];
    GLint v = 0;
    glGetVertexAttribiv(loc, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &v);
    a.enabled = v ? 1 : 0;
    // Read for disabled arrays too, since the shader then gets this constant value for every
    // vertex.
    glGetVertexAttribfv(loc, GL_CURRENT_VERTEX_ATTRIB, a.current);
    if (!a.enabled) {
      continue;
    }
    glGetVertexAttribiv(loc, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &v);
    // The buffer is the one the attribute was set up with, which need not be the one bound to
    // GL_ARRAY_BUFFER now.
    a.buffer = BufferIndex(static_cast<GLuint>(v));
    glGetVertexAttribiv(loc, GL_VERTEX_ATTRIB_ARRAY_SIZE, &v);
    a.size = static_cast<uint32_t>(v);
    glGetVertexAttribiv(loc, GL_VERTEX_ATTRIB_ARRAY_TYPE, &v);
    a.type = static_cast<uint32_t>(v);
    glGetVertexAttribiv(loc, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &v);
    a.normalized = v ? 1 : 0;
    glGetVertexAttribiv(loc, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &v);
    a.stride = static_cast<uint32_t>(v);
    void* pointer = nullptr;
    glGetVertexAttribPointerv(loc, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    // With a buffer behind the attribute, the pointer OpenGL returns is really a byte offset into
    // it.
    a.offset = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
  }
  d.elementBuffer = indexed ? BufferIndex(GetU(GL_ELEMENT_ARRAY_BUFFER_BINDING)) : 0;
  d.indexed = indexed ? 1 : 0;
  d.mode = mode;
  d.count = static_cast<uint32_t>(count);
  d.indexType = indexType;
  d.first = static_cast<uint32_t>(first);
  d.baseVertex = baseVertex;
  // BufferIndex may have failed above, so the draw is added only when all its references are good.
  if (!mError.empty()) {
    return;
  }
  mFrame.commands.push_back({GlFrameOp::Draw, static_cast<uint32_t>(mFrame.draws.size())});
  mFrame.draws.push_back(std::move(d));
}

void FrameRecorder::Present(uint32_t width, uint32_t height, const int32_t source[4], const int32_t dest[4],
                            GLenum filter, bool window) {
  if (mDone) {
    return;
  }
  // Writes made after the last draw are still pending and must enter the list before the present
  // command.
  FlushWrites();
  GlFramePresent p;
  std::memcpy(p.source, source, sizeof p.source);
  std::memcpy(p.dest, dest, sizeof p.dest);
  p.filter = filter;
  mFrame.width = width;
  mFrame.height = height;
  mFrame.window = window ? 1 : 0;
  mFrame.commands.push_back({GlFrameOp::Present, static_cast<uint32_t>(mFrame.presents.size())});
  mFrame.presents.push_back(p);
  Finish();
}

// Buffers that no draw of the frame reads, and the writes into them, are
// left out of the file (the immediate-mode queues' buffers written with
// nothing drawn from them, say).
void FrameRecorder::DropUnread() {
  // Serves twice: first as a mark, 1 for a buffer some draw reads, then as the new index plus one,
  // with 0 still meaning dropped. With three buffers and the middle one unread it ends as 1, 0, 2.
  std::vector<uint32_t> remap(mFrame.buffers.size(), 0);
  for (const GlFrameDraw& d : mFrame.draws) {
    for (const GlFrameAttrib& a : d.attribs) {
      if (a.enabled && a.buffer) {
        remap[a.buffer - 1] = 1;
      }
    }
    if (d.elementBuffer) {
      remap[d.elementBuffer - 1] = 1;
    }
  }
  std::vector<GlFrameBuffer> kept;
  for (size_t i = 0; i < remap.size(); ++i) {
    if (remap[i]) {
      remap[i] = static_cast<uint32_t>(kept.size()) + 1;
      kept.push_back(std::move(mFrame.buffers[i]));
    }
  }
  mFrame.buffers = std::move(kept);
  for (GlFrameDraw& d : mFrame.draws) {
    for (GlFrameAttrib& a : d.attribs) {
      if (a.enabled && a.buffer) {
        // The draw's reference already counts from one, so it takes the remap value as it is:
        // buffer 3 of the example becomes 2.
        a.buffer = remap[a.buffer - 1];
      }
    }
    if (d.elementBuffer) {
      d.elementBuffer = remap[d.elementBuffer - 1];
    }
  }
  std::vector<GlFrameCommand> commands;
  std::vector<GlFrameUpdate> updates;
  for (const GlFrameCommand& c : mFrame.commands) {
    // Only updates are filtered, so the other commands keep their positions in their own lists and
    // are copied over unchanged.
    if (c.op != GlFrameOp::Update) {
      commands.push_back(c);
      continue;
    }
    GlFrameUpdate& u = mFrame.updates[c.index];
    if (remap[u.buffer] == 0) {
      continue;
    }
    // An update counts from zero, hence the one taken off here and not in the draws.
    u.buffer = remap[u.buffer] - 1;
    commands.push_back({GlFrameOp::Update, static_cast<uint32_t>(updates.size())});
    updates.push_back(std::move(u));
  }
  mFrame.commands = std::move(commands);
  mFrame.updates = std::move(updates);
}

namespace {

// The bytes one element of an attribute takes; 0 for a type not known here.
uint32_t AttribBytes(const GlFrameAttrib& a) {
  // All components of a packed type share one 32-bit word, so the component count does not matter.
  if (a.type == GL_INT_2_10_10_10_REV || a.type == GL_UNSIGNED_INT_2_10_10_10_REV) {
    return 4;
  }
  // The size can be the constant GL_BGRA instead of a count; it stands for four components.
  const uint32_t components = a.size == GL_BGRA ? 4u : a.size;
  switch (a.type) {
  case GL_BYTE:
  case GL_UNSIGNED_BYTE:
    return components;
  case GL_SHORT:
  case GL_UNSIGNED_SHORT:
  case GL_HALF_FLOAT:
    return components * 2;
  case GL_INT:
  case GL_UNSIGNED_INT:
  case GL_FLOAT:
    return components * 4;
  default:
    return 0;
  }
}

// What the draws read of one buffer: its stride and, byte by byte within a
// stride, whether some attribute reads it.
struct ReadPattern {
  uint32_t stride = 0;
  std::vector<bool> read;
  bool whole = false; // some use leaves no byte to zero, or cannot be told
};

void ZeroUnread(const ReadPattern& r, uint32_t offset, std::vector<uint8_t>& bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    // The offset is where these bytes lie in the buffer, so an update keeps in step with the
    // pattern: with a stride of 16 and an offset of 20, its first byte is byte 4 of an element.
    // The stride must not be 0.
    if (!r.read[(offset + i) % r.stride]) {
      bytes[i] = 0;
    }
  }
}

} // namespace

// Clears the vertex bytes that no attribute of any draw reads, in the stored buffers and in the
// updates alike. All draws are gathered before anything is cleared, because a byte unused by one
// draw may be read by another.
void ZeroUnreadVertexBytes(GlFrame* frame) {
  std::vector<ReadPattern> patterns(frame->buffers.size());
  for (const GlFrameDraw& d : frame->draws) {
    if (d.elementBuffer && d.elementBuffer <= patterns.size()) {
      // Index data has no gaps between its elements, so a buffer that also serves as an element
      // buffer is left whole.
      patterns[d.elementBuffer - 1].whole = true;
    }
    for (const GlFrameAttrib& a : d.attribs) {
      if (!a.enabled || !a.buffer || a.buffer > patterns.size()) {
        continue;
      }
      ReadPattern& r = patterns[a.buffer - 1];
      const uint32_t bytes = AttribBytes(a);
      // No pattern can be given for a stride of 0, an unknown type, an attribute that fills its
      // whole stride, or two draws that step through the buffer differently. The buffer is then
      // kept as it is.
      if (a.stride == 0 || bytes == 0 || bytes >= a.stride || (r.stride != 0 && r.stride != a.stride)) {
        r.whole = true;
        continue;
      }
      if (r.stride == 0) {
        r.stride = a.stride;
        r.read.assign(a.stride, false);
      }
      // Element k's bytes start at offset + k * stride: within a stride they
      // are the bytes from offset % stride on, round the end if need be.
      for (uint32_t b = 0; b < bytes; ++b) {
        // With a stride of 24, an offset of 40 and 12 bytes, this marks bytes 16 to 23 and then 0
        // to 3.
        r.read[(a.offset + b) % a.stride] = true;
      }
    }
  }
  for (size_t i = 0; i < patterns.size(); ++i) {
    if (!patterns[i].whole && patterns[i].stride != 0) {
      ZeroUnread(patterns[i], 0, frame->buffers[i].bytes);
    }
  }
  for (GlFrameUpdate& u : frame->updates) {
    if (u.buffer < patterns.size() && !patterns[u.buffer].whole && patterns[u.buffer].stride != 0) {
      ZeroUnread(patterns[u.buffer], u.offset, u.bytes);
    }
  }
}

void FrameRecorder::Finish() {
  mDone = true;
  // Cleared before the file is written, so the recorder no longer counts as active during the work
  // below.
  sActive = nullptr;
  // Unread buffers go first, so that the zeroing works on the final indices and spends no time on
  // data that is not kept.
  DropUnread();
  ZeroUnreadVertexBytes(&mFrame);
  if (mError.empty()) {
    mWritten = WriteGlFrame(mFrame, mPath, &mError);
  }
  // The frame's data is freed at once; the recorder itself stays in sLast with only the outcome to
  // report.
  mFrame = GlFrame{};
}

} // namespace plat::gfx
