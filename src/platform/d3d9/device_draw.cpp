// Drawing: streams, indices and the program, the render and sampler states
// they draw with, and the draw calls.
#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/d3d9/device.h"
#include "platform/d3d9/frame_recorder.h"
#include "platform/d3d9/gl_state.h"

namespace plat::gfx {

namespace {

// Turns the recorded drawing state into OpenGL draw calls. The setters only store what they are
// given; a draw checks its arguments, lets PrepareDraw bind the framebuffer, send changed states
// and ready the program, then points the vertex attributes at the streams, issues the call and
// marks the targets as written. Draws from caller memory first copy their data into streaming
// buffers and then take the same path. Dirty masks and remembered bindings keep unchanged state
// from being sent again, so code that changes such state elsewhere has to mark it dirty or update
// the remembered value.
constexpr uint64_t Bit(RenderState s) { return 1ull << static_cast<uint32_t>(s); }

// The state value is the table index, so the order here must match the numbering of the stored
// compare values. A value past the end falls back to GL_ALWAYS instead of reading outside the
// table.
GLenum GlCmp(uint32_t c) {
  static const GLenum k[] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
  return c < 8 ? k[c] : GL_ALWAYS;
}

// Indexed by the raw state value like GlCmp; a value of 11 or more becomes GL_ONE.
GLenum GlBlend(uint32_t b) {
  static const GLenum k[] = {GL_ZERO,      GL_ONE,           GL_SRC_COLOR,          GL_ONE_MINUS_SRC_COLOR,
                             GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA,    GL_ONE_MINUS_DST_ALPHA,
                             GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA_SATURATE};
  return b < 11 ? k[b] : GL_ONE;
}

GLenum GlBlendOp(uint32_t o) {
  static const GLenum k[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
  return o < 5 ? k[o] : GL_FUNC_ADD;
}

// Serves the stencil-fail, depth-fail and pass operations alike; a value outside the table leaves
// the stencil buffer unchanged through GL_KEEP.
GLenum GlStencilOp(uint32_t o) {
  static const GLenum k[] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
  return o < 8 ? k[o] : GL_KEEP;
}

GLenum GlMode(Primitive p) {
  switch (p) {
  case Primitive::PointList: return GL_POINTS;
  case Primitive::LineList: return GL_LINES;
  case Primitive::LineStrip: return GL_LINE_STRIP;
  case Primitive::TriangleList: return GL_TRIANGLES;
  case Primitive::TriangleStrip: return GL_TRIANGLE_STRIP;
  case Primitive::TriangleFan: return GL_TRIANGLE_FAN;
  }
  return GL_POINTS;
}

// Wrap and any value not listed end up as GL_REPEAT.
GLint GlAddress(uint32_t a) {
  switch (static_cast<TextureAddress>(a)) {
  case TextureAddress::Mirror: return GL_MIRRORED_REPEAT;
  case TextureAddress::Clamp: return GL_CLAMP_TO_EDGE;
  case TextureAddress::Border: return GL_CLAMP_TO_BORDER;
  default: return GL_REPEAT;
  }
}

// The three format arguments of glVertexAttribPointer. `size` is a component count, except that it
// can also hold the token GL_BGRA.
struct AttribFormat {
  GLint size;
  GLenum type;
  GLboolean normalized;
};

// Every type reaches the shader as floats. Without normalization a byte of 255 arrives as 255.0,
// with it as 1.0; a normalized short of 32767 arrives as 1.0.
AttribFormat GlAttrib(DeclType t) {
  switch (t) {
  case DeclType::Float1: return {1, GL_FLOAT, GL_FALSE};
  case DeclType::Float2: return {2, GL_FLOAT, GL_FALSE};
  case DeclType::Float3: return {3, GL_FLOAT, GL_FALSE};
  case DeclType::Float4: return {4, GL_FLOAT, GL_FALSE};
  // GL_BGRA makes OpenGL read the bytes in the order blue, green, red, alpha and hand them to the
  // shader as RGBA. It is accepted in place of a count of 4 only with normalized data, so GL_TRUE
  // is required here.
  case DeclType::Color: return {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE};
  case DeclType::UByte4: return {4, GL_UNSIGNED_BYTE, GL_FALSE};
  case DeclType::UByte4N: return {4, GL_UNSIGNED_BYTE, GL_TRUE};
  case DeclType::Short2: return {2, GL_SHORT, GL_FALSE};
  case DeclType::Short4: return {4, GL_SHORT, GL_FALSE};
  case DeclType::Short2N: return {2, GL_SHORT, GL_TRUE};
  case DeclType::Short4N: return {4, GL_SHORT, GL_TRUE};
  case DeclType::Unused: break;
  }
  return {4, GL_FLOAT, GL_FALSE};
}

} // namespace

// Null is accepted here, but the draw calls answer InvalidCall until a declaration is set. The
// dirty flag makes the next BindLayout set the attribute pointers again even if the streams stay
// the same.
Result Device::SetVertexDeclaration(VertexDecl* decl) {
  if (mDecl != decl) {
    Hold(mDecl, decl);
    mLayoutDirty = true;
  }
  return Result::Ok;
}

// A rejected call leaves the stream as it was. The offset is checked only when there is a buffer,
// so a null buffer can be set with any offset. No dirty flag is needed: BindLayout compares
// buffer, offset and stride with those of the last draw.
Result Device::SetStreamSource(uint32_t stream, VertexBuffer* vb, uint32_t offset, uint32_t stride) {
  if (stream >= kMaxStreams || (vb && offset >= vb->Length())) {
    return Result::InvalidCall;
  }
  Stream& s = mStreams[stream];
  if (s.vb != vb) {
    Hold(s.vb, vb);
  }
  s.offset = offset;
  s.stride = stride;
  return Result::Ok;
}

// Makes no OpenGL call; the indexed draw binds the buffer through BindIndexBuffer, which compares
// names.
Result Device::SetIndices(IndexBuffer* ib) {
  Hold(mIndices, ib);
  return Result::Ok;
}

Result Device::SetProgram(Program* program) {
  Hold(mProgram, program);
  return Result::Ok;
}

// Sends only what changed since the last call. Render states go out in groups, because one OpenGL
// call often takes several of them: a change of StencilRef alone sends the whole stencil group
// again. mOnWindow must already describe the bound target, which is why PrepareDraw binds the
// framebuffer first.
void Device::ApplyStates(Primitive p) {
  if (mRsDirty) {
    const uint32_t* rs = mRs;
    auto R = [rs](RenderState s) { return rs[static_cast<uint32_t>(s)]; };
    // The window's depth-stencil buffer stays while no depth surface is set.
    const bool depthBuffer = !mOnWindow || mDepth;
    if (mRsDirty & Bit(RenderState::CullMode)) {
      // Rows count downward in every target, which turns the winding over: a
      // triangle clockwise on screen is counter-clockwise to OpenGL.
      Cull c = static_cast<Cull>(R(RenderState::CullMode));
      // Any value other than CW or CCW switches culling off; the face set on the next line then
      // has no effect.
      mGl->Enable(GL_CULL_FACE, c == Cull::CW || c == Cull::CCW);
      mGl->CullFace(c == Cull::CW ? GL_FRONT : GL_BACK);
    }
    if (mRsDirty & Bit(RenderState::FillMode)) {
      Fill f = static_cast<Fill>(R(RenderState::FillMode));
      mGl->PolygonMode(f == Fill::Point ? GL_POINT : f == Fill::Wireframe ? GL_LINE : GL_FILL);
    }
    if (mRsDirty & (Bit(RenderState::ZEnable) | Bit(RenderState::ZFunc) | Bit(RenderState::ZWriteEnable))) {
      // With the window bound and no depth surface set, the test is forced off, since the window's
      // own depth buffer would otherwise still reject pixels. OpenGL also writes no depth while
      // the test is disabled, whatever the mask says.
      mGl->Enable(GL_DEPTH_TEST, depthBuffer && R(RenderState::ZEnable) != 0);
      mGl->DepthFunc(GlCmp(R(RenderState::ZFunc)));
      mGl->DepthMask(R(RenderState::ZWriteEnable) != 0);
    }
    if (mRsDirty & (Bit(RenderState::StencilEnable) | Bit(RenderState::StencilFunc) | Bit(RenderState::StencilRef) |
                    Bit(RenderState::StencilMask) | Bit(RenderState::StencilWriteMask) |
                    Bit(RenderState::StencilFail) | Bit(RenderState::StencilZFail) | Bit(RenderState::StencilPass))) {
      // Held off without a depth surface for the same reason as the depth test. The reference is
      // cut to 8 bits below, so 0x1FF compares as 0xFF.
      mGl->Enable(GL_STENCIL_TEST, depthBuffer && R(RenderState::StencilEnable) != 0);
      mGl->StencilFunc(GlCmp(R(RenderState::StencilFunc)), static_cast<GLint>(R(RenderState::StencilRef) & 0xFF),
                       R(RenderState::StencilMask));
      mGl->StencilOp(GlStencilOp(R(RenderState::StencilFail)), GlStencilOp(R(RenderState::StencilZFail)),
                     GlStencilOp(R(RenderState::StencilPass)));
      mGl->StencilMask(R(RenderState::StencilWriteMask));
    }
    if (mRsDirty & (Bit(RenderState::AlphaBlendEnable) | Bit(RenderState::SrcBlend) | Bit(RenderState::DestBlend) |
                    Bit(RenderState::BlendOp))) {
      mGl->Enable(GL_BLEND, R(RenderState::AlphaBlendEnable) != 0);
      mGl->BlendFunc(GlBlend(R(RenderState::SrcBlend)), GlBlend(R(RenderState::DestBlend)));
      mGl->BlendEquation(GlBlendOp(R(RenderState::BlendOp)));
    }
    if (mRsDirty & Bit(RenderState::ColorWriteEnable)) {
      mGl->ColorMask(R(RenderState::ColorWriteEnable));
    }
    if (mRsDirty & Bit(RenderState::ScissorTestEnable)) {
      mGl->Enable(GL_SCISSOR_TEST, R(RenderState::ScissorTestEnable) != 0);
    }
    if (mRsDirty & (Bit(RenderState::DepthBias) | Bit(RenderState::SlopeScaleDepthBias))) {
      // Both states store the bit pattern of a float in their 32-bit slot, so they are
      // reinterpreted, not converted. A bias of 0.0001 becomes about 1678 OpenGL units.
      float bias = BitsFloat(R(RenderState::DepthBias));
      float slope = BitsFloat(R(RenderState::SlopeScaleDepthBias));
      mGl->Enable(GL_POLYGON_OFFSET_FILL, bias != 0 || slope != 0);
      // A bias in depth units against OpenGL's units of the 24-bit resolution.
      mGl->PolygonOffset(slope, bias * 16777215.0f);
    }
    if (mRsDirty & (Bit(RenderState::PointSize) | Bit(RenderState::PointSizeMin) | Bit(RenderState::PointSizeMax))) {
      float size = BitsFloat(R(RenderState::PointSize));
      float lo = BitsFloat(R(RenderState::PointSizeMin));
      float hi = BitsFloat(R(RenderState::PointSizeMax));
      // Clamped to the state's own range first and to the device's limit second, so the device
      // limit wins. With a maximum of 32, a size of 64 becomes 32. A result of 0 or less is
      // replaced by 1, because glPointSize rejects such values.
      size = size < lo ? lo : size > hi ? hi : size;
      size = size > mCaps.maxPointSize ? mCaps.maxPointSize : size;
      mGl->PointSize(size > 0 ? size : 1.0f);
    }
    // Shade mode, alpha test and point sprites are read by PrepareDraw.
    mRsDirty = 0;
  }

  // Textures and samplers.
  uint32_t stages = mTexDirty | mSsDirty;
  // Visits each set bit from the lowest up: ctz finds the stage and `stages & (stages - 1)` clears
  // it. A mask of 0b1010 handles stage 1, then stage 3.
  while (stages) {
    uint32_t i = static_cast<uint32_t>(__builtin_ctz(stages));
    stages &= stages - 1;
    BaseTexture* t = mTextures[i];
    if (mTexDirty & (1u << i)) {
      if (t) {
        mGl->BindTexture(i, t->GlTarget(), t->GlName());
      } else {
        // An empty stage has no texture to name a target, and OpenGL keeps a separate binding per
        // target in each unit, so all three kinds are cleared.
        mGl->BindTexture(i, GL_TEXTURE_2D, 0);
        mGl->BindTexture(i, GL_TEXTURE_CUBE_MAP, 0);
        mGl->BindTexture(i, GL_TEXTURE_3D, 0);
      }
    }
    if (mSsDirty & (1u << i)) {
      const uint32_t* ss = mSs[i];
      GLuint s = mSamplers[i];
      auto S = [ss](SamplerState x) { return ss[static_cast<uint32_t>(x)]; };
      glSamplerParameteri(s, GL_TEXTURE_WRAP_S, GlAddress(S(SamplerState::AddressU)));
      glSamplerParameteri(s, GL_TEXTURE_WRAP_T, GlAddress(S(SamplerState::AddressV)));
      glSamplerParameteri(s, GL_TEXTURE_WRAP_R, GlAddress(S(SamplerState::AddressW)));
      // The colour is packed as ARGB and OpenGL wants RGBA floats: 0x80FF0000 gives red 1.0, green
      // and blue 0 and alpha 128/255, about 0.5.
      uint32_t bc = S(SamplerState::BorderColor);
      float border[4] = {((bc >> 16) & 0xFF) / 255.0f, ((bc >> 8) & 0xFF) / 255.0f, (bc & 0xFF) / 255.0f,
                         (bc >> 24) / 255.0f};
      glSamplerParameterfv(s, GL_TEXTURE_BORDER_COLOR, border);
      // Anisotropic counts as linear here; the degree of anisotropy is a separate sampler
      // parameter set further down.
      auto linear = [](uint32_t f) { return f == static_cast<uint32_t>(TextureFilter::Linear) ||
                                            f == static_cast<uint32_t>(TextureFilter::Anisotropic); };
      bool magLinear = linear(S(SamplerState::MagFilter));
      bool minLinear = linear(S(SamplerState::MinFilter));
      uint32_t mip = S(SamplerState::MipFilter);
      GLint minf;
      // OpenGL folds the minification and mip filters into one value. Mip filter None needs a
      // plain filter without mipmaps, which samples the base level only; linear minification with
      // a point mip filter gives GL_LINEAR_MIPMAP_NEAREST.
      if (mip == static_cast<uint32_t>(TextureFilter::None)) {
        minf = minLinear ? GL_LINEAR : GL_NEAREST;
      } else if (linear(mip)) {
        minf = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
      } else {
        minf = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
      }
      glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
      glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, minf);
      // MaxMipLevel names the most detailed level that may be used, which is a lower bound on the
      // level of detail: a value of 2 keeps levels 0 and 1 from being sampled.
      glSamplerParameterf(s, GL_TEXTURE_MIN_LOD, static_cast<float>(S(SamplerState::MaxMipLevel)));
      // A limit of 0 means the device offers no anisotropic filtering, and the parameter must then
      // not be sent. Otherwise the level is held between 1 and the limit: 16 requested with a
      // limit of 8 gives 8, and without an anisotropic filter it returns to 1.
      if (mMaxAnisotropy > 0) {
        bool aniso = S(SamplerState::MinFilter) == static_cast<uint32_t>(TextureFilter::Anisotropic) ||
                     S(SamplerState::MagFilter) == static_cast<uint32_t>(TextureFilter::Anisotropic);
        float level = aniso ? static_cast<float>(S(SamplerState::MaxAnisotropy)) : 1.0f;
        level = level < 1 ? 1 : level > mMaxAnisotropy ? mMaxAnisotropy : level;
        glSamplerParameterf(s, GL_TEXTURE_MAX_ANISOTROPY, level);
      }
    }
  }
  mTexDirty = 0;
  mSsDirty = 0;
  // Runs on every draw and over all stages, not just the dirty ones: a texture can stay bound
  // while its top level is drawn to or changed, which sets no bit in mTexDirty.
  for (uint32_t i = 0; i < kMaxSamplers; ++i) {
    if (mTextures[i] && (mTextures[i]->Usage() & kUsageAutoGenMipmap)) {
      mTextures[i]->RefreshMips();
    }
  }
  (void)p;
}

// Brings everything but the vertex layout up to date, in a fixed order: the framebuffer, then the
// states that depend on it, then the program and its uniforms. If the framebuffer cannot be bound,
// the error is returned before any state is sent, and the dirty bits stay set for the next draw.
Result Device::PrepareDraw(Primitive p) {
  Result r = BindFramebuffer();
  if (!Succeeded(r)) {
    return r;
  }
  ApplyStates(p);
  Program* prog = mProgram ? mProgram : mBuiltin;
  bool sprite = p == Primitive::PointList && mRs[static_cast<uint32_t>(RenderState::PointSpriteEnable)] != 0;
  // The built-in program takes its inputs from recorded state, and they are handed over on each
  // draw. Transforms 0, 1 and 2 are world, view and projection.
  if (!mProgram) {
    mBuiltin->SetMatrices(mBuiltinWorld, mTransforms[0], 1);
    mBuiltin->SetMatrices(mBuiltinView, mTransforms[1], 1);
    mBuiltin->SetMatrices(mBuiltinProj, mTransforms[2], 1);
    // Only a 2D texture in stage 0 sets this; a cube or volume texture there counts as no texture.
    mBuiltin->SetBool(mBuiltinUseTexture, mTextures[0] && mTextures[0]->Kind() == ResourceKind::Texture);
    float scale[4] = {mRs[static_cast<uint32_t>(RenderState::PointScaleEnable)] ? 1.0f : 0.0f,
                      BitsFloat(mRs[static_cast<uint32_t>(RenderState::PointScaleA)]),
                      BitsFloat(mRs[static_cast<uint32_t>(RenderState::PointScaleB)]),
                      BitsFloat(mRs[static_cast<uint32_t>(RenderState::PointScaleC)])};
    // Point size, its minimum, its maximum capped by the device, and the viewport height. The
    // shader gets the unclamped size, unlike the fixed size sent by ApplyStates.
    float params[4] = {BitsFloat(mRs[static_cast<uint32_t>(RenderState::PointSize)]),
                       BitsFloat(mRs[static_cast<uint32_t>(RenderState::PointSizeMin)]),
                       std::min(BitsFloat(mRs[static_cast<uint32_t>(RenderState::PointSizeMax)]), mCaps.maxPointSize),
                       static_cast<float>(mViewport.height)};
    mBuiltin->SetFloats(mBuiltinPointScale, scale, 4);
    mBuiltin->SetFloats(mBuiltinPointParams, params, 4);
  }
  // While this is enabled the vertex shader's gl_PointSize decides the size and glPointSize is
  // ignored. It is on for the built-in program only, so points of other programs use the size set
  // by ApplyStates.
  mGl->Enable(GL_PROGRAM_POINT_SIZE, !mProgram);
  Program::Builtins* b = nullptr;
  // A disabled alpha test is treated as the compare function Always. Both cases then use the
  // variant without the test, and the code below has one value to look at.
  uint32_t alphaFunc = mRs[static_cast<uint32_t>(RenderState::AlphaTestEnable)]
                           ? mRs[static_cast<uint32_t>(RenderState::AlphaFunc)]
                           : static_cast<uint32_t>(Cmp::Always);
  uint32_t variant = 0;
  if (mRs[static_cast<uint32_t>(RenderState::ShadeMode)] == static_cast<uint32_t>(Shade::Flat)) {
    variant |= Program::kFlat;
  }
  if (alphaFunc != static_cast<uint32_t>(Cmp::Always)) {
    variant |= Program::kAlphaTest;
  }
  // The variant has to be chosen before the uniforms below are sent, because glUniform calls write
  // to the program in use. `b` holds that program's uniform locations and the values last sent;
  // uniforms belong to a program object, so the remembered values must too.
  prog->Prepare(variant, &b);
  if (b->alphaFunc >= 0 && b->lastAlphaFunc != alphaFunc) {
    b->lastAlphaFunc = alphaFunc;
    glUniform1i(b->alphaFunc, static_cast<GLint>(alphaFunc));
  }
  // The reference is sent on the 0 to 255 scale, not divided down to 0 to 1.
  uint32_t alphaRef = mRs[static_cast<uint32_t>(RenderState::AlphaRef)] & 0xFF;
  if (b->lastAlphaRef != alphaRef) {
    b->lastAlphaRef = alphaRef;
    glUniform1f(b->alphaRef, static_cast<float>(alphaRef));
  }
  if (b->lastPointSprite != static_cast<uint32_t>(sprite)) {
    b->lastPointSprite = sprite;
    glUniform1i(b->pointSprite, sprite ? 1 : 0);
  }
  return Result::Ok;
}

// Points the attributes of the current declaration at `streams`, which must hold kMaxStreams
// entries because the whole array is compared and copied. Returns at once if the declaration and
// all streams equal those of the last call and nothing marked the layout dirty.
void Device::BindLayout(const BoundStream* streams) {
  if (!mLayoutDirty && mBoundDecl == mDecl && std::memcmp(streams, mBoundStreams, sizeof mBoundStreams) == 0) {
    return;
  }
  uint32_t mask = mDecl ? mDecl->AttributeMask() : 0;
  uint32_t bits = mask;
  while (bits) {
    int loc = __builtin_ctz(bits);
    bits &= bits - 1;
    const VertexElement* e = mDecl->ElementFor(loc);
    const BoundStream& s = streams[e->stream];
    // An attribute whose stream has no buffer is taken out of the mask and ends up disabled, so
    // the shader reads the attribute's constant value instead of fetching from a missing buffer.
    if (!s.buffer) {
      mask &= ~(1u << loc);
      continue;
    }
    AttribFormat f = GlAttrib(e->type);
    // glVertexAttribPointer captures the buffer bound to GL_ARRAY_BUFFER at the time of the call,
    // so the bind must come first for each attribute.
    mGl->BindArrayBuffer(s.buffer);
    glVertexAttribPointer(static_cast<GLuint>(loc), f.size, f.type, f.normalized, static_cast<GLsizei>(s.stride),
                          reinterpret_cast<const void*>(static_cast<uintptr_t>(s.offset + e->offset)));
  }
  // Only attributes whose state differs are switched: with 0b0111 wanted and 0b0101 enabled, the
  // difference is 0b0010 and just location 1 is enabled.
  uint32_t change = mask ^ mEnabledAttribs;
  while (change) {
    int loc = __builtin_ctz(change);
    change &= change - 1;
    if (mask & (1u << loc)) {
      glEnableVertexAttribArray(static_cast<GLuint>(loc));
    } else {
      glDisableVertexAttribArray(static_cast<GLuint>(loc));
    }
  }
  mEnabledAttribs = mask;
  mBoundDecl = mDecl;
  std::memcpy(mBoundStreams, streams, sizeof mBoundStreams);
  mLayoutDirty = false;
}

// The element buffer binding is part of the bound vertex array object. mBoundIbo mirrors it, so
// binding GL_ELEMENT_ARRAY_BUFFER elsewhere without updating it would make a later draw skip a
// bind it needs.
void Device::BindIndexBuffer(uint32_t name) {
  if (mBoundIbo != name) {
    mBoundIbo = name;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
  }
}

Result Device::DrawPrimitive(Primitive p, uint32_t startVertex, uint32_t primCount) {
  if (!mDecl) {
    return Result::InvalidCall;
  }
  // A lost device and an empty draw both succeed without drawing. This comes after the argument
  // check, so an invalid call is still reported in either case.
  if (Lost() || primCount == 0) {
    return Result::Ok;
  }
  Result r = PrepareDraw(p);
  if (!Succeeded(r)) {
    return r;
  }
  BoundStream streams[kMaxStreams];
  for (uint32_t i = 0; i < kMaxStreams; ++i) {
    // A stream without a buffer gets name 0, which BindLayout takes as the sign to disable the
    // attributes that read from it.
    streams[i] = BoundStream{mStreams[i].vb ? mStreams[i].vb->DrawName() : 0, mStreams[i].offset, mStreams[i].stride};
  }
  BindLayout(streams);
  if (FrameRecorder* recorder = FrameRecorder::Active()) {
    recorder->Draw(mProgram ? mProgram : mBuiltin, false, GlMode(p), static_cast<GLsizei>(VertexCountFor(p, primCount)),
                   0, startVertex, 0);
  }
  glDrawArrays(GlMode(p), static_cast<GLint>(startVertex), static_cast<GLsizei>(VertexCountFor(p, primCount)));
  MarkTargetsWritten();
  return Result::Ok;
}

Result Device::DrawIndexedPrimitive(Primitive p, int32_t baseVertex, uint32_t minIndex, uint32_t numVertices,
                                    uint32_t startIndex, uint32_t primCount) {
  (void)minIndex;
  (void)numVertices;
  if (!mDecl || !mIndices) {
    return Result::InvalidCall;
  }
  uint32_t count = VertexCountFor(p, primCount);
  // Checks that the index range fits the buffer, in 64 bits so that a large startIndex cannot
  // wrap. Six 16-bit indices from index 6 need (6 + 6) * 2 = 24 bytes. The index values themselves
  // are not checked against the vertex buffers.
  if ((static_cast<uint64_t>(startIndex) + count) * mIndices->IndexSize() > mIndices->Length()) {
    return Result::InvalidCall;
  }
  if (Lost() || primCount == 0) {
    return Result::Ok;
  }
  Result r = PrepareDraw(p);
  if (!Succeeded(r)) {
    return r;
  }
  BoundStream streams[kMaxStreams];
  for (uint32_t i = 0; i < kMaxStreams; ++i) {
    streams[i] = BoundStream{mStreams[i].vb ? mStreams[i].vb->DrawName() : 0, mStreams[i].offset, mStreams[i].stride};
  }
  BindLayout(streams);
  BindIndexBuffer(mIndices->DrawName());
  uint32_t size = mIndices->IndexSize();
  if (FrameRecorder* recorder = FrameRecorder::Active()) {
    recorder->Draw(mProgram ? mProgram : mBuiltin, true, GlMode(p), static_cast<GLsizei>(count),
                   size == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, static_cast<uintptr_t>(startIndex) * size, baseVertex);
  }
  // The last pointer argument is a byte offset into the bound index buffer: startIndex 6 with
  // 16-bit indices gives 12. OpenGL adds baseVertex to each index after reading it.
  glDrawElementsBaseVertex(GlMode(p), static_cast<GLsizei>(count), size == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                           reinterpret_cast<const void*>(static_cast<uintptr_t>(startIndex) * size), baseVertex);
  MarkTargetsWritten();
  return Result::Ok;
}

// Appends `bytes` of caller data to a streaming buffer and returns where they start in `offset`.
// `buffer` must be the address of mUpVbo or mUpIbo itself, since that address selects the cursor.
// The buffer is created on first use, so callers read its name only after this returns.
void Device::UploadUserData(uint32_t* buffer, uint32_t* size, const void* data, uint32_t bytes, uint32_t* offset) {
  uint32_t* cursor = buffer == &mUpVbo ? &mUpVboCursor : &mUpIboCursor;
  if (!*buffer) {
    glGenBuffers(1, buffer);
  }
  // The copy-write target is used because no draw reads from it: the upload disturbs neither the
  // array buffer binding nor the element buffer of the vertex array object.
  glBindBuffer(GL_COPY_WRITE_BUFFER, *buffer);
  // Rounds the start up to a multiple of 16: a cursor of 100 gives 112, and 112 stays 112.
  uint32_t aligned = (*cursor + 15u) & ~15u;
  if (aligned + bytes > *size) {
    // Fresh storage, large enough; what earlier draws read is not waited for.
    uint32_t want = *size ? *size : 1u << 20;
    // Starts from the current size, or 1 MiB for a new buffer, and doubles until the data fits:
    // 3,000,000 bytes in a new buffer lead to 4 MiB. If the buffer was merely full, the size stays
    // the same and only the storage is replaced.
    while (want < bytes) {
      want *= 2;
    }
    *size = want;
    glBufferData(GL_COPY_WRITE_BUFFER, want, nullptr, GL_STREAM_DRAW);
    aligned = 0;
    // The buffer keeps its name and writing restarts at offset 0, so the streams can look
    // identical to those of the last draw. The flag forces the attribute pointers to be set again
    // on the new storage.
    if (buffer == &mUpVbo) {
      mLayoutDirty = true;
    }
  }
  glBufferSubData(GL_COPY_WRITE_BUFFER, aligned, bytes, data);
  if (FrameRecorder* recorder = FrameRecorder::Active()) {
    recorder->BufferWritten(*buffer, aligned, bytes);
  }
  *cursor = aligned + bytes;
  *offset = aligned;
}

Result Device::DrawPrimitiveUP(Primitive p, uint32_t primCount, const void* vertices, uint32_t stride) {
  if (!mDecl || !vertices || stride == 0) {
    return Result::InvalidCall;
  }
  // Stream 0 is unset before the early return below, so callers see the same state afterwards
  // whether or not anything was drawn.
  SetStreamSource(0, nullptr, 0, 0);
  if (Lost() || primCount == 0) {
    return Result::Ok;
  }
  uint32_t count = VertexCountFor(p, primCount);
  Result r = PrepareDraw(p);
  if (!Succeeded(r)) {
    return r;
  }
  uint32_t offset = 0;
  UploadUserData(&mUpVbo, &mUpVboSize, vertices, count * stride, &offset);
  // The other streams stay empty even if buffers are set on them, so attributes of the declaration
  // that read from streams 1 and up are disabled for this draw.
  BoundStream streams[kMaxStreams] = {{mUpVbo, offset, stride}, {}, {}, {}};
  BindLayout(streams);
  if (FrameRecorder* recorder = FrameRecorder::Active()) {
    recorder->Draw(mProgram ? mProgram : mBuiltin, false, GlMode(p), static_cast<GLsizei>(count), 0, 0, 0);
  }
  glDrawArrays(GlMode(p), 0, static_cast<GLsizei>(count));
  MarkTargetsWritten();
  return Result::Ok;
}

Result Device::DrawIndexedPrimitiveUP(Primitive p, uint32_t minIndex, uint32_t numVertices, uint32_t primCount,
                                      const void* indices, Format indexFormat, const void* vertices,
                                      uint32_t stride) {
  if (!mDecl || !vertices || !indices || stride == 0 ||
      (indexFormat != Format::Index16 && indexFormat != Format::Index32)) {
    return Result::InvalidCall;
  }
  SetStreamSource(0, nullptr, 0, 0);
  SetIndices(nullptr);
  if (Lost() || primCount == 0) {
    return Result::Ok;
  }
  uint32_t count = VertexCountFor(p, primCount);
  uint32_t isize = indexFormat == Format::Index32 ? 4 : 2;
  Result r = PrepareDraw(p);
  if (!Succeeded(r)) {
    return r;
  }
  uint32_t voffset = 0, ioffset = 0;
  // The copy starts at vertex 0 rather than at minIndex, so the caller's indices remain valid
  // unchanged: minIndex 10 with 20 vertices copies 30. `vertices` must therefore be readable from
  // its first vertex.
  UploadUserData(&mUpVbo, &mUpVboSize, vertices, (minIndex + numVertices) * stride, &voffset);
  UploadUserData(&mUpIbo, &mUpIboSize, indices, count * isize, &ioffset);
  BoundStream streams[kMaxStreams] = {{mUpVbo, voffset, stride}, {}, {}, {}};
  BindLayout(streams);
  BindIndexBuffer(mUpIbo);
  if (FrameRecorder* recorder = FrameRecorder::Active()) {
    recorder->Draw(mProgram ? mProgram : mBuiltin, true, GlMode(p), static_cast<GLsizei>(count),
                   isize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, ioffset, 0);
  }
  // No base vertex is needed, because the attribute pointers already include voffset; ioffset is
  // the byte position of the copied indices in the streaming buffer.
  glDrawElements(GlMode(p), static_cast<GLsizei>(count), isize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                 reinterpret_cast<const void*>(static_cast<uintptr_t>(ioffset)));
  MarkTargetsWritten();
  return Result::Ok;
}

} // namespace plat::gfx
