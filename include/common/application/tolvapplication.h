// The game application object: what lives longer than one scene. The order
// of the four player characters and which order slots have a controller, the
// debug options of the command line, the application variables, the three
// saved profiles with the index of the current one, and the script
// invocation context. Scripts reach it as "Application".
#pragma once

#include "common/application/gameprofile.h"
#include "common/application/invokationcontext.h"
#include "common/application/variables.h"

#include "vix/application/application.h"
#include "vix/kernel/string_pool.h"
#include "vix/kernel/vixvector.h"
#include "vix/object/Object.h"

#include <cstdint>

namespace vix::ent {
class Entity;
}

namespace tolv {

class TolvSceneInst;

// Character indices wherever a character is numbered.
enum ECharacter : int32_t {
  ECHARACTER_GRIX = 0,
  ECHARACTER_TOBBLE = 1,
  ECHARACTER_QUORR = 2,
  ECHARACTER_KESH = 3,
};

class TolvApplication : public vix::rtti::RTTI<TolvApplication, vix::Object, vix::rtti::AbstractPolicy>,
                        public vix::Application {
public:
  static constexpr int kNumProfiles = 3;
  static constexpr int kNumPlayers = 4;

  // Sets the seven mix groups of the audio device to full level, the player
  // order to 0, 1, 2, 3 and the controller to the first slot only.
  TolvApplication();
  ~TolvApplication() override;

  // Registers the application's script functions in order.
  static void Describe();

  // The command-line options "-draw_navmesh", "-draw_collision" and
  // "-never_follow", each compared as a prefix and set when the next argument
  // begins with "true" or "1". The result is always 0.
  bool Init(int argc, char** argv) override;
  // Once per frame of a running scene: with triggers 182, 180 and 114 all
  // down on input device 0, goes to the exit's target.
  void Update() override;
  vix::Object* GetInvokationContext() override { return &mInvokationContext; }
  // Handles no events.
  bool Notify(const vix::event::Event* event) override;

  // Slots 0 to 2; a larger index stops the program.
  TolvGameProfile& GetProfile(unsigned index);
  void SetCurrentProfile(unsigned index);
  int32_t GetCurrentProfile() const { return miCurrentProfile; }

  // The profiles file: 0 loaded, 1 no file, 2 bad file.
  int LoadProfiles();
  // 0 saved, 1 the file could not be opened, 4 it could not be written.
  int SaveProfiles();
  // Back to the profiles of the last load or save; always 0.
  int RestoreProfiles();

  // Scene changes; each needs a running scene and does nothing without one.
  // GotoScene ends the running scene towards the bare level name (double
  // quotes removed; a name that is no level name goes to the first level),
  // records the change in the current profile and saves the profiles.
  void GotoScene(vix::PoolString name);
  // To the variable "target" of the entity "exit"; nothing without that
  // entity or its variables.
  void GotoExitTarget();
  // Drops the profile changes since the last save and ends the scene towards
  // the menu; writes nothing.
  void ReturnToMenu();

  // "GRIX ", "TOBBLE ", "QUORR ", "KESH " per order slot, then a newline.
  void PrintPlayerOrder() const;

  // Application variables.
  void SetVariable(vix::PoolString name, vix::PoolString value);
  // The null string when absent.
  vix::PoolString GetVariable(vix::PoolString name) const;
  bool IsVariable(vix::PoolString name, vix::PoolString value) const;
  // Stores "0" first when the name is absent.
  bool InitandIsVariable(vix::PoolString name, vix::PoolString value);
  // Adds or subtracts 1 from a whole number; an absent or unreadable
  // variable becomes "1" or "-1".
  void IncrementVariable(vix::PoolString name);
  void DecrementVariable(vix::PoolString name);
  void PrintVariable(vix::PoolString name) const;
  void PrintVariables() const;

  // Collected items: an icon flies from the entity to its counter on the
  // heads-up display; the counts are scene variables the scripts keep.
  void SkullCollected(vix::ent::Entity* entity);
  void SalvageCollected(vix::ent::Entity* entity);
  void FlowerCollected(vix::ent::Entity* entity);
  void PowercellCollected(vix::ent::Entity* entity);
  void KeyCollected(vix::ent::Entity* entity);
  // Kept for old scripts: only prints that it is deprecated.
  void FinishedLevel(int level);
  // Counts one more time the current profile beat the game.
  void FinishedGame();
  // Some profile in use has at least 15 skulls in every world.
  bool AllSkullsCollected() const;
  void SetCameraLeadInDistance(float distance) { mfCameraLeadInDistance = distance; }
  // Screen fades over two seconds.
  void FadeIn();
  void FadeOut();

  TolvSceneInst* mpSceneInst;
  bool mbDrawWorldDebug;
  bool mbDrawNavMesh;
  bool mbDrawCollision;
  bool mbNeverFollow;
  bool mbShowPerformance;
  int32_t miNumControlledPlayers;
  float mfCameraLeadInDistance;
  vix::vector<int32_t> mPlayerOrder;
  vix::vector<bool> mPlayerHasController;

private:
  void AddToVariable(vix::PoolString name, int delta);

  ApplicationVariables mVariables;
  int32_t miCurrentProfile;
  TolvGameProfile mProfiles[kNumProfiles];
  TolvScriptInvokationContext mInvokationContext;
};

} // namespace tolv
