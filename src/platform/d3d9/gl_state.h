// Shadow of the OpenGL context state the device changes, so that a value
// already in force is never sent again (internal to the drawing layer).
#pragma once

#include "platform/d3d9/gl.h"

namespace plat::gfx {

class GlState {
public:
  // The unit resources bind their textures to while uploading: never one a
  // draw samples.
  static constexpr GLuint kScratchUnit = 31;

  GlState();

  void Enable(GLenum cap, bool on);
  void CullFace(GLenum face);
  void DepthFunc(GLenum f);
  void DepthMask(bool on);
  void DepthRange(float n, float f);
  void StencilFunc(GLenum f, GLint ref, GLuint mask);
  void StencilOp(GLenum fail, GLenum zfail, GLenum pass);
  void StencilMask(GLuint mask);
  void BlendFunc(GLenum src, GLenum dst);
  void BlendEquation(GLenum eq);
  void ColorMask(uint32_t rgba); // bits 0..3
  void PolygonMode(GLenum mode);
  void PolygonOffset(float factor, float units);
  void PointSize(float size);
  // Where clip space's top and the point sprite's top row are: GL_LOWER_LEFT
  // or GL_UPPER_LEFT.
  void ClipOrigin(GLenum origin);
  void SpriteOrigin(GLenum origin);
  void UseProgram(GLuint p);
  void BindVertexArray(GLuint vao);
  void BindArrayBuffer(GLuint b);
  void ActiveTexture(GLuint unit);
  void BindTexture(GLuint unit, GLenum target, GLuint name);
  void BindSampler(GLuint unit, GLuint sampler);
  void BindDrawFramebuffer(GLuint fb);
  void BindReadFramebuffer(GLuint fb);
  void Viewport(GLint x, GLint y, GLsizei w, GLsizei h);
  void Scissor(GLint x, GLint y, GLsizei w, GLsizei h);
  void ClearColor(float r, float g, float b, float a);
  void ClearDepth(float d);
  void ClearStencil(GLint s);

  // Forgets a deleted object wherever it is bound.
  void ForgetProgram(GLuint p);
  void ForgetBuffer(GLuint b);
  void ForgetTexture(GLuint t);
  void ForgetFramebuffer(GLuint fb);

  GLuint Program() const { return mProgram; }
  GLuint DrawFramebuffer() const { return mDrawFb; }
  GLuint ReadFramebuffer() const { return mReadFb; }
  uint32_t ColorMaskBits() const { return mColorMask; }
  bool DepthMaskOn() const { return mDepthMask; }
  GLuint StencilWriteMask() const { return mStencilWriteMask; }
  bool Enabled(GLenum cap) const;
  // OpenGL state calls issued so far.
  uint64_t Calls() const { return mCalls; }

private:
  static int CapIndex(GLenum cap);

  uint64_t mCalls = 0;
  bool mCaps[8] = {};
  GLenum mCullFace = GL_BACK;
  GLenum mDepthFunc = GL_LESS;
  bool mDepthMask = true;
  float mDepthNear = 0, mDepthFar = 1;
  GLenum mStencilFunc = GL_ALWAYS;
  GLint mStencilRef = 0;
  GLuint mStencilReadMask = ~0u;
  GLenum mStencilFail = GL_KEEP, mStencilZFail = GL_KEEP, mStencilPass = GL_KEEP;
  GLuint mStencilWriteMask = ~0u;
  GLenum mBlendSrc = GL_ONE, mBlendDst = GL_ZERO;
  GLenum mBlendEq = GL_FUNC_ADD;
  uint32_t mColorMask = 0xF;
  GLenum mPolygonMode = GL_FILL;
  float mOffsetFactor = 0, mOffsetUnits = 0;
  float mPointSize = 1;
  GLenum mClipOrigin = GL_LOWER_LEFT;
  GLenum mSpriteOrigin = GL_UPPER_LEFT;
  GLuint mProgram = 0;
  GLuint mVao = 0;
  GLuint mArrayBuffer = 0;
  GLuint mActiveUnit = 0;
  GLuint mTex2D[32] = {}, mTexCube[32] = {}, mTex3D[32] = {};
  GLuint mSampler[16] = {};
  GLuint mDrawFb = 0, mReadFb = 0;
  GLint mViewport[4] = {-1, -1, -1, -1};
  GLint mScissor[4] = {-1, -1, -1, -1};
  float mClearColor[4] = {0, 0, 0, 0};
  float mClearDepth = 1;
  GLint mClearStencil = 0;
};

} // namespace plat::gfx
