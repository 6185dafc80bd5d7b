// Screen-space drawing shared by the menus and the heads-up display: sprites
// (a texture with an optional horizontal strip of animation frames), texts
// laid out with a menu font, and plain textured quads. Coordinates are pixels
// of the viewport, x to the right and y downwards; every call queues new glyph
// renderables for the current frame only.
#pragma once

#include "vix/math/vector.h"

#include <cstdint>

namespace vix {
template <typename TextureType> class TFont;
}
namespace vix::lev2 {
class CTexture;
class Renderer;
} // namespace vix::lev2

using MenuFont = vix::TFont<vix::lev2::CTexture>;

// The colour word of white vertices.
constexpr uint32_t kMenuWhite = 0xffffffffu;
// The menus' red: the items' colour, the message box's text and the icons'
// captions. Lightened from pure red, which stands at barely 5:1 on the
// pages' black and its blended edges below 4.5:1.
inline const vix::TVector4<float> kMenuRed(1.0f, 0.4f, 0.35f, 1.0f);

class AnimSprite {
public:
  using EndCallback = void (*)(AnimSprite* sprite);

  // Loads the texture by path (none when it does not load); frame 0, tick
  // counter 0, no end callback. A negative frame width makes the whole
  // texture one frame; negative ticks per frame make a still image.
  AnimSprite(const char* texturepath, int32_t framewidth, int32_t ticksperframe, bool loop, bool playing);

  void Play(bool loop);
  void Stop();
  // One tick: called once per frame by the owner.
  void Advance();
  // Queues the current frame as one quad with white vertices.
  void Draw(vix::lev2::Renderer* renderer, float x, float y, float width, float height, float depth,
            int32_t blending, const vix::TVector4<float>& color) const;

  // Texture width divided by the frame width (0 without texture or for a
  // whole-texture sprite).
  int32_t GetNumFrames() const;

  vix::lev2::CTexture* mpTexture = nullptr;
  int32_t miFrameWidth;
  int32_t miTicksPerFrame;
  bool mbLoop;
  bool mbPlaying;
  int32_t miTickCounter = 0;
  int32_t miFrame = 0;
  EndCallback mpEndCallback = nullptr;
};

// Converts the UTF-8 text to 16-bit characters through the shared formatting
// buffer (299 characters at most) and lays it out from (x, y) in one or more
// renderables blended with alpha. An empty text, or no font, draws nothing.
void DrawMenuText(const char* text, vix::lev2::Renderer* renderer, MenuFont* font, float x, float y, float depth,
                  float scale, uint32_t color);

// One quad of the whole texture, unblended and white.
void DrawMenuQuad(float x, float y, float width, float height, float depth, vix::lev2::CTexture* texture,
                  vix::lev2::Renderer* renderer);
