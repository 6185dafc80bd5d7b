// Script files loaded by the script controllable: sync lines against streams
// whose markers come from marker files, script variables from sync points
// and from the entity's variables, the values refused for splicing, and the
// records PrepareScript(s) makes. Timelines are compared as (time,
// statement) lists, each statement named by what it does when run.
#include "script_fixtures.h"

#include "common/components/audio/AudioStream.h"
#include "common/components/control/ScriptControllable.h"
#include "common/components/control/Variables.h"
#include "pkg/script/scriptasset.h"
#include "vix/asset/AssetSet.h"
#include "vix/lev2/aud/audiostream.h"
#include "vix/object/LoadObject.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using comptest::CaptureOutput;
using comptest::Device;
using comptest::P;
using scripttest::ScriptScene;
using tolv::ent::AudioStreamComponentData;
using tolv::ent::AudioStreamComponentInst;
using tolv::ent::RunningScript;
using tolv::ent::ScriptControllableData;
using tolv::ent::ScriptControllableFilter;
using tolv::ent::ScriptControllableInst;
using tolv::ent::VariablesComponentData;

using Timeline = std::vector<std::pair<float, std::string>>;


// SetUp loads one stream with known markers, Build serves the scripts and starts a scene with the
// entity "world", and Entries turns a prepared script into a comparable list. Build has to run
// before Scripts, Record or Entries, which reach into the scene. The stream belongs to the fixture
// and the component's map holds plain pointers to it, so it has to outlive the scene.
class ScriptLoadTest : public ::testing::Test {
protected:
  void SetUp() override {
    Device().Clear();
    // Two sync points, at 1.5 s and 3 s: the silent device makes the stream
    // 6 s long (its last marker and 3 s).
    scripttest::WriteMarkers("music/beats", "i32 2\nf32 1.5\ni32 5\nchars beat1\nf32 3\ni32 5\nchars beat2\n");
    // The marker file has to be on disk before this load. The stream is named without an
    // extension, and its markers sit beside it in music/beats.mkr.
    comptest::CaptureOutput([&] { Device().DoLoadStream(&mStream, (comptest::DataFolder() + "music/beats").c_str()); });
  }
  void TearDown() override {
    // The scene goes first because its stream component still points to mStream; the stream itself
    // is destroyed last.
    mScene.reset();
    Device().Clear();
    Device().DestroyStream(&mStream);
  }

  // The entity "world" with scripts, the stream "music" and variables.
  void Build(std::initializer_list<std::pair<const char*, const char*>> scripts,
             std::initializer_list<std::pair<const char*, const char*>> variables) {
    auto* data = new ScriptControllableData();
    // Serving copies the script into the data folder, so the file is there when Start links the
    // entity and loads it.
    for (auto& [group, file] : scripts)
      data->GetScriptMap().insert(P(group), vix::file::Path(scripttest::ServeScript(file).c_str()));
    auto* streams = new AudioStreamComponentData();
    streams->GetStreamMap().insert(P("music"), &mStream);
    streams->GetStreamMap().insert(P("bad\"name"), &mStream);
    auto* vars = new VariablesComponentData();
    for (auto& [name, value] : variables)
      vars->GetVariableMap().insert(P(name), P(value));
    mScene = std::make_unique<ScriptScene>();
    mScene->Describe("world", ScriptScene::Kind::Prop, {data, streams, vars});
    mPrinted = CaptureOutput([&] { mScene->Start(); });
  }
  ScriptControllableInst* Scripts() { return mScene->Component<ScriptControllableInst>("world"); }
  const RunningScript* Record(const char* file) {
    return Scripts()->FindRecord(P(("data://script/" + std::string(file)).c_str()));
  }

  // Every entry run on its own: "Stop", "play <stream>" or what it printed.
  Timeline Entries(const char* file) {
    // Statements are hard to compare directly, so each is executed and judged by its effect: a
    // newly playing stream, a player thrown back to a negative time, or else its first printed
    // line. A missing record is a test failure and gives an empty list; a record without a
    // timeline gives an empty list too.
    Timeline out;
    const RunningScript* record = Record(file);
    EXPECT_NE(record, nullptr) << file;
    if (record == nullptr || record->mpTimeline == nullptr)
      return out;
    auto* streams = mScene->Component<AudioStreamComponentInst>("world");
    for (const auto& entry : *record->mpTimeline) {
      const auto& statement = entry.second;
      // On the record's targets, as its player runs it.
      vix::Object* const* targets = record->mTargets.empty() ? nullptr : &record->mTargets[0];
      // A fresh player per entry keeps a Stop from touching the record's own player. It is started
      // first, so a negative time afterwards comes from the statement.
      vix::script::ScriptPlayer player(record->mpTimeline);
      player.Start();
      const size_t playing = streams->GetPlaying().size();
      std::string printed;
      {
        // The statement finds its player through this context, so it has to exist during Execute;
        // it is closed before the effects are read.
        vix::script::ScriptRunContext run(&player);
        printed = CaptureOutput([&] { statement->Execute(targets); });
      }
      std::string label;
      // Checked first, so an entry that starts a stream is labelled by the stream even if it also
      // prints.
      if (streams->GetPlaying().size() > playing)
        label = std::string("play ") + streams->GetPlaying().begin()->first.c_str();
      else if (player.GetTime() < 0.0f)
        label = "Stop";
      else
        label = printed.substr(0, printed.find('\n'));
      out.emplace_back(entry.first, label);
      // The component is restarted so that a stream played by this entry does not count for the
      // next one.
      streams->Stop(&mScene->Scene());
      streams->Start(&mScene->Scene(), vix::TMatrix4<float>());
    }
    return out;
  }

  vix::lev2::AudioStream mStream;
  std::unique_ptr<ScriptScene> mScene;
  std::string mPrinted;
};

TEST_F(ScriptLoadTest, SyncPointGivesALineItsTime) {
  Build({{"startup", "synced.qsc"}}, {});
  // The sync line becomes a play statement at 0. The line timed by the second marker takes its 3
  // s, and the closing Stop shares the time of the last statement.
  EXPECT_EQ(Entries("synced.qsc"), (Timeline{{0.0f, "play music"}, {3.0f, "beat two"}, {3.0f, "Stop"}}));
}

TEST_F(ScriptLoadTest, VariablesFromSyncPointsAndFromTheEntity) {
  Build({{"startup", "synced_vars.qsc"}}, {{"beat1", "0.5"}, {"delay", "2.5"}, {"word", "hello"}});
  // beat1 before the sync line is the entity's variable, after it the sync
  // point; END is the stream's length; an unset variable leaves nothing.
  EXPECT_EQ(Entries("synced_vars.qsc"), (Timeline{{0.0f, "play music"},
                                                  {0.5f, "before the sync line"},
                                                  {1.0f, "[]"},
                                                  {1.5f, "beat one"},
                                                  {2.5f, "delayed hello"},
                                                  {6.0f, "stream end"},
                                                  {6.0f, "Stop"}}));
  // An unset variable is spliced as empty text without an error when the entity has a variables
  // component; the message is for an entity without one, as FilterMessages shows.
  EXPECT_EQ(mPrinted.find("ERROR: "), std::string::npos) << mPrinted;
}

TEST_F(ScriptLoadTest, UnsafeValuesAndStreamNamesAreRefused) {
  // Spliced as it stands, "split" would close its string and add a line of its own at 9 s. "hash"
  // holds a number sign and "nested" another variable reference.
  Build({{"startup", "unsafe.qsc"}},
        {{"split", "x\")\n9 Script:Print(\"injected"}, {"hash", "#c"}, {"nested", "$[word]"}, {"word", "w"},
         {"long", std::string(100, 'z').c_str()}});
  // A refused value adds nothing to its printed line, and no entry appears at 9 s or plays a
  // stream. The long value is not refused but cut from 100 characters to kMaxValue.
  EXPECT_EQ(Entries("unsafe.qsc"), (Timeline{{1.0f, "ab"},
                                             {2.0f, "cd"},
                                             {3.0f, "ef"},
                                             {4.0f, std::string(ScriptControllableFilter::kMaxValue, 'z')},
                                             {4.0f, "Stop"}}));
  for (const char* name : {"split", "hash", "nested"})
    EXPECT_NE(mPrinted.find(std::string("ERROR: world Script variable ") + name), std::string::npos) << mPrinted;
  EXPECT_NE(mPrinted.find("ERROR: Audio stream name on entity 'world' cannot be used in a script: bad\"name"),
            std::string::npos)
      << mPrinted;
}

TEST_F(ScriptLoadTest, FilterMessages) {
  Build({}, {});
  ScriptControllableFilter filter;
  char buffer[ScriptControllableFilter::kMaxValue + 1] = {};
  uint32_t length = 0;
  vix::WritableString value(buffer, sizeof(buffer), &length);
  float time = 7.0f;
  std::string statement;
  // Without a self object nothing is written.
  std::string printed = CaptureOutput([&] {
    filter.FilterVariable(nullptr, P("x"), value);
    filter.FilterSyncLine(nullptr, "music", time, statement);
  });
  // The single line comes from FilterVariable; FilterSyncLine prints nothing without a self
  // object.
  EXPECT_EQ(printed, "ERROR: Script variable cannot be filtered because it does not exist as a sync point or an "
                     "instance variable: x\n");
  EXPECT_EQ(length, 0u);
  EXPECT_TRUE(statement.empty());
  EXPECT_EQ(time, 7.0f);

  vix::script::ScriptSelfContext self(mScene->Find("world"));
  printed = CaptureOutput([&] { filter.FilterSyncLine(&self, "absent", time, statement); });
  EXPECT_EQ(printed, "ERROR: Audio stream does not exist on entity 'world': absent\n");
  EXPECT_TRUE(filter.GetSyncPoints().empty());

  // A known stream sets the time from 7 to 0, replaces the statement by the play call and fills
  // the sync points that later FilterVariable calls on the same filter look up. END is the
  // stream's length: the last marker at 3 plus 3 gives 6.
  filter.FilterSyncLine(&self, "music", time, statement);
  EXPECT_EQ(time, 0.0f);
  EXPECT_EQ(statement, "world.AudioStreamComponentInst:PlayAndSyncScript(\"music\")");
  EXPECT_EQ(filter.GetSyncPoints(),
            (std::map<vix::PoolString, float>{{P("beat1"), 1.5f}, {P("beat2"), 3.0f}, {P("END"), 6.0f}}));
  // END comes from the sync points, not from the entity, and is written with six decimals: eight
  // characters, whose count goes to length.
  filter.FilterVariable(&self, P("END"), value);
  EXPECT_EQ(std::string(buffer, length), "6.000000");

  // An entity without variables.
  ScriptScene bare;
  bare.Describe("bare", ScriptScene::Kind::Prop, {new ScriptControllableData()});
  CaptureOutput([&] { bare.Start(); });
  vix::script::ScriptSelfContext bareSelf(bare.Find("bare"));
  printed = CaptureOutput([&] { filter.FilterVariable(&bareSelf, P("nothing"), value); });
  EXPECT_EQ(printed, "ERROR: bare Script variable cannot be filtered because it does not exist as a sync point or "
                     "an instance variable: nothing\n");
}

TEST_F(ScriptLoadTest, PrepareScriptsLoadsEveryGroupOnceInOrder) {
  Build({{"idle", "idle_one.qsc"}, {"idle", "idle_two.qsc"}, {"startup", "timed.qsc"}}, {});
  ScriptControllableInst* scripts = Scripts();
  ASSERT_EQ(scripts->GetRecords().size(), 3u);
  std::vector<std::string> groups;
  for (const auto& entry : scripts->GetGroups())
    groups.push_back(std::string(entry.first.c_str()) + "=" + entry.second.c_str());
  EXPECT_EQ(groups, (std::vector<std::string>{"idle=data://script/idle_one.qsc", "idle=data://script/idle_two.qsc",
                                              "startup=data://script/timed.qsc"}));
  // Prepared and stopped, not running.
  for (const char* file : {"idle_one.qsc", "idle_two.qsc", "timed.qsc"}) {
    ASSERT_NE(Record(file), nullptr) << file;
    // A negative player time marks a stopped script; a started one is at 0 or later.
    EXPECT_LT(Record(file)->mPlayer.GetTime(), 0.0f);
    EXPECT_NE(Record(file)->mpTimeline, nullptr);
  }
  const RunningScript* before = Record("timed.qsc");
  const auto* timeline = before->mpTimeline;
  // Preparing again must neither add a record nor replace a timeline, which the unchanged pointer
  // shows, since the record's player refers to it. The empty name adds no record.
  scripts->PrepareScripts();
  scripts->PrepareScript(vix::PoolString());
  EXPECT_EQ(scripts->GetRecords().size(), 3u);
  EXPECT_EQ(Record("timed.qsc")->mpTimeline, timeline);
}

TEST_F(ScriptLoadTest, MissingAndShortNames) {
  Build({}, {});
  ScriptControllableInst* scripts = Scripts();
  // The extension is taken off before the load, so the message names the file without .qsc while
  // the record keeps the full name. The record is made even though the file is missing.
  std::string printed = CaptureOutput([&] { scripts->PrepareScript(P("data://script/absent.qsc")); });
  EXPECT_NE(printed.find("data://script/absent does not exist"), std::string::npos) << printed;
  const RunningScript* absent = scripts->FindRecord(P("data://script/absent.qsc"));
  ASSERT_NE(absent, nullptr);
  ASSERT_NE(absent->mpTimeline, nullptr);
  EXPECT_EQ(absent->mpTimeline->size(), 1u); // the final stop alone
  // A name without room for an extension is loaded as it stands.
  printed = CaptureOutput([&] { scripts->PrepareScript(P("abc")); });
  EXPECT_NE(printed.find("Script abc does not exist"), std::string::npos) << printed;
  EXPECT_NE(scripts->FindRecord(P("abc")), nullptr);
  // A name too long for a path loads nothing and is reported.
  const std::string huge = "data://" + std::string(600, 'p') + ".qsc";
  printed = CaptureOutput([&] { scripts->PrepareScript(P(huge.c_str())); });
  EXPECT_EQ(printed, "WARNING: Script " + huge + " not found!\n");
  // Here the record exists with a null timeline, unlike the missing file above, which gets a
  // timeline of one entry. Code that uses a record has to check for null, as Entries does.
  EXPECT_EQ(scripts->FindRecord(P(huge.c_str()))->mpTimeline, nullptr);
}

TEST_F(ScriptLoadTest, DataReadFromAnObjectFile) {
  std::unique_ptr<vix::Object> loaded;
  CaptureOutput([&] {
    loaded.reset(vix::LoadObject((std::string(VIX_TEST_DATA_DIR) + "/components/scripts.qsx").c_str()));
  });
  auto* data = dynamic_cast<ScriptControllableData*>(loaded.get());
  ASSERT_NE(data, nullptr);
  std::vector<std::string> entries;
  for (const auto& entry : data->GetScriptMap())
    entries.push_back(std::string(entry.first.c_str()) + "=" + entry.second.c_str());
  EXPECT_EQ(entries, (std::vector<std::string>{"idle=data://script/idle_one.qsc", "idle=data://script/idle_two.qsc",
                                               "startup=data://script/timed.qsc"}));
  // ScriptScene::Frame updates the components of this family, so another name would leave the
  // scripts standing.
  EXPECT_STREQ(data->GetFamily().c_str(), "control");
}

} // namespace

// Entities that load a file alike play the one timeline kept with the file,
// each on its own targets; an entity whose variable changes a statement
// gets a timeline of its own, and so does one whose name finds nothing.
TEST(ScriptSharingTest, EntitiesLoadingAFileAlikeShareItsTimeline) {
  comptest::WriteDataFile("script/shared_hits.qsc", "0 Entity.VariablesComponentInst:IncrementVariable(\"hits\")\n"
                                                    "$[at] Script:Print(\"late\")\n");
  comptest::WriteDataFile("script/shared_plain.qsc", "0 Entity.VariablesComponentInst:IncrementVariable(\"more\")\n");
  ScriptScene scene;
  auto entity = [&](const char* name, const char* at) {
    auto* data = new ScriptControllableData();
    data->GetScriptMap().insert(P("plain"), vix::file::Path("data://script/shared_plain.qsc"));
    if (at == nullptr) {
      scene.Describe(name, ScriptScene::Kind::Prop, {data});
      return;
    }
    data->GetScriptMap().insert(P("startup"), vix::file::Path("data://script/shared_hits.qsc"));
    auto* vars = new VariablesComponentData();
    vars->GetVariableMap().insert(P("hits"), P("0"));
    vars->GetVariableMap().insert(P("at"), P(at));
    scene.Describe(name, ScriptScene::Kind::Prop, {data, vars});
  };
  entity("a", "1");
  entity("b", "1");
  entity("c", "2");
  entity("d", nullptr);
  const std::string printed = CaptureOutput([&] { scene.Start(); });
  auto record = [&](const char* name, const char* file) {
    return scene.Component<ScriptControllableInst>(name)->FindRecord(P((std::string("data://script/") + file).c_str()));
  };
  for (const char* name : {"a", "b", "c"})
    ASSERT_NE(record(name, "shared_hits.qsc"), nullptr) << name << printed;
  // Both entities resolve $[at] to 1 and so agree in statements and times. mpOwnTimeline stays
  // null for a record that shares.
  EXPECT_EQ(record("a", "shared_hits.qsc")->mpTimeline, record("b", "shared_hits.qsc")->mpTimeline);
  EXPECT_EQ(record("a", "shared_hits.qsc")->mpOwnTimeline, nullptr);
  EXPECT_EQ(record("a", "shared_hits.qsc")->mTargets.size(), 3u); // the variables component, Script twice
  // Slot 0 is the variables component, which has to differ per entity although the statements are
  // shared.
  EXPECT_NE(record("a", "shared_hits.qsc")->mTargets[0], record("b", "shared_hits.qsc")->mTargets[0]);
  EXPECT_NE(record("c", "shared_hits.qsc")->mpTimeline, record("a", "shared_hits.qsc")->mpTimeline);
  // Alike, but "Entity.VariablesComponentInst" finds nothing on d.
  ASSERT_NE(record("d", "shared_plain.qsc"), nullptr) << printed;
  EXPECT_NE(record("d", "shared_plain.qsc")->mpTimeline, record("a", "shared_plain.qsc")->mpTimeline);
  EXPECT_NE(record("d", "shared_plain.qsc")->mpOwnTimeline, nullptr);
  EXPECT_EQ(record("d", "shared_plain.qsc")->mpTimeline->size(), 1u) << printed; // the final stop alone
  // Each plays on its own entity: one increment each.
  CaptureOutput([&] {
    for (const char* name : {"a", "b", "c"})
      scene.Component<ScriptControllableInst>(name)->StartScripts(P("startup"));
    // A step of 0.5 reaches the statement at 0 but not the one at 1 or 2, so "hits" goes from 0 to
    // 1 on each entity. If a and b played on one set of targets, one would end at 2 and the other
    // at 0.
    scene.Frame(0.5f);
  });
  for (const char* name : {"a", "b", "c"})
    EXPECT_STREQ(scene.Component<tolv::ent::VariablesComponentInst>(name)->GetVariable(P("hits")).c_str(), "1")
        << name;
}

// What a line takes from the entity's variables is filled at each load,
// never kept from another entity's load of the kept file: entities whose
// values differ play their own values, and those alike share one timeline.
TEST(ScriptSharingTest, EachLoadFillsTheVariablesOfItsOwnEntity) {
  comptest::WriteDataFile("script/shared_words.qsc", "0 Script:Print(\"$[word]\")\n"
                                                     "$[at] Script:Print(\"at\")\n"
                                                     "0.5 Script:Print(\"fixed\")\n");
  ScriptScene scene;
  // Word and time per entity: 0 and 3 are equal, 1 differs from them in the word alone and 2 in
  // the time alone, so a timeline wrongly shared on either ground would show.
  const std::vector<std::pair<const char*, const char*>> words = {{"one", "1"}, {"two", "1"}, {"one", "2"},
                                                                  {"one", "1"}};
  for (size_t i = 0; i < words.size(); ++i) {
    auto* data = new ScriptControllableData();
    data->GetScriptMap().insert(P("startup"), vix::file::Path("data://script/shared_words.qsc"));
    auto* vars = new VariablesComponentData();
    vars->GetVariableMap().insert(P("word"), P(words[i].first));
    vars->GetVariableMap().insert(P("at"), P(words[i].second));
    scene.Describe(("w" + std::to_string(i)).c_str(), ScriptScene::Kind::Prop, {data, vars});
  }
  CaptureOutput([&] { scene.Start(); });
  std::vector<const vix::script::ScriptTimeline*> timelines;
  for (size_t i = 0; i < words.size(); ++i) {
    const auto* record = scene.Component<ScriptControllableInst>(("w" + std::to_string(i)).c_str())
                             ->FindRecord(P("data://script/shared_words.qsc"));
    ASSERT_NE(record, nullptr) << i;
    timelines.push_back(record->mpTimeline);
  }
  EXPECT_EQ(timelines[0], timelines[3]);
  EXPECT_NE(timelines[0], timelines[1]);
  EXPECT_NE(timelines[0], timelines[2]);
  for (size_t i = 0; i < words.size(); ++i) {
    SCOPED_TRACE(i);
    ScriptControllableInst* script = scene.Component<ScriptControllableInst>(("w" + std::to_string(i)).c_str());
    const std::string printed = CaptureOutput([&] {
      script->StartScripts(P("startup"));
      // 0.75 s covers the lines at 0 and 0.5 but not the one at 1 or 2, so the output is the
      // entity's own word and then "fixed".
      scene.Frame(0.75f);
    });
    EXPECT_EQ(printed, std::string(words[i].first) + "\nfixed\n");
    // Brings the script to 3.25 s, past the latest $[at] of 2 and the closing stop, so this entity
    // prints nothing into the next one's capture.
    scene.Frame(2.5f);
  }
}

// A script file loaded again after it changed gives its new statements: what
// is kept of a file's statements goes with the reading it came from.
TEST(ScriptSharingTest, AFileLoadedAgainGivesItsNewStatements) {
  comptest::WriteDataFile("script/reloaded.qsc", "0 Script:Print(\"old\")\n");
  ScriptScene scene;
  auto* data = new ScriptControllableData();
  data->GetScriptMap().insert(P("startup"), vix::file::Path("data://script/reloaded.qsc"));
  scene.Describe("r", ScriptScene::Kind::Prop, {data});
  CaptureOutput([&] { scene.Start(); });
  vix::asset::AssetClass* clazz = vix::script::ScriptAsset::GetClassStatic();
  vix::asset::Asset* asset = clazz->FindAsset("data://script/reloaded");
  ASSERT_NE(asset, nullptr);
  vix::asset::AssetSetEntry* entry = clazz->GetAssetSet().FindEntry(asset->GetName());
  ASSERT_NE(entry, nullptr);
  auto play = [](const vix::script::LoadedScript& loaded) {
    vix::script::ScriptPlayer player(loaded.timeline);
    player.Start();
    return CaptureOutput([&] { player.Update(0.1f); });
  };
  ScriptControllableFilter filter;
  // The first pass loads the file unchanged, so statements are known to be kept before the second
  // pass rewrites it.
  for (const char* text : {"old", "new"}) {
    SCOPED_TRACE(text);
    if (std::string(text) == "new") {
      comptest::WriteDataFile("script/reloaded.qsc", "0 Script:Print(\"new\")\n");
      // Writing the file does not change what is in memory; the asset has to be unloaded and
      // loaded to read the new text.
      ASSERT_TRUE(entry->Unload());
      ASSERT_TRUE(asset->Load());
    }
    const vix::script::LoadedScript loaded = vix::script::LoadSharedScript("data://script/reloaded", &filter);
    // A null own means the timeline is the one kept with the file; with a private one, the check
    // below could pass without testing what is kept.
    EXPECT_EQ(loaded.own, nullptr) << "the load did not go through what is kept with the file";
    EXPECT_EQ(play(loaded), std::string(text) + "\n");
    // Deleting null does nothing; this frees a private timeline if the expectation above fails.
    delete loaded.own;
  }
}
