/*
 * Keeps a copy of the OpenGL state it sets and passes a call on only when the new value differs,
 * counting each call sent in mCalls. The setters share one pattern: compare, store, count, call.
 * This holds only while the copy matches the context, so state tracked here must not be changed by
 * direct OpenGL calls. The Forget methods set stored bindings of an object back to 0 without
 * calling OpenGL, for when that object's name stops being valid.
 */
#include "platform/d3d9/gl_state.h"

namespace plat::gfx {

GlState::GlState() {
  // The copy has to start where the context starts. With false here, a first request to turn
  // dithering off would look already done and be dropped.
  mCaps[CapIndex(GL_DITHER)] = true; // on by default in OpenGL
}

// Maps a capability to its slot in mCaps. Anything not listed lands in slot 7 with GL_DITHER, so a
// new capability needs its own case and slot before it is passed to Enable or Enabled.
int GlState::CapIndex(GLenum cap) {
  switch (cap) {
  case GL_CULL_FACE: return 0;
  case GL_DEPTH_TEST: return 1;
  case GL_STENCIL_TEST: return 2;
  case GL_BLEND: return 3;
  case GL_SCISSOR_TEST: return 4;
  case GL_POLYGON_OFFSET_FILL: return 5;
  case GL_PROGRAM_POINT_SIZE: return 6;
  default: return 7; // GL_DITHER
  }
}

void GlState::Enable(GLenum cap, bool on) {
  bool& cur = mCaps[CapIndex(cap)];
  if (cur != on) {
    cur = on;
    if (on) {
      ++mCalls;
      glEnable(cap);
    } else {
      ++mCalls;
      glDisable(cap);
    }
  }
}

// Answers from the copy, without asking the driver.
bool GlState::Enabled(GLenum cap) const { return mCaps[CapIndex(cap)]; }

void GlState::CullFace(GLenum face) {
  if (mCullFace != face) {
    mCullFace = face;
    ++mCalls;
    glCullFace(face);
  }
}

void GlState::DepthFunc(GLenum f) {
  if (mDepthFunc != f) {
    mDepthFunc = f;
    ++mCalls;
    glDepthFunc(f);
  }
}

void GlState::DepthMask(bool on) {
  if (mDepthMask != on) {
    mDepthMask = on;
    ++mCalls;
    glDepthMask(on ? GL_TRUE : GL_FALSE);
  }
}

void GlState::DepthRange(float n, float f) {
  // The two values travel in one call, so a change in either sends both. The other setters with
  // several values work the same way.
  if (mDepthNear != n || mDepthFar != f) {
    mDepthNear = n;
    mDepthFar = f;
    ++mCalls;
    glDepthRange(n, f);
  }
}

void GlState::StencilFunc(GLenum f, GLint ref, GLuint mask) {
  if (mStencilFunc != f || mStencilRef != ref || mStencilReadMask != mask) {
    mStencilFunc = f;
    mStencilRef = ref;
    mStencilReadMask = mask;
    ++mCalls;
    glStencilFunc(f, ref, mask);
  }
}

void GlState::StencilOp(GLenum fail, GLenum zfail, GLenum pass) {
  if (mStencilFail != fail || mStencilZFail != zfail || mStencilPass != pass) {
    mStencilFail = fail;
    mStencilZFail = zfail;
    mStencilPass = pass;
    ++mCalls;
    glStencilOp(fail, zfail, pass);
  }
}

void GlState::StencilMask(GLuint mask) {
  if (mStencilWriteMask != mask) {
    mStencilWriteMask = mask;
    ++mCalls;
    glStencilMask(mask);
  }
}

void GlState::BlendFunc(GLenum src, GLenum dst) {
  if (mBlendSrc != src || mBlendDst != dst) {
    mBlendSrc = src;
    mBlendDst = dst;
    ++mCalls;
    glBlendFunc(src, dst);
  }
}

void GlState::BlendEquation(GLenum eq) {
  if (mBlendEq != eq) {
    mBlendEq = eq;
    ++mCalls;
    glBlendEquation(eq);
  }
}

void GlState::ColorMask(uint32_t rgba) {
  // Drops bits above the four channels before comparing, so 0x1F counts as 0xF and causes no extra
  // call. Bit 0 is red and bit 3 alpha: 5 writes red and blue only.
  rgba &= 0xF;
  if (mColorMask != rgba) {
    mColorMask = rgba;
    ++mCalls;
    glColorMask(rgba & 1 ? GL_TRUE : GL_FALSE, rgba & 2 ? GL_TRUE : GL_FALSE, rgba & 4 ? GL_TRUE : GL_FALSE,
                rgba & 8 ? GL_TRUE : GL_FALSE);
  }
}

void GlState::PolygonMode(GLenum mode) {
  if (mPolygonMode != mode) {
    mPolygonMode = mode;
    ++mCalls;
    glPolygonMode(GL_FRONT_AND_BACK, mode);
  }
}

void GlState::PolygonOffset(float factor, float units) {
  if (mOffsetFactor != factor || mOffsetUnits != units) {
    mOffsetFactor = factor;
    mOffsetUnits = units;
    ++mCalls;
    glPolygonOffset(factor, units);
  }
}

void GlState::PointSize(float size) {
  if (mPointSize != size) {
    mPointSize = size;
    ++mCalls;
    glPointSize(size);
  }
}

void GlState::ClipOrigin(GLenum origin) {
  if (mClipOrigin != origin) {
    mClipOrigin = origin;
    ++mCalls;
    // Only the origin is tracked, because the depth range is passed as the same constant each
    // time.
    glClipControl(origin, GL_NEGATIVE_ONE_TO_ONE);
  }
}

void GlState::SpriteOrigin(GLenum origin) {
  if (mSpriteOrigin != origin) {
    mSpriteOrigin = origin;
    ++mCalls;
    glPointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, static_cast<GLint>(origin));
  }
}

void GlState::UseProgram(GLuint p) {
  if (mProgram != p) {
    mProgram = p;
    ++mCalls;
    glUseProgram(p);
  }
}

// The array buffer binding is not part of a vertex array, so mArrayBuffer stays right across this
// switch. The element buffer binding is part of it and is not tracked in these methods.
void GlState::BindVertexArray(GLuint vao) {
  if (mVao != vao) {
    mVao = vao;
    ++mCalls;
    glBindVertexArray(vao);
  }
}

void GlState::BindArrayBuffer(GLuint b) {
  if (mArrayBuffer != b) {
    mArrayBuffer = b;
    ++mCalls;
    glBindBuffer(GL_ARRAY_BUFFER, b);
  }
}

// Units count from 0: unit 3 becomes GL_TEXTURE3.
void GlState::ActiveTexture(GLuint unit) {
  if (mActiveUnit != unit) {
    mActiveUnit = unit;
    ++mCalls;
    glActiveTexture(GL_TEXTURE0 + unit);
  }
}

void GlState::BindTexture(GLuint unit, GLenum target, GLuint name) {
  // A unit has a separate binding for each target, so each has its own slot and binding a cube map
  // leaves the unit's 2D entry valid. Any target other than cube and 3D uses the 2D slot.
  GLuint* slot = target == GL_TEXTURE_CUBE_MAP ? &mTexCube[unit] : target == GL_TEXTURE_3D ? &mTex3D[unit] : &mTex2D[unit];
  if (*slot != name) {
    *slot = name;
    // glBindTexture acts on the active unit, so that is switched first. When the texture is
    // already bound this is skipped, and the active unit may then be a different one than asked
    // for.
    ActiveTexture(unit);
    ++mCalls;
    glBindTexture(target, name);
  }
}

void GlState::BindSampler(GLuint unit, GLuint sampler) {
  if (mSampler[unit] != sampler) {
    mSampler[unit] = sampler;
    ++mCalls;
    // Takes the unit number itself, so unlike textures the active unit plays no part.
    glBindSampler(unit, sampler);
  }
}

// Draw and read targets are tracked apart. Binding GL_FRAMEBUFFER directly would change both in
// OpenGL and neither here.
void GlState::BindDrawFramebuffer(GLuint fb) {
  if (mDrawFb != fb) {
    mDrawFb = fb;
    ++mCalls;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fb);
  }
}

void GlState::BindReadFramebuffer(GLuint fb) {
  if (mReadFb != fb) {
    mReadFb = fb;
    ++mCalls;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fb);
  }
}

void GlState::Viewport(GLint x, GLint y, GLsizei w, GLsizei h) {
  if (mViewport[0] != x || mViewport[1] != y || mViewport[2] != w || mViewport[3] != h) {
    mViewport[0] = x;
    mViewport[1] = y;
    mViewport[2] = w;
    mViewport[3] = h;
    ++mCalls;
    glViewport(x, y, w, h);
  }
}

void GlState::Scissor(GLint x, GLint y, GLsizei w, GLsizei h) {
  if (mScissor[0] != x || mScissor[1] != y || mScissor[2] != w || mScissor[3] != h) {
    mScissor[0] = x;
    mScissor[1] = y;
    mScissor[2] = w;
    mScissor[3] = h;
    ++mCalls;
    glScissor(x, y, w, h);
  }
}

void GlState::ClearColor(float r, float g, float b, float a) {
  if (mClearColor[0] != r || mClearColor[1] != g || mClearColor[2] != b || mClearColor[3] != a) {
    mClearColor[0] = r;
    mClearColor[1] = g;
    mClearColor[2] = b;
    mClearColor[3] = a;
    ++mCalls;
    glClearColor(r, g, b, a);
  }
}

void GlState::ClearDepth(float d) {
  if (mClearDepth != d) {
    mClearDepth = d;
    ++mCalls;
    glClearDepth(d);
  }
}

void GlState::ClearStencil(GLint s) {
  if (mClearStencil != s) {
    mClearStencil = s;
    ++mCalls;
    glClearStencil(s);
  }
}

// OpenGL may give a deleted program's number to a new one. Were the old number still stored,
// UseProgram would take the new program for the current one and skip the call.
void GlState::ForgetProgram(GLuint p) {
  if (mProgram == p) {
    mProgram = 0;
  }
}

// Deleting a bound buffer returns the current context's binding to 0, and this brings the copy in
// line with that.
void GlState::ForgetBuffer(GLuint b) {
  if (mArrayBuffer == b) {
    mArrayBuffer = 0;
  }
}

void GlState::ForgetTexture(GLuint t) {
  // One texture can be bound to several units at once, so all 32 units are searched in each of the
  // three targets.
  for (int i = 0; i < 32; ++i) {
    if (mTex2D[i] == t) {
      mTex2D[i] = 0;
    }
    if (mTexCube[i] == t) {
      mTexCube[i] = 0;
    }
    if (mTex3D[i] == t) {
      mTex3D[i] = 0;
    }
  }
}

// The same framebuffer can be both the draw and the read target, so both are checked.
void GlState::ForgetFramebuffer(GLuint fb) {
  if (mDrawFb == fb) {
    mDrawFb = 0;
  }
  if (mReadFb == fb) {
    mReadFb = 0;
  }
}

} // namespace plat::gfx
