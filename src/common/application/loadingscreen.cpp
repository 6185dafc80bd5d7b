/*
 * Draws the loading screen from within file reads: an image with turning gears, or a message when
 * a read fails. OnFileOpened() restarts the frame clock, and OnFileRead() counts the bytes and
 * calls DrawFrame() once enough time has passed. There is no loop or thread here, so the gears
 * move only as reads come in. The gear phase and the image counter are static and carry on from
 * one watcher to the next.
 */
#include "common/application/loadingscreen.h"

#include "common/menu/menumanager.h"

#include "vix/Localization/LocalizationManager.h"
#include "vix/asset/Asset.h"
#include "vix/kernel/mutex.h"
#include "vix/kernel/string_utils.h"
#include "vix/kernel/system_timer.h"
#include "vix/lev2/gfx/gfxenv.h"
#include "vix/lev2/gfx/gfxmaterial_ui.h"
#include "vix/lev2/gfx/gfxtarget.h"
#include "vix/lev2/gfx/texture.h"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace tolv {

using namespace vix::lev2;

namespace {

constexpr const char* kGearTextures[TolvFileWatcher::kNumGears] = {
    "data://menuhud/textures/loader_gear0", "data://menuhud/textures/loader_gear1",
    "data://menuhud/textures/loader_gear2"};

// Centre (from the right and bottom edges), half-diagonal and speed.
struct GearPlace {
  float fromRight, fromBottom, halfDiagonal, speed;
};
// Entry i goes with texture i of kGearTextures. The speed multiplies the shared phase, and its
// sign sets the direction of the turn.
constexpr GearPlace kGears[TolvFileWatcher::kNumGears] = {
    {72.0f, 72.0f, 72.0f, -0.3f}, {144.0f, 96.0f, 48.0f, 0.6f}, {114.0f, 51.0f, 36.0f, -0.9f}};

constexpr int kImageVertices = 6;
constexpr int kGearVertices = 6;

} // namespace

float TolvFileWatcher::sfGearPhase = 0.0f;
int32_t TolvFileWatcher::siImageCounter = 0;

// The corners lie a quarter turn apart on a circle around the centre, so a half-diagonal of 72
// gives sides of about 102. At angle 0 the square stands on a corner.
void DrawGearQuad(DynamicVertexBuffer<SVtxV12C4T8>& vb, float cx, float cy, float halfdiagonal, float angle) {
  constexpr float kQuarter = std::numbers::pi_v<float> / 2.0f;
  vix::TVector3<float> corners[4];
  for (int i = 0; i < 4; ++i)
    corners[i] = vix::TVector3<float>(cx + halfdiagonal * std::sin(angle + float(i) * kQuarter),
                                      cy + halfdiagonal * std::cos(angle + float(i) * kQuarter), 0.5f);
  // Two triangles that share the diagonal from corner 0 to corner 2.
  const int order[6] = {0, 1, 2, 0, 2, 3};
  const vix::TVector2<float> uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i : order)
    vb.AddVertex(SVtxV12C4T8(corners[i], uvs[i], 0xFFFFFFFFu));
}

TolvFileWatcher::TolvFileWatcher(GfxTarget* target)
    : mpTarget(target), mVertexBuffer(kImageVertices + kNumGears * kGearVertices, 0, EPRIM_TRIANGLES),
      mRenderer(target), mpTexturedMaterial(std::make_unique<GfxMaterialUITextured>(target, "uitextured")),
      mpPlainMaterial(std::make_unique<GfxMaterialUI>(target)) {
  mRenderer.Init(target);
}

TolvFileWatcher::~TolvFileWatcher() {
  // Without a handle there is no buffer on the target to release.
  if (mVertexBuffer.GetHandle() != nullptr)
    mpTarget->VtxBuf_Release(mVertexBuffer);
}

void TolvFileWatcher::LoadGears() {
  for (int i = 0; i < kNumGears; ++i)
    mpGears[i] = vix::asset::LoadAsset<CTexture>(vix::PieceString(kGearTextures[i]));
}

void TolvFileWatcher::Begin() {
  char name[96];
  // The file numbers start at 01: counter 0 loads "loadingscrn_01", and after kNumLoadingImages
  // screens the count is back at 01.
  std::snprintf(name, sizeof(name), "data://menuhud/textures/loading/loadingscrn_%02d",
                int((siImageCounter % kNumLoadingImages) + 1));
  mpLoadingImage = vix::asset::LoadAsset<CTexture>(vix::PieceString(name));
  ++siImageCounter;
}

// Without an image DrawFrame() leaves out the gears too, as they are drawn inside the same check.
void TolvFileWatcher::End() { mpLoadingImage = nullptr; }

void TolvFileWatcher::OnFileOpened(vix::CFile&) {
  // The wait for the next frame starts anew with each file opened, so a file read in less than
  // kMinFrameStep draws nothing.
  mfLastFrameTime = vix::GetTimerSeconds();
  miDrawnBytes = 0;
}

void TolvFileWatcher::OnFileRead(vix::CFile&, int bytes) {
  // Counted before the check of mbEnable, so the total includes reads made while drawing is off.
  miTotalBytes += bytes;
  if (!mbEnable)
    return;
  const float now = vix::GetTimerSeconds();
  const float step = now - mfLastFrameTime;
  if (step < kMinFrameStep)
    return;
  mfLastStep = step;
  miDrawnBytes = miTotalBytes;
  // The phase follows time and not the number of frames. A step of 0.5 seconds adds pi, which
  // turns a gear of speed 0.6 by 108 degrees.
  sfGearPhase += step * 2.0f * std::numbers::pi_v<float>;
  mfLastFrameTime = now;
  DrawFrame(bytes);
}

void TolvFileWatcher::DrawFrame(int bytes) {
  // A read from inside a frame being drawn (a texture loaded by a draw, say)
  // must not begin another frame: the target's stacks and buffers are in use.
  // So must a read made while this watcher draws (the target's first frame
  // loads its debug font, say).
  if (GfxTarget::GetDrawNesting() != 0 || mbDrawing) {
    // OnFileRead() has already moved the phase on, so a refused frame does not hold the gears
    // back.
    ++miFramesRefused;
    return;
  }
  mbDrawing = true;
  vix::MutexLock& lock = GfxEnv::GetRef()->GetGlobalLock();
  // The lock is held until the frame info is taken back below. A return in between would leave
  // both the lock and mbDrawing set.
  lock.Lock();
  GfxTarget* target = mpTarget;
  target->SetRenderFrameInfo(&mRenderer.GetFrameInfo());
  mpTexturedMaterial->RefRasterState().SetAlphaTest(EALPHATEST_OFF, 0.0f);
  target->BeginFrame();
  // An invalid target skips the drawing, but EndFrame() still has to match BeginFrame().
  if (target->IsValid()) {
    PushScreenPass(target, vix::TVector4<float>(1, 1, 1, 1), mpTexturedMaterial.get());
    const int w = target->GetW();
    const int h = target->GetH();

    if (mpLoadingImage != nullptr) {
      const float fw = float(w), fh = float(h);
      const uint32_t color = bytes < 0 ? kFailedReadColor : 0xFFFFFFFFu;
      // All quads go in under one lock, the image at vertex 0 and gear i at 6 + 6 * i, so the last
      // of three gears starts at 18. The draws below rely on this layout.
      target->VtxBuf_Lock(mVertexBuffer, 0, 0);
      mVertexBuffer.Reset();
      // Shows the middle 62.5 percent of the texture's width: columns 192 to 832 of a texture 1024
      // wide.
      AddScreenQuad(mVertexBuffer, 0, 0, fw, fh, 0.1f, 0.1875f, 0, 0.8125f, 1, color);
      for (int i = 0; i < kNumGears; ++i)
        DrawGearQuad(mVertexBuffer, fw - kGears[i].fromRight, fh - kGears[i].fromBottom, kGears[i].halfDiagonal,
                     kGears[i].speed * sfGearPhase);
      target->VtxBuf_UnLock(mVertexBuffer);

      // The image and the gears share this material, so its state is set again for the opaque
      // image after the last frame's gears turned blending on.
      SRasterState& raster = mpTexturedMaterial->RefRasterState();
      raster.SetBlending(EBLENDING_OFF);
      raster.SetZWriteMask(false);
      raster.SetDepthTest(EDEPTHTEST_ALWAYS);
      raster.SetAlphaTest(EALPHATEST_OFF, 0.0f);
      mpTexturedMaterial->SetTexture(ETEXDEST_DIFFUSE, TextureContext(mpLoadingImage, 1.0f, 1.0f));
      target->DrawPrimitive(mVertexBuffer, EPRIM_TRIANGLES, 0, kImageVertices);

      // After a failed read the gears are left out, and the image is tinted with kFailedReadColor.
      if (bytes >= 0) {
        raster.SetBlending(EBLENDING_ALPHA);
        raster.SetAlphaTest(EALPHATEST_GREATER, 0.0f);
        mpPlainMaterial->RefRasterState().SetBlending(EBLENDING_ALPHA);
        for (int i = 0; i < kNumGears; ++i) {
          // A gear whose texture did not load is drawn untextured.
          if (mpGears[i] != nullptr) {
            mpTexturedMaterial->SetTexture(ETEXDEST_DIFFUSE, TextureContext(mpGears[i], 1.0f, 1.0f));
            target->BindMaterial(mpTexturedMaterial.get());
          } else {
            target->BindMaterial(mpPlainMaterial.get());
          }
          target->DrawPrimitive(mVertexBuffer, EPRIM_TRIANGLES, kImageVertices + i * kGearVertices, kGearVertices);
        }
      }
    }
    if (bytes < 0) {
      // A count of -1 has its own text; other negative counts share the second one.
      const char* text = vix::GetTranslatedString(bytes == -1 ? kReadFailedText : kReadErrorText);
      MenuManager::DrawText(text, vix::TVector2<float>(100.0f, 0.0f), 0.0f, vix::TVector4<float>(1, 1, 1, 1), 0.45f,
                            &mRenderer);
      mRenderer.RewindVertexBuffer();
      mRenderer.DrawQueue();
    }

    PopScreenPass(target);
    ++miFramesDrawn;
  }
  target->EndFrame();
  target->SetClearColor(vix::TVector4<float>(0, 0, 0, 1));
  target->SetRenderFrameInfo(nullptr);
  lock.UnLock();
  mbDrawing = false;
}

} // namespace tolv
