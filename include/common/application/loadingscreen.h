// The loading screen: a watcher of the default file device that draws a
// frame from inside file reads, at most 30 a second, while a loading phase
// runs. A frame shows the phase's loading image and three turning gears; a
// failed read darkens the image and shows a message instead of the gears.
//
// The watcher begins and ends its own frames, so it draws nothing while a
// frame of any target is already being drawn (a read made from inside a
// draw), its own frames included.
#pragma once

#include "common/application/gamerenderer.h"

#include "vix/file/file.h"
#include "vix/lev2/gfx/gfxvtxbuf.h"

#include <cstdint>
#include <memory>

namespace vix::lev2 {
class CTexture;
class GfxMaterialUI;
class GfxMaterialUITextured;
class GfxTarget;
} // namespace vix::lev2

namespace tolv {

// Writes the six vertices of one gear quad turned by the angle: a square of
// the half-diagonal around the centre, at depth 0.5, white.
void DrawGearQuad(vix::lev2::DynamicVertexBuffer<vix::lev2::SVtxV12C4T8>& vb, float cx, float cy, float halfdiagonal,
                  float angle);

class TolvFileWatcher : public vix::FileProgressWatcher {
public:
  static constexpr int kNumGears = 3;
  static constexpr int kNumLoadingImages = 10;
  static constexpr float kMinFrameStep = 1.0f / 30.0f;
  static constexpr uint32_t kFailedReadColor = 0x22222222u;
  static constexpr int kReadFailedText = 40;
  static constexpr int kReadErrorText = 41;

  // Makes the renderer and both materials on the target.
  explicit TolvFileWatcher(vix::lev2::GfxTarget* target);
  ~TolvFileWatcher() override;
  TolvFileWatcher(const TolvFileWatcher&) = delete;
  TolvFileWatcher& operator=(const TolvFileWatcher&) = delete;

  // Loads "data://menuhud/textures/loader_gear0" to "loader_gear2"; a gear
  // that does not load stays null and draws untextured.
  void LoadGears();

  // The next loading image, "data://menuhud/textures/loading/loadingscrn_NN"
  // from 01 to 10 and again; null when it does not load.
  void Begin() override;
  void End() override;
  void OnFileOpened(vix::CFile& file) override;
  void OnFileClosed(vix::CFile&) override {}
  // Counts the bytes (negative: the read failed); draws a frame when at
  // least 1/30 s passed since the last one.
  void OnFileRead(vix::CFile& file, int bytes) override;

  // Draws one loading frame for a read of that many bytes, at once.
  void DrawFrame(int bytes);

  vix::lev2::CTexture* GetLoadingImage() const { return mpLoadingImage; }
  vix::lev2::CTexture* GetGear(int i) const { return mpGears[i]; }
  void SetGear(int i, vix::lev2::CTexture* texture) { mpGears[i] = texture; }
  int32_t GetTotalBytes() const { return miTotalBytes; }
  int32_t GetDrawnBytes() const { return miDrawnBytes; }
  // Frames drawn so far, and frames skipped because a frame was being drawn.
  int GetFramesDrawn() const { return miFramesDrawn; }
  int GetFramesRefused() const { return miFramesRefused; }

  // The process-wide gear phase and loading image counter.
  static float GetGearPhase() { return sfGearPhase; }
  static int32_t GetImageCounter() { return siImageCounter; }
  static void SetImageCounter(int32_t counter) { siImageCounter = counter; }

private:
  vix::lev2::GfxTarget* mpTarget;
  vix::lev2::CTexture* mpLoadingImage = nullptr;
  vix::lev2::CTexture* mpGears[kNumGears] = {};
  vix::lev2::DynamicVertexBuffer<vix::lev2::SVtxV12C4T8> mVertexBuffer;
  TolvRenderer mRenderer;
  std::unique_ptr<vix::lev2::GfxMaterialUITextured> mpTexturedMaterial;
  std::unique_ptr<vix::lev2::GfxMaterialUI> mpPlainMaterial;
  int32_t miTotalBytes = 0;
  int32_t miDrawnBytes = 0;
  float mfLastFrameTime = 0.0f;
  float mfLastStep = 0.0f;
  int miFramesDrawn = 0;
  int miFramesRefused = 0;
  bool mbDrawing = false;

  static float sfGearPhase;
  static int32_t siImageCounter;
};

} // namespace tolv
