// The health controllable: its data, change sequences and the events they
// send in order, the damage meshes of a model with named meshes, and attack
// collisions between a player and an actor.
#include "common/archetypes/PlayerArchetype.h"
#include "common/components/control/HealthControllable.h"
#include "common/components/control/Spawner.h"
#include "common/components/control/Variables.h"
#include "common/events/collision_events.h"
#include "common/events/health_events.h"
#include "common/components/audio/AudioEffectComponent.h"
#include "component_harness.h"
#include "sound_fixtures.h"
#include "pkg/ent/drawable.h"
#include "testing/test_data_dir.h"
#include "vix/lev2/gfx/model/xgmodel.h"
#include "vix/lev2/gfx/model/xgmodelinst.h"
#include "vix/object/LoadObject.h"
#include "vix/reflect/Description.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using comptest::P;
using tolv::ent::HealthControllableData;
using tolv::ent::HealthControllableInst;

// Writes the health events reaching its entity as short texts: "killed",
// "hurt", "healed", "<name>:<status>" and "knockback <base> <excess>".
class HealthLog : public vix::ent::ComponentInst {
public:
  explicit HealthLog(vix::ent::Entity* entity) : ComponentInst(nullptr, entity) {}
  // The event's class is tried against each kind in turn, and the first match writes one text. A
  // status of 3 for the threshold "half" becomes "half:3", and a knock-back of base 250 with an
  // excess of 20 from x = 7 becomes "knockback 250 20 from 7". An event of another class leaves no
  // trace.
  bool Notify(const vix::event::Event* event) override {
    if (tolv::ent::KilledEvent::GetClassStatic()->Cast(event) != nullptr)
      mEvents.push_back("killed");
    else if (tolv::ent::HurtEvent::GetClassStatic()->Cast(event) != nullptr)
      mEvents.push_back("hurt");
    else if (tolv::ent::HealedEvent::GetClassStatic()->Cast(event) != nullptr)
      mEvents.push_back("healed");
    else if (const auto* status = static_cast<const tolv::ent::HealthStatusEvent*>(
                 tolv::ent::HealthStatusEvent::GetClassStatic()->Cast(event)))
      mEvents.push_back(std::string(status->GetName().c_str()) + ":" + std::to_string(status->GetStatus()));
    else if (const auto* knock = static_cast<const tolv::ent::event::KnockedbackEvent*>(
                 tolv::ent::event::KnockedbackEvent::GetClassStatic()->Cast(event))) {
      char text[96];
      std::snprintf(text, sizeof(text), "knockback %g %g from %g", double(knock->GetBaseDist()),
                    double(knock->GetExcessDamage()), double(knock->GetPosition().x));
      mEvents.push_back(text);
    }
    // The log claims no event as handled, not even one it has written down.
    return false;
  }
  // Handing over the texts empties the log, so a test can throw away what its set-up sent and
  // compare just the later events.
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(mEvents);
    return out;
  }
  std::vector<std::string> mEvents;
};

using Events = std::vector<std::string>;

// A list rather than a map, so that a test can give the same percentage twice in a chosen order,
// as 50 for "b" and then for "a".
struct Thresholds {
  std::vector<std::pair<float, const char*>> entries;
};

// The knock-back base distance is left at its default of 200; a test that needs another sets it on
// the result. Thresholds are inserted one by one as given, which decides the order of equal
// percentages.
std::unique_ptr<HealthControllableData> MakeData(float maximum, float minimumChange, float thresh,
                                                 const Thresholds& thresholds) {
  auto data = std::make_unique<HealthControllableData>();
  data->mfMaximum = maximum;
  data->mfMinimumChange = minimumChange;
  data->mfKnockedbackThresh = thresh;
  for (const auto& entry : thresholds.entries)
    data->GetPercentThresholds().insert(entry.first, P(entry.second));
  return data;
}

TEST(HealthData, DefaultsAnnotationsAndFile) {
  comptest::InitializeOnce();
  HealthControllableData data;
  EXPECT_FLOAT_EQ(data.mfMaximum, 100.0f);
  EXPECT_FLOAT_EQ(data.mfMinimumChange, 0.0f);
  EXPECT_FLOAT_EQ(data.mfKnockedbackThresh, 5000.0f);
  EXPECT_FLOAT_EQ(data.mfKnockedbackBaseDist, 200.0f);
  EXPECT_TRUE(data.GetPercentThresholds().empty());
  EXPECT_STREQ(data.GetFamily().c_str(), "");
  const auto& d = HealthControllableData::GetClassStatic()->Description();
  const char* const ranges[][3] = {{"Maximum", "0.0", "1000000.0"},
                                   {"MinimumChange", "0.0", "1000.0"},
                                   {"KnockedbackThresh", "0.0", "1000.0"},
                                   {"KnockedbackBaseDist", "200.0", "1000.0"}};
  for (const auto& range : ranges) {
    EXPECT_STREQ(d.GetPropertyAnnotation(range[0], "editor.range.min").c_str(), range[1]) << range[0];
    EXPECT_STREQ(d.GetPropertyAnnotation(range[0], "editor.range.max").c_str(), range[2]) << range[0];
  }

  // The file's 200 and 300 differ from the defaults of 100 and 200 checked above, so a value that
  // was not read would show.
  const std::string path = std::string(vixtest::TestDataDir()) + "/components/health.qsx";
  std::unique_ptr<vix::Object> object(vix::LoadObject(path.c_str()));
  auto* read = dynamic_cast<HealthControllableData*>(object.get());
  ASSERT_NE(read, nullptr);
  EXPECT_FLOAT_EQ(read->mfMaximum, 200.0f);
  EXPECT_FLOAT_EQ(read->mfKnockedbackBaseDist, 300.0f);
  // Ascending percentages; equal ones in file order.
  std::string order;
  // An entry becomes its whole percentage and its name, so 33 with "hurt" reads "33hurt". As
  // "hurt" stands before "bleeding", a table that sorted equal percentages by name would fail
  // here.
  for (const auto& entry : read->GetPercentThresholds())
    order += std::to_string(int(entry.first)) + entry.second.c_str() + " ";
  EXPECT_EQ(order, "0gone 33hurt 33bleeding 66fine ");

  const std::vector<std::string> functions = comptest::FunctionNames(HealthControllableInst::GetClassStatic());
  for (const char* name : {"SetHealth", "GetHealth", "GetHealthStr", "ChangeHealth", "SetHealthPercentage",
                           "GetHealthPercentage", "ChangeHealthPercentage", "GetMaximum", "GetMaximumStr",
                           "RestoreHealth", "SetTakeDamage", "GetTakeDamage"})
    EXPECT_NE(std::find(functions.begin(), functions.end(), name), functions.end()) << name;
  // The loop finds the twelve names; the count then rules out a thirteenth function.
  EXPECT_EQ(functions.size(), 12u);
}

struct Sequence {
  const char* what;
  float maximum;
  float minimumChange;
  float thresh;
  Thresholds thresholds;
  float start;                 // health before the changes (set quietly)
  std::vector<float> changes;  // ChangeHealth arguments
  Events events;               // what the changes send, in order
  float health;                // health afterwards
};

// The remainder case leaves 10 - 9.996 = 0.004, which is under 0.005 and becomes a plain 0: the
// heal of 1 after it ends at 1, not at 1.004. With a knock-back threshold of 30, a change of -30
// sends no "hurt" while -29 does, yet both lower the health: 100 - 30 - 29 = 41.
TEST(HealthChange, SequencesSendTheirEventsInOrder) {
  // The number after a threshold's name is its status: 0 with the health above it, 1 exactly on
  // it, 2 below it, 3 crossed on the way down. From 60, a change of -40 leaves 20, so 25 and 50
  // are both crossed and each sends 3 and then 2, the lower threshold first. From 40, a change of
  // 20 leaves 60 and sends just the 0, since passing a threshold upward sends no 3.
  const Sequence sequences[] = {
      {"below the minimum change", 100, 5, 5000, {}, 100, {-3}, {}, 100},
      {"a remainder below 0.005 kills; a heal revives", 100, 0, 5000, {}, 10, {-9.996f, 1}, {"killed", "healed"}, 1},
      {"crossed then below, ascending", 100, 0, 5000, {{{50, "half"}, {25, "quarter"}}}, 60, {-40},
       {"hurt", "quarter:3", "quarter:2", "half:3", "half:2"}, 20},
      {"healing at full health still reports", 100, 0, 5000, {{{50, "half"}}}, 100, {5}, {"half:0"}, 100},
      {"landing on a threshold", 100, 0, 5000, {{{50, "half"}}}, 100, {-50}, {"hurt", "half:3", "half:1"}, 50},
      {"going up crosses nothing", 100, 0, 5000, {{{50, "half"}}}, 40, {20}, {"healed", "half:0"}, 60},
      {"a change of the threshold's size is no hurt", 100, 0, 30, {}, 100, {-30, -29}, {"hurt"}, 41},
      {"health stays within the maximum", 100, 0, 5000, {}, 90, {50}, {"healed"}, 100},
      {"equal percentages keep table order", 100, 0, 5000, {{{50, "b"}, {50, "a"}}}, 100, {-60},
       {"hurt", "b:3", "b:2", "a:3", "a:2"}, 40},
      // A maximum of 0 reads every percentage as 0 and reports no status.
      {"no maximum", 0, 0, 5000, {{{0, "none"}}}, 0, {5, -5}, {}, 0},
  };
  for (const Sequence& sequence : sequences) {
    SCOPED_TRACE(sequence.what);
    comptest::EntityHarness harness;
    auto* log = new HealthLog(&harness.GetEntity());
    // The log goes on the entity first because building the health component already sends events.
    harness.GetEntity().GetComponents().AddComponent(log);
    auto data = MakeData(sequence.maximum, sequence.minimumChange, sequence.thresh, sequence.thresholds);
    auto* health = harness.Add<HealthControllableInst>(*data);
    // A new component already stands at its maximum, so this brings it to the case's start value.
    // With a maximum of 0 there is nothing to set.
    if (sequence.maximum > 0.0f)
      health->SetHealth(sequence.start);
    // Drops the events of the building and of the move to the start value.
    log->Take();
    for (float change : sequence.changes)
      health->ChangeHealth(change);
    EXPECT_EQ(log->Take(), sequence.events);
    EXPECT_FLOAT_EQ(health->GetHealth(), sequence.health);
    if (sequence.maximum <= 0.0f) {
      // A share of a maximum of 0 cannot be computed, so the percentage has to read 0 instead of
      // the result of a division by zero.
      EXPECT_EQ(health->GetHealthPercentage(), 0.0f);
    }
  }
}

TEST(HealthChange, ConstructionStartAndFunctions) {
  comptest::InitializeOnce();
  comptest::EntityHarness harness;
  auto* log = new HealthLog(&harness.GetEntity());
  harness.GetEntity().GetComponents().AddComponent(log);
  // With a maximum of 200, points and percentages differ, so mixing them up would show: "half"
  // lies at 100 points, not at 50.
  auto data = MakeData(200, 0, 5000, {{{50, "half"}}});
  auto* health = harness.Add<HealthControllableInst>(*data);
  // Built at 0 and raised to the maximum.
  EXPECT_EQ(log->Take(), (Events{"healed", "half:0"}));
  EXPECT_FLOAT_EQ(health->GetHealth(), 200.0f);
  EXPECT_TRUE(health->GetTakeDamage());

  // 25 percent of 200 is 50 points.
  health->SetHealthPercentage(25.0f);
  EXPECT_FLOAT_EQ(health->GetHealth(), 50.0f);
  EXPECT_FLOAT_EQ(health->GetHealthPercentage(), 25.0f);
  // The 10 is a share of the maximum, not of the present health: 50 + 20 = 70, where a tenth of 50
  // would give 55.
  health->ChangeHealthPercentage(10.0f);
  EXPECT_FLOAT_EQ(health->GetHealth(), 70.0f);
  // The harness's CallFunction returns text, with a string result inside quotes; the health itself
  // is written with six decimals.
  EXPECT_EQ(comptest::CallFunction(health, "GetHealthStr", {}), "\"70.000000\"");
  EXPECT_EQ(comptest::CallFunction(health, "GetMaximumStr", {}), "\"200.000000\"");
  comptest::CallFunction(health, "SetTakeDamage", {"false"});
  EXPECT_FALSE(health->GetTakeDamage());
  // Clears the log so that the next check sees the start alone: from 70 back up to 200, hence one
  // heal and a status of 0 for "half".
  log->Take();

  // The scene start takes damage again and restores.
  health->Start(&harness.GetScene(), vix::TMatrix4<float>());
  EXPECT_TRUE(health->GetTakeDamage());
  EXPECT_FLOAT_EQ(health->GetHealth(), 200.0f);
  EXPECT_EQ(log->Take(), (Events{"healed", "half:0"}));

  // Leaves 50 of 200, so the restore has something to raise.
  health->ChangeHealth(-150.0f);
  tolv::ent::event::RestoreHealthEvent restore;
  // The two events answer differently: a restore is carried out yet reported as not handled, while
  // the damage switch reports true. A false from Notify therefore does not mean that nothing was
  // done.
  EXPECT_FALSE(health->Notify(&restore));
  EXPECT_FLOAT_EQ(health->GetHealth(), 200.0f);
  tolv::ent::event::EnableDamageEvent disable(false);
  EXPECT_TRUE(health->Notify(&disable));
  EXPECT_FALSE(health->GetTakeDamage());
}

///////////////////////////////////////////////////////////////////////////////

// A model of named meshes drawn on the harness's entity.
struct DrawnModel {
  // The entity is given a bare pointer to the drawable, the drawable one to the instance, and the
  // instance one to the model. All of them have to stay in place while the entity uses them.
  DrawnModel(comptest::EntityHarness& harness, std::initializer_list<const char*> names) {
    for (const char* name : names) {
      auto* mesh = new vix::lev2::XgmMesh;
      mesh->SetMeshName(P(name));
      mModel.AddMesh(mesh);
    }
    mInst = std::make_unique<vix::lev2::XgmModelInst>(&mModel);
    mDrawable = std::make_unique<vix::ent::ModelDrawable>(&harness.GetEntity());
    mDrawable->SetModelInst(mInst.get());
    harness.GetEntity().AddDrawable(mDrawable.get());
  }
  // Members are destroyed in reverse order, so the drawable goes before its instance, and the
  // instance before the model it was made from.
  vix::lev2::XgmModel mModel;
  std::unique_ptr<vix::lev2::XgmModelInst> mInst;
  std::unique_ptr<vix::ent::ModelDrawable> mDrawable;
};

// Four meshes (name order: a_gone, b_hurt, c_fine, d_hat).
class DamageMeshes : public ::testing::Test {
protected:
  void SetUp() override { comptest::InitializeOnce(); }
  // Names come in the model's mesh order, each followed by a space, which is why the expected
  // texts end in one. An empty text means that all meshes are hidden.
  std::string Shown() const {
    std::string out;
    for (int i = 0; i < mModel.GetNumMeshes(); ++i)
      if (mInst->IsMeshEnabled(i))
        out += std::string(mModel.GetMeshName(i).c_str()) + " ";
    return out;
  }

  // The order of these members matters: mDrawn's constructor adds its drawable to the harness's
  // entity, and the two members after it are taken from mDrawn.
  comptest::EntityHarness mHarness;
  DrawnModel mDrawn{mHarness, {"a_gone", "b_hurt", "c_fine", "d_hat"}};
  vix::lev2::XgmModel& mModel = mDrawn.mModel;
  vix::lev2::XgmModelInst* mInst = mDrawn.mInst.get();
};

// The mesh shown belongs to the highest threshold that lies strictly below the percentage. At 50
// that is 33, so b_hurt shows; at exactly 33 it is 0, so a_gone shows; at 0 nothing lies below,
// and all meshes are hidden. d_hat has no threshold and is hidden throughout. The cases share one
// component, so the health moves both down and up between them.
TEST_F(DamageMeshes, TheMeshBelowThePercentageShows) {
  auto data = MakeData(100, 0, 5000, {{{0, "a_gone"}, {33, "b_hurt"}, {66, "c_fine"}}});
  auto* health = mHarness.Add<HealthControllableInst>(*data);
  struct Case {
    float percent;
    const char* shown;
  };
  const Case cases[] = {
      {100, "c_fine "}, {50, "b_hurt "}, {33, "a_gone "}, {66, "b_hurt "}, {80, "c_fine "}, {0, ""},
  };
  for (const Case& c : cases) {
    health->SetHealthPercentage(c.percent);
    EXPECT_EQ(Shown(), c.shown) << c.percent;
  }
}

// A change of the shown meshes spawns "submesh"; here its description names
// an archetype without a pool, whose every request prints one line.
TEST_F(DamageMeshes, AChangeOfMeshesSpawnsSubmesh) {
  // Declared first, so the archetype outlives the spawn data that is given a bare pointer to it.
  std::unique_ptr<vix::ent::Archetype> kind(
      static_cast<vix::ent::Archetype*>(vix::rtti::Class::FindClass(P("ModelArchetype"))->CreateObject()));
  tolv::ent::SpawnerComponentData spawnData;
  auto* info = new tolv::ent::SpawnInfo;
  info->SetArchetype(kind.get());
  spawnData.AddSpawnInfo(P("submesh"), info);
  // The spawner has to be on the entity before the health is built, because the building already
  // changes the meshes and asks for a spawn.
  mHarness.Add<tolv::ent::SpawnerComponentInst>(spawnData);
  auto data = MakeData(100, 0, 5000, {{{0, "a_gone"}, {33, "b_hurt"}, {66, "c_fine"}}});
  HealthControllableInst* health = nullptr;
  // Built: every mesh shown before, one after.
  EXPECT_EQ(comptest::CaptureOutput([&] { health = mHarness.Add<HealthControllableInst>(*data); }),
            "Cannot spawn!!! poolsize==0\n");
  struct Step {
    float change;
    const char* output;
  };
  // The steps run on from one another: 100, 90, 50, 50, 0. The last one counts as a change
  // although no mesh takes over, since b_hurt goes from shown to hidden.
  const Step steps[] = {
      {-10, ""},                                  // 90 %: still the mesh of 66
      {-40, "Cannot spawn!!! poolsize==0\n"},     // 50 %: the mesh of 33
      {0, ""},                                    // applied, nothing changed
      {-50, "Cannot spawn!!! poolsize==0\n"},     // 0 %: all hidden
  };
  for (const Step& step : steps)
    EXPECT_EQ(comptest::CaptureOutput([&] { health->ChangeHealth(step.change); }), step.output) << step.change;
}

TEST_F(DamageMeshes, ANameThatIsNoMeshChangesNothing) {
  auto data = MakeData(100, 0, 5000, {{{0, "a_gone"}, {50, "no_such_mesh"}}});
  // Leaves d_hat, index 3, as the one mesh shown. Full health picks the entry of 50, whose name
  // fits no mesh; if that hid all meshes or fell back to a_gone, the text would differ. At 90 the
  // same entry is still picked.
  mInst->DisableAllMeshes();
  mInst->EnableMesh(3);
  auto* health = mHarness.Add<HealthControllableInst>(*data);
  EXPECT_EQ(Shown(), "d_hat ");
  health->ChangeHealth(-10);
  EXPECT_EQ(Shown(), "d_hat ");
}

// A model drawn only after the health was built (as a level's model is):
// the start shows the mesh of the full health, whether or not the raise to
// the maximum is above the minimum change.
TEST(DamageMeshesAtStart, AModelDrawnAfterConstructionShowsTheMeshOfTheFullHealth) {
  comptest::InitializeOnce();
  // The health is already at 100 when Start restores it, so that change is 0. With a minimum
  // change of 1 it lies below the minimum, where an ordinary change has no effect, and the mesh
  // must be shown all the same.
  for (float minimumChange : {0.0f, 1.0f}) {
    comptest::EntityHarness harness;
    auto data = MakeData(100, minimumChange, 5000, {{{0, "a_gone"}, {33, "b_hurt"}, {66, "c_fine"}}});
    auto* health = harness.Add<HealthControllableInst>(*data);
    // Added after the health, so the raise to the maximum found no model, and Start is the first
    // chance to choose a mesh.
    DrawnModel drawn(harness, {"a_gone", "b_hurt", "c_fine", "d_hat"});
    health->Start(&harness.GetScene(), vix::TMatrix4<float>());
    std::string shown;
    for (int i = 0; i < drawn.mModel.GetNumMeshes(); ++i)
      if (drawn.mInst->IsMeshEnabled(i))
        shown += std::string(drawn.mModel.GetMeshName(i).c_str()) + " ";
    EXPECT_EQ(shown, "c_fine ") << "minimum change " << minimumChange;
  }
}

// The same model on an entity that also has sounds named after the meshes.
class DamageSounds : public soundtest::SoundTest {
protected:
  void SetUp() override {
    SoundTest::SetUp();
    mAudioData.AddBank("fx", mBank.get());
    // The three sounds are all made from "step"; what tells them apart is the name they are added
    // under, which has to equal a mesh name for the health to find it.
    for (const char* name : {"a_gone", "b_hurt", "c_fine"})
      mAudioData.AddSound(name, soundtest::Single("step"));
    // In place before a test builds its health, so that a sound requested during the building
    // would be noticed.
    mAudio = mHarness.Add<tolv::ent::AudioEffectComponentInst>(mAudioData);
  }
  std::string Playing() const {
    std::string out;
    for (const auto& entry : mAudio->GetPlaybacks())
      out += std::string(entry.first.c_str()) + " ";
    return out;
  }

  comptest::EntityHarness mHarness;
  DrawnModel mDrawn{mHarness, {"a_gone", "b_hurt", "c_fine"}};
  vix::lev2::XgmModelInst* mInst = mDrawn.mInst.get();
  // Declared before mAudioData, which gets a bare pointer to the bank, and therefore destroyed
  // after it.
  std::unique_ptr<vix::lev2::AudioBank> mBank = soundtest::LoadFxBank();
  tolv::ent::AudioEffectComponentData mAudioData;
  tolv::ent::AudioEffectComponentInst* mAudio = nullptr;
};

TEST_F(DamageSounds, TheMeshSoundPlaysOnlyOnAChangeBelowTheFull) {
  auto data = MakeData(100, 0, 5000, {{{0, "a_gone"}, {33, "b_hurt"}, {66, "c_fine"}}});
  // Raised to full when built: the mesh of 66 shows, silently.
  auto* health = mHarness.Add<HealthControllableInst>(*data);
  EXPECT_EQ(Playing(), "");
  // A start at full health changes nothing and plays nothing.
  health->Start(&mHarness.GetScene(), vix::TMatrix4<float>());
  EXPECT_EQ(Playing(), "");
  // Down to 50, the mesh changes from c_fine to b_hurt, and the sound of the new mesh's name
  // plays.
  health->ChangeHealth(-50);
  EXPECT_EQ(Playing(), "b_hurt ");
  EXPECT_TRUE(mInst->IsMeshEnabledByName(P("b_hurt")));
  // The mesh changes back to c_fine, but at 100 its sound stays silent. The "b_hurt" found
  // afterwards is the earlier playback, still in the list.
  health->RestoreHealth();
  EXPECT_TRUE(mInst->IsMeshEnabledByName(P("c_fine")));
  EXPECT_EQ(Playing(), "b_hurt ") << "no sound at 100";
}

///////////////////////////////////////////////////////////////////////////////

// An actor with health and a player with damage variables, each placed
// through its archetype.
class AttackCollisions : public ::testing::Test {
protected:
  void SetUp() override {
    comptest::InitializeOnce();
    mActorKind.reset(static_cast<vix::ent::Archetype*>(
        vix::rtti::Class::FindClass(P("ModelArchetype"))->CreateObject()));
    mPlayerDescription.SetName("/player/grix");
    mPlayerDescription.SetArchetype(&mPlayerKind);
    mOtherPlayerDescription.SetName("/player/kesh");
    mOtherPlayerDescription.SetArchetype(&mPlayerKind);
    mActorDescription.SetName("grunt");
    mActorDescription.SetArchetype(mActorKind.get());
    // Variables are stored as text. The ending of the collision's source picks the variable:
    // "attack" uses "damage", "attack1" uses "damage1", and so on.
    mVariables.GetVariableMap().insert(P("damage"), P("30"));
    mVariables.GetVariableMap().insert(P("damage1"), P("70"));
    mVariables.GetVariableMap().insert(P("damage2"), P("50"));
    mVariables.GetVariableMap().insert(P("damage3"), P("-20"));
    // The threshold of 50 lies between the damages of 30 and 70 and equals that of "attack2", so
    // hits below, above and exactly on it are covered.
    mHealthData = MakeData(100, 0, 50, {});
    mHealthData->mfKnockedbackBaseDist = 250;
  }
  // An entity of the description with a log, health and variables.
  std::unique_ptr<vix::ent::Entity> Make(vix::ent::EntData& description, bool variables = true) {
    // The log is added before the health so that it also hears what the building sends; tests
    // empty it before they act. Without variables the entity can still attack, but has no damage
    // to look up.
    auto entity = std::make_unique<vix::ent::Entity>(&description, &mScene);
    entity->GetComponents().AddComponent(new HealthLog(entity.get()));
    entity->GetComponents().AddComponent(mHealthData->CreateComponent(entity.get()));
    if (variables)
      entity->GetComponents().AddComponent(mVariables.CreateComponent(entity.get()));
    return entity;
  }
  static HealthLog& Log(vix::ent::Entity& entity) {
    // HealthLog declares no reflected class of its own, so it is found under that of
    // ComponentInst. The cast holds just for entities built by Make, which puts a log on each.
    return *static_cast<HealthLog*>(entity.GetComponentByClass(vix::ent::ComponentInst::GetClassStatic()));
  }

  vix::ent::SceneInst mScene;
  tolv::PlayerArchetype mPlayerKind;
  std::unique_ptr<vix::ent::Archetype> mActorKind;
  vix::ent::EntData mPlayerDescription;
  vix::ent::EntData mOtherPlayerDescription;
  vix::ent::EntData mActorDescription;
  tolv::ent::VariablesComponentData mVariables;
  std::unique_ptr<HealthControllableData> mHealthData;
};

TEST_F(AttackCollisions, HitsBetweenAPlayerAndAnActor) {
  struct Hit {
    const char* what;
    const char* attacker;  // "player", "other" or "actor"
    const char* target;
    const char* source;
    const char* dest;
    bool takeDamage;
    bool handled;
    Events events;
    float health;
  };
  // 30 is below 50: "hurt", and 70 is left. 70 is above it: a knock-back with the excess of 20
  // instead of "hurt", and 30 is left. Exactly 50 sends neither but still takes 50. A negative
  // damage is handled without healing. With damage switched off the knock-back remains and the
  // health stays at 100. In the last three cases Notify must return false, so the collision is
  // left unclaimed.
  const Hit hits[] = {
      {"a light hit hurts", "player", "actor", "attack", "body", true, true, {"hurt"}, 70},
      {"a heavy hit knocks back with its excess", "player", "actor", "attack1", "body", true, true,
       {"knockback 250 20 from 7"}, 30},
      {"a hit of the threshold exactly", "player", "actor", "attack2", "body", true, true, {}, 50},
      {"a negative damage does nothing", "player", "actor", "attack3", "body", true, true, {}, 100},
      {"an actor hits a player", "actor", "player", "attack", "body", true, true, {"hurt"}, 70},
      {"no damage taken, still knocked back", "player", "actor", "attack1", "body", false, true,
       {"knockback 250 20 from 7"}, 100},
      {"players do not hurt players", "other", "player", "attack", "body", true, false, {}, 100},
      {"not on the body", "player", "actor", "attack", "arm", true, false, {}, 100},
      {"not an attack", "player", "actor", "body", "body", true, false, {}, 100},
  };
  for (const Hit& hit : hits) {
    SCOPED_TRACE(hit.what);
    // A name other than "player" or "other" means the actor.
    auto pick = [&](const std::string& who) -> vix::ent::EntData& {
      return who == "player" ? mPlayerDescription : who == "other" ? mOtherPlayerDescription : mActorDescription;
    };
    // Both entities are made anew for each hit, so every case starts at full health.
    auto attacker = Make(pick(hit.attacker));
    auto target = Make(pick(hit.target));
    // Puts a recognisable 7 into the log: the knock-back must carry the attacker's position, not
    // the target's.
    attacker->GetDagNode().GetTransformNode().SetPosition(0, vix::TVector3<float>(7, 0, 0));
    auto* health = target->GetTypedComponent<HealthControllableInst>();
    // Set after the entity is made, because a newly built health component takes damage.
    health->SetTakeDamage(hit.takeDamage);
    Log(*target).Take();
    tolv::ent::event::CollisionEvent collision(attacker.get(), hit.source, hit.dest);
    EXPECT_EQ(health->Notify(&collision), hit.handled);
    EXPECT_EQ(Log(*target).Take(), hit.events);
    EXPECT_FLOAT_EQ(health->GetHealth(), hit.health);
  }
}

TEST_F(AttackCollisions, AnAttackerWithoutVariablesDoesNoHarm) {
  auto attacker = Make(mPlayerDescription, false);
  auto target = Make(mActorDescription);
  Log(*target).Take();
  // With its variables this attack would send a knock-back with an excess of 20. Without them the
  // collision still counts as handled, but no event follows.
  tolv::ent::event::CollisionEvent collision(attacker.get(), "attack1", "body");
  EXPECT_TRUE(target->GetTypedComponent<HealthControllableInst>()->Notify(&collision));
  EXPECT_TRUE(Log(*target).Take().empty());
}

} // namespace
