/*
 * Builds a character by hand around a scene that is already running, and reads its state back as
 * plain values for the tests. The constructor makes the animations and masks, starts the scene,
 * then hangs the requested components on the hero. Frame updates the controllables itself before
 * it hands over to the scene. The remaining methods look up a mask's slot or the idle script's
 * record on each call, and give a fixed answer when there is none.
 */
#include "ground_fixtures.h"

#include "script_fixtures.h"


namespace locotest {

using comptest::P;

Character::Character(Parts parts, const Vec3& start, float heading)
    : mIdle(animfix::MakeAnim(mRig, 31, 100.0f)), mWalk(animfix::MakeAnim(mRig, 31, 200.0f)),
      mRun(animfix::MakeAnim(mRig, 31, 300.0f)), mModelInst(new vix::lev2::XgmModelInst(&mRig.Model())) {
  comptest::InitializeOnce();
  mAnimData.GetAnimationMap().insert(P("idle"), mIdle.get());
  mAnimData.GetAnimationMap().insert(P("walk"), mWalk.get());
  mAnimData.GetAnimationMap().insert(P("run"), mRun.get());
  mAnimData.GetAnimMaskMap().insert(P("upper"), P("tree(chest)"));
  mAnimData.GetAnimMaskMap().insert(P("lower"), P("~upper"));
  mScene = std::make_unique<motiontest::MotionScene>(kField);
  mScene->SetStart("hero", start, heading);
  mScene->SetStart("post", parts.post, parts.postHeading);
  mScene->Start();
  // The scene's conveyor stays off unless a test switches it on.
  mScene->Controller()->SetConveyorEnabled(false);
  vix::ent::Entity& hero = Hero();
  // These components arrive after the scene's own start, so each is started by hand.
  auto add = [&](const vix::ent::ComponentData& data) {
    vix::ent::ComponentInst* inst = data.CreateComponent(&hero);
    hero.GetComponents().AddComponent(inst);
    inst->Start(&mScene->Scene(), vix::TMatrix4<float>());
    return inst;
  };
  if (parts.anim) {
    mpAnim = static_cast<tolv::ent::SimpleAnimatableInst*>(mAnimData.CreateComponent(&hero));
    hero.GetComponents().AddComponent(mpAnim);
    // The model instance is set before Start, so the component already has it when it starts.
    mpAnim->SetModelInst(mModelInst.get());
    mpAnim->Start(&mScene->Scene(), vix::TMatrix4<float>());
  }
  if (parts.idleScript != nullptr) {
    // Kept because IdleRunning finds the script's record by this same path.
    mIdlePath = scripttest::ServeScript(parts.idleScript);
    mScriptData.GetScriptMap().insert(P("idle"), vix::file::Path(mIdlePath.c_str()));
    mpScripts = static_cast<tolv::ent::ScriptControllableInst*>(add(mScriptData));
    mpScripts->PrepareScripts();
  }
  if (parts.cine)
    mpCine = static_cast<tolv::ent::CineControllableInst*>(add(mCineData));
  if (parts.ground)
    mpGround = static_cast<tolv::ent::GroundControllableInst*>(add(mGroundData));
  if (parts.air)
    mpAir = static_cast<tolv::ent::AirControllableInst*>(add(mAirData));
}

void Character::Frame(float dt) {
  // The updates below run before the scene's own frame, so the new step has to be in the scene
  // already.
  vix::ent::SceneInst& scene = mScene->Scene();
  scene.mfDeltaTime = dt;
  if (mpCine != nullptr)
    mpCine->Update(dt);
  if (mpGround != nullptr)
    mpGround->Update(&scene, dt);
  if (mpAir != nullptr)
    mpAir->Update(dt);
  mScene->Frame(dt);
}

bool Character::IdleRunning() const {
  const tolv::ent::RunningScript* record =
      mpScripts != nullptr ? mpScripts->FindRecord(vix::AddPooledString(mIdlePath.c_str())) : nullptr;
  // A record alone does not mean running: a player time below 0 counts as stopped, exactly 0 as
  // running.
  return record != nullptr && record->mPlayer.GetTime() >= 0.0f;
}

std::string Character::Playing(const char* mask) const {
  const auto* slot = mpAnim != nullptr ? mpAnim->FindSlot(P(mask)) : nullptr;
  if (slot == nullptr || slot->mCurrent.GetAnim() == nullptr)
    return "-";
  return std::string(slot->mCurrent.mName.c_str()) + "/" + std::to_string(slot->miPriority);
}

float Character::Rate(const char* mask) const {
  const auto* slot = mpAnim != nullptr ? mpAnim->FindSlot(P(mask)) : nullptr;
  // -1 stands for a missing slot; a slot that plays nothing still yields its stored speed.
  return slot != nullptr ? slot->mCurrent.mfSpeed : -1.0f;
}

float Character::CurrentFrame(const char* mask) const {
  const auto* slot = mpAnim != nullptr ? mpAnim->FindSlot(P(mask)) : nullptr;
  return slot != nullptr ? slot->mCurrent.mFrame : -1.0f;
}

} // namespace locotest
