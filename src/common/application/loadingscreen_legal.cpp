/*
 * Runs a timed sequence of full-screen pictures with a sound: three logos, then the controls with
 * their captions. The caller calls Draw() for each frame; it runs Update() first, which steps
 * through showing, fade-out, gap and fade-in, with a last fade to black at the end. Times are
 * measured from mfStateStart, which is reset at each change of state. Once the state is
 * ESTATE_DONE, neither method does anything more.
 */
#include "common/application/loadingscreen_legal.h"

#include "common/menu/menumanager.h"

#include "vix/Localization/LocalizationManager.h"
#include "vix/asset/Asset.h"
#include "vix/kernel/assert.h"
#include "vix/kernel/system_timer.h"
#include "vix/lev2/aud/audiodevice.h"
#include "vix/lev2/aud/audiostream.h"
#include "vix/lev2/gfx/gfxenv.h"
#include "vix/lev2/gfx/gfxmaterial_ui.h"
#include "vix/lev2/gfx/gfxtarget.h"
#include "vix/lev2/gfx/texture.h"
#include "vix/lev2/input/input_manager.h"

#include <SDL.h>

// Makes the next Update() start the clock, so loading time before the first frame is not taken off
// the first screen.
bool LegalScreens::sbRestartClock = true;

namespace {

vix::lev2::CTexture* LoadLegalTexture(const char* name) { return vix::asset::LoadAsset<vix::lev2::CTexture>(vix::PieceString(name)); }

constexpr float kTextScale = 0.45f;

} // namespace

LegalScreens::LegalScreens(vix::lev2::GfxTarget* target)
    : mpTarget(target), mRenderer(target),
      mpMaterial(std::make_unique<vix::lev2::GfxMaterialUITextured>(target, "ui_modtex")),
      mVertexBuffer(kMaxVertices, 0, vix::lev2::EPRIM_TRIANGLES) {
  mRenderer.Init(target);
  // The fades are the modulation colour's alpha.
  mpMaterial->RefRasterState().SetBlending(vix::lev2::EBLENDING_ALPHA);
  mpControls = LoadLegalTexture(kControlsTexture);
  for (int i = 0; i < 3; ++i)
    mpLogos[i] = LoadLegalTexture(kLogoTextures[i]);
  // The next screen is the entry's own index plus one, for a timeout and for a button alike. The
  // third logo leads to index 3, the controls screen, so the order of the AddScreen() calls
  // matters.
  for (int i = 0; i < 3; ++i)
    AddScreen(LegalScreenEntry{0.5f, 5.0f, i + 1, i + 1, 640.0f, 480.0f, mpLogos[i], nullptr});
  // A minimum time of 0 lets a button leave this screen at once; otherwise it closes after 60
  // seconds.
  AddScreen(LegalScreenEntry{0.0f, 60.0f, kNextEnd, kNextEnd, 640.0f, 480.0f, mpControls,
                             &LegalScreens::DrawControlsCaptions});
  mpSound = vix::asset::LoadAsset<vix::lev2::AudioStream>(vix::PieceString(kSoundStream));
  // A missing stream leaves the playback null and the sequence runs silently.
  if (mpSound != nullptr) {
    mpSoundPlayback = vix::lev2::AudioDevice::GetDevice()->PlayStream(mpSound);
    mfSoundStart = vix::GetTimerSeconds();
  }
}

LegalScreens::~LegalScreens() {
  StopSound();
  if (mVertexBuffer.GetHandle() != nullptr)
    mpTarget->VtxBuf_Release(mVertexBuffer);
}

void LegalScreens::AddScreen(const LegalScreenEntry& entry) { mEntries.push_back(entry); }

void LegalScreens::Update() {
  if (miState == ESTATE_DONE)
    return;
  const float now = vix::GetTimerSeconds();
  if (sbRestartClock) {
    mfStateStart = now;
    sbRestartClock = false;
  }
  const float t = now - mfStateStart;
  // A fade takes half a second: at t = 0.25 the value is 0.5.
  const float fade = 2.0f * t;
  // The keyboard is seen only through the window system's event queue, which
  // nothing else pumps while the sequence runs.
  SDL_PumpEvents();
  switch (miState) {
  case ESTATE_SHOWING: {
    vix::lev2::CInputManager::GetRef().Poll();
    bool pressed = false;
    for (int trigger : kSkipTriggers)
      pressed = pressed || MenuInputPressed(trigger);
    const LegalScreenEntry& entry = mEntries[miCurrent];
    int32_t next = kNextNone;
    // On a logo, a press at 0.3 seconds is ignored and not remembered; from 0.5 seconds on it
    // moves to the next screen. The timeout is tested first, so it decides when both apply.
    if (t > entry.mfMaxTime)
      next = entry.miNextOnTimeout;
    else if (pressed && t >= entry.mfMinTime)
      next = entry.miNextOnButton;
    if (next != kNextNone) {
      mfStateStart = now;
      miNext = next;
      miState = ESTATE_FADEOUT;
      // The pictures fade against white, and the final fade starts from there.
      mBackgroundColor = vix::TVector4<float>(1, 1, 1, 1);
    }
    break;
  }
  case ESTATE_FADEOUT:
    mModColor.w = 1.0f - fade;
    if (fade >= 1.0f) {
      mfStateStart = now;
      // The last step may overshoot and leave a negative alpha, so it is set to exactly 0.
      mModColor.w = 0.0f;
      // The end has no entry of its own. It skips the gap, so miCurrent stays on the last screen
      // and kNextEnd is never used as an index.
      miState = miNext == kNextEnd ? ESTATE_FINALFADE : ESTATE_GAP;
    }
    break;
  case ESTATE_GAP:
    mModColor.w = 0.0f;
    if (t > kGapTime) {
      // The picture is changed in the gap, while its alpha is 0 and the switch cannot be seen.
      miCurrent = miNext;
      mfStateStart = now;
      miState = ESTATE_FADEIN;
    }
    break;
  case ESTATE_FADEIN:
    mModColor.w = fade;
    if (fade >= 1.0f) {
      mModColor.w = 1.0f;
      mfStateStart = now;
      miState = ESTATE_SHOWING;
    }
    break;
  case ESTATE_FINALFADE: {
    const float k = fade < 1.0f ? fade : 1.0f;
    mBackgroundColor = vix::TVector4<float>(1.0f - k, 1.0f - k, 1.0f - k, 1.0f);
    // The colour reaches black at 0.5 seconds, but the state lasts until 0.55, which holds the
    // black for a moment.
    if (fade >= 1.1f) {
      mBackgroundColor = vix::TVector4<float>(0, 0, 0, 1);
      mfStateStart = now;
      miState = ESTATE_DONE;
      StopSound();
    }
    break;
  }
  default:
    VIX_ASSERT(0);
  }
}

void LegalScreens::StopSound() {
  // A stream that has played out has given its playback back; only one
  // still sounding is stopped (the mixer ramps it out).
  vix::lev2::AudioDevice* device = vix::lev2::AudioDevice::GetDevice();
  if (mpSoundPlayback != nullptr && vix::GetTimerSeconds() - mfSoundStart < device->GetStreamLength(mpSound))
    device->StopStream(mpSoundPlayback);
  // StopSound() runs at the end of the sequence and again in the destructor; the null pointer
  // makes the second call do nothing.
  mpSoundPlayback = nullptr;
}

void LegalScreens::Draw() {
  Update();
  // Tested after Update(), which may just have ended the sequence; then no frame is begun.
  if (miState == ESTATE_DONE)
    return;
  vix::lev2::GfxTarget* target = mpTarget;
  target->SetRenderFrameInfo(&mRenderer.GetFrameInfo());
  target->BeginFrame();
  if (target->IsValid()) {
    tolv::PushScreenPass(target, mModColor, mpMaterial.get());
    const int w = target->GetW();
    const int h = target->GetH();
    const LegalScreenEntry& entry = mEntries[miCurrent];
    if (entry.mpTexture != nullptr) {
      // Centres the picture: on a target 800 wide, a width of 640 runs from 80 to 720.
      const float x0 = (float(w) - entry.mfWidth) / 2.0f, y0 = (float(h) - entry.mfHeight) / 2.0f;
      const float x1 = x0 + entry.mfWidth, y1 = y0 + entry.mfHeight;
      // Maps one texel to one pixel: 640 pixels of a texture 1024 wide end at u = 0.625.
      const float u = entry.mfWidth / float(entry.mpTexture->GetWidth());
      const float v = entry.mfHeight / float(entry.mpTexture->GetHeight());
      target->VtxBuf_Lock(mVertexBuffer, 0, 0);
      mVertexBuffer.Reset();
      tolv::AddScreenQuad(mVertexBuffer, x0, y0, x1, y1, 0.5f, 0, 0, u, v, 0xFFFFFFFFu);
      target->VtxBuf_UnLock(mVertexBuffer);
      mpMaterial->SetTexture(vix::lev2::ETEXDEST_DIFFUSE, vix::lev2::TextureContext(entry.mpTexture, 1.0f, 1.0f));
      target->DrawPrimitive(mVertexBuffer, vix::lev2::EPRIM_TRIANGLES, 0, 6);
    }
    // The overlay comes after the picture so that its text lies on top.
    if (entry.mpOverlay != nullptr) {
      (this->*entry.mpOverlay)();
      mRenderer.RewindVertexBuffer();
      mRenderer.DrawQueue();
    }
    tolv::PopScreenPass(target);
  }
  target->EndFrame();
  // Set once the frame has ended, so the background colour serves the frames that follow.
  target->SetClearColor(mBackgroundColor);
  target->SetRenderFrameInfo(nullptr);
}

void LegalScreens::DrawControlsCaptions() {
  struct Caption {
    // Offsets in pixels from the centre of the screen; text is a translation key.
    float dx, dy;
    int text;
  };
  static constexpr Caption kCaptions[] = {{-30, -180, 42}, {-5, -80, 43}, {-100, 92, 44}, {-228, 92, 45},
                                          {32, 92, 45},    {182, 92, 46}, {-264, -36, 47}};
  for (const Caption& caption : kCaptions)
    DrawCentredText(caption.dx, caption.dy, vix::GetTranslatedString(caption.text));
}

void LegalScreens::DrawCentredText(float dx, float dy, const char* text) {
  const vix::TVector2<float> size = MenuManager::MeasureText(text, kTextScale);
  // On a target 640 wide, a caption 100 wide with dx -30 starts at 320 - 30 - 50 = 240.
  const float x = float(mpTarget->GetW()) / 2.0f + dx - size.x / 2.0f;
  const float y = (float(mpTarget->GetH()) - size.y) / 2.0f + dy;
  // Black text with the picture's alpha, so the captions fade along with it.
  MenuManager::DrawText(text, vix::TVector2<float>(x, y), 0.0f, vix::TVector4<float>(0, 0, 0, mModColor.w), kTextScale,
                        &mRenderer);
}
