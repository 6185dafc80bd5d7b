// A program of its own on the engine: the start-up steps, a window with the
// platform's window attached, a frame drawn and its pixels read back, the
// keyboard read, and the mixer's output rendered without a sound device.
//   engine_example <engine data folder>   (the repository's data/ folder)
// It prints what it read and ends with status 0 when the frame showed what
// it drew.
#include "vix/file/file_env.h"
#include "vix/lev2/aud/audiodevice_fmod.h"
#include "vix/lev2/gfx/capturebuffer.h"
#include "vix/lev2/gfx/fxshader.h"
#include "vix/lev2/gfx/gfxbuffer.h"
#include "vix/lev2/gfx/gfxenv.h"
#include "vix/lev2/gfx/gfxmaterial.h"
#include "vix/lev2/gfx/gfxtarget.h"
#include "vix/lev2/gfx/gfxvtxbuf.h"
#include "vix/lev2/input/input_manager.h"
#include "vix/lev2/ui/ui.h"
#include "vix/rtti/Class.h"

#include "platform/fmod/mix_system.h"
#include "platform/win32/window.h"

#include <cstdint>
#include <cstdio>
#include <utility>
#include <string>
#include <vector>

namespace {

// What attach must do: give the engine's window a context of the platform's,
// a window of the same size whose native handle the drawing target presents
// to. The context registers itself with the engine's window.
class ExampleContext : public vix::lev2::CTXBASE {
public:
  explicit ExampleContext(vix::lev2::GfxWindow* window) : CTXBASE(window) {
    plat::WindowDesc desc;
    desc.className = "Direct3D";
    desc.caption = window->GetName().c_str();
    desc.width = window->GetBufferW();
    desc.height = window->GetBufferH();
    desc.visible = true;
    mWindow = plat::Window::Create(desc);
    SetNativeHandle(mWindow);
  }
  ~ExampleContext() override { delete mWindow; }

private:
  plat::Window* mWindow;
};

void Attach(vix::lev2::GfxWindow* window) { new ExampleContext(window); }

vix::lev2::GfxTarget* StartEngine(const std::string& engineData, void (*attach)(vix::lev2::GfxWindow* window)) {
  // 1. Classes: every registered class gets its name, factory and loaders.
  vix::rtti::Class::InitializeClasses();
  // 2. Class links: the drawing back end and the basic material's techniques.
  vix::lev2::GfxClassLink();
  // 3. URL bases: the engine's data and its shader folder. "data://" is the
  //    program's own: nothing registers it for you.
  vix::SFileDevContext lev2;
  lev2.SetFilesystemBase(engineData);
  lev2.mbPrependFilesystemBase = true;
  vix::CFileEnv::RegisterUrlBase("lev2://", lev2);
  vix::CFileEnv::RegisterUrlBase("data://", lev2);
  vix::lev2::RegisterShaderUrlBase("shaders\\dx9\\fx\\", "fx");
  // 4. Loader target: the main window's target loads textures, shaders and
  //    models from here on.
  auto* window = new vix::lev2::GfxWindow(0, 0, 64, 48, "engine example");
  attach(window);
  vix::lev2::GfxEnv::GetRef()->SetLoaderTarget(window);
  // 5. Window target: its frames (GfxTarget::Draw) draw the root widget.
  return window->GetContext();
}

// A material of one pass that draws vertex colours through the device's
// built-in program, without depth test or culling.
class VertexColourMaterial : public vix::lev2::GfxMaterial {
public:
  VertexColourMaterial() {
    miNumPasses = 1;
    mRasterState.SetCullTest(vix::lev2::ECULLTEST_OFF);
    mRasterState.SetDepthTest(vix::lev2::EDEPTHTEST_OFF);
  }
  void ReservedHook() override {}
  void Init(vix::lev2::GfxTarget*) override {}
  bool BeginPass(vix::lev2::GfxTarget* target, int) override {
    target->BindRasterState(mRasterState, false);
    return true;
  }
  void EndPass(vix::lev2::GfxTarget*) override {}
  int BeginBlock(vix::lev2::GfxTarget*, const vix::lev2::RenderDrawContext&) override { return 1; }
  void EndBlock(vix::lev2::GfxTarget*) override {}
};

// The window's root widget: the frame draws it after the clear. It draws two
// green triangles over the lower right quarter, in clip space.
class QuarterWidget : public vix::lev2::CUIWidget {
public:
  QuarterWidget() : CUIWidget("quarter", 0, 0, 64, 48) {}
  void draw(vix::lev2::GfxTarget* target) override {
    const uint32_t green = 0xFF00FF00u; // the target's colour word, 0xAARRGGBB
    mVertices.SetNumVertices(0);
    target->VtxBuf_Lock(mVertices, 0, 0);
    for (auto [x, y] : {std::pair{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, -1.0f}, {0.0f, 0.0f}, {1.0f, -1.0f}, {0.0f, -1.0f}})
      mVertices.AddVertex(vix::lev2::SVtxV12C4T8(vix::TVector3<float>(x, y, 0), vix::TVector2<float>(0, 0), green));
    target->VtxBuf_UnLock(mVertices);
    target->BindMaterial(&mMaterial);
    target->DrawPrimitive(mVertices, vix::lev2::EPRIM_NONE, 0, 0);
  }
  vix::lev2::DynamicVertexBuffer<vix::lev2::SVtxV12C4T8> mVertices{6, 0, vix::lev2::EPRIM_TRIANGLES};

private:
  VertexColourMaterial mMaterial;
};

} // namespace

int main(int argc, char** argv) {
  const std::string data = argc > 1 ? std::string(argv[1]) + "/" : std::string("data/");
  vix::lev2::GfxTarget* target = StartEngine(data, &Attach);

  // A frame: the target clears to blue, then draws its root widget, here
  // green over the lower right quarter.
  QuarterWidget quarter;
  target->SetClearColor(vix::TVector4<float>(0.0f, 0.0f, 1.0f, 1.0f));
  target->GetOwner()->SetRootWidget(&quarter);
  target->Draw();
  target->GetOwner()->SetRootWidget(nullptr);

  // Its pixels, read back from the window target: 8-bit red, green, blue,
  // alpha, rows from the top.
  vix::lev2::CaptureBuffer capture;
  target->CaptureToBuffer(capture);
  if (capture.GetWidth() != target->GetW() || capture.GetHeight() != target->GetH())
    return 1;
  const auto* rgba = static_cast<const uint8_t*>(capture.GetData());
  const auto pixel = [&](int x, int y) { return rgba + 4 * (size_t(y) * size_t(capture.GetWidth()) + size_t(x)); };
  const uint8_t* inside = pixel(capture.GetWidth() - 1, capture.GetHeight() - 1);
  const uint8_t* outside = pixel(0, 0);
  std::printf("frame %dx%d: lower right %d %d %d, top left %d %d %d\n", capture.GetWidth(), capture.GetHeight(),
              inside[0], inside[1], inside[2], outside[0], outside[1], outside[2]);

  // Input: one poll a frame; device 0, the keyboard, holds every device's
  // triggers (200 is Escape).
  vix::lev2::CInputManager& input = vix::lev2::CInputManager::GetRef();
  input.Poll();
  std::printf("escape held: %d\n", input.GetInputDevice(0)->RefInputState().Down(200) ? 1 : 0);

  // Audio out: the mixer renders interleaved stereo float32 frames at 44,100
  // Hz; without an output device (false) the program renders them itself.
  vix::lev2::AudioDeviceFMOD audio(false);
  std::vector<float> frames(2 * 512);
  audio.GetMixSystem().Render(frames.data(), 512);
  float peak = 0.0f;
  for (float sample : frames)
    peak = sample > peak ? sample : (-sample > peak ? -sample : peak);
  std::printf("mixer: %zu frames of silence, peak %g\n", frames.size() / 2, peak);

  const bool green = inside[0] == 0 && inside[1] == 255 && inside[2] == 0;
  const bool blue = outside[0] == 0 && outside[1] == 0 && outside[2] == 255;
  target->VtxBuf_Release(quarter.mVertices);
  return green && blue && peak == 0.0f ? 0 : 1;
}
