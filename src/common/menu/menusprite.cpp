/*
 * Draws the menus' textured quads and text by queueing glyph renderables on the renderer, and
 * steps the frames of strip sprites. An AnimSprite holds its frames side by side in one texture;
 * Advance moves the frame index and Draw turns it into texture coordinates. A negative frame width
 * means one picture covering the whole texture.
 */
#include "common/menu/menusprite.h"

#include "common/menu/glyphtext.h"

#include "vix/asset/Asset.h"
#include "vix/gfx/renderer/renderer.h"
#include "vix/kernel/format.h"
#include "vix/lev2/gfx/gfxenums.h"
#include "vix/lev2/gfx/texture.h"

namespace {

using vix::lev2::SVtxV12C4T8;


} // namespace

AnimSprite::AnimSprite(const char* texturepath, int32_t framewidth, int32_t ticksperframe, bool loop, bool playing)
    : miFrameWidth(framewidth), miTicksPerFrame(ticksperframe), mbLoop(loop), mbPlaying(playing) {
  // A null or empty path loads nothing, which allows a sprite without a texture.
  if (texturepath != nullptr && texturepath[0] != '\0')
    mpTexture = vix::asset::LoadAsset<vix::lev2::CTexture>(vix::PieceString(texturepath));
}

void AnimSprite::Play(bool loop) {
  mbLoop = loop;
  miFrame = 0;
  miTickCounter = 0;
  mbPlaying = true;
}

void AnimSprite::Stop() {
  miFrame = 0;
  miTickCounter = 0;
  mbPlaying = false;
}

// Counts whole frames only: a texture 256 wide with frames of 64 gives 4, and one 270 wide also
// gives 4. Whole-texture sprites have no strip and return 0.
int32_t AnimSprite::GetNumFrames() const {
  if (mpTexture == nullptr || miFrameWidth <= 0)
    return 0;
  return mpTexture->GetWidth() / miFrameWidth;
}

// Each call is one tick. With miTicksPerFrame at 3, the first two calls only count and the third
// moves to the next frame. A negative tick count, a stopped sprite or a missing texture leaves
// everything as it is.
void AnimSprite::Advance() {
  if (miTicksPerFrame < 0 || !mbPlaying || mpTexture == nullptr)
    return;
  if (++miTickCounter < miTicksPerFrame)
    return;
  miTickCounter = 0;
  const int32_t frames = GetNumFrames();
  if (++miFrame < frames)
    return;
  if (mbLoop) {
    miFrame = 0;
  } else {
    miFrame = frames - 1;
    mbPlaying = false;
  }
  // Runs at the end of every pass, on each wrap of a looping sprite as well as at the stop of a
  // single run. The state is settled before the call, so the callback may restart the sprite with
  // Play.
  if (mpEndCallback != nullptr)
    mpEndCallback(this);
}

void AnimSprite::Draw(vix::lev2::Renderer* renderer, float x, float y, float width, float height, float depth,
                      int32_t blending, const vix::TVector4<float>& color) const {
  vix::lev2::CGlyphsRenderable* renderable = renderer->QueueGlyphsRenderable();
  renderable->mpTexture = mpTexture;
  renderable->meBlendingMode = blending;
  renderable->mColor = color;
  renderable->mDepth = depth;
  const float texwidth = mpTexture != nullptr ? float(mpTexture->GetWidth()) : 1.0f;
  // The part of the texture one frame covers. Frames 64 wide in a texture of 256 give 0.25, so
  // frame 2 spans 0.5 to 0.75. With no texture the width counts as 1, which avoids dividing by
  // zero.
  const float fraction = miFrameWidth < 0 ? 1.0f : float(miFrameWidth) / texwidth;
  // A whole-texture sprite shows the whole texture whatever its frame index.
  const float u0 = miFrameWidth < 0 ? 0.0f : float(miFrame) * fraction;
  const float u1 = u0 + fraction;
  // The corners are white because the tint travels in the renderable's mColor.
  renderable->AddQuad(SVtxV12C4T8({x, y, depth}, {u0, 0.0f}, kMenuWhite),
                      SVtxV12C4T8({x + width, y, depth}, {u1, 0.0f}, kMenuWhite),
                      SVtxV12C4T8({x + width, y + height, depth}, {u1, 1.0f}, kMenuWhite),
                      SVtxV12C4T8({x, y + height, depth}, {u0, 1.0f}, kMenuWhite));
}

// The position is where the text starts; callers do their own centring with MeasureText. Null or
// empty text, or a missing font, queues nothing.
void DrawMenuText(const char* text, vix::lev2::Renderer* renderer, MenuFont* font, float x, float y, float depth,
                  float scale, uint32_t color) {
  if (text == nullptr || text[0] == '\0' || font == nullptr)
    return;
  // The text is data: it goes through "%s", never as a format.
  const char16_t* wide = vix::FormatWideString("%s", text);
  vix::lev2::CGlyphsRenderable* renderable = vix::QueueGlyphText(renderer, depth, color);
  vix::lev2::EmitGlyphText_Menu(renderable, *font, wide, x, y, depth, scale, color, renderer);
}

// Stretches the whole texture over the rectangle, with blending off and no tint.
void DrawMenuQuad(float x, float y, float width, float height, float depth, vix::lev2::CTexture* texture,
                  vix::lev2::Renderer* renderer) {
  vix::lev2::CGlyphsRenderable* renderable = renderer->QueueGlyphsRenderable();
  renderable->mpTexture = texture;
  renderable->meBlendingMode = vix::lev2::EBLENDING_OFF;
  renderable->mDepth = depth;
  renderable->AddQuad(SVtxV12C4T8({x, y, depth}, {0.0f, 0.0f}, kMenuWhite),
                      SVtxV12C4T8({x + width, y, depth}, {1.0f, 0.0f}, kMenuWhite),
                      SVtxV12C4T8({x + width, y + height, depth}, {1.0f, 1.0f}, kMenuWhite),
                      SVtxV12C4T8({x, y + height, depth}, {0.0f, 1.0f}, kMenuWhite));
}
