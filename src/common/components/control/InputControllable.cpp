// The input controllable pair: one player's pad or keyboard read once a
// frame into state-machine triggers, the character's motive and the hand-over
// requests to the world controller; the prompt icon kept from events and
// contacts. The markers' drawing is in InputControllableMarkers.cpp.
#include "common/components/control/InputControllable.h"

#include "common/application/gamewindow.h"
#include "common/archetypes/WorldController.h"
#include "common/components/camera/CameraComponent.h"
#include "common/components/control/ChsmControllable.h"
#include "common/components/control/DataFault.h"
#include "common/components/control/SimpleMovable.h"
#include "common/events/collision_events.h"
#include "common/events/control_events.h"
#include "pkg/ent/entity.h"
#include "pkg/ent/scene.h"
#include "vix/asset/Asset.h"
#include "vix/lev2/gfx/texture.h"
#include "vix/lev2/input/input_device.h"

#include <cmath>

namespace tolv::ent {

namespace {

// The names interned when the class is set up.
struct InputNames {
  // All of these are filled together by Names(), which takes an empty jump as the sign that none
  // has been set yet.
  vix::PoolString jump, attack, attackReleased, dirAttack, activate;
  vix::PoolString body, prompt;
  // The characters' prompt keys and their entities, in the same order.
  vix::PoolString characterPrompt[4];
  // characterEntity[i] has to belong to characterPrompt[i]: PromptDecision uses the index found
  // for a prompt key to look up the entity name here.
  vix::PoolString characterEntity[4];
  vix::PoolString world;
};

InputNames gNames;

// Fills the table on the first call and returns the same one afterwards.
// InputControllableInst::Describe calls it once for that effect alone. A name added to the struct
// must be interned inside this block, or it stays empty and matches no key.
const InputNames& Names() {
  if (gNames.jump.empty()) {
    gNames.jump = vix::AddPooledLiteral("/Machine/Trigger/Jump");
    gNames.attack = vix::AddPooledLiteral("/Machine/Trigger/Attack");
    gNames.attackReleased = vix::AddPooledLiteral("/Machine/Trigger/Attack_Released");
    gNames.dirAttack = vix::AddPooledLiteral("/Machine/Trigger/DirAttack");
    gNames.activate = vix::AddPooledLiteral("/Machine/Trigger/Activate");
    gNames.body = vix::AddPooledLiteral("body");
    gNames.prompt = vix::AddPooledLiteral("prompt");
    gNames.characterPrompt[0] = vix::AddPooledLiteral("prompt.grix");
    gNames.characterPrompt[1] = vix::AddPooledLiteral("prompt.kesh");
    gNames.characterPrompt[2] = vix::AddPooledLiteral("prompt.quorr");
    gNames.characterPrompt[3] = vix::AddPooledLiteral("prompt.tobble");
    gNames.characterEntity[0] = vix::AddPooledLiteral("/player/grix");
    gNames.characterEntity[1] = vix::AddPooledLiteral("/player/kesh");
    gNames.characterEntity[2] = vix::AddPooledLiteral("/player/quorr");
    gNames.characterEntity[3] = vix::AddPooledLiteral("/player/tobble");
    gNames.world = vix::AddPooledLiteral("world");
  }
  return gNames;
}

// The index of a character's prompt key, -1 for "prompt", -2 for any other
// key.
int PromptKeyIndex(vix::PoolString key) {
  const InputNames& names = Names();
  if (key == names.prompt)
    return -1;
  for (int i = 0; i < 4; ++i)
    if (key == names.characterPrompt[i])
      return i;
  return -2;
}

// Null when the event is of another class, which lets Notify try one class after another.
template <typename EventType> const EventType* InputEventAs(const vix::event::Event* event) {
  return static_cast<const EventType*>(EventType::GetClassStatic()->Cast(event));
}

// The frame's reading of the device's triggers.
struct TriggerReading {
  // Directions and holdStay are levels, true for as long as the button is down. The jump, attack,
  // swap and leave flags are edges, so holding such a button does not repeat its request every
  // frame.
  bool up, down, left, right;
  float stickX, stickY;
  bool jump, attack, attackReleased, holdStay, swap, leave;
};

// Every id goes through the remap table, so the numbers here are trigger ids before remapping.
// Where several ids are joined, any one of them is enough.
TriggerReading ReadTriggers(const vix::lev2::InputState& state) {
  const vix::lev2::TriggerRemapTable& table = vix::lev2::GetTriggerRemapTable();
  auto held = [&](int t) { return state.GetLatch(t, table); };
  auto pressed = [&](int t) { return state.GetPressed(t, table); };
  auto released = [&](int t) { return state.GetReleased(t, table); };
  TriggerReading r{};
  r.up = held(InputControllableInst::kTriggerUp);
  r.down = held(InputControllableInst::kTriggerDown);
  r.left = held(InputControllableInst::kTriggerLeft);
  r.right = held(InputControllableInst::kTriggerRight);
  r.stickX = state.GetAnalog(InputControllableInst::kTriggerStickX, table);
  r.stickY = state.GetAnalog(InputControllableInst::kTriggerStickY, table);
  r.jump = pressed(172) || pressed(181) || pressed(183);
  r.attack = pressed(173) || pressed(182) || pressed(180);
  r.attackReleased = released(173) || released(180);
  r.holdStay = held(InputControllableInst::kTriggerHoldStay);
  r.swap = pressed(InputControllableInst::kTriggerSwap);
  r.leave = pressed(200) || pressed(179);
  return r;
}

void Activate(ChsmControllableInst& chsm, vix::PoolString path) { chsm.TriggerActivate(chsm.FindTrigger(path)); }

} // namespace

///////////////////////////////////////////////////////////////////////////////

void InputControllableData::Describe() { vix::ent::ComponentDataClass::SetFamily(GetClassStatic(), "control"); }

// The textures are loaded here once per data object; the instances reach them through mpData when
// they draw.
InputControllableData::InputControllableData()
    : mpRing(vix::asset::LoadAsset<vix::lev2::CTexture>(kRingTexture)),
      mpRingShadow(vix::asset::LoadAsset<vix::lev2::CTexture>(kRingShadowTexture)),
      mpQuestionMark(vix::asset::LoadAsset<vix::lev2::CTexture>(kQuestionMarkTexture)),
      mpExclamation(vix::asset::LoadAsset<vix::lev2::CTexture>(kExclamationTexture)) {}

vix::ent::ComponentInst* InputControllableData::CreateComponent(vix::ent::Entity* entity) const {
  return new InputControllableInst(this, entity);
}

///////////////////////////////////////////////////////////////////////////////

void InputControllableInst::Describe() { Names(); }

// Each buffer holds six vertices, the two triangles of one quad. The drawable keeps the address of
// mMarkerOwner as its user data and the entity is given the address of the drawable, both members
// of this object, so the component must stay at the same place in memory while it is registered.
InputControllableInst::InputControllableInst(const InputControllableData* data, vix::ent::Entity* entity)
    : RTTIType(data, entity), mpData(data), mRingBuffer(6, 0, vix::lev2::EPRIM_TRIANGLES),
      mShadowBuffer(6, 0, vix::lev2::EPRIM_TRIANGLES), mPromptBuffer(6, 0, vix::lev2::EPRIM_TRIANGLES),
      mMarkerOwner{this, entity}, mMarkerDrawable(entity) {
  mMarkerDrawable.SetOwner(entity);
  mMarkerDrawable.SetRenderCallback(&InputControllableInst::DrawMarkers);
  mMarkerDrawable.SetUserData(reinterpret_cast<uintptr_t>(&mMarkerOwner));
  mMarkerDrawable.SetSortKey(kMarkerSortKey);
  entity->AddDrawable(&mMarkerDrawable);
}

// Handles one frame in a fixed order: rumble time, lost pad, missing state machine, device change,
// swap, leave, then triggers and movement. Each of the cases before the triggers ends the update,
// so a frame that hands the device over never also jumps, attacks or sets a new motive.
void InputControllableInst::DoUpdate(vix::ent::SceneInst* scene) {
  if (!mbEnabled || mpInputDevice == nullptr)
    return;
  const TriggerReading in = ReadTriggers(mpInputDevice->RefInputState());
  const int port = mpInputDevice->GetIndex();
  // A device without a port cannot be named to the world controller, so nothing below may run with
  // it.
  if (port < 0)
    return;

  // Counts down the time set by a RumbleEvent and holds it at zero. Leaving cuts it short at once.
  mfRumbleTime -= scene->mfDeltaTime;
  if (mfRumbleTime < 0.0f || in.leave)
    mfRumbleTime = 0.0f;

  // Comes before the state-machine check, so a lost pad is handed back even when the entity has no
  // state machine.
  if (mpInputDevice->RefInputState().IsLost()) {
    // A pad was unplugged: the world controller takes the device away with
    // its message and pauses the game.
    mfRumbleTime = 0.0f;
    if (auto* world = scene->FindTypedEntityComponent<tolv::WorldControllerInst>(Names().world))
      world->DetachController(port, port);
    return;
  }

  vix::ent::Entity* entity = GetEntity();
  auto* chsm = entity->GetTypedComponent<ChsmControllableInst>();
  if (chsm == nullptr) {
    // A fault of the level data: reported once, and the update goes no
    // further for this entity.
    if (!mbMissingMachineReported) {
      ReportDataFault("Assertion chsm failed: an input controllable needs a state-machine controllable", entity);
      mbMissingMachineReported = true;
    }
    return;
  }

  // The first full update after a device change is skipped, so a press still fresh on the new
  // device does not act on the character it has just been given.
  if (mbDeviceChanged) {
    mfRumbleTime = 0.0f;
    mbDeviceChanged = false;
    return;
  }

  const InputNames& names = Names();
  auto* world = scene->FindTypedEntityComponent<tolv::WorldControllerInst>(names.world);
  // Swap is tested before leave and wins when both are pressed in the same frame.
  if (in.swap) {
    if (world != nullptr)
      world->SwapToNextPlayer(uint32_t(port), miPlayerIndex);
    return;
  }
  // An inactive game window counts as leaving. With holdStay down the device is kept, but the
  // update still ends here, so the character gets no triggers or motive from this frame.
  if (in.leave || !GameWindowActive) {
    if (in.holdStay)
      return;
    // Passes -1 where the lost pad above passes its own port, which keeps an ordinary leave apart
    // from an unplugged pad.
    if (world != nullptr)
      world->DetachController(port, -1);
    return;
  }

  if (in.jump)
    Activate(*chsm, names.jump);
  if (in.attackReleased)
    Activate(*chsm, names.attackReleased);

  // The stick gives the direction unless a button is held, which replaces that axis by a full -1
  // or 1. Up wins over down and left over right. With the stick at x 0.3 and up held, m is (0.3,
  // 0, -1).
  Vec3 m(in.stickX, 0.0f, in.stickY);
  if (in.up)
    m.z = -1.0f;
  else if (in.down)
    m.z = 1.0f;
  if (in.left)
    m.x = -1.0f;
  else if (in.right)
    m.x = 1.0f;

  // The directional trigger is raised before the plain one, and both are raised when a direction
  // is held. The test reads the input before the camera turns it, since the turn could spread one
  // full axis over two smaller values.
  if (in.attack) {
    if (std::fabs(m.z) > 0.5f || std::fabs(m.x) > 0.5f)
      Activate(*chsm, names.dirAttack);
    Activate(*chsm, names.attack);
  }

  // Turns the input about the vertical axis so that up leads away from the camera. With the eye on
  // the +x side of the look-at point, d is (1, 0, 0), t is -90 degrees, c is 0 and s is -1, so up,
  // (0, 0, -1), becomes (-1, 0, 0). Without a camera on the world entity the input is taken along
  // the world axes.
  if (const auto* camera = scene->FindTypedEntityComponent<CameraComponentInst>(names.world)) {
    const Vec3 d = camera->GetEye() - camera->GetLookat();
    const float t = -std::atan2(d.x, d.z);
    const float c = std::cos(t);
    const float s = std::sin(t);
    const float x = m.x * c - m.z * s;
    const float z = m.x * s + m.z * c;
    m.x = x;
    m.z = z;
  }

  auto* movable = entity->GetTypedComponent<SimpleMovableInst>();
  if (movable == nullptr)
    return;
  const float magsq = m.x * m.x + m.y * m.y + m.z * m.z;
  // The test also keeps the division by length away from zero. Scaling to one length makes
  // diagonals no faster: (1, 0, -1) has length 1.41 and still ends at kMotiveSpeed.
  if (magsq > 0.0f) {
    // Any input, however small, asks for the full speed.
    const float length = std::sqrt(magsq);
    movable->SetMotive(m * (kMotiveSpeed / length));
    return;
  }
  // With no input, a character under gravity keeps its vertical velocity, so a fall goes on, while
  // the horizontal part is scaled by kSlowdown each frame. Without gravity it is given a zero
  // motive at once.
  if (movable->IsApplyGravity()) {
    const Vec3 v = movable->GetVelocity();
    movable->SetMotive(Vec3(kSlowdown * v.x, v.y, kSlowdown * v.z));
  } else {
    movable->SetMotive(Vec3(0.0f, 0.0f, 0.0f));
  }
}

// Returns true when the event was used up here. Enabling and rumble only store state that later
// updates and drawing read.
bool InputControllableInst::Notify(const vix::event::Event* event) {
  using namespace tolv::ent::event;
  if (const auto* enable = InputEventAs<EnableInputControllableEvent>(event)) {
    mbEnabled = enable->GetEnable();
    return true;
  }
  // At most one of the two icon flags is set by any branch of this method or by PromptDecision;
  // keep it so, because the drawing shows the question mark whenever both are set.
  if (InputEventAs<DisablePromptEvent>(event) != nullptr) {
    mbQuestionMark = false;
    mbExclamationPoint = false;
    return true;
  }
  if (InputEventAs<EnableExclamationPointEvent>(event) != nullptr) {
    mbExclamationPoint = true;
    mbQuestionMark = false;
    // The icon starts its bobbing from the base height each time it is raised.
    mfBobOffset = 0.0f;
    return true;
  }
  if (InputEventAs<EnableQuestionMarkEvent>(event) != nullptr) {
    mbQuestionMark = true;
    mbExclamationPoint = false;
    mfBobOffset = 0.0f;
    return true;
  }
  if (const auto* collision = InputEventAs<CollisionEvent>(event)) {
    // Only contacts with this character's "body" primitive count; the source side carries the
    // prompt's key.
    if (collision->GetDestCollisionPrimitiveKey() != Names().body)
      return false;
    PromptDecision(collision->GetSourceEntity(), collision->GetSourceCollisionPrimitiveKey());
    return true;
  }
  // Leaving any prompt clears the icon, whichever character the prompt was for. The event is
  // reported as unhandled either way.
  if (const auto* end = InputEventAs<CollisionEndEvent>(event)) {
    if (PromptKeyIndex(end->GetSourceCollisionPrimitiveKey()) != -2) {
      mbQuestionMark = false;
      mbExclamationPoint = false;
    }
    return false;
  }
  if (InputEventAs<RumbleEvent>(event) != nullptr) {
    mfRumbleTime = kRumbleTime;
    return true;
  }
  return false;
}

// Chooses the icon for a contact with a prompt. False leaves the present icon as it is: the key is
// no prompt, or the source is missing or has no state machine.
bool InputControllableInst::PromptDecision(const vix::ent::Entity* source, vix::PoolString sourcekey) {
  const int key = PromptKeyIndex(sourcekey);
  if (key == -2 || source == nullptr)
    return false;
  const auto* chsm = source->GetTypedComponent<ChsmControllableInst>();
  if (chsm == nullptr)
    return false;
  mfBobOffset = 0.0f;
  const InputNames& names = Names();
  const vix::chsm::Trigger* activate = chsm->FindTriggerQuiet(names.activate);
  bool exclamation = false;
  // A source whose Activate trigger exists but is not active gets the question mark whatever its
  // key says. One without that trigger is judged by the key alone.
  if (activate != nullptr && !chsm->IsTriggerActive(activate))
    exclamation = false;
  else if (key == -1)
    exclamation = true;
  else
    exclamation = GetEntity()->GetName() == names.characterEntity[key];
  mbExclamationPoint = exclamation;
  mbQuestionMark = !exclamation;
  return true;
}

} // namespace tolv::ent

VIX_RTTI_IMPLEMENT(tolv::ent::InputControllableData, "InputControllableData");
VIX_RTTI_IMPLEMENT(tolv::ent::InputControllableInst, "InputControllableInst");
