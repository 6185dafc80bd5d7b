// The game scene's frame: the clock and its clamp, the modes, the family
// order with the world camera's selection, the queues, the hooks and the
// stops for a clock that goes back and a missing list element.
#include "scene_testing.h"
#include "testing/death.h"

#include "vix/kernel/debug.h"
#include "vix/kernel/perf_item.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace shelltest;
using tolv::TolvSceneInst;
using vix::AddPooledString;

// The "WARNING: " lines of the output.
std::string Warnings(const std::string& printed) {
  // Goes through the text line by line and keeps a line only when the prefix stands at its very
  // start, so the same word in the middle of a line does not count.
  std::string lines;
  for (size_t at = 0; at < printed.size();) {
    size_t end = printed.find('\n', at);
    // The end lies one past the newline, so a kept line carries its newline along; a last line
    // without one runs to the end of the text. In "a\nWARNING: x\n" the first line is 0 to 2 and
    // the second 2 to 13.
    end = end == std::string::npos ? printed.size() : end + 1;
    if (printed.compare(at, 9, "WARNING: ") == 0)
      lines += printed.substr(at, end - at);
    at = end;
  }
  return lines;
}

// One entity's updates in every family the scene walks over all instances.
std::string All(const char* family) {
  // The entities come in a fixed order: "control" gives "control:seen_a;control:unseen_b;". An
  // update missing, doubled or out of place therefore changes the string.
  return std::string(family) + ":seen_a;" + family + ":unseen_b;";
}

// The frame of scene.qsx: "seen_a" is selected by the camera, "unseen_b"
// is not, "far_horn" is far; "lighting" and the empty family never run.
const std::string kFrame = All("control") + All("chsm") + All("motion") + All("physics") + All("navigate") +
                           All("vishack") + All("camera") + All("frustum") + "select;" +
                           "light:seen_a;animate:seen_a;attach:seen_a;" + All("collide") +
                           "audio:far_horn;" + "audio:far_horn;audio:seen_a;audio:unseen_b;";

class SceneInstTest : public ::testing::Test {
protected:
  // The log is shared by the tests of the process, so entries of an earlier test have to go first.
  void SetUp() override { UpdateLog().clear(); }

  // The level started at clock 100 s, its start-up updates forgotten.
  void Start(const char* file = "scene.qsx") {
    mLoaded = LoadScene(file);
    // ASSERT_NE returns from the function it stands in and so needs one that returns void; Start
    // cannot hand back a value.
    ASSERT_NE(mLoaded.mScene, nullptr);
    // Mode 2 is the running mode: Update walks the families in it, while modes 0, 1, 3 and 4 leave
    // the log empty.
    mStartPrinted = SetModeQuietly(Scene(), 2);
    UpdateLog().clear();
  }
  TolvSceneInst& Scene() { return *mLoaded.mScene; }
  vix::ent::Entity* Entity(const char* name) { return Scene().FindEntity(AddPooledString(name)); }
  // Moves the clock first, because Update takes its step from the clock's reading. The log is
  // emptied before the update, so the returned copy holds this frame alone; mPrinted likewise
  // keeps the output of the last frame only.
  std::string Frame(float seconds) {
    mClock.Advance(seconds);
    UpdateLog().clear();
    testing::internal::CaptureStdout();
    Scene().Update();
    mPrinted = testing::internal::GetCapturedStdout();
    return UpdateLog();
  }

  // Declared before the loaded scene, so the clock already reads 100 s when a scene is loaded and
  // is destroyed after it.
  TestClock mClock{100.0f};
  LoadedScene mLoaded;
  std::string mStartPrinted;
  std::string mPrinted;
};

TEST_F(SceneInstTest, AFrameRunsTheFamiliesInOrderAndOnlyTheCameraSelectionOfLightAnimateAttach) {
  Start();
  EXPECT_EQ(Frame(0.02f), kFrame);
  // The second frame has to log exactly the same: a camera selection kept from the first would
  // show its entities twice.
  EXPECT_EQ(Frame(0.02f), kFrame);
  EXPECT_EQ(Warnings(mPrinted), "");
}

TEST_F(SceneInstTest, TheStartSetsAThirtiethOfASecondAndTheClockIsClampedToATenth) {
  Start();
  // These values stand before any Update has run: the step is preset by the start, not measured.
  EXPECT_FLOAT_EQ(Scene().mfDeltaTime, 1.0f / 30.0f);
  EXPECT_EQ(Scene().mfGameTime, 0.0f);
  EXPECT_EQ(Scene().mfStartTime, 100.0f);
  EXPECT_EQ(Scene().mfPrevTime, 100.0f);

  // Real time moves from 100 to 102, a step of 2 s, of which the game gets 0.1 s. The previous
  // reading still becomes 102, so the 1.9 s cut off are dropped and not made up in later frames.
  Frame(2.0f); // a pause of two seconds
  EXPECT_FLOAT_EQ(Scene().mfGameTime, 0.1f);
  EXPECT_FLOAT_EQ(Scene().mfDeltaTime, 0.1f);
  EXPECT_FLOAT_EQ(Scene().mfLastDeltaTime, 0.1f);
  EXPECT_EQ(Scene().mfPrevTime, 102.0f);
  EXPECT_EQ(Scene().mfPrevGameTime, 0.0f);

  Frame(0.05f);
  // 0.1 from the clamped frame plus 0.05 from this one. Floats near 102 lie about 7.6e-6 apart, so
  // the difference of two clock readings is not exactly 0.05 and needs a tolerance.
  EXPECT_NEAR(Scene().mfGameTime, 0.15f, 1e-5f);
  EXPECT_FLOAT_EQ(Scene().mfPrevGameTime, 0.1f);
  auto range = Entity("seen_a")->GetComponents().GetFamilyRange(AddPooledString("control"));
  ASSERT_NE(range.first, range.second);
  // The cast is unchecked and relies on the scene file giving "seen_a" a recorder in the "control"
  // family; the range was tested before, since an empty one has no first element to read.
  EXPECT_NEAR(static_cast<RecorderInst*>(range.first->second)->mfSeenStep, 0.05f, 1e-4f);

  Frame(0.0f); // the same reading: a step of nothing is no error
  EXPECT_EQ(Scene().mfDeltaTime, 0.0f);
  // A zero step still walks all the families; it only leaves the game time where it was.
  EXPECT_EQ(UpdateLog(), kFrame);
}

TEST_F(SceneInstTest, OutsideTheRunningModeNothingIsUpdated) {
  struct Case {
    int mode;
    float step; // the frame step left behind
  };
  // Mode 4 leaves a step of zero; the other three leave the thirtieth of a second that the start
  // had set, though the clock moved by 0.05.
  for (const Case& c : {Case{4, 0.0f}, Case{1, 1.0f / 30.0f}, Case{0, 1.0f / 30.0f}, Case{3, 1.0f / 30.0f}}) {
    SCOPED_TRACE(c.mode);
    // The case before left the clock at 100.05; it has to be back at 100 before Start, which takes
    // its start time from it.
    mClock.Set(100.0f);
    Start();
    SetModeQuietly(Scene(), c.mode);
    EXPECT_EQ(Frame(0.05f), "");
    EXPECT_FLOAT_EQ(Scene().mfDeltaTime, c.step);
    EXPECT_EQ(Scene().mfGameTime, 0.0f);
    // The clock was still read: the next running frame steps from here.
    EXPECT_EQ(Scene().mfPrevTime, 100.05f);
  }
}

TEST_F(SceneInstTest, QueuesAreProcessedAfterTheFamiliesDeactivationsFirst) {
  Start();
  // The calls for "unseen_b" are made in the order activate, deactivate, so that the result shows
  // the order of the queues and not that of the calls: handled in call order, the entity would end
  // inactive.
  Scene().QueueDeactivateEntity(Entity("far_horn"));
  // Queued both ways in one frame: deactivated, then activated again at the end.
  Scene().QueueActivateEntity(Entity("unseen_b"));
  Scene().QueueDeactivateEntity(Entity("unseen_b"));
  // The frame is still complete, with the audio of "far_horn": a queued change takes effect only
  // once the families have run.
  EXPECT_EQ(Frame(0.02f), kFrame);
  EXPECT_FALSE(Scene().IsEntityActive(Entity("far_horn")));
  EXPECT_TRUE(Scene().IsEntityActive(Entity("unseen_b")));
  std::vector<std::string> active;
  for (auto* entity : Scene().GetActiveEntities())
    active.push_back(entity->GetName().c_str());
  // "unseen_b" comes after "world" because it was taken out of the list and added again at its
  // end.
  EXPECT_EQ(active, (std::vector<std::string>{"seen_a", "world", "unseen_b"}));
  const std::string next = Frame(0.02f);
  EXPECT_EQ(next.find("far_horn"), std::string::npos);
  EXPECT_NE(next.find("control:seen_a;control:unseen_b;"), std::string::npos);
}

TEST_F(SceneInstTest, ComposingEmptiesTheListsAndTheSceneStartsAgain) {
  Start();
  // Leaves an entry waiting in the queue on purpose; no frame runs before the mode change, so only
  // composing can remove it.
  Scene().QueueDeactivateEntity(Entity("seen_a"));
  SetModeQuietly(Scene(), 1);
  EXPECT_TRUE(Scene().GetActiveEntities().empty());
  EXPECT_TRUE(Scene().GetActiveComponents().empty());
  for (const char* name : {"far_horn", "seen_a", "unseen_b", "world"})
    EXPECT_FALSE(Scene().IsEntityActive(Entity(name))) << name;
  SetModeQuietly(Scene(), 2);
  EXPECT_EQ(Scene().GetActiveEntities().size(), 4u);
  // The emptied deactivation queue does not take "seen_a" away again.
  EXPECT_EQ(Frame(0.02f), kFrame);
  // The log above could not show a leftover entry, because queues are handled after the families;
  // whether the entity is still active afterwards does.
  EXPECT_TRUE(Scene().IsEntityActive(Entity("seen_a")));
}

TEST_F(SceneInstTest, ASceneDataChangeComposesTheEntitiesAgain) {
  Start();
  // The entity made before has been active and carries its activation
  // record; the one composed again has never been active (a new entity may
  // take the old one's address, so addresses tell nothing).
  ASSERT_NE(Entity("seen_a"), nullptr);
  // Makes sure the first entity has the record, without which the null check after composing would
  // prove nothing.
  ASSERT_NE(Entity("seen_a")->GetActivationData(), nullptr);
  testing::internal::CaptureStdout();
  Scene().SlotSceneDataChanged();
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("Compose Entities.."), std::string::npos);
  EXPECT_TRUE(Scene().GetActiveEntities().empty());
  ASSERT_NE(Entity("seen_a"), nullptr);
  EXPECT_EQ(Entity("seen_a")->GetActivationData(), nullptr);
}

TEST_F(SceneInstTest, WithoutAWorldCameraTheSelectedFamiliesAreSkippedWithOneWarning) {
  struct Case {
    const char* file;
    const char* reason;
  };
  for (const Case& c : {Case{"noworld.qsx", "has no entity \"world\""},
                        Case{"nocamera.qsx", "has no camera on its entity \"world\""}}) {
    SCOPED_TRACE(c.file);
    Start(c.file);
    // Set by hand after loading, so that the warning has a known path to name; it must be in place
    // before the first frame, which prints the warning.
    Scene().mCurrentScenePath = AddPooledString("data://levels/9/9/9_9.qsx");
    const std::string frame = Frame(0.02f);
    EXPECT_EQ(Warnings(mPrinted), std::string("WARNING: scene data://levels/9/9/9_9.qsx ") + c.reason +
                                      ": the light, animate and attach families and the far audio list are not "
                                      "updated\n");
    for (const char* family : {"light:", "animate:", "attach:"})
      EXPECT_EQ(frame.find(family), std::string::npos) << family;
    // The families walked over all instances do not need the camera. Audio still runs for "seen_a"
    // too, as only the far list depends on the selection.
    for (const char* family : {"control:seen_a;", "frustum:seen_a;", "collide:seen_a;", "audio:seen_a;"})
      EXPECT_NE(frame.find(family), std::string::npos) << family;
    Frame(0.02f);
    EXPECT_EQ(Warnings(mPrinted), ""); // once per scene
  }
}

TEST_F(SceneInstTest, TheFamilySubsetIsMadeEmptyWhenAbsent) {
  Start();
  // The camera has its family lists once a frame has run, so one is needed before they can be
  // looked at.
  Frame(0.02f);
  auto* camera = Entity("world")->GetTypedComponent<tolv::ent::CameraComponentInst>();
  ASSERT_NE(camera, nullptr);
  ASSERT_NE(camera->GetFamilyLists(), nullptr);
  const auto family = AddPooledString("nosuchfamily");
  EXPECT_EQ(camera->GetFamilyLists()->count(family), 0u);
  // Asking for a missing family adds an empty entry to the camera's lists, hence the count of 0
  // before and 1 after.
  EXPECT_TRUE(TolvSceneInst::GetFamilySubset(*camera, family).empty());
  EXPECT_EQ(camera->GetFamilyLists()->count(family), 1u);
  camera->ClearFrameLists();
  EXPECT_EQ(camera->GetFamilyLists(), nullptr);
  EXPECT_EQ(camera->GetFarAudioComponents(), nullptr);
  // With the lists gone altogether the call still has to give an empty subset rather than read
  // through null.
  EXPECT_TRUE(TolvSceneInst::GetFamilySubset(*camera, AddPooledString("animate")).empty());
}

TEST_F(SceneInstTest, TheWholeFamiliesRunInsideTheirCheckpointsAndUpdatesInTheirsWhileTheDisplayIsOn) {
  TolvSceneInst::RegisterPerformanceItems();
  vix::CPerformanceItem* control = vix::CPerformanceTracker::GetRef().GetRoot().FindItem("tsi_control");
  ASSERT_NE(control, nullptr);
  Start("exit_plain.qsx");
  for (bool on : {false, true}) {
    vix::CPerformanceTracker::SetDisplayOn(on);
    // The stamps are kept from before the update; a change in either means that the item was
    // entered or left in between.
    const int64_t entered = control->GetEnterStamp(), left = control->GetExitStamp();
    mClock.Advance(0.02f);
    const int before = vix::CheckpointWriteIndex();
    Scene().Update();
    const int write = vix::CheckpointWriteIndex();
    std::vector<std::string> records;
    // The checkpoints lie in a ring, so the index is taken modulo its size: after the last slot
    // comes slot 0, and the walk ends at the place of the next write.
    for (int at = before; at != write; at = (at + 1) % vix::kgchkpointcount)
      records.push_back(vix::CheckpointSlot(at));
    // Eight families with a begin and an end make 16 records; with the display on, the audio
    // component's pair makes 18.
    std::vector<std::string> expected;
    for (const char* family : {"Control", "Chsm", "Motion", "Physics", "Navigate", "Vishack", "Camera", "Frustum"}) {
      expected.push_back(std::string("beg s") + family + "Family:Update");
      expected.push_back(std::string("end s") + family + "Family:Update");
    }
    if (on) {
      expected.push_back("beg ComponentInst::Update"); // the one audio component
      expected.push_back("end ComponentInst::Update");
    }
    EXPECT_EQ(records, expected) << "display " << on;
    // The items are entered and left only while the display is on.
    const bool stamped = control->GetEnterStamp() != entered || control->GetExitStamp() != left;
    EXPECT_TRUE(on || !stamped);
  }
  // The switch is shared by the whole process and has to be off again for later tests.
  vix::CPerformanceTracker::SetDisplayOn(false);
}

TEST(SceneInstItems, TheTenItemsAreRegisteredOnceInOrder) {
  TolvSceneInst::RegisterPerformanceItems();
  TolvSceneInst::RegisterPerformanceItems();
  std::vector<std::string> names;
  // The tracker's list may hold items of others, so only names beginning with "tsi_" are compared;
  // a second registration that added anything would show as a doubled name.
  for (auto* item : vix::CPerformanceTracker::GetItemList())
    if (item->GetName().rfind("tsi_", 0) == 0)
      names.push_back(item->GetName());
  EXPECT_EQ(names, (std::vector<std::string>{"tsi_control", "tsi_chsm", "tsi_motion", "tsi_physics",
                                             "tsi_navigate", "tsi_camera", "tsi_frustum", "tsi_animate",
                                             "tsi_attach", "tsi_collide"}));
}

TEST(SceneInstClass, IsRegisteredUnderItsNameBelowTheEngineScene) {
  auto* clazz = TolvSceneInst::GetClassStatic();
  EXPECT_STREQ(clazz->Name().c_str(), "TolvSceneInst");
  EXPECT_EQ(clazz->Parent(), vix::ent::SceneInst::GetClassStatic());
  TolvSceneInst scene(nullptr);
  EXPECT_FALSE(scene.mNextScenePath.IsSet());
  EXPECT_FALSE(scene.mCurrentScenePath.IsSet());
  EXPECT_FALSE(scene.mbEndScene);
}

using SceneInstDeathTest = SceneInstTest;

TEST_F(SceneInstDeathTest, AClockThatGoesBackStops) {
  Start();
  // One second before the start gives a step of -1. Zero is still allowed, as the clamp test
  // shows, so the stop begins just below it.
  mClock.Set(99.0f);
  EXPECT_DEATH(Scene().Update(), vixtest::AssertCondition("fdelta >= 0.0f"));
}

TEST_F(SceneInstDeathTest, ANullElementInAListStops) {
  Start("broken.qsx");
  // The clock goes forward here so that the check of the step passes and the null element is what
  // stops the update.
  mClock.Advance(0.02f);
  EXPECT_DEATH(Scene().Update(), vixtest::AssertCondition("pinst != 0"));
}

} // namespace
