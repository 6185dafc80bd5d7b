// Script files read into timelines and played: ordering, variables,
// directives, flow control of the running player.
#include "script_testing.h"
#include "testing/slow_disk.h"
#include "testing/temp_folder.h"

#include "pkg/script/script.h"
#include "pkg/script/scriptasset.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace {

using vix::script::LoadScript;
using vix::script::ScriptPlayer;
using vix::script::ScriptTimeline;

// Gives the path without its extension, because LoadScript adds ".qsc" itself. The asset loader
// takes a full file path, so its test appends the extension by hand.
std::string DataName(const char* name) { return std::string(VIX_TEST_DATA_DIR) + "/script/" + name; }

// Plays the part of the program's filter during a load. It answers variables from a table the test
// fills and keeps a record of the directives it was asked about, so a test must fill the table
// before it calls Load.
class FakeFilter : public vix::script::IScriptFilter {
public:
  void FilterDirective(vix::script::ScriptSelfContext*, vix::ConstString name, float& time,
                       vix::WritableString& statement) override {
    // The brackets keep odd names visible in the record: an empty name shows as "[]" and a leading
    // space stays inside, as in "[ spaced name]".
    directives += std::string("[") + std::string(name.data(), name.length()) + "]";
    // This directive alone gets a time and a statement. The others leave both arguments as the
    // caller passed them, and the tests show that such directives add no entry.
    if (name == vix::PieceString("music")) {
      time = 0.25f;
      statement = vix::PieceString("Script:Print(\"music\")");
    }
  }
  void FilterVariable(vix::script::ScriptSelfContext*, vix::PoolString name,
                      vix::WritableString& value) override {
    // A name that is not in the table leaves the value as it came in.
    auto found = values.find(name.c_str());
    if (found != values.end())
      value = vix::PieceString(found->second.c_str(), found->second.size());
  }
  std::map<std::string, std::string> values;
  std::string directives;
};

// Owns a timeline and the entries it points to. A copy would delete both twice, so it is handed
// round by unique_ptr. A player works on the bare timeline pointer, so the owner is declared
// before the player and is destroyed after it.
struct OwnedTimeline {
  explicit OwnedTimeline(ScriptTimeline* t) : timeline(t) {}
  ~OwnedTimeline() {
    // The container holds plain pointers and would not free the entries itself, so they go first,
    // while it can still be walked.
    for (auto& entry : *timeline)
      delete entry.second;
    delete timeline;
  }
  ScriptTimeline* timeline;
};

class ScriptFileTest : public ::testing::Test {
protected:
  void SetUp() override { scripttest::InitializeClassesOnce(); }

  // Reads a script through the fixture's filter and keeps what the reading printed. Each call
  // replaces the text in "printed", so a test checks it before loading again.
  std::unique_ptr<OwnedTimeline> Load(const std::string& name) {
    testing::internal::CaptureStdout();
    auto owned = std::make_unique<OwnedTimeline>(LoadScript(name.c_str(), &filter));
    printed = testing::internal::GetCapturedStdout();
    return owned;
  }
  // Plays the timeline from the start through the given updates and returns
  // what it printed.
  std::string Play(ScriptPlayer& player, std::initializer_list<float> steps) {
    testing::internal::CaptureStdout();
    // The player must have been started by the caller. An update that reports failure fails the
    // test, so a test that expects failure calls Update itself.
    for (float dt : steps)
      EXPECT_TRUE(player.Update(dt));
    return testing::internal::GetCapturedStdout();
  }

  static std::string Times(const ScriptTimeline& timeline) {
    std::string out;
    // The number is cut, not rounded: 0.25 becomes "0.250000" and then "0.25". Two decimals remain
    // for times from 0 up to 10; a time of 10 would read "10.0".
    for (auto& entry : timeline)
      out += std::to_string(entry.first).substr(0, 4) + ";";
    return out;
  }

  FakeFilter filter;
  std::string printed;
};

TEST_F(ScriptFileTest, EqualTimesKeepFileOrderAndEndWithStop) {
  auto owned = Load(DataName("order"));
  ASSERT_EQ(owned->timeline->size(), 3u);
  EXPECT_EQ(Times(*owned->timeline), "0.00;0.00;0.00;");
  ScriptPlayer player(owned->timeline);
  EXPECT_TRUE(player.IsFinished());
  player.Start();
  // An update of zero length still runs what is due at 0. Both statements and the stop entry share
  // that time, so one call prints both lines and finishes the player, whose clock then goes
  // negative.
  EXPECT_EQ(Play(player, {0.0f}), "a\nb\n");
  EXPECT_TRUE(player.IsFinished());
  EXPECT_TRUE(player.IsDone());
  EXPECT_LT(player.GetTime(), 0.0f);
}

TEST_F(ScriptFileTest, LinesAreSortedAndStopTakesTheLargestTime) {
  auto owned = Load(DataName("sorted"));
  EXPECT_EQ(Times(*owned->timeline), "1.00;2.00;2.00;");
  ScriptPlayer player(owned->timeline);
  player.Start();
  // The clock reaches 0.5 and then 1.1, which passes the entry at 1 but not those at 2. The next
  // update brings it to 2.1, which runs "two" and then the stop.
  EXPECT_EQ(Play(player, {0.5f, 0.6f}), "one\n");
  EXPECT_FALSE(player.IsFinished());
  EXPECT_EQ(Play(player, {1.0f}), "two\n");
  EXPECT_TRUE(player.IsFinished());
}

TEST_F(ScriptFileTest, DirectivesVariablesAndSkippedLines) {
  // Variables are replaced before a line's time is read, so "marker" can supply the time 4.5 of
  // its line, while "word" ends up in the printed text.
  filter.values = {{"marker", "4.5"}, {"word", "hello"}};
  auto owned = Load(DataName("filtered"));
  EXPECT_EQ(filter.directives, "[music][ spaced name][]");
  EXPECT_EQ(printed, "ERROR: Script variable was never closed: Script:Print(\"$[open\")\n");
  // music at 0.25, the variable line at 4.5, the unclosed one at 3, stop at 4.5.
  EXPECT_EQ(Times(*owned->timeline), "0.25;3.00;4.50;4.50;");
  ScriptPlayer player(owned->timeline);
  player.Start();
  // One long update passes over the whole timeline and runs it in order of time. The unclosed
  // variable stays in its statement as plain text, so "$[open" is printed as written.
  EXPECT_EQ(Play(player, {5.0f}), "music\n$[open\nhello\n");
  EXPECT_TRUE(player.IsFinished());
}

TEST_F(ScriptFileTest, AMissingFileWarnsAndStillGivesATimeline) {
  auto owned = Load(DataName("missing"));
  EXPECT_EQ(printed.substr(0, 8), "WARNING:");
  EXPECT_NE(printed.find("does not exist on disk! Did you convert assets?"), std::string::npos);
  // The one entry left is the stop at 0, so a player can be given this timeline like any other.
  EXPECT_EQ(Times(*owned->timeline), "0.00;");
}

// A script whose read fails part way (a damaged disc) is left out whole,
// with an error line: half a script is not run.
TEST_F(ScriptFileTest, AScriptWhoseReadFailsIsLeftOutAndSaysSo) {
  vixtest::TempFolder folder;
  {
    // Longer than one block of the reader, so that its second read fails.
    std::ofstream out(folder.Path() + "/long.qsc", std::ios::binary);
    out << "0 Script:Print(\"first\")\n";
    // Each comment line takes 63 bytes, so the 80 of them add 5040 bytes without adding an entry.
    // The statements at both ends would show if part of the file were kept.
    for (int i = 0; i < 80; ++i)
      out << "# " << std::string(60, '-') << "\n";
    out << "5 Script:Print(\"last\")\n";
  }
  // Maps the made-up URL prefix to the temporary folder, so that the script is read through the
  // disc that can be told to fail.
  vix::SFileDevContext context;
  context.SetFilesystemBase(folder.Path() + "/");
  context.mbPrependFilesystemBase = true;
  vix::CFileEnv::RegisterUrlBase("scriptdisc://", context);
  gametest::SlowDisk disc;
  disc.Insert("scriptdisc://");
  disc.SetSlow("long", 0);
  // The temporary owner lives until the end of the full expression, so the times are copied into a
  // string before the timeline is deleted.
  const std::string whole = Times(*Load("scriptdisc://long")->timeline);
  EXPECT_EQ(printed, "");
  // Proves that the file takes two reads, which the failure set up below for read 2 relies on.
  EXPECT_EQ(disc.SlowReads(), 2);
  disc.SetSlow("long", 0);
  disc.FailRead(2, -1);
  const std::string failed = Times(*Load("scriptdisc://long")->timeline);
  EXPECT_EQ(printed, "ERROR: Script scriptdisc://long could not be read whole; it is left out\n");
  EXPECT_EQ(failed, Times(*Load(DataName("missing"))->timeline)); // as for a missing file
  // Guards the comparison above: if the undamaged load had also come out empty, the test would
  // prove nothing.
  EXPECT_NE(whole, failed);
  disc.Remove();
  // The registration is not tied to this test's objects, so it is overwritten here and no longer
  // points at the temporary folder.
  vix::CFileEnv::RegisterUrlBase("scriptdisc://", vix::SFileDevContext());
}

// A statement that does not compile is left out with a line naming the
// script file and its line, counted over every kind of line end; a cut long
// line keeps the number of the line it was cut from.
TEST_F(ScriptFileTest, AStatementLeftOutNamesTheScriptAndTheLine) {
  vixtest::TempFolder folder;
  const std::string base = folder.Path() + "/unknown";
  {
    std::ofstream out(base + ".qsc", std::ios::binary);
    out << "# a comment\r\n0 Script:Print(\"a\")\r1 Script:NoSuch()\n\n";
    const std::string first = "2 Script:Print(\"b\")";
    out << first << std::string(1023 - first.size(), ' ') << "3 Script:Nope()\n";
    out << "#!music\n";
  }
  filter.values.clear();
  auto owned = Load(base);
  const std::string at = "ERROR: script <" + base + ".qsc> line ";
  EXPECT_EQ(printed, "ERROR: Could not find functor: NoSuch in class ScriptIntrinsicExecutor\n" + at +
                         "3: the statement is left out: Script:NoSuch()\n"
                         "ERROR: Could not find functor: Nope in class ScriptIntrinsicExecutor\n" +
                         at + "5: the statement is left out: Script:Nope()\n");
  // The first statement, the directive's, the cut line's first part and the
  // stop at the largest time read.
  EXPECT_EQ(Times(*owned->timeline), "0.00;0.25;2.00;3.00;");
}

TEST_F(ScriptFileTest, LineEndingsAndLongLines) {
  vixtest::TempFolder folder;
  std::string base = folder.Path() + "/endings";
  std::string long_text(1500 - 2, 'x');
  {
    std::ofstream out(base + ".qsc", std::ios::binary);
    out << "0 Script:Print(\"cr\")\r1 Script:Print(\"crlf\")\r\n2 Script:Print(\"lf\")\n";
    // 1023 characters then the remainder, which reads as a line of its own.
    out << "0 " << std::string(1021, ' ') << "9 Script:Print(\"tail\")\n";
  }
  auto owned = Load(base);
  // The cut line keeps "0" and blanks: an empty statement at 0.
  EXPECT_EQ(Times(*owned->timeline), "0.00;0.00;1.00;2.00;9.00;9.00;");
}

TEST_F(ScriptFileTest, WaitHoldsTheEntryUntilItsConditionHolds) {
  filter.values = {{"gate", "shut"}};
  auto shut = Load(DataName("flow"));
  ScriptPlayer player(shut->timeline);
  player.Start();
  EXPECT_EQ(Play(player, {0.0f}), "start\n");
  // The entry prints before it waits, so each update that finds the gate shut runs it again and
  // prints the line once more.
  EXPECT_EQ(Play(player, {1.0f}), "waiting\n");
  EXPECT_EQ(Play(player, {5.0f}), "waiting\n");
  // The clock holds at the start time of the entry after the waiting one.
  EXPECT_FLOAT_EQ(player.GetTime(), 3.0f);
  EXPECT_FALSE(player.IsFinished());
}

TEST_F(ScriptFileTest, AnOpenWaitLetsTheNextEntryRunAtOnce) {
  filter.values = {{"gate", "open"}};
  auto open = Load(DataName("flow"));
  ScriptPlayer player(open->timeline);
  player.Start();
  // With the gate open the waiting entry runs once. The clock is then at 1, and the next entry
  // follows when the second update brings it to 3.
  EXPECT_EQ(Play(player, {1.0f}), "start\nwaiting\n");
  EXPECT_EQ(Play(player, {2.0f}), "after\n");
}

TEST_F(ScriptFileTest, GotoRunsEarlierEntriesAgainInTheSameUpdate) {
  filter.values = {{"gate", "open"}, {"loop", "yes"}};
  auto looped = Load(DataName("flow"));
  ScriptPlayer player(looped->timeline);
  player.Start();
  // The jump goes back to 0 and runs the entry there again within this update. The rest of the 5
  // seconds is dropped: the clock stays at 0, so the entry at 1 is not run a second time.
  EXPECT_EQ(Play(player, {5.0f}), "start\nwaiting\nafter\nstart\n");
  EXPECT_FLOAT_EQ(player.GetTime(), 0.0f);
  EXPECT_FALSE(player.IsFinished());
}

TEST_F(ScriptFileTest, StartStopAndGotoBeyondTheEnd) {
  auto owned = Load(DataName("sorted"));
  ScriptPlayer player(owned->timeline);
  player.Start();
  EXPECT_EQ(Play(player, {1.0f}), "one\n");
  player.Start(); // running: unchanged
  EXPECT_FLOAT_EQ(player.GetTime(), 1.0f);
  player.Stop();
  // A stopped player ignores added time; its clock stays negative, and the next Start begins again
  // from the first entry.
  player.AddTime(3.0f);
  EXPECT_LT(player.GetTime(), 0.0f);
  player.Start();
  EXPECT_EQ(Play(player, {1.0f}), "one\n");
  testing::internal::CaptureStdout();
  // The last entry is at 2, so there is nothing at or after 10 to go to, and the player stops with
  // a warning.
  player.Goto(10.0f);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Warning:Goto beyond the end of Script... Stopping\n");
  EXPECT_TRUE(player.IsFinished());
}

TEST_F(ScriptFileTest, AnOpenStatementMakesTheUpdateFail) {
  vixtest::TempFolder folder;
  std::string base = folder.Path() + "/open";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before Load reads it.
  std::ofstream(base + ".qsc") << "0 Script:Print(\"x\"\n";
  auto owned = Load(base);
  // Unlike an unknown function, the missing bracket does not drop the statement while loading. It
  // stays beside the stop entry and fails when it is run.
  ASSERT_EQ(owned->timeline->size(), 2u);
  ScriptPlayer player(owned->timeline);
  player.Start();
  testing::internal::CaptureStdout();
  EXPECT_FALSE(player.Update(0.0f));
  // The text is not compared, but the capture has to be ended before another can begin.
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(player.Update(0.0f)); // the next entry stops the player
  EXPECT_TRUE(player.IsFinished());
}

TEST_F(ScriptFileTest, TheAssetLoaderReadsTheWholeText) {
  vix::script::ScriptAssetLoader loader;
  vix::script::ScriptAsset asset;
  vix::file::Path path((DataName("order") + ".qsc").c_str());
  EXPECT_TRUE(loader.LoadAsset(&asset, path));
  // The loader hands over the raw text, comment line included; nothing is parsed or filtered.
  EXPECT_EQ(std::string(asset.GetText().c_str()),
            "# a comment\n0 Script:Print(\"a\")\n0 Script:Print(\"b\")\n");
}

TEST(ScriptContextTest, ContextsNestAndStopWhenPoppedOutOfOrder) {
  EXPECT_EQ(vix::script::ScriptSelfContext::GetContext(), nullptr);
  {
    vix::script::ScriptSelfContext outer(&scripttest::Probe());
    {
      vix::script::ScriptSelfContext inner(nullptr);
      // A context with a null self still becomes the current one and hides the outer context until
      // it is destroyed.
      EXPECT_EQ(vix::script::ScriptSelfContext::GetContext(), &inner);
    }
    EXPECT_EQ(vix::script::ScriptSelfContext::GetContext()->GetSelf(), &scripttest::Probe());
  }
  // The block runs in a child process, so the broken nesting and the context left undeleted do not
  // reach later tests. Deleting "a" while "b" is current trips the assertion.
  EXPECT_DEATH(
      {
        auto* a = new vix::script::ScriptRunContext(nullptr);
        auto* b = new vix::script::ScriptRunContext(nullptr);
        (void)b;
        delete a;
      },
      "this == sCurrentContext");
}

} // namespace
