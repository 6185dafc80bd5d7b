// The world controller: the level-wide referee on the entity named "world".
// Once per frame it keeps the player characters inside the game camera's
// view and together, turns touching capsules of characters and props into
// collision start and end events, lets a player attach pad 0 and watches for
// the skip button during a cinematic. It carries the switches other
// components read (conveyor, collisions, cinematic running), the cinematic
// operations and the players' controller hand-over.
#pragma once

#include "pkg/ent/component.h"
#include "vix/kernel/string_pool.h"
#include "vix/kernel/vixvector.h"
#include "vix/math/vector.h"

#include <cstdint>
#include <memory>
#include <span>

namespace vix {
struct Frustum;
template <typename T> class TPlane;
} // namespace vix
namespace vix::ent {
class Entity;
class SceneInst;
} // namespace vix::ent

namespace tolv {

class TolvApplication;
struct SkullVoiceOvers;

namespace ent {
struct CameraCollisionRecord;
class Capsule;
class SimpleMovableInst;
} // namespace ent

// lo + (r / 32768) * (hi - lo), r the engine's next random number masked to
// its low 15 bits: a float in [lo, hi).
float RandomRange(float lo, float hi);

class WorldControllerData : public vix::rtti::RTTI<WorldControllerData, vix::ent::ComponentData> {
public:
  static void Describe();

  vix::ent::ComponentInst* CreateComponent(vix::ent::Entity* entity) const override;

  // The velocity conveyor floors add to grounded characters, as (world x,
  // world z).
  const vix::TVector2<float>& GetConveyorVelocity() const { return mConveyorVelocity; }
  void SetConveyorVelocity(const vix::TVector2<float>& velocity) { mConveyorVelocity = velocity; }
  // Copied every frame into the game camera's lock switch.
  bool GetLockCamera() const { return mbLockCamera; }
  void SetLockCamera(bool lock) { mbLockCamera = lock; }
  // Stored only.
  bool GetPlanePushout() const { return mbPlanePushout; }
  float GetPushoutForce() const { return mfPushoutForce; }
  float GetPushoutDist() const { return mfPushoutDist; }

private:
  bool mbLockCamera = false;
  bool mbPlanePushout = false;
  float mfPushoutForce = 600.0f;
  float mfPushoutDist = 30.0f;
  vix::TVector2<float> mConveyorVelocity;
};

// One pair of collision primitives touching at the last test, first entity
// first. Two records are equal when entities and keys are.
struct WorldContact {
  vix::ent::Entity* mpEntity1;
  vix::PoolString mKey1;
  vix::ent::Entity* mpEntity2;
  vix::PoolString mKey2;
  bool mbTouched;

  bool Matches(const vix::ent::Entity* e1, vix::PoolString k1, const vix::ent::Entity* e2, vix::PoolString k2) const {
    return mpEntity1 == e1 && mKey1 == k1 && mpEntity2 == e2 && mKey2 == k2;
  }
};

class WorldControllerInst
    : public vix::rtti::RTTI<WorldControllerInst, vix::ent::ComponentInst, vix::rtti::AbstractPolicy> {
public:
  static void Describe();

  // Character indices of the players in the application's order.
  static constexpr int kMaxPlayers = 4;
  // The leash: a player farther than this from the players' centroid is
  // pulled back by the excess.
  static constexpr float kLeashDistance = 4000.0f;
  // The view confinement: push-out below this signed distance from a side
  // plane, warp of a follower below the warp distance.
  static constexpr float kPlaneMargin = 30.0f;
  static constexpr float kPlaneWarpDistance = -200.0f;
  static constexpr float kWarpFollowDistance = 500.0f;
  // Horizontal distances at or below this count as coincident: the push
  // direction is drawn at random.
  static constexpr float kCoincident = 0.005f;
  // Rumble seconds that RumbleControllers gives every player.
  static constexpr float kRumbleTime = 0.3f;
  // The input triggers the controller reads.
  static constexpr int kTriggerSkip = 172;
  static constexpr int kTriggerSkipHoldA = 182;
  static constexpr int kTriggerSkipHoldB = 180;
  static constexpr int kAttachTriggers[4] = {178, 172, 181, 183};

  WorldControllerInst(const WorldControllerData* data, vix::ent::Entity* entity);

  // The world controller receives no events.
  bool Notify(const vix::event::Event*) override { return false; }
  // The per-frame step: camera lock, confinement, leash, contacts and their
  // events, pad attachment, the pending debug cinematic and the skip watch.
  void DoUpdate(vix::ent::SceneInst* scene) override;

  const WorldControllerData* GetWorldControllerData() const { return mData; }

  // Switches.
  // The conveyor moves characters: its switch is on and no cinematic runs.
  bool IsConveyorEnabled() const { return mbConveyorEnabled && !mbCinematicRunning; }
  void SetConveyorEnabled(bool enable) { mbConveyorEnabled = enable; }
  // The view confinement, the leash and the contact test run.
  bool IsCollisionEnabled() const { return mbCollisionEnabled; }
  void SetCollisionEnabled(bool enable) { mbCollisionEnabled = enable; }

  // Cinematics.
  bool IsCinematicRunning() const { return mbCinematicRunning; }
  void SetCinematicRunning(bool running) { mbCinematicRunning = running; }
  bool IsCinematicSkippable() const { return mbCinematicSkippable; }
  vix::PoolString GetCinematicName() const { return mCinematicName; }
  // Letterbox, collisions off, the players stopped in their idle animation
  // and taken off the pads' control, then the world's script group `name`.
  void StartCinematic(vix::PoolString name);
  // The heads-up display back, collisions on, the players' control back and
  // the cinematic control of every entity ended.
  void StartGamePlay();
  void AllowSkipCinematic() { mbCinematicSkippable = true; }
  // Sets the scene variable "PauseAllEnemies" to "1" or "0".
  void PauseAllEnemies(bool pause);
  // The world archetype's start asks for the debug cinematic this way.
  void SetDebugCinePending(bool pending) { mbDebugCinePending = pending; }
  bool IsDebugCinePending() const { return mbDebugCinePending; }

  // Players and controllers.
  // Finds the four characters, sets the controllers from the application's
  // order and flags and rebuilds the followers. Once, from the world's start.
  void Startup(vix::ent::SceneInst* scene);
  // The character of order slot `slot` has an input device; false for a slot
  // at or beyond the number of players.
  bool SlotHasController(int32_t slot) const;
  // Gives pad 0 to the lead character when one of the attach triggers was
  // pressed and the lead has no device.
  void PollControllerAttach();
  // Takes the device from the character of order slot `slot`. A lost device
  // (`lost` not negative) opens the lost-pad message and pauses the game.
  void DetachController(int32_t slot, int32_t lost);
  // Hands the pad of character `index` to the next live character without a
  // pad after slot `start`, moving the free characters forward in the order.
  void SwapToNextPlayer(uint32_t start, int32_t index);
  // Frames the controlled characters and shares the others out among them
  // as followers.
  void RebuildFollowers();
  // Every player's input rumbles for kRumbleTime seconds.
  void RumbleControllers();
  // A player character: player archetype and one of the four characters'
  // state machines.
  bool EntityIsPlayer(const vix::ent::Entity* entity) const { return IsPlayer(entity); }
  // An actor running the enemy state machine.
  bool EntityIsEnemy(const vix::ent::Entity* entity) const { return IsEnemy(entity); }
  static bool IsPlayer(const vix::ent::Entity* entity);
  static bool IsEnemy(const vix::ent::Entity* entity);
  // The living player nearest to the entity; null for null or when none
  // lives.
  vix::ent::Entity* GetNearestPlayer(vix::ent::Entity* entity) const;

  const vix::vector<vix::ent::Entity*>& GetPlayers() const { return mPlayers; }
  const vix::vector<WorldContact>& GetContacts() const { return mContacts; }
  int32_t GetNumControllers() const { return miNumControllers; }
  TolvApplication* GetApplication() const { return mpApplication; }
  SkullVoiceOvers* GetSkullVoiceOvers() const { return mpSkullVoiceOvers; }
  void SetSkullVoiceOvers(SkullVoiceOvers* tables) { mpSkullVoiceOvers = tables; }

  // Script functions of the projectiles: the vector and the distance from
  // one entity to another (zero, respectively the largest float, when either
  // is null); a horizontal velocity of length `speed` aimed at `to` within
  // half of `spread` degrees; and the rocket's turn of at most `maxTurn`
  // degrees toward the entity marked "rocket_target" that needs the smallest
  // turn within `range` and `cone`.
  vix::TVector3<float> GetDeltaToEntity(vix::ent::Entity* from, vix::ent::Entity* to);
  float GetDistanceToEntity(vix::ent::Entity* from, vix::ent::Entity* to);
  vix::TVector3<float> HeadtoEntityRandomly(vix::ent::Entity* from, vix::ent::Entity* to, float speed, float spread);
  void RocketHeadtoEnemy(vix::ent::Entity* rocket, float range, float cone, float maxTurn);
  // Every active enemy's health to 0, then its "being_killed" scripts.
  void KillAllEnemies();
  // Changes by -damage the health of every active entity placed with the
  // archetype of that name.
  void DamageAllEntitiesWithArchetype(float damage, vix::PoolString archetype);
  // The skull comments: the tables of the scene's world (made at start-up;
  // world 0 outside the game's scene), and one comment of the character,
  // the next one on the next call.
  void BuildSkullVoiceOvers(vix::ent::SceneInst* scene);
  void PlayQuorrSkullVO() const;
  void PlayKeshSkullVO() const;
  void PlayGrixSkullVO() const;
  void PlayTobbleSkullVO() const;
  // The heads-up display shows the flower counter.
  void ShowFlowers();
  // Keeps the world archetype's debug drawable and its user data for the
  // entity's life (the entity only lists its drawables).
  void KeepDebugDrawable(std::shared_ptr<void> drawable) { mpDebugDrawable = std::move(drawable); }

  // The capsule contact vector from record a to record b: from a toward b,
  // as long as the overlap; zero when they do not touch or either is no
  // capsule.
  static vix::TVector3<float> CapsuleContact(const ent::CameraCollisionRecord& a,
                                             const ent::CameraCollisionRecord& b);
  // The sphere contact from p to q with the summed radius.
  static vix::TVector3<float> SphereContact(const vix::TVector3<float>& p, const vix::TVector3<float>& q,
                                            float radius);
  // The plane rule for one movable against one side plane; true when it
  // pushed.
  bool ApplyPlaneRule(vix::ent::Entity* player, ent::SimpleMovableInst& movable, const vix::TPlane<float>& plane);
  // The confinement of one player to the frustum's four side planes.
  void ConfinePlayer(vix::ent::Entity* player, ent::SimpleMovableInst& movable, const vix::Frustum& frustum);
  // The confinement of every active player, then the leash to their
  // centroid.
  void ConfineAndLeash(const vix::Frustum& frustum);

  // One pass of the contact bookkeeping: every record's touched mark
  // cleared, the pairs of the lists tested while collisions are on (every
  // pair of `records`, then every record against every prop), then the end
  // events of the records not touched.
  void ContactPass(std::span<const ent::CameraCollisionRecord> records,
                   std::span<const ent::CameraCollisionRecord> props);

private:
  void PlaySkullVO(int character) const;
  // A capsule of the pass and its base point.
  struct PlacedCapsule {
    const ent::Capsule* mpCapsule; // null: not a capsule
    vix::TVector3<float> mBase;
  };
  static void GatherCapsules(std::span<const ent::CameraCollisionRecord> records, vix::vector<PlacedCapsule>& out);
  void TestContacts(std::span<const ent::CameraCollisionRecord> records,
                    std::span<const ent::CameraCollisionRecord> props);
  void HandleContact(const ent::CameraCollisionRecord& a, const ent::CameraCollisionRecord& b,
                     const vix::TVector3<float>& v);
  void EndContacts();
  void WatchSkip();
  vix::ent::Entity* PlayerInSlot(int32_t slot) const;
  // The application's player order, controller flags and count; all null
  // without an application.
  struct Slots {
    vix::vector<int32_t>* mpOrder;
    vix::vector<bool>* mpHasController;
    int32_t* mpNumControlled;
  };
  Slots ApplicationSlots() const;
  int32_t NumPlayers() const { return static_cast<int32_t>(mPlayers.size()); }
  void RestartMachine(vix::ent::Entity* player);
  void LockGameCamera();

  vix::vector<vix::ent::Entity*> mPlayers;
  bool mbDebugCinePending = false;
  vix::vector<WorldContact> mContacts;
  const WorldControllerData* mData;
  TolvApplication* mpApplication;
  bool mbConveyorEnabled = true;
  bool mbCollisionEnabled = true;
  vix::PoolString mCinematicName;
  bool mbCinematicRunning = false;
  bool mbCinematicSkippable = false;
  int32_t miNumControllers = 0;
  SkullVoiceOvers* mpSkullVoiceOvers = nullptr;
  std::shared_ptr<void> mpDebugDrawable;
  vix::ent::SceneInst* mpScene = nullptr;
  // Scratch of the contact pass, kept to spare allocations.
  vix::vector<PlacedCapsule> mRecordCapsules;
  vix::vector<PlacedCapsule> mPropCapsules;
};

// A player that drives itself: no followed entity, alive, not being warped.
bool IsActivePlayer(const vix::ent::Entity* entity);
// The bearing from a to b, 90 - atan2(dz, dx) in degrees, minus a's heading,
// brought into [-180, 180].
float HeadingDeltaToEntity(vix::ent::Entity* a, vix::ent::Entity* b);

} // namespace tolv
