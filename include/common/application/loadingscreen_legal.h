// The legal screens shown once at start-up: three logo images and the
// controls screen, each faded in, shown until its time runs out or, after
// its minimum time, a button skips it, and faded out; at the end the
// background fades from white to black. Their sound, a short sting, starts
// with the first logo and is stopped when the sequence ends before it.
#pragma once

#include "common/application/gamerenderer.h"

#include "vix/kernel/vixvector.h"
#include "vix/lev2/gfx/gfxvtxbuf.h"
#include "vix/math/vector.h"

#include <cstdint>
#include <memory>

namespace vix::lev2 {
class AudioStream;
class CTexture;
class GfxMaterialUITextured;
class GfxTarget;
} // namespace vix::lev2

class LegalScreens;

struct LegalScreenEntry {
  using Overlay = void (LegalScreens::*)();

  float mfMinTime = 0.0f;
  float mfMaxTime = 0.0f;
  int32_t miNextOnTimeout = -1;
  int32_t miNextOnButton = -1;
  float mfWidth = 640.0f;
  float mfHeight = 480.0f;
  vix::lev2::CTexture* mpTexture = nullptr;
  Overlay mpOverlay = nullptr;
};

class LegalScreens {
public:
  enum EState : int32_t {
    ESTATE_SHOWING = 0,
    ESTATE_DONE = 1,
    ESTATE_FADEOUT = 2,
    ESTATE_GAP = 3,
    ESTATE_FADEIN = 4,
    ESTATE_FINALFADE = 5,
  };
  static constexpr int32_t kNextNone = -2;
  static constexpr int32_t kNextEnd = -1;
  static constexpr float kGapTime = 0.2f;
  static constexpr int kMaxVertices = 256;
  static constexpr const char* kSoundStream = "data://audio/streams/legal/logos";
  static constexpr const char* kControlsTexture = "data://menuhud/textures/legal/controls_pc";
  static constexpr const char* kLogoTextures[3] = {"data://menuhud/textures/legal/logo_a",
                                                    "data://menuhud/textures/legal/logo_b",
                                                    "data://menuhud/textures/legal/logo_c"};
  // The triggers that skip a screen, on input devices 0 to 3.
  static constexpr int kSkipTriggers[8] = {172, 183, 173, 182, 180, 181, 178, 179};

  explicit LegalScreens(vix::lev2::GfxTarget* target);
  ~LegalScreens();
  LegalScreens(const LegalScreens&) = delete;
  LegalScreens& operator=(const LegalScreens&) = delete;

  void AddScreen(const LegalScreenEntry& entry);
  // Pumps the window system's events, polls input and advances the states.
  void Update();
  // Update, then one frame unless done.
  void Draw();

  void DrawControlsCaptions();
  void DrawCentredText(float dx, float dy, const char* text);

  int32_t GetState() const { return miState; }
  bool IsDone() const { return miState == ESTATE_DONE; }
  int32_t GetCurrentIndex() const { return miCurrent; }
  int32_t GetNextIndex() const { return miNext; }
  const vix::TVector4<float>& GetModColor() const { return mModColor; }
  const vix::TVector4<float>& GetBackgroundColor() const { return mBackgroundColor; }
  const vix::vector<LegalScreenEntry>& GetEntries() const { return mEntries; }
  tolv::TolvRenderer& GetRenderer() { return mRenderer; }

  // The first Update reads the clock before anything else; set again for a
  // new sequence.
  static void RestartClock() { sbRestartClock = true; }
  // For tests that drive the states one by one.
  void SetState(int32_t state) { miState = state; }

private:
  vix::vector<LegalScreenEntry> mEntries;
  int32_t miState = ESTATE_FADEIN;
  int32_t miCurrent = 0;
  int32_t miNext = kNextNone;
  float mfStateStart = 0.0f;
  vix::TVector4<float> mModColor{1, 1, 1, 1};
  vix::TVector4<float> mBackgroundColor{1, 1, 1, 1};
  vix::lev2::GfxTarget* mpTarget;
  tolv::TolvRenderer mRenderer;
  std::unique_ptr<vix::lev2::GfxMaterialUITextured> mpMaterial;
  vix::lev2::CTexture* mpControls = nullptr;
  vix::lev2::CTexture* mpLogos[3] = {};
  vix::lev2::DynamicVertexBuffer<vix::lev2::SVtxV12C4T8> mVertexBuffer;
  // The sting: its stream (null when its file did not load), its playback
  // and the clock when it started.
  vix::lev2::AudioStream* mpSound = nullptr;
  void* mpSoundPlayback = nullptr;
  float mfSoundStart = 0.0f;
  void StopSound();

  static bool sbRestartClock;
};
