// The script controllable's runtime on a scene: statements run per frame,
// multiplexing, the queue, pausing, stream-synchronised steps, skipping,
// the invocation context around statements, and the events and collision
// rules that start scripts.
#include "script_fixtures.h"
#include "testing/temp_folder.h"

#include "common/components/audio/AudioStream.h"
#include "common/components/control/ScriptControllable.h"
#include "common/components/control/Variables.h"
#include "common/events/collision_events.h"
#include "common/events/script_events.h"
#include "common/events/surface_events.h"
#include "common/events/timer_events.h"
#include "vix/kernel/random.h"
#include "vix/lev2/aud/audiostream.h"

#include <gtest/gtest.h>

#include <algorithm>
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
using tolv::ent::ScriptControllableInst;


vix::PoolString Name(const char* file) { return P(("data://script/" + std::string(file)).c_str()); }

// The lines printed, one per entry.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream input(text);
  for (std::string line; std::getline(input, line);)
    out.push_back(line);
  return out;
}

// The "Name" of an event of the script events, "" for none.
std::string EventName(const vix::event::Event* event) {
  if (auto* e = dynamic_cast<const tolv::ent::event::StartScriptsEvent*>(event))
    return e->GetName().c_str();
  return event == nullptr ? "" : "?";
}

class ScriptRuntimeTest : public ::testing::Test {
protected:
  void SetUp() override {
    Device().Clear();
    scripttest::WriteMarkers("music/run", "i32 1\nf32 10\ni32 4\nchars late\n"); // 13 s long
    CaptureOutput([&] { Device().DoLoadStream(&mStream, (comptest::DataFolder() + "music/run").c_str()); });
    scripttest::ServeScript("late.qsc");
  }
  void TearDown() override {
    mScene.reset();
    Device().Clear();
    Device().DestroyStream(&mStream);
  }

  void Build(std::initializer_list<std::pair<const char*, const char*>> scripts) {
    auto* data = new ScriptControllableData();
    for (auto& [group, file] : scripts)
      data->GetScriptMap().insert(P(group), vix::file::Path(scripttest::ServeScript(file).c_str()));
    auto* streams = new AudioStreamComponentData();
    streams->GetStreamMap().insert(P("music"), &mStream);
    // A script name that a statement can hold: no colon, and within the 64
    // characters a variable's value keeps, wherever the temporary folder is.
    auto* variables = new tolv::ent::VariablesComponentData();
    variables->GetVariableMap().insert(P("late"), P(LatePath().c_str()));
    mScene = std::make_unique<ScriptScene>();
    mScene->Describe("world", ScriptScene::Kind::Prop, {data, streams, variables});
    mPrinted = CaptureOutput([&] { mScene->Start(); });
  }
  ScriptControllableInst* Scripts() { return mScene->Component<ScriptControllableInst>("world"); }
  AudioStreamComponentInst* Streams() { return mScene->Component<AudioStreamComponentInst>("world"); }
  const RunningScript* Record(const char* file) { return Scripts()->FindRecord(Name(file)); }
  // Relative to the data folder, which is the working folder while a test runs.
  static std::string LatePath() { return "./script/late.qsc"; }
  // The lines printed by one frame.
  std::vector<std::string> Frame(float dt) {
    return Lines(CaptureOutput([&] { mScene->Frame(dt); }));
  }

  scripttest::ContextApplication mApplication;
  vixtest::ScopedWorkingFolder mWorkingFolder{comptest::DataFolder()};
  std::string mPrinted;
  vix::lev2::AudioStream mStream;
  std::unique_ptr<ScriptScene> mScene;
};

using Frames = std::vector<std::vector<std::string>>;

TEST_F(ScriptRuntimeTest, StatementsRunWhenTheirTimeIsReached) {
  Build({{"startup", "timed.qsc"}});
  Scripts()->StartScripts(P("startup"));
  Frames frames;
  for (int i = 0; i < 6; ++i)
    frames.push_back(Frame(0.25f));
  // The first frame steps by 0.25 and runs the statement at 0; the final
  // stop at 1 s ends the script in the fourth frame.
  EXPECT_EQ(frames, (Frames{{"t0"}, {"t0.5"}, {}, {"t1"}, {}, {}}));
  EXPECT_LT(Record("timed.qsc")->mPlayer.GetTime(), 0.0f);
  // A stopped script restarts from its first statement.
  Scripts()->StartScript(Name("timed.qsc"));
  EXPECT_EQ(Frame(0.1f), (std::vector<std::string>{"t0"}));
  Scripts()->StopScripts(P("startup"));
  EXPECT_TRUE(Frame(1.0f).empty());
}

// The fetch stages the family walk runs ahead of an update read what the
// last update noted (records, timeline entries, due statements) and change
// nothing: the same statements run in the same frames, through a stop and a
// restart.
TEST_F(ScriptRuntimeTest, FetchingAheadChangesNothing) {
  Build({{"startup", "timed.qsc"}});
  auto fetched = [&](float dt) {
    for (int stage = 0; stage < vix::ent::ComponentInst::kFetchStages; ++stage)
      Scripts()->FetchAhead(stage);
    return Frame(dt);
  };
  EXPECT_TRUE(fetched(0.25f).empty());
  Scripts()->StartScripts(P("startup"));
  Frames frames;
  for (int i = 0; i < 6; ++i)
    frames.push_back(fetched(0.25f));
  EXPECT_EQ(frames, (Frames{{"t0"}, {"t0.5"}, {}, {"t1"}, {}, {}}));
  Scripts()->StartScript(Name("timed.qsc"));
  EXPECT_EQ(fetched(0.1f), (std::vector<std::string>{"t0"}));
  EXPECT_EQ(fetched(0.5f), (std::vector<std::string>{"t0.5"}));
}

TEST_F(ScriptRuntimeTest, MultiplexedScriptRunsOnItsSlotWithTheSummedSteps) {
  Build({{"startup", "timed.qsc"}});
  Scripts()->StartScript(Name("timed.qsc"));
  vix::SRand(7);
  const int slot = vix::Rand() % 3;
  vix::SRand(7);
  Scripts()->SetMultiplex(3, P("timed.qsc"));
  ASSERT_EQ(Record("timed.qsc")->miMultiplexSlot, slot);
  // Frame counts 1, 2, 3 ...: the script runs on the one whose remainder is
  // the slot, stepped by every frame since its last update.
  std::vector<float> times;
  for (int i = 0; i < 6; ++i) {
    Frame(0.1f);
    times.push_back(Record("timed.qsc")->mPlayer.GetTime());
  }
  for (int i = 0; i < 6; ++i) {
    const int frame = i + 1;
    if (frame % 3 == slot) {
      EXPECT_NEAR(times[i], 0.1f * frame, 1e-5f) << "frame " << frame;
    } else if (i > 0) {
      EXPECT_EQ(times[i], times[i - 1]) << "frame " << frame;
    }
  }
  // Below 1: every frame again, with no draw.
  vix::SRand(7);
  Scripts()->SetMultiplex(0, P("timed.qsc"));
  EXPECT_EQ(vix::Rand() % 3, slot);
  EXPECT_EQ(Record("timed.qsc")->miMultiplexCount, 1);
  const float before = Record("timed.qsc")->mPlayer.GetTime();
  Frame(0.05f);
  EXPECT_NEAR(Record("timed.qsc")->mPlayer.GetTime(), before + 0.05f, 1e-5f);
  // StartScript clears the settings of a running script.
  Scripts()->SetMultiplex(5, P("timed.qsc"));
  Scripts()->StartScript(Name("timed.qsc"));
  EXPECT_EQ(Record("timed.qsc")->miMultiplexCount, 0);
  // A name that matches no record's file name changes nothing.
  Scripts()->SetMultiplex(4, P("other.qsc"));
  EXPECT_EQ(Record("timed.qsc")->miMultiplexCount, 0);
}

TEST_F(ScriptRuntimeTest, QueueTakesTheLastRequestFirst) {
  Build({{"startup", "late.qsc"}, {"idle", "idle_one.qsc"}});
  auto& context = mApplication.Context();
  for (const char* name : {"earlier", "later"}) {
    tolv::ent::event::StartScriptsEvent event;
    event.SetName(P(name));
    context.PushEvent(&event, mScene->Find("world"));
    Scripts()->QueueScript(Name("late.qsc"));
    context.PopEvent();
  }
  // Never started: the next update starts it with the later request; it
  // runs from the frame after.
  EXPECT_TRUE(Frame(0.1f).empty());
  EXPECT_EQ(EventName(Record("late.qsc")->mpEvent), "later");
  EXPECT_EQ(Record("late.qsc")->mpReceiver, mScene->Find("world"));
  EXPECT_EQ(Frame(0.1f), (std::vector<std::string>{"late zero"})); // ends with its stop at 0
  EXPECT_EQ(EventName(Record("late.qsc")->mpEvent), "earlier");
  EXPECT_EQ(Frame(0.1f), (std::vector<std::string>{"late zero"}));
  EXPECT_TRUE(Frame(0.1f).empty());
  EXPECT_TRUE(Scripts()->GetQueue().at(Name("late.qsc")).empty());
  // A request for a name without a record waits for one.
  Scripts()->QueueScript(P("data://script/unknown.qsc"));
  EXPECT_TRUE(Frame(0.1f).empty());
  EXPECT_EQ(Scripts()->GetQueue().at(P("data://script/unknown.qsc")).size(), 1u);
  // DoStop discards the requests.
  Scripts()->QueueScripts(P("idle"));
  Scripts()->Stop(&mScene->Scene());
  EXPECT_TRUE(Scripts()->GetQueue().empty());
}

TEST_F(ScriptRuntimeTest, StartKeepsTheContextsEventAndReceiver) {
  Build({{"startup", "timed.qsc"}});
  tolv::ent::event::StartScriptsEvent event;
  event.SetName(P("why"));
  mApplication.Context().PushEvent(&event, mScene->Find("world"));
  Scripts()->StartScript(Name("timed.qsc"));
  mApplication.Context().PopEvent();
  EXPECT_EQ(EventName(Record("timed.qsc")->mpEvent), "why");
  EXPECT_EQ(Record("timed.qsc")->mpReceiver, mScene->Find("world"));
  // Outside any event the clone is released.
  Scripts()->StartScript(Name("timed.qsc"));
  EXPECT_EQ(Record("timed.qsc")->mpEvent, nullptr);
  // The update brackets the statements with the record's event.
  EXPECT_EQ(mApplication.Context().GetDepth(), 0u);
}

TEST_F(ScriptRuntimeTest, PauseFreezesEveryScriptWhileFramesCount) {
  Build({{"startup", "timed.qsc"}});
  Scripts()->StartScript(Name("timed.qsc"));
  Scripts()->PauseScripts(true);
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(Frame(0.5f).empty());
  EXPECT_EQ(Scripts()->GetFrameCount(), 3);
  EXPECT_EQ(Record("timed.qsc")->mPlayer.GetTime(), 0.0f);
  Scripts()->PauseScripts(false);
  EXPECT_EQ(Frame(0.25f), (std::vector<std::string>{"t0"}));
}

TEST_F(ScriptRuntimeTest, SynchronisedScriptFollowsItsStream) {
  Build({{"music", "synced_run.qsc"}});
  Scripts()->StartScripts(P("music"));
  // The statement at 0 plays the stream and attaches it.
  EXPECT_EQ(Frame(0.1f), (std::vector<std::string>{"synced start"}));
  const RunningScript* record = Record("synced_run.qsc");
  ASSERT_NE(record->mStream, nullptr);
  EXPECT_EQ(record->mStreamName, P("music"));
  EXPECT_FLOAT_EQ(record->mfStreamLength, 13.0f);
  EXPECT_EQ(record->mPlayer.GetTime(), 0.0f); // the stream's position when attached
  // The step is the stream's position minus the player's time.
  Device().SetStreamTime(record->mStream, 2.5f);
  EXPECT_EQ(Frame(0.01f), (std::vector<std::string>{"synced two"}));
  EXPECT_FLOAT_EQ(record->mPlayer.GetTime(), 2.5f);
  // A stream that no longer plays: frame time, and the stream is removed.
  Device().SetStreamTime(record->mStream, 20.0f);
  EXPECT_TRUE(Frame(0.5f).empty());
  EXPECT_EQ(record->mStream, nullptr);
  EXPECT_EQ(Streams()->FindPlaying(P("music")), nullptr);
  EXPECT_FLOAT_EQ(record->mPlayer.GetTime(), 3.0f);
  EXPECT_EQ(Frame(1.0f), (std::vector<std::string>{"synced four"}));
}

TEST_F(ScriptRuntimeTest, RestartLosesTheStreamWhichPlaysOn) {
  Build({{"music", "synced_run.qsc"}});
  Scripts()->StartScripts(P("music"));
  Frame(0.1f);
  const RunningScript* record = Record("synced_run.qsc");
  ASSERT_NE(record->mStream, nullptr);
  const float time = record->mPlayer.GetTime();
  Scripts()->StartScript(Name("synced_run.qsc"));
  EXPECT_EQ(record->mStream, nullptr);
  EXPECT_EQ(record->mPlayer.GetTime(), time); // running: continues
  EXPECT_NE(Streams()->FindPlaying(P("music")), nullptr);
  Frame(0.25f);
  EXPECT_FLOAT_EQ(record->mPlayer.GetTime(), time + 0.25f);
}

TEST_F(ScriptRuntimeTest, SkipRunsToTheStreamsEnd) {
  Build({{"cine", "synced_run.qsc"}});
  Scripts()->StartScripts(P("cine"));
  Frame(0.1f);
  Scripts()->SkipScripts(P("cine"));
  const RunningScript* record = Record("synced_run.qsc");
  EXPECT_EQ(record->mStream, nullptr);
  EXPECT_FLOAT_EQ(record->mPlayer.GetTime(), 13.0f);
  EXPECT_EQ(Streams()->FindPlaying(P("music")), nullptr);
  // Everything up to the stream's end runs in the next frame, the stop too.
  EXPECT_EQ(Frame(0.1f), (std::vector<std::string>{"synced two", "synced four"}));
  EXPECT_LT(record->mPlayer.GetTime(), 0.0f);
  // A stopped or unsynchronised script is not skipped.
  Scripts()->SkipScript(Name("synced_run.qsc"));
  Scripts()->SkipScript(P("data://script/unknown.qsc"));
  EXPECT_LT(record->mPlayer.GetTime(), 0.0f);
}

TEST_F(ScriptRuntimeTest, StreamFunctionsOutsideAStatement) {
  Build({{"startup", "timed.qsc"}});
  EXPECT_EQ(Scripts()->GetScriptAudioStream(), 0);
  EXPECT_EQ(comptest::CallFunction(Scripts(), "GetScriptAudioStream", {}), "0");
  const std::string printed = CaptureOutput([&] { Scripts()->AttachStreamToScript(nullptr, P("music")); });
  EXPECT_EQ(printed, "WARNING: ScriptControllableInst::AttachStreamToScript invoked outside of Script execution context\n");
  EXPECT_EQ(comptest::FunctionNames(ScriptControllableInst::GetClassStatic()),
            (std::vector<std::string>{"GetScriptAudioStream", "PauseScripts", "QueueScript", "QueueScripts",
                                      "SetMultiplex", "StartScript", "StartScripts", "StopScript", "StopScripts"}));
}

TEST_F(ScriptRuntimeTest, ScriptPreparedByAStatementRunsFromTheNextFrame) {
  Build({{"startup", "starter.qsc"}});
  ASSERT_EQ(Record("starter.qsc")->mpTimeline->size(), 3u) << mPrinted;
  Scripts()->StartScripts(P("startup"));
  EXPECT_TRUE(Frame(0.25f).empty()); // starts late.qsc, which the walk does not see yet
  const RunningScript* late = Scripts()->FindRecord(P(LatePath().c_str()));
  ASSERT_NE(late, nullptr);
  EXPECT_EQ(late->mPlayer.GetTime(), 0.0f);
  EXPECT_EQ(Frame(0.25f), (std::vector<std::string>{"late zero", "starter half"}));
}

TEST_F(ScriptRuntimeTest, GroupsAndScriptEvents) {
  Build({{"idle", "idle_one.qsc"}, {"idle", "idle_two.qsc"}, {"wall", "timed.qsc"}, {"floor", "late.qsc"}});
  ScriptControllableInst* scripts = Scripts();
  EXPECT_TRUE(scripts->HasScriptGroup(P("idle")));
  EXPECT_TRUE(scripts->HasScripts(P("wall")));
  EXPECT_FALSE(scripts->HasScriptGroup(P("debugcine")));
  auto running = [&] {
    std::vector<std::string> out;
    for (const auto& entry : scripts->GetRecords())
      if (entry.second->mPlayer.GetTime() >= 0.0f)
        out.push_back(std::string(entry.first.c_str()).substr(14));
    return out;
  };
  auto send = [&](auto event) { return mScene->Find("world")->Notify(&event); };
  tolv::ent::event::StartScriptsEvent startGroup;
  startGroup.SetName(P("idle"));
  EXPECT_TRUE(send(startGroup));
  EXPECT_EQ(running(), (std::vector<std::string>{"idle_one.qsc", "idle_two.qsc"}));
  tolv::ent::event::StopScriptEvent stopOne;
  stopOne.SetName(Name("idle_one.qsc"));
  EXPECT_TRUE(send(stopOne));
  EXPECT_EQ(running(), (std::vector<std::string>{"idle_two.qsc"}));
  tolv::ent::event::StopScriptsEvent stopGroup;
  stopGroup.SetName(P("idle"));
  EXPECT_TRUE(send(stopGroup));
  EXPECT_TRUE(running().empty());
  tolv::ent::event::StartScriptEvent startOne;
  startOne.SetName(Name("idle_two.qsc"));
  EXPECT_TRUE(send(startOne));
  EXPECT_TRUE(send(tolv::ent::event::WallCollisionEvent()));
  EXPECT_TRUE(send(tolv::ent::event::FloorCollisionEvent()));
  EXPECT_EQ(running(), (std::vector<std::string>{"idle_two.qsc", "late.qsc", "timed.qsc"}));
  EXPECT_FALSE(send(tolv::ent::event::StartTimerEvent()));
  scripts->StopAllScripts();
  EXPECT_TRUE(running().empty());
}

// A name that no script group holds and that is no script file starts
// nothing: one error line names the entity, the name and the file that
// asked (a running script, or the machine posting its actions). A script
// file outside the groups still starts, and an unknown group is named too.
TEST_F(ScriptRuntimeTest, ANameNoGroupHoldsIsAnErrorNamingEntityNameAndFile) {
  Build({{"being_killed", "idle_one.qsc"}});
  ScriptControllableInst* scripts = Scripts();
  const size_t records = scripts->GetRecords().size();
  std::string printed = CaptureOutput([&] {
    tolv::ent::ScriptRequestSource source("data://chsms/enemy");
    tolv::ent::event::StartScriptEvent start;
    start.SetName(P("being_killed"));
    mScene->Find("world")->Notify(&start);
  });
  EXPECT_EQ(printed, "ERROR: Entity 'world' starts the script \"being_killed\", which no script group of its data holds "
                     "(asked by data://chsms/enemy)\n");
  EXPECT_EQ(scripts->GetRecords().size(), records);
  printed = CaptureOutput([&] {
    tolv::ent::event::StartScriptsEvent group;
    group.SetName(P("being_beaten"));
    mScene->Find("world")->Notify(&group);
  });
  EXPECT_EQ(printed, "ERROR: Entity 'world' starts the script group \"being_beaten\", which no script group of its data "
                     "holds (asked by the program)\n");
  // The group by its name runs; a script file named outside the groups too.
  printed = CaptureOutput([&] {
    tolv::ent::event::StartScriptsEvent group;
    group.SetName(P("being_killed"));
    mScene->Find("world")->Notify(&group);
    scripts->StartScript(P(LatePath().c_str()));
  });
  EXPECT_EQ(printed, "");
  EXPECT_GE(Record("idle_one.qsc")->mPlayer.GetTime(), 0.0f);
  ASSERT_NE(scripts->FindRecord(P(LatePath().c_str())), nullptr);
}

TEST(ScriptRuntimeUpdateList, EntityWithoutScriptsIsNeverUpdated) {
  ScriptScene scene;
  scene.Describe("crate", ScriptScene::Kind::Prop, {new ScriptControllableData()});
  CaptureOutput([&] { scene.Start(); });
  auto* scripts = scene.Component<ScriptControllableInst>("crate");
  EXPECT_TRUE(scripts->DoNotify(&scene.Scene()));
  const auto& list = scene.Scene().GetFamilyComponents(P("control"));
  EXPECT_EQ(std::find(list.begin(), list.end(), scripts), list.end());
  // Even a started script is not updated.
  CaptureOutput([&] { scripts->StartScript(P("data://script/late.qsc")); });
  CaptureOutput([&] { scene.Frame(0.1f); });
  EXPECT_EQ(scripts->GetFrameCount(), 0);
}

} // namespace
