// A recorded frame (gl_frame.h) drawn again in plain OpenGL, in an OpenGL
// context of its own on the current window: the same programs, textures and
// buffers made once, then per frame the same clears, buffer writes, draws and
// present, each state sent only where it differs from the draw before (what a
// hand-written renderer of that one frame would send). No part of the drawing
// device takes part: benchmarks time it as the floor of the device's frame.
#pragma once

#include "platform/d3d9/gl.h"
#include "platform/d3d9/gl_frame.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace plat::gfx {

// Setup builds the GL objects once from the frame, then each DrawFrame or DrawFrameCounted call
// walks the frame's command list and hands each entry to Clear, Update, Draw or Present. Draw
// compares the recorded state with the copies it keeps (mProgram, mUnits, mRaster, mAttribs,
// mElements) and sends the differences. mFirst overrides those comparisons whenever the copies may
// no longer match the context. The frame is held by pointer, so it must outlive the replay.
// Drawing and reading back need Enter before and Leave after.
class GlFrameReplay {
public:
  GlFrameReplay() = default;
  // A copy would own the same context and delete it a second time, so copying is ruled out.
  GlFrameReplay(const GlFrameReplay&) = delete;
  GlFrameReplay& operator=(const GlFrameReplay&) = delete;
  ~GlFrameReplay() { Release(); }

  // Makes the frame's objects in a new context on the current window; false
  // with the reason. The caller's context is current again afterwards.
  bool Setup(const GlFrame& frame, std::string* error) {
    // Kept before anything can fail. MakeObjects and all later drawing read the frame through this
    // pointer.
    mFrame = &frame;
    mWindow = SDL_GL_GetCurrentWindow();
    mCaller = SDL_GL_GetCurrentContext();
    if (!mWindow || !mCaller) {
      *error = "no current window";
      return false;
    }
    // SDL makes a new context current as it creates it, so from here the caller's context has to
    // be put back by hand.
    mContext = SDL_GL_CreateContext(mWindow);
    if (!mContext) {
      *error = std::string("no context: ") + SDL_GetError();
      return false;
    }
    SDL_GL_MakeCurrent(mWindow, mContext);
    // The swap interval belongs to the current context, so it is set after the switch. With 0 a
    // present does not wait for the display's refresh, which would otherwise hide the frame's own
    // cost.
    SDL_GL_SetSwapInterval(0);
    bool ok = MakeObjects(error);
    // Runs whether MakeObjects succeeded or not. After a failure mContext stays set, and the
    // destructor deletes it with whatever was made in it.
    SDL_GL_MakeCurrent(mWindow, mCaller);
    return ok;
  }

  // Enters the replay's context; Leave returns to the caller's.
  void Enter() { SDL_GL_MakeCurrent(mWindow, mContext); }
  void Leave() { SDL_GL_MakeCurrent(mWindow, mCaller); }

  // One frame, in the replay's context (Enter first).
  void DrawFrame() {
    // The copies start as zeros that were never sent to OpenGL, so the first draw has to send its
    // state without comparing.
    mFirst = true;
    for (const GlFrameCommand& c : mFrame->commands) {
      switch (c.op) {
      case GlFrameOp::Clear: Clear(mFrame->clears[c.index]); break;
      case GlFrameOp::Update: Update(mFrame->updates[c.index]); break;
      case GlFrameOp::Draw: Draw(mFrame->draws[c.index]); break;
      case GlFrameOp::Present: Present(mFrame->presents[c.index]); break;
      }
    }
  }

  size_t Draws() const { return mFrame ? mFrame->draws.size() : 0; }

  // One frame with each draw counted by a query of that target (the
  // fragment shader's invocations or the samples passed): the counts in draw
  // order; the present's copy is not counted.
  std::vector<uint64_t> DrawFrameCounted(GLenum queryTarget) {
    // One query for each entry of the draw list, found by the draw's own index and not by its
    // place among the commands.
    std::vector<GLuint> queries(mFrame->draws.size());
    if (!queries.empty()) {
      glGenQueries(static_cast<GLsizei>(queries.size()), queries.data());
    }
    mFirst = true;
    for (const GlFrameCommand& c : mFrame->commands) {
      switch (c.op) {
      case GlFrameOp::Clear: Clear(mFrame->clears[c.index]); break;
      case GlFrameOp::Update: Update(mFrame->updates[c.index]); break;
      case GlFrameOp::Draw:
        // The query is open around the draw alone, so clears and buffer writes add nothing to its
        // count.
        glBeginQuery(queryTarget, queries[c.index]);
        Draw(mFrame->draws[c.index]);
        glEndQuery(queryTarget);
        break;
      case GlFrameOp::Present: Present(mFrame->presents[c.index]); break;
      }
    }
    // Results are fetched after the last command because GL_QUERY_RESULT waits for the GPU to
    // finish. Asking inside the loop would stall it after each draw.
    std::vector<uint64_t> counts(queries.size());
    for (size_t i = 0; i < queries.size(); ++i) {
      GLuint64 n = 0;
      glGetQueryObjectui64v(queries[i], GL_QUERY_RESULT, &n);
      counts[i] = n;
    }
    if (!queries.empty()) {
      glDeleteQueries(static_cast<GLsizei>(queries.size()), queries.data());
    }
    return counts;
  }

  // The replay's back buffer after a frame (in its context), as 0xAARRGGBB
  // words, row 0 at the top as the device counts rows.
  std::vector<uint32_t> ReadBackBuffer() {
    std::vector<uint32_t> pixels(static_cast<size_t>(mFrame->width) * mFrame->height);
    // mFbo is 0 for a window frame, which names the window's own framebuffer. The colour source
    // differs too: GL_BACK there, attachment 0 in the off-screen buffer.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, mFbo);
    glReadBuffer(mFrame->window ? GL_BACK : GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // GL_BGRA bytes lie in memory as blue, green, red, alpha. On a little-endian machine the bytes
    // 10 20 30 FF (hex) read as the word 0xFF302010.
    glReadPixels(0, 0, static_cast<GLsizei>(mFrame->width), static_cast<GLsizei>(mFrame->height), GL_BGRA,
                 GL_UNSIGNED_BYTE, pixels.data());
    if (mFrame->window) {
      // The window's rows count from the bottom.
      for (size_t y = 0; y < mFrame->height / 2; ++y) {
        std::swap_ranges(pixels.begin() + y * mFrame->width, pixels.begin() + (y + 1) * mFrame->width,
                         pixels.begin() + (mFrame->height - 1 - y) * mFrame->width);
      }
    }
    return pixels;
  }

private:
  // A linked program. Its locations run parallel to the recorded program's uniforms, so a
  // uniform's index in the frame finds its location here; -1 marks one the linked program does not
  // use.
  struct Program {
    GLuint name = 0;
    std::vector<GLint> locations;
  };

  // Returns the shader's name, or 0 with the compiler's message in log (cut to 1023 characters). A
  // failed shader is deleted here, so the caller has nothing to free for it.
  static GLuint Compile(GLenum stage, const std::string& source, std::string* log) {
    GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      char message[1024] = {};
      glGetShaderInfoLog(shader, sizeof message, nullptr, message);
      *log = message;
      glDeleteShader(shader);
      return 0;
    }
    return shader;
  }

  // Makes programs, textures, buffers, samplers, the vertex array and the target framebuffer, in
  // the frame's order, so that position i in mPrograms, mTextures and mBuffers is entry i of the
  // frame's list. It stops at the first failure and leaves earlier objects to Release.
  bool MakeObjects(std::string* error) {
    for (size_t i = 0; i < mFrame->programs.size(); ++i) {
      const GlFrameProgram& p = mFrame->programs[i];
      std::string log;
      GLuint vs = Compile(GL_VERTEX_SHADER, p.vertex, &log);
      // The fragment shader is compiled only when the vertex shader succeeded, so the log holds
      // the message of the stage that failed.
      GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, p.fragment, &log) : 0;
      if (!vs || !fs) {
        if (vs) {
          glDeleteShader(vs);
        }
        *error = "program " + std::to_string(i) + " does not compile: " + log;
        return false;
      }
      Program made;
      made.name = glCreateProgram();
      glAttachShader(made.name, vs);
      glAttachShader(made.name, fs);
      glLinkProgram(made.name);
      // An attached shader is only marked for deletion and lives on until its program goes, so
      // both can be let go whether or not the link succeeded.
      glDeleteShader(vs);
      glDeleteShader(fs);
      GLint ok = 0;
      glGetProgramiv(made.name, GL_LINK_STATUS, &ok);
      if (!ok) {
        *error = "program " + std::to_string(i) + " does not link";
        glDeleteProgram(made.name);
        return false;
      }
      for (const GlFrameUniform& u : p.uniforms) {
        // Arrays are looked up by their first element: a uniform "c" of size 8 is asked for as
        // "c[0]". A result of -1 is stored as well, since leaving it out would shift the index of
        // every uniform after it.
        made.locations.push_back(glGetUniformLocation(made.name, (u.size > 1 ? u.name + "[0]" : u.name).c_str()));
      }
      mPrograms.push_back(std::move(made));
    }
    // Image rows are handed over without padding. Under the default alignment of 4, a row of three
    // one-byte texels would be taken as 4 bytes long and the following rows would slip.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (const GlFrameTexture& t : mFrame->textures) {
      GLuint name = 0;
      glGenTextures(1, &name);
      mTextures.push_back(name);
      glBindTexture(t.target, name);
      glTexParameteriv(t.target, GL_TEXTURE_SWIZZLE_RGBA, t.swizzle);
      glTexParameteri(t.target, GL_TEXTURE_BASE_LEVEL, t.baseLevel);
      // Limits sampling to the recorded levels. Under OpenGL's default maximum, a mipmapping
      // filter would find a texture with a short mip chain incomplete.
      glTexParameteri(t.target, GL_TEXTURE_MAX_LEVEL, t.maxLevel);
      for (const GlFrameImage& im : t.images) {
        const GLint level = static_cast<GLint>(im.level);
        const GLsizei w = static_cast<GLsizei>(im.width), h = static_cast<GLsizei>(im.height),
                      d = static_cast<GLsizei>(im.depth);
        const GLsizei bytes = static_cast<GLsizei>(im.bytes.size());
        // The texture's own target picks the 3D calls. Cube maps take the 2D calls below, where
        // the image's target names the face while the texture is bound as a whole cube.
        if (t.target == GL_TEXTURE_3D) {
          if (im.compressed) {
            glCompressedTexImage3D(im.target, level, t.internalFormat, w, h, d, 0, bytes, im.bytes.data());
          } else {
            glTexImage3D(im.target, level, static_cast<GLint>(t.internalFormat), w, h, d, 0, im.format, im.type,
                         im.bytes.data());
          }
        } else if (im.compressed) {
          glCompressedTexImage2D(im.target, level, t.internalFormat, w, h, 0, bytes, im.bytes.data());
        } else {
          glTexImage2D(im.target, level, static_cast<GLint>(t.internalFormat), w, h, 0, im.format, im.type,
                       im.bytes.data());
        }
      }
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    for (const GlFrameBuffer& b : mFrame->buffers) {
      GLuint name = 0;
      glGenBuffers(1, &name);
      // The copy target is used because it is neither the array nor the element buffer binding, so
      // filling buffers disturbs no vertex setup.
      glBindBuffer(GL_COPY_WRITE_BUFFER, name);
      glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(b.bytes.size()), b.bytes.data(), GL_STATIC_DRAW);
      mBuffers.push_back(name);
    }
    // One sampler object per texture unit, bound once for good. A bound sampler overrides the
    // texture's own filter and wrap settings, so two units can sample one texture differently, and
    // Draw only has to change parameters.
    glGenSamplers(16, mSamplers);
    for (GLuint unit = 0; unit < 16; ++unit) {
      glBindSampler(unit, mSamplers[unit]);
    }
    // A single vertex array serves all draws. It holds the attribute layouts and the element
    // buffer binding, which is why mAttribs and mElements can describe them from one draw to the
    // next.
    glGenVertexArrays(1, &mVao);
    glBindVertexArray(mVao);
    if (mFrame->window) {
      // Drawn into the window's own buffers, rows turned over as the device
      // turns them.
      GLint depth = 0, stencil = 0;
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      // The window's framebuffer names its attachments GL_DEPTH and GL_STENCIL. The sizes asked
      // for are those of the GL_DEPTH24_STENCIL8 buffer that MakeBackBuffer creates, so both kinds
      // of frame have the same depth and stencil precision.
      glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &depth);
      glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE,
                                            &stencil);
      if (depth != 24 || stencil != 8) {
        *error = "the window has no 24-bit depth and 8-bit stencil buffer to draw the frame into";
        return false;
      }
      // Set once, as nothing else in the class changes it. Only the origin moves; depth keeps
      // OpenGL's usual range of -1 to 1.
      glClipControl(GL_UPPER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
    } else if (!MakeBackBuffer(error)) {
      return false;
    }
    // OpenGL holds an error until it is asked for, so this one check covers the calls above. It
    // tells that something was refused, not which object.
    if (glGetError() != GL_NO_ERROR) {
      *error = "OpenGL refused the frame's objects";
      return false;
    }
    return true;
  }

  // The back buffer: colour and depth-stencil as the device makes them; the
  // frame's draws and clears go there (mFbo).
  bool MakeBackBuffer(std::string* error) {
    glGenRenderbuffers(2, mRenderbuffers);
    glBindRenderbuffer(GL_RENDERBUFFER, mRenderbuffers[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, static_cast<GLsizei>(mFrame->width),
                          static_cast<GLsizei>(mFrame->height));
    glBindRenderbuffer(GL_RENDERBUFFER, mRenderbuffers[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, static_cast<GLsizei>(mFrame->width),
                          static_cast<GLsizei>(mFrame->height));
    glGenFramebuffers(1, &mFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, mFbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, mRenderbuffers[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, mRenderbuffers[1]);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      *error = "back buffer incomplete";
      return false;
    }
    return true;
  }

  // Does nothing without a context, so it also suits a replay whose Setup never ran or failed
  // early. Objects are not deleted by name; the context's deletion is relied on for that. The
  // caller's context is made current afterwards, so it must still exist when the replay is
  // destroyed.
  void Release() {
    if (!mContext) {
      return;
    }
    SDL_GL_DeleteContext(mContext);
    mContext = nullptr;
    if (mCaller) {
      SDL_GL_MakeCurrent(mWindow, mCaller);
    }
  }

  static void Enable(GLenum cap, uint32_t on) {
    if (on) {
      glEnable(cap);
    } else {
      glDisable(cap);
    }
  }

  // glClear obeys the scissor box and the write masks, so a mask left closed by the last draw
  // would keep a buffer from being cleared. The masks are opened just for the buffers named in
  // bits.
  void Clear(const GlFrameClear& c) {
    // Bound each time, since Present leaves the window bound as the draw target and a clear is
    // often the next command.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, mFbo);
    glEnable(GL_SCISSOR_TEST);
    glScissor(c.scissor[0], c.scissor[1], c.scissor[2], c.scissor[3]);
    if (c.bits & GL_COLOR_BUFFER_BIT) {
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      glClearColor(c.color[0], c.color[1], c.color[2], c.color[3]);
    }
    if (c.bits & GL_DEPTH_BUFFER_BIT) {
      glDepthMask(GL_TRUE);
      glClearDepth(c.depth);
    }
    if (c.bits & GL_STENCIL_BUFFER_BIT) {
      glStencilMask(0xFF);
      glClearStencil(c.stencil);
    }
    glClear(c.bits);
    mFirst = true; // masks and scissor are sent again
  }

  // The buffer index counts from 0 here, unlike the index + 1 of attributes and element buffers.
  // Writing through the copy target leaves the bindings that Draw keeps track of alone.
  void Update(const GlFrameUpdate& u) {
    glBindBuffer(GL_COPY_WRITE_BUFFER, mBuffers[u.buffer]);
    glBufferSubData(GL_COPY_WRITE_BUFFER, u.offset, static_cast<GLsizeiptr>(u.bytes.size()), u.bytes.data());
  }

  // Compares bytes, which works because the types passed are made of 4-byte words without padding.
  // Arrays come in by reference, so sizeof covers all their elements. Floats count as different
  // when their bits differ, so 0.0 and -0.0 cause a resend, which costs a call but changes
  // nothing.
  template <class T> static bool Same(const T& a, const T& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

  void Raster(const GlFrameRaster& r) {
    // A reference to the last raster state sent, not a copy, so mRaster may be overwritten only
    // after the last comparison.
    const GlFrameRaster& o = mRaster;
    const bool all = mFirst;
    if (all || r.depthTest != o.depthTest) {
      Enable(GL_DEPTH_TEST, r.depthTest);
    }
    if (all || r.depthFunc != o.depthFunc) {
      glDepthFunc(r.depthFunc);
    }
    if (all || r.depthMask != o.depthMask) {
      glDepthMask(r.depthMask ? GL_TRUE : GL_FALSE);
    }
    if (all || r.blend != o.blend) {
      Enable(GL_BLEND, r.blend);
    }
    // One call sets all four factors, so a change in one of them sends them all. The grouped tests
    // below follow the same rule.
    if (all || r.blendSrcRgb != o.blendSrcRgb || r.blendDstRgb != o.blendDstRgb || r.blendSrcAlpha != o.blendSrcAlpha ||
        r.blendDstAlpha != o.blendDstAlpha) {
      glBlendFuncSeparate(r.blendSrcRgb, r.blendDstRgb, r.blendSrcAlpha, r.blendDstAlpha);
    }
    if (all || r.blendEqRgb != o.blendEqRgb || r.blendEqAlpha != o.blendEqAlpha) {
      glBlendEquationSeparate(r.blendEqRgb, r.blendEqAlpha);
    }
    if (all || r.cull != o.cull) {
      Enable(GL_CULL_FACE, r.cull);
    }
    if (all || r.cullFace != o.cullFace) {
      glCullFace(r.cullFace);
    }
    if (all || r.frontFace != o.frontFace) {
      glFrontFace(r.frontFace);
    }
    if (all || r.polygonMode != o.polygonMode) {
      glPolygonMode(GL_FRONT_AND_BACK, r.polygonMode);
    }
    if (all || r.stencilTest != o.stencilTest) {
      Enable(GL_STENCIL_TEST, r.stencilTest);
    }
    if (all || r.stencilFunc != o.stencilFunc || r.stencilRef != o.stencilRef ||
        r.stencilValueMask != o.stencilValueMask) {
      glStencilFunc(r.stencilFunc, static_cast<GLint>(r.stencilRef), r.stencilValueMask);
    }
    if (all || r.stencilFail != o.stencilFail || r.stencilZFail != o.stencilZFail || r.stencilPass != o.stencilPass) {
      glStencilOp(r.stencilFail, r.stencilZFail, r.stencilPass);
    }
    if (all || r.stencilWriteMask != o.stencilWriteMask) {
      glStencilMask(r.stencilWriteMask);
    }
    if (all || r.colorMask != o.colorMask) {
      // One bit per channel: a mask of 11 (binary 1011) gives 1, 1, 0, 1, so red, green and alpha
      // are written and blue is kept.
      glColorMask(r.colorMask & 1, (r.colorMask >> 1) & 1, (r.colorMask >> 2) & 1, (r.colorMask >> 3) & 1);
    }
    if (all || r.scissorTest != o.scissorTest) {
      Enable(GL_SCISSOR_TEST, r.scissorTest);
    }
    if (all || !Same(r.scissor, o.scissor)) {
      glScissor(r.scissor[0], r.scissor[1], r.scissor[2], r.scissor[3]);
    }
    if (all || !Same(r.viewport, o.viewport)) {
      glViewport(r.viewport[0], r.viewport[1], r.viewport[2], r.viewport[3]);
    }
    if (all || !Same(r.depthRange, o.depthRange)) {
      glDepthRange(r.depthRange[0], r.depthRange[1]);
    }
    if (all || r.polygonOffsetFill != o.polygonOffsetFill) {
      Enable(GL_POLYGON_OFFSET_FILL, r.polygonOffsetFill);
    }
    if (all || r.offsetFactor != o.offsetFactor || r.offsetUnits != o.offsetUnits) {
      glPolygonOffset(r.offsetFactor, r.offsetUnits);
    }
    if (all || r.programPointSize != o.programPointSize) {
      Enable(GL_PROGRAM_POINT_SIZE, r.programPointSize);
    }
    if (all || r.pointSize != o.pointSize) {
      glPointSize(r.pointSize);
    }
    if (all || r.provokingVertex != o.provokingVertex) {
      glProvokingVertex(r.provokingVertex);
    }
    if (all || r.spriteOrigin != o.spriteOrigin) {
      glPointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, static_cast<GLint>(r.spriteOrigin));
    }
    mRaster = r;
  }

  // glUniform calls act on the program in use, so Draw selects the program first. The bytes must
  // cover all the uniform's elements: a GL_FLOAT_VEC4 of size 3 reads 12 floats, 48 bytes.
  // Matrices go untransposed, that is in column order.
  void Uniform(const GlFrameUniform& u, GLint at, const uint8_t* bytes) {
    const auto* f = reinterpret_cast<const GLfloat*>(bytes);
    const auto* i = reinterpret_cast<const GLint*>(bytes);
    const GLsizei n = static_cast<GLsizei>(u.size);
    switch (u.type) {
    case GL_FLOAT: glUniform1fv(at, n, f); break;
    case GL_FLOAT_VEC2: glUniform2fv(at, n, f); break;
    case GL_FLOAT_VEC3: glUniform3fv(at, n, f); break;
    case GL_FLOAT_VEC4: glUniform4fv(at, n, f); break;
    case GL_FLOAT_MAT2: glUniformMatrix2fv(at, n, GL_FALSE, f); break;
    case GL_FLOAT_MAT3: glUniformMatrix3fv(at, n, GL_FALSE, f); break;
    case GL_FLOAT_MAT4: glUniformMatrix4fv(at, n, GL_FALSE, f); break;
    case GL_INT_VEC2: glUniform2iv(at, n, i); break;
    case GL_INT_VEC3: glUniform3iv(at, n, i); break;
    case GL_INT_VEC4: glUniform4iv(at, n, i); break;
    default: glUniform1iv(at, n, i); break; // int, bool, samplers
    }
  }

  // Sends what differs from the last draw, then draws. The order matters in places: the program
  // comes before its uniforms, an array buffer before the attribute that reads it, and mFirst is
  // lowered last because every step, Raster included, looks at it.
  void Draw(const GlFrameDraw& d) {
    if (mFirst) {
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, mFbo);
    }
    const Program& program = mPrograms[d.program];
    if (mFirst || d.program != mProgram) {
      glUseProgram(program.name);
      mProgram = d.program;
    }
    const GlFrameProgram& recorded = mFrame->programs[d.program];
    // Uniforms are sent without comparing, as the record already lists only new values. A program
    // keeps its values while another is in use, so unlisted ones still hold.
    for (const GlFrameUniformSet& s : d.uniforms) {
      if (program.locations[s.uniform] >= 0) {
        Uniform(recorded.uniforms[s.uniform], program.locations[s.uniform], s.bytes.data());
      }
    }
    for (const GlFrameUnit& u : d.units) {
      // Looked up by unit number, not by place in the draw's list. Units the draw does not list
      // keep their binding and their entry here.
      GlFrameUnit& was = mUnits[u.unit];
      if (mFirst || !Same(u, was)) {
        glActiveTexture(GL_TEXTURE0 + u.unit);
        // A draw that changes only filtering or wrapping skips the bind and sends sampler
        // parameters alone. Texture numbers are index + 1, so 3 means mTextures[2] and 0 unbinds.
        if (mFirst || u.texture != was.texture) {
          GLenum target = u.texture ? mFrame->textures[u.texture - 1].target : GL_TEXTURE_2D;
          glBindTexture(target, u.texture ? mTextures[u.texture - 1] : 0);
        }
        GLuint s = mSamplers[u.unit];
        glSamplerParameteri(s, GL_TEXTURE_WRAP_S, u.wrapS);
        glSamplerParameteri(s, GL_TEXTURE_WRAP_T, u.wrapT);
        glSamplerParameteri(s, GL_TEXTURE_WRAP_R, u.wrapR);
        glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, u.minFilter);
        glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, u.magFilter);
        glSamplerParameterf(s, GL_TEXTURE_MIN_LOD, u.minLod);
        glSamplerParameterf(s, GL_TEXTURE_MAX_LOD, u.maxLod);
        glSamplerParameterf(s, GL_TEXTURE_MAX_ANISOTROPY, u.anisotropy);
        glSamplerParameterfv(s, GL_TEXTURE_BORDER_COLOR, u.border);
        was = u;
      }
    }
    Raster(d.raster);
    for (GLuint loc = 0; loc < kGlFrameAttribs; ++loc) {
      const GlFrameAttrib& a = d.attribs[loc];
      GlFrameAttrib& was = mAttribs[loc];
      if (!mFirst && Same(a, was)) {
        continue;
      }
      if (a.enabled) {
        // glVertexAttribPointer takes the buffer from the array binding of that moment, so this
        // bind has to come first. The pointer argument is then a byte offset into that buffer.
        glBindBuffer(GL_ARRAY_BUFFER, mBuffers[a.buffer - 1]);
        glVertexAttribPointer(loc, static_cast<GLint>(a.size), a.type, a.normalized ? GL_TRUE : GL_FALSE,
                              static_cast<GLsizei>(a.stride), reinterpret_cast<const void*>(uintptr_t{a.offset}));
        glEnableVertexAttribArray(loc);
      } else {
        glDisableVertexAttribArray(loc);
        // With its array off, an attribute gives this one value to every vertex.
        glVertexAttrib4fv(loc, a.current);
      }
      was = a;
    }
    if (d.indexed) {
      // mElements holds index + 1 like the record and starts at 0, which no real buffer has, so
      // the first indexed draw binds its buffer even when draws without indices came before.
      if (mFirst || d.elementBuffer != mElements) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mBuffers[d.elementBuffer - 1]);
        mElements = d.elementBuffer;
      }
      // Here first is a byte offset into the element buffer: with 16-bit indices, 12 starts at the
      // seventh index. baseVertex is added to each index read. In the other branch first is a
      // vertex number.
      glDrawElementsBaseVertex(d.mode, static_cast<GLsizei>(d.count), d.indexType,
                               reinterpret_cast<const void*>(uintptr_t{d.first}), d.baseVertex);
    } else {
      glDrawArrays(d.mode, static_cast<GLint>(d.first), static_cast<GLsizei>(d.count));
    }
    mFirst = false;
  }

  void Present(const GlFramePresent& p) {
    if (mFrame->window) {
      glFlush();
      SDL_GL_SwapWindow(mWindow);
      // The next frame or command starts from a full resend, as it does after the off-screen path.
      mFirst = true;
      return;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, mFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The scissor box would clip the blit as it does a draw, so the last draw's box must not stay
    // on.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Rectangles are given as two corners, so opposite directions in y turn the picture over:
    // source 0, 0, 640, 480 to dest 0, 480, 640, 0 puts the first row at the top of the window.
    glBlitFramebuffer(p.source[0], p.source[1], p.source[2], p.source[3], p.dest[0], p.dest[1], p.dest[2], p.dest[3],
                      GL_COLOR_BUFFER_BIT, p.filter);
    SDL_GL_SwapWindow(mWindow);
    // The draw target, scissor test and colour mask were changed behind the copies' back, so the
    // next draw must send everything.
    mFirst = true;
  }

  const GlFrame* mFrame = nullptr;
  SDL_Window* mWindow = nullptr;
  SDL_GLContext mCaller = nullptr, mContext = nullptr;
  std::vector<Program> mPrograms;
  std::vector<GLuint> mTextures, mBuffers;
  GLuint mSamplers[16] = {};
  GLuint mVao = 0, mFbo = 0, mRenderbuffers[2] = {};
  // While true, Draw and Raster ignore the copies below and send the whole state. DrawFrame, Clear
  // and Present raise it; only the end of Draw lowers it.
  bool mFirst = true;
  uint32_t mProgram = 0, mElements = 0;
  GlFrameRaster mRaster{};
  GlFrameUnit mUnits[16]{};
  GlFrameAttrib mAttribs[kGlFrameAttribs]{};
};

} // namespace plat::gfx
