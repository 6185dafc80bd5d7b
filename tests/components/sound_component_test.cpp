// The audio effect component on the recording device: instances by name,
// plays and stops, placement and dropping of finished sounds, the emitter
// by the camera's distance, sound events, script functions and the
// collision rules.
#include "sound_fixtures.h"

#include "common/archetypes/PlayerArchetype.h"
#include "common/events/collision_events.h"
#include "common/events/sound_events.h"
#include "common/events/timer_events.h"
#include "pkg/ent/archetypeasset.h"
#include "testing/death.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace soundtest {
namespace {

using comptest::P;
using tolv::ent::AudioEffectComponentData;
using tolv::ent::AudioEffectComponentInst;
using vix::lev2::AudioInstrumentPlayback;

// Holds one data object and one component on the harness's entity, while the device records plays,
// stops and positions. A test works on the component and then reads those records, which grow
// until the test clears them.
class SoundComponent : public SoundTest {
protected:
  // A data with the bank "fx" and the given sounds, and its component on
  // the harness's entity.
  AudioEffectComponentInst* Make(std::initializer_list<std::pair<const char*, tolv::ent::AudioEffectPlayDataBase*>> sounds) {
    // Held in a member because the component goes on reading the data after it is made, as the
    // change of the emitter's range shows.
    mData = std::make_unique<AudioEffectComponentData>();
    // The bank and the sounds go in before the component is added, because the play instances are
    // made from them at that moment.
    mData->AddBank("fx", mBank.get());
    for (const auto& [name, entry] : sounds)
      EXPECT_TRUE(mData->AddSound(name, entry)) << name;
    return mEntity.Add<AudioEffectComponentInst>(*mData);
  }

  // Program names of the recorded plays.
  std::vector<std::string> Played() const {
    // Reads the device's record, so it also lists sounds that have since stopped.
    std::vector<std::string> names;
    for (const auto& play : comptest::Device().mSoundPlays)
      names.push_back(play.program->mName.c_str());
    return names;
  }

  // Moves the entity's transform and nothing else. The sounds follow at the next DoUpdate or
  // UpdateEmitter.
  void MoveEntity(const Vec3& position) {
    mEntity.GetEntity().GetDagNode().GetTransformNode().GetTransform()->SetPosition(position);
  }

  // Members are destroyed in reverse order: the entity goes first, then the data, then the bank.
  // Keep the bank first, since the data is given a plain pointer to it.
  std::unique_ptr<vix::lev2::AudioBank> mBank = LoadFxBank();
  std::unique_ptr<AudioEffectComponentData> mData;
  comptest::EntityHarness mEntity{"prop"};
};

// An entry gets an instance when its bank and program can be found. Make adds the bank "fx" alone,
// so entries naming "missing" or "null" get none, and neither does the null entry. The multi sound
// gets one although it holds no items yet.
TEST_F(SoundComponent, InstancesAreMadeForPlayableEntriesOnly) {
  auto* multi = new tolv::ent::AudioMultiEffectPlayData();
  auto* inst = Make({{"step", Single("step")},
                     {"nobank", Single("step", "none", 60, "missing")},
                     {"noprogram", Single("nothing")},
                     {"nullbank", Single("step", "none", 60, "null")},
                     {"emitter", multi},
                     {"empty", nullptr}});
  std::vector<std::string> names;
  for (const auto& entry : inst->GetPlayInsts())
    names.push_back(entry.first.c_str());
  // The names come back sorted, not in the order they were added, where "step" was first.
  EXPECT_EQ(names, (std::vector<std::string>{"emitter", "step"}));
  EXPECT_EQ(inst->GetEmitterPlayInst(), nullptr) << "a multi sound is never the emitter";
  // Playing a name without an instance does nothing, whether the entry could not be resolved or
  // the name was never added. The device records no play and the table gains no entry.
  for (const char* name : {"nobank", "noprogram", "nullbank", "empty", "unknown"})
    inst->PlaySound(P(name));
  EXPECT_TRUE(Dev().mSoundPlays.empty());
  EXPECT_EQ(inst->GetPlaybacks().size(), 0u);
}

TEST_F(SoundComponent, TheSingleInstanceKeepsTheParametersOfItsMaking) {
  auto* entry = Single("step", "movement", 64);
  // Set before Make, because the instance copies its parameters when it is made.
  entry->miVelocity = 90;
  entry->mbEnable3D = false;
  entry->SetMutexGroup(P("feet"));
  auto* inst = Make({{"step", entry}});
  // These two edits come too late for the instance: the play below still has note 64 and the group
  // "movement".
  entry->miNote = 10;
  entry->SetSubMixGroup(P("attacks"));
  inst->PlaySound(P("step"));
  ASSERT_EQ(Dev().mSoundPlays.size(), 1u);
  const auto& p = Dev().mSoundPlays[0].params;
  EXPECT_EQ(p.miNote, 64);
  EXPECT_EQ(p.miVelocity, 90);
  EXPECT_STREQ(p.mSubMixGroup.c_str(), "movement");
  EXPECT_STREQ(p.mMutexGroup.c_str(), "feet");
  EXPECT_FALSE(p.mbEnable3D);
  // The playback carries the group name as well as the parameters. It is this copy that the mix
  // level is looked up by in a later test.
  EXPECT_STREQ(Dev().mSoundPlays[0].playback->GetSubMixName().c_str(), "movement");
}

TEST_F(SoundComponent, PlayingANameAgainStopsItsFirstPlayback) {
  auto* inst = Make({{"step", Single("step")}, {"hum", Single("hum")}});
  inst->StopSound(P("step")); // nothing playing: nothing happens
  inst->PlaySound(P("step"));
  inst->PlaySound(P("hum"));
  // Taken before the second play, which replaces the table's entry for "step".
  AudioInstrumentPlayback* first = inst->GetPlaybacks().find(P("step"))->second;
  inst->PlaySound(P("step"));
  // One stop means that "hum" went on playing: replaying a name stops the playback of that name
  // and leaves others alone.
  ASSERT_EQ(Dev().mSoundStops.size(), 1u);
  EXPECT_EQ(Dev().mSoundStops[0], first);
  // Still two, as the new "step" takes the place of the old one.
  EXPECT_EQ(inst->GetPlaybacks().size(), 2u);
  AudioInstrumentPlayback* second = inst->GetPlaybacks().find(P("step"))->second;
  EXPECT_GT(second->GetActiveCount(), 0);
  inst->StopSound(P("step"));
  EXPECT_EQ(Dev().mSoundStops.back(), second);
  EXPECT_EQ(inst->GetPlaybacks().size(), 1u);
}

TEST_F(SoundComponent, UpdatePlacesPlayingSoundsAndDropsEveryFinishedOne) {
  std::vector<const char*> names = {"s0", "s1", "s2", "s3", "s4", "s5", "s6"};
  auto* inst = Make({});
  mData.reset();
  mData = std::make_unique<AudioEffectComponentData>();
  mData->AddBank("fx", mBank.get());
  for (const char* name : names)
    mData->AddSound(name, Single("step"));
  inst = mEntity.Add<AudioEffectComponentInst>(*mData);
  for (const char* name : names)
    inst->PlaySound(P(name));
  // The entity moves after the plays have started, so the position checked below must come from
  // the update and not from the start of the sound.
  MoveEntity(Vec3(5, 6, 7));
  inst->DoUpdate(&mEntity.GetScene());
  ASSERT_EQ(Dev().mPositions.size(), 7u);
  for (const auto& [pb, position] : Dev().mPositions)
    EXPECT_EQ(position, Vec3(5, 6, 7));
  // Six of seven end in the same frame: all six leave the table.
  for (const char* name : {"s0", "s1", "s2", "s4", "s5", "s6"})
    comptest::RecordingDevice::EndSound(inst->GetPlaybacks().find(P(name))->second);
  // Cleared so that the count below covers the second update alone.
  Dev().mPositions.clear();
  MoveEntity(Vec3(1, 2, 3));
  inst->DoUpdate(&mEntity.GetScene());
  // Finished entries that stand next to each other, such as s0, s1 and s2, are the hard case: a
  // loop that steps on after an erase would skip the neighbour and leave it in the table.
  ASSERT_EQ(inst->GetPlaybacks().size(), 1u);
  EXPECT_STREQ(inst->GetPlaybacks()[0].first.c_str(), "s3");
  // One position for one playing sound: the six that ended are dropped without being placed.
  ASSERT_EQ(Dev().mPositions.size(), 1u);
  EXPECT_EQ(Dev().mPositions[0].second, Vec3(1, 2, 3));
  // A repeated update changes nothing more.
  inst->DoUpdate(&mEntity.GetScene());
  EXPECT_EQ(inst->GetPlaybacks().size(), 1u);
}

TEST_F(SoundComponent, APlayTheDeviceCannotServeIsDroppedByTheNextUpdate) {
  auto* inst = Make({{"step", Single("step")}});
  std::vector<AudioInstrumentPlayback*> busy;
  // Fills the device directly, past the component, until no playback is free.
  for (int i = 0; i < vix::lev2::AudioDevice::kmaxplaybacks; ++i)
    busy.push_back(Dev().PlaySound(Program(*mBank, "hum"), {}));
  // The play still yields a playback object, with an active count of 0, and it enters the table.
  // The next update sees it as finished and drops it, so the table needs no separate path for a
  // play that failed.
  inst->PlaySound(P("step"));
  EXPECT_EQ(inst->GetPlaybacks().find(P("step"))->second->GetActiveCount(), 0);
  inst->DoUpdate(&mEntity.GetScene());
  EXPECT_EQ(inst->GetPlaybacks().size(), 0u);
}

TEST_F(SoundComponent, StopStopsEveryPlaybackAndEmptiesTheTable) {
  auto* inst = Make({{"step", Single("step")}, {"hum", Single("hum")}});
  inst->PlaySound(P("step"));
  inst->PlaySound(P("hum"));
  // Ends the sound on the device alone. The component has not updated since, so its table still
  // lists "hum" when DoStop runs.
  comptest::RecordingDevice::EndSound(inst->GetPlaybacks().find(P("hum"))->second);
  // DoStop empties the table without waiting for an update, whether an entry is still sounding or
  // not.
  inst->DoStop(&mEntity.GetScene());
  EXPECT_EQ(inst->GetPlaybacks().size(), 0u);
  ASSERT_EQ(Dev().mSoundStops.size(), 1u) << "the device stops only active playbacks";
  EXPECT_EQ(Dev().mSoundStops[0]->GetProgram()->mName, P("step"));
}

TEST_F(SoundComponent, EventsAndScriptFunctionsPlayAndStopByName) {
  auto* inst = Make({{"step", Single("step")}});
  tolv::ent::event::PlaySoundEvent play;
  play.SetSoundName(P("step"));
  tolv::ent::event::StopSoundEvent stop;
  stop.SetSoundName(P("step"));
  // An event that has nothing to do with sound, to show what Notify answers for one.
  tolv::ent::TimerExpiredEvent other;
  EXPECT_TRUE(inst->Notify(&play));
  EXPECT_EQ(inst->GetPlaybacks().size(), 1u);
  EXPECT_TRUE(inst->Notify(&stop));
  EXPECT_EQ(inst->GetPlaybacks().size(), 0u);
  // Returns true here too, so a true result does not tell that the event was a sound event.
  EXPECT_TRUE(inst->Notify(&other));
  EXPECT_EQ(comptest::FunctionNames(AudioEffectComponentInst::GetClassStatic()),
            (std::vector<std::string>{"PlaySound", "StopSound"}));
  // The script function gets the sound's name as text and reaches the same instance and table as
  // the event does.
  comptest::CallFunction(inst, "PlaySound", {"step"});
  EXPECT_EQ(inst->GetPlaybacks().size(), 1u);
  comptest::CallFunction(inst, "StopSound", {"step"});
  EXPECT_EQ(inst->GetPlaybacks().size(), 0u);
  // Two plays in total, one from the event and one from the script call. The stops and the
  // unrelated event added none.
  EXPECT_EQ(Played(), (std::vector<std::string>{"step", "step"}));
}

// The emitter acts on the change between outside and inside. Entering the range starts the sound
// once, staying inside only places it again, and leaving stops it.
TEST_F(SoundComponent, TheEmitterStartsOnEachEntryIntoRangeAndStopsOnLeaving) {
  // The name "emitter" is what makes this single sound the emitter.
  auto* inst = Make({{"emitter", Single("hum", "ambientfx")}});
  ASSERT_NE(inst->GetEmitterPlayInst(), nullptr);
  MoveEntity(Vec3(100, 0, 0));
  // The plays and stops are running totals over the whole table, not counts for one row.
  struct Step {
    float eyeX;
    bool playing;
    size_t plays;
    size_t stops;
  } steps[] = {
      {2100.0f, false, 0, 0}, // 2000 away: outside (strict)
      {2099.9f, true, 1, 0},  {1000.0f, true, 1, 0}, {2100.0f, false, 1, 1},
      {3000.0f, false, 1, 1}, {-1899.0f, true, 2, 1},
  };
  for (const Step& s : steps) {
    const auto camera = MakeCamera(Vec3(s.eyeX, 0, 0), Vec3(s.eyeX, 0, 1));
    Dev().mPositions.clear();
    inst->UpdateEmitter(&camera);
    EXPECT_EQ(inst->IsEmitterPlaying(), s.playing) << s.eyeX;
    EXPECT_EQ(Dev().mSoundPlays.size(), s.plays) << s.eyeX;
    EXPECT_EQ(Dev().mSoundStops.size(), s.stops) << s.eyeX;
    // The sound is placed in every update that leaves it playing, including the one that starts
    // it.
    EXPECT_EQ(Dev().mPositions.size(), s.playing ? 1u : 0u) << s.eyeX;
    EXPECT_EQ(inst->GetEmitterPlayback() != nullptr, s.playing);
  }
  // An emitter whose sound ended stays silent while the camera stays close.
  comptest::RecordingDevice::EndSound(inst->GetEmitterPlayback());
  const auto camera = MakeCamera(Vec3(0, 0, 0), Vec3(0, 0, 1));
  // The camera is 100 away, so the emitter still counts as playing although its sound has ended.
  // The flag follows the range and not the device, so the sound starts again only after the camera
  // has left and come back.
  inst->UpdateEmitter(&camera);
  EXPECT_EQ(Dev().mSoundPlays.size(), 2u);
  EXPECT_TRUE(inst->IsEmitterPlaying());
  // The range is read at every call.
  mData->SetMaxEmitterRange(50.0f);
  inst->UpdateEmitter(&camera);
  EXPECT_FALSE(inst->IsEmitterPlaying());
}

TEST_F(SoundComponent, GroupNamesOfMoreThan23CharactersPlayAtLevelOne) {
  const char* fits = "ambientfx_long_name_23c"; // 23 characters
  const char* tooLong = "ambientfx_long_name_24ch";
  // A level other than 1 for the name that fits, so that "plays at its group's level" and "plays
  // at level one" can be told apart.
  Dev().SetMixGroupLevel(vix::lev2::AudioMixGroupName(fits), 0.5f);
  auto* single = Single("step", tooLong);
  auto* multi = new tolv::ent::AudioMultiEffectPlayData();
  multi->meSelectMode = tolv::ent::EMS_CYCLE;
  multi->SetMutexGroup(P("a_mutex_group_name_of_30_chars"));
  // Gives the multi sound an item to play, as its play is checked below.
  multi->AddItem(1, Item("chime_a"));
  AudioEffectComponentInst* inst = nullptr;
  // The capture wraps Make because the messages are printed while the instances are made, not when
  // the sounds are played.
  const std::string printed = comptest::CaptureOutput([&] {
    inst = Make({{"ok", Single("step", fits)}, {"long", single}, {"multi", multi}});
  });
  EXPECT_NE(printed.find("ERROR: sound <long>: SubMixGroup <ambientfx_long_name_24ch>"), std::string::npos)
      << printed;
  EXPECT_NE(printed.find("ERROR: sound <multi>: MutexGroup <a_mutex_group_name_of_30_chars>"), std::string::npos)
      << printed;
  // The name of exactly 23 characters must pass without a message.
  EXPECT_EQ(printed.find("<ok>"), std::string::npos);
  for (const char* name : {"ok", "long", "multi"})
    inst->PlaySound(P(name));
  ASSERT_EQ(Dev().mSoundPlays.size(), 3u);
  EXPECT_STREQ(Dev().mSoundPlays[0].params.mSubMixGroup.c_str(), fits);
  EXPECT_EQ(Dev().GetMixGroupLevel(Dev().mSoundPlays[0].playback->GetSubMixName()), 0.5f);
  // A name that is too long is dropped whole and not cut to 23 characters, so it cannot land in
  // another group that shares its beginning. The sound still plays.
  EXPECT_STREQ(Dev().mSoundPlays[1].params.mSubMixGroup.c_str(), "");
  EXPECT_EQ(Dev().GetMixGroupLevel(Dev().mSoundPlays[1].playback->GetSubMixName()), 1.0f);
  EXPECT_STREQ(Dev().mSoundPlays[2].params.mMutexGroup.c_str(), "");
  // The two group names are treated separately: losing the mutex group leaves the submix group at
  // "none".
  EXPECT_STREQ(Dev().mSoundPlays[2].params.mSubMixGroup.c_str(), "none");
}

///////////////////////////////////////////////////////////////////////////////
// Collision rules

// An entity of the scene with a player archetype, another archetype or
// none, named as given.
struct Actor {
  // The name and archetype are set before the entity is made from the description.
  Actor(vix::ent::SceneInst& scene, const char* name, vix::ent::Archetype* archetype) {
    description.SetName(name);
    description.SetArchetype(archetype);
    entity = std::make_unique<vix::ent::Entity>(&description, &scene);
  }
  // The entity is given this object's address, so it is declared first and destroyed after the
  // entity.
  vix::ent::EntData description;
  std::unique_ptr<vix::ent::Entity> entity;
};

// Adds entities other than the harness's own, since the rules look at who collides with whom and a
// component may sit on either side.
class SoundCollision : public SoundComponent {
protected:
  // Every sound name the rules know, on the entity given.
  AudioEffectComponentInst* MakeOn(vix::ent::Entity& entity) {
    auto data = std::make_unique<AudioEffectComponentData>();
    data->AddBank("fx", mBank.get());
    // The names all share one program, so the program's name cannot tell which rule played.
    // Collide finds the sound names through the table instead.
    for (const char* name : kNames)
      data->AddSound(name, Single("step"));
    auto* inst = static_cast<AudioEffectComponentInst*>(data->CreateComponent(&entity));
    entity.GetComponents().AddComponent(inst);
    // Moving the unique_ptr does not move the data it points to, so the component can go on using
    // it.
    mOwnData.push_back(std::move(data));
    return inst;
  }

  // The sound names one collision plays, in order.
  std::vector<std::string> Collide(AudioEffectComponentInst* inst, vix::ent::Entity* other, const char* otherKey,
                                   const char* ownKey) {
    // The event is seen from the component's side: the source is the other entity and the
    // destination key is the component's own.
    tolv::ent::event::CollisionEvent event;
    event.SetSourceEntity(other);
    event.SetSourceCollisionPrimitiveKey(P(otherKey));
    event.SetDestCollisionPrimitiveKey(P(ownKey));
    // The device's record grows over the cases, so this marks where the plays of this collision
    // begin.
    const size_t first = Dev().mSoundPlays.size();
    // Notify returns true even for a collision that plays nothing, so the list of names is the
    // real result.
    EXPECT_TRUE(inst->Notify(&event));
    std::vector<std::string> names;
    // The outer loop runs over the device's plays to keep their order. The inner one finds the
    // name under which the table holds that playback.
    for (size_t i = first; i < Dev().mSoundPlays.size(); ++i)
      for (const auto& entry : inst->GetPlaybacks())
        if (entry.second == Dev().mSoundPlays[i].playback)
          names.push_back(entry.first.c_str());
    // Empties the table, so the next collision cannot match leftovers of this one, and frees the
    // device's playbacks.
    inst->DoStop(&mEntity.GetScene());
    return names;
  }

  // The rules choose names and the data decides which of them exist, so the full set is needed to
  // see everything a rule asks for.
  static constexpr const char* kNames[] = {
      "player_collide", "player_collide.grix", "player_collide.kesh", "player_collide.tobble",
      "player_collide.quorr", "player_collide.rocket", "player_collide.not_rocket", "attack", "attack.grix",
      "attack.kesh", "attack.tobble", "attack.quorr", "attack.rocket", "attack.not_rocket", "ihit"};
  // Keeps the data of MakeOn until the fixture ends. The actors are locals of the tests, so their
  // entities are gone by then.
  std::vector<std::unique_ptr<AudioEffectComponentData>> mOwnData;
  tolv::PlayerArchetype mPlayer;
  tolv::PlayerArchetype mOtherPlayer;
  vix::ent::ArchetypeAsset mPlayerAsset;
  vix::ent::ReferenceArchetype mPlayerReference;
};

TEST_F(SoundCollision, RulesByPlayerNameAndKeys) {
  using Names = std::vector<std::string>;
  vix::ent::SceneInst& scene = mEntity.GetScene();
  // Builds the chain from reference to asset to mOtherPlayer. An entity given the reference must
  // count as a player just like one given mPlayer directly.
  mPlayerAsset.SetArchetype(&mOtherPlayer);
  mPlayerReference.SetAsset(&mPlayerAsset);
  Actor crate(scene, "crate", nullptr);
  // The part of the name after "/player/" picks the character's sound, here "grix". In
  // "/player/rocket/<spawn>" it ends at the next slash.
  Actor hero(scene, "/player/grix", &mPlayer);
  Actor kesh(scene, "/player/kesh", &mPlayerReference); // a player through its reference
  Actor rocket(scene, "/player/rocket/<spawn>", &mPlayer);
  // A player whose name has no sound of its own: it gets the general sound and the "not_rocket"
  // one.
  Actor stranger(scene, "/player/zed", &mPlayer);
  Actor enemy(scene, "grunt", nullptr);
  AudioEffectComponentInst* onCrate = MakeOn(*crate.entity);
  AudioEffectComponentInst* onHero = MakeOn(*hero.entity);

  // On a non-player hit by a player, the other's key decides: "body" selects the player_collide
  // names, "attack", "attack2" and "attack3" the attack names, while "attack4" and "head" play
  // nothing. Its own key does not matter, as the row with "x" shows. On a player hit by a
  // non-player, its own attack key plays "ihit". A missing entity, two players or two non-players
  // play nothing.
  struct Case {
    AudioEffectComponentInst* self;
    vix::ent::Entity* other;
    const char* otherKey;
    const char* ownKey;
    Names expected;
  } cases[] = {
      {onCrate, hero.entity.get(), "body", "body", {"player_collide", "player_collide.grix", "player_collide.not_rocket"}},
      {onCrate, kesh.entity.get(), "body", "x", {"player_collide", "player_collide.kesh", "player_collide.not_rocket"}},
      {onCrate, rocket.entity.get(), "body", "body", {"player_collide", "player_collide.rocket"}},
      {onCrate, stranger.entity.get(), "body", "body", {"player_collide", "player_collide.not_rocket"}},
      {onCrate, kesh.entity.get(), "attack2", "body", {"attack", "attack.kesh", "attack.not_rocket"}},
      {onCrate, hero.entity.get(), "attack", "body", {"attack", "attack.grix", "attack.not_rocket"}},
      {onCrate, rocket.entity.get(), "attack3", "body", {"attack", "attack.rocket"}},
      {onCrate, hero.entity.get(), "attack4", "body", {}},
      {onCrate, hero.entity.get(), "head", "body", {}},
      {onHero, enemy.entity.get(), "body", "attack1", {"ihit"}},
      {onHero, enemy.entity.get(), "body", "body", {}},
      {onHero, enemy.entity.get(), "attack", "body", {}},
      {onHero, kesh.entity.get(), "body", "attack", {}},   // two players
      {onCrate, enemy.entity.get(), "body", "attack", {}}, // two non-players
      {onCrate, nullptr, "body", "body", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Collide(c.self, c.other, c.otherKey, c.ownKey), c.expected)
        << (c.other ? c.other->GetName().c_str() : "(none)") << " " << c.otherKey << " on " << c.ownKey;
}

// With the full set this collision would ask for player_collide, player_collide.tobble and
// player_collide.not_rocket. Names that are absent are passed over and do not hold back the one
// that is there.
TEST_F(SoundCollision, OnlyTheNamesInTheSoundMapPlay) {
  vix::ent::SceneInst& scene = mEntity.GetScene();
  Actor crate(scene, "crate", nullptr);
  Actor hero(scene, "/player/tobble", &mPlayer);
  // Built by hand because MakeOn would add the full set of names.
  auto data = std::make_unique<AudioEffectComponentData>();
  data->AddBank("fx", mBank.get());
  data->AddSound("player_collide.tobble", Single("step"));
  auto* inst = static_cast<AudioEffectComponentInst*>(data->CreateComponent(crate.entity.get()));
  crate.entity->GetComponents().AddComponent(inst);
  mOwnData.push_back(std::move(data));
  EXPECT_EQ(Collide(inst, hero.entity.get(), "body", "body"), (std::vector<std::string>{"player_collide.tobble"}));
}

} // namespace
} // namespace soundtest
