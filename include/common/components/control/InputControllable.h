// The input controllable: turns one player's game pad or keyboard into the
// behaviour of that player's character. Button presses become triggers of the
// character's own state machine, the stick or the direction buttons become
// the simple movable's motive turned into the world camera's frame, and two
// buttons hand the pad to the next character or make the player leave. It
// also keeps the prompt icon shown over the character and a rumble time, and
// draws the player markers: a coloured ring with a shadow under the
// character and the prompt icon above its head.
//
// The world controller binds and unbinds the device, switches the component
// on and off, and writes the player index and rumble time directly.
#pragma once

#include "pkg/ent/component.h"
#include "pkg/ent/drawable.h"
#include "vix/lev2/gfx/gfxmaterial_solid.h"
#include "vix/lev2/gfx/gfxvtxbuf.h"
#include "vix/math/vector.h"

#include <memory>

namespace vix::lev2 {
class CInputDevice;
class CTexture;
class CameraData;
class GfxTarget;
struct RenderDrawContext;
class CallbackRenderable;
} // namespace vix::lev2

namespace tolv::ent {

// Family "control"; no properties. Loads the marker textures.
class InputControllableData : public vix::rtti::RTTI<InputControllableData, vix::ent::ComponentData> {
public:
  static constexpr const char* kRingTexture = "data://menuhud/textures/ring";
  static constexpr const char* kRingShadowTexture = "data://menuhud/textures/ringshadow";
  static constexpr const char* kQuestionMarkTexture = "data://menuhud/textures/questionmark";
  static constexpr const char* kExclamationTexture = "data://menuhud/textures/exclamation";

  static void Describe();
  // Loads the four textures, in the order of the names above.
  InputControllableData();
  // With textures made elsewhere (not owned), for drawing without the
  // texture files.
  InputControllableData(vix::lev2::CTexture* ring, vix::lev2::CTexture* ringshadow,
                        vix::lev2::CTexture* questionmark, vix::lev2::CTexture* exclamation)
      : mpRing(ring), mpRingShadow(ringshadow), mpQuestionMark(questionmark), mpExclamation(exclamation) {}

  vix::ent::ComponentInst* CreateComponent(vix::ent::Entity* entity) const override;

  // Belong to the texture asset set; null when a texture did not load.
  vix::lev2::CTexture* GetRingTexture() const { return mpRing; }
  vix::lev2::CTexture* GetRingShadowTexture() const { return mpRingShadow; }
  vix::lev2::CTexture* GetQuestionMarkTexture() const { return mpQuestionMark; }
  vix::lev2::CTexture* GetExclamationTexture() const { return mpExclamation; }

private:
  vix::lev2::CTexture* mpRing;
  vix::lev2::CTexture* mpRingShadow;
  vix::lev2::CTexture* mpQuestionMark;
  vix::lev2::CTexture* mpExclamation;
};

class InputControllableInst
    : public vix::rtti::RTTI<InputControllableInst, vix::ent::ComponentInst, vix::rtti::AbstractPolicy> {
public:
  using Vec3 = vix::TVector3<float>;
  using Vertex = vix::lev2::SVtxV12C4T8;
  using QuadBuffer = vix::lev2::DynamicVertexBuffer<Vertex>;

  // The motive's speed for any input, however small.
  static constexpr float kMotiveSpeed = 350.0f;
  // The share of the horizontal speed kept per frame without input.
  static constexpr float kSlowdown = 0.8f;
  // Seconds of rumble a rumble event asks for.
  static constexpr float kRumbleTime = 0.3f;
  // The markers' drawable sorts after the scene's models.
  static constexpr uint32_t kMarkerSortKey = 0x7FFFFFFE;

  // Device triggers the update reads.
  enum Triggers : int {
    kTriggerUp = 128,
    kTriggerDown = 129,
    kTriggerLeft = 130,
    kTriggerRight = 131,
    kTriggerStickX = 136,
    kTriggerStickY = 137,
    kTriggerHoldStay = 173, // held, it keeps the player in the game
    kTriggerSwap = 178,
  };

  static void Describe();

  InputControllableInst(const InputControllableData* data, vix::ent::Entity* entity);
  // Releases the marker buffers through the drawing target that made them.
  ~InputControllableInst() override;
  InputControllableInst(const InputControllableInst&) = delete;
  InputControllableInst& operator=(const InputControllableInst&) = delete;

  void DoUpdate(vix::ent::SceneInst* scene) override;
  bool Notify(const vix::event::Event* event) override;

  // Binds a device (null unbinds); a device marks the next update as fresh.
  void SetInputDevice(vix::lev2::CInputDevice* device) {
    mpInputDevice = device;
    if (device != nullptr)
      mbDeviceChanged = true;
  }
  // Reads and clears the fresh-device mark.
  bool ConsumeDeviceChanged() {
    const bool changed = mbDeviceChanged;
    mbDeviceChanged = false;
    return changed;
  }

  vix::lev2::CInputDevice* GetInputDevice() const { return mpInputDevice; }
  bool IsEnabled() const { return mbEnabled; }
  void SetEnabled(bool enabled) { mbEnabled = enabled; }
  int GetPlayerIndex() const { return miPlayerIndex; }
  void SetPlayerIndex(int index) { miPlayerIndex = index; }
  float GetRumbleTime() const { return mfRumbleTime; }
  void SetRumbleTime(float seconds) { mfRumbleTime = seconds; }
  bool IsDeviceChanged() const { return mbDeviceChanged; }

  bool IsQuestionMarkShown() const { return mbQuestionMark; }
  bool IsExclamationPointShown() const { return mbExclamationPoint; }
  float GetBobOffset() const { return mfBobOffset; }
  float GetBobStep() const { return mfBobStep; }

  const InputControllableData* GetInputData() const { return mpData; }
  vix::ent::CallbackDrawable& GetMarkerDrawable() { return mMarkerDrawable; }

  // The drawable's callback: the prompt, then the ring; nothing in pick mode.
  static void DrawMarkers(vix::lev2::RenderDrawContext& context, vix::lev2::GfxTarget* target,
                          const vix::lev2::CallbackRenderable* renderable);
  // The prompt icon above the head, seen through the camera.
  void DrawPrompt(vix::lev2::GfxTarget* target, const vix::lev2::CameraData* camera);
  // The ring and its shadow on the ground under the character.
  void DrawRing(vix::lev2::GfxTarget* target);

  // What the drawable's user data points at.
  struct MarkerOwner {
    InputControllableInst* mpComponent;
    vix::ent::Entity* mpEntity;
  };

  // The members the world controller reads and writes directly.
  vix::lev2::CInputDevice* mpInputDevice = nullptr; // not owned
  bool mbEnabled = false;
  int miPlayerIndex = 0;
  float mfRumbleTime = 0.0f;

private:
  // What a touch of this character's body by a prompt volume shows.
  bool PromptDecision(const vix::ent::Entity* source, vix::PoolString sourcekey);
  // Makes the material and sets it up for the target on the first draw.
  void SetupMaterial(vix::lev2::GfxTarget* target);
  void ReleaseBuffers();

  float mfBobOffset = 0.0f;
  float mfBobStep = 1.0f;
  const InputControllableData* mpData;
  bool mbDeviceChanged = false;
  bool mbQuestionMark = false;
  bool mbExclamationPoint = false;
  // The entity's missing state machine has been reported.
  bool mbMissingMachineReported = false;

  bool mbMaterialInit = true;
  QuadBuffer mRingBuffer;
  QuadBuffer mShadowBuffer;
  QuadBuffer mPromptBuffer;
  // Made on the first draw, so that characters that are never drawn load
  // no shader.
  std::unique_ptr<vix::lev2::GfxMaterial3DSolid> mpMaterial;
  vix::lev2::GfxTarget* mpBufferTarget = nullptr; // the target holding the buffers' device side
  MarkerOwner mMarkerOwner;
  vix::ent::CallbackDrawable mMarkerDrawable;
};

} // namespace tolv::ent
