/*
 * Exercises the diagnostics: printed lines and the outputs they reach, stops with their handler
 * and notes, and the ring of checkpoints. Much of the state is global to the process: the debugger
 * output picked by an environment variable, the stop handler, the shared message buffer and the
 * ring. Cases put a changed variable or handler back, or change it in a child process. Those that
 * read the ring start from its current write index, because earlier cases may have moved it.
 */
#include "vix/kernel/debug.h"
#include "vix/kernel/stop_note.h"

#include "platform/win32/debug.h"
#include "testing/death.h"
#include "testing/temp_folder.h"
#include "mem_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

using vixtest::AssertCondition;
using vixtest::AssertMessage;

// Sets the debugger channel's variable for one test and puts it back.
class DebugChannel : public ::testing::Test {
protected:
  // The value is copied because a later setenv may invalidate the pointer from getenv. mHad
  // separates an unset variable from one set to empty text, which TearDown has to restore
  // differently.
  void SetUp() override {
    const char* value = std::getenv(plat::kDebugOutputVariable);
    mHad = value != nullptr;
    if (mHad)
      mPrevious = value;
  }
  void TearDown() override {
    if (mHad)
      setenv(plat::kDebugOutputVariable, mPrevious.c_str(), 1);
    else
      unsetenv(plat::kDebugOutputVariable);
    // Drops the output the test chose, so that the next line printed goes by the restored
    // variable.
    plat::ResetDebugOutput();
  }
  // Null unsets the variable. The reset has to come after the change, or lines could still go to
  // the output chosen before.
  static void Route(const char* target) {
    if (target == nullptr)
      unsetenv(plat::kDebugOutputVariable);
    else
      setenv(plat::kDebugOutputVariable, target, 1);
    plat::ResetDebugOutput();
  }

private:
  bool mHad = false;
  std::string mPrevious;
};

TEST_F(DebugChannel, ALineReachesStandardOutputOnlyByDefault) {
  Route(nullptr);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  vixprintf("value %d %s\n", 5, "x");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "value 5 x\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(DebugChannel, GoesToTheFileItIsAskedTo) {
  const vixtest::TempFolder folder;
  const std::string path = folder.Write("debug.txt", "");
  Route(path.c_str());
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  vixprintf("one %d\n", 1);
  vixprintf("two\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "one 1\ntwo\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // The channel lets go of the file before it is read back, so the check does not depend on text
  // the channel might still hold.
  plat::ResetDebugOutput();
  std::ifstream file(path);
  std::stringstream content;
  content << file.rdbuf();
  EXPECT_EQ(content.str(), "one 1\ntwo\n");
}

TEST_F(DebugChannel, GoesToStandardErrorWhenAskedAndItIsAnotherFile) {
  // The two captures below send the streams to separate temporary files. Standard error is
  // therefore a different destination from standard output, and both receive the line.
  Route("stderr");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  vixprintf("to both\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "to both\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "to both\n");
}

// A terminal (or a log) that both streams reach shows each line once.
TEST_F(DebugChannel, NeverWritesWhereStandardOutputGoesAlready) {
  // One target names the stream and the other a path; both lead to the file that standard output
  // is writing to.
  for (const char* target : {"stderr", "/dev/stdout"}) {
    SCOPED_TRACE(target);
    testing::internal::CaptureStdout();
    // Flushed before the redirection, so that older text waiting in the buffer does not land in
    // the captured output.
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    ASSERT_GE(saved, 0);
    // Both descriptors now refer to the capture file, as when a terminal shows both streams.
    dup2(STDOUT_FILENO, STDERR_FILENO);
    Route(target);
    vixprintf("shown once\n");
    // Flushed while the redirection still holds: a second copy of the line waiting in the buffer
    // would then reach the capture and fail the check.
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "shown once\n");
  }
}

TEST_F(DebugChannel, AFileThatCannotBeOpenedTakesNothing) {
  // The open fails because the folder is missing. The line still reaches standard output, and the
  // failure itself is not reported on standard error.
  Route("/nonexistent-folder/debug.log");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  vixprintf("still printed\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "still printed\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// A line left in standard output's buffer goes out in its place, to both
// outputs, and is out before a stop's message.
TEST_F(DebugChannel, AnUnflushedLineKeepsItsPlaceAndReachesTheDebuggerOutput) {
  Route("stderr");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  vixprintf_unflushed("one %d\n", 1);
  vixprintf("two\n");
  // No flushing line follows this one, yet both captures must contain it.
  vixprintf_unflushed("three\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "one 1\ntwo\nthree\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "one 1\ntwo\nthree\n");
}

// The channel made by the first line printed outlives the memory manager
// that was current then: a test's own manager (or a level's) goes, and lines
// still print. Run in a program of its own, where no line came before.
TEST(DiagnosticsDeathTest, TheFirstLineUnderAPassingManagerLeavesTheChannelWhole) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The inner scope ends first, so the manager is no longer current when its block is filled with
  // 0xA5. A channel allocated from that block would be ruined by the time the later line uses it.
  // The text on standard error and status 0 show that the child got past that line.
  EXPECT_EXIT(
      {
        {
          memtest::OwnManager own;
          {
            memtest::CurrentManagerScope current(own.mManager);
            vixprintf("the first line\n");
          }
          std::memset(own.mBlock, 0xA5, memtest::OwnManager::kBlock);
        }
        vixprintf("a later line\n");
        std::fprintf(stderr, "printed after the manager went\n");
        std::exit(0);
      },
      testing::ExitedWithCode(0), "printed after the manager went");
}

TEST(Diagnostics, AnUnflushedLineIsOutBeforeAStop) {
  // The pattern joins both parts with nothing between them, so the buffered line must come out
  // whole and ahead of the stop's text.
  VIXTEST_EXPECT_DEATH_WITH_OUTPUT(
      {
        vixprintf_unflushed("left in the buffer\n");
        VIX_ASSERT(1 == 2);
      },
      "left in the buffer\n" + AssertCondition("1 == 2"));
}

TEST(Diagnostics, VixprintfCutsAt1023Characters) {
  // Of 1500 characters the last 477 are dropped without an error or a mark in the output.
  std::string longText(1500, 'a');
  testing::internal::CaptureStdout();
  vixprintf("%s", longText.c_str());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(1023, 'a'));
}

TEST(DiagnosticsDeathTest, ConditionAssertPrintsAndStops) {
  int x = 3;
  // EXPECT_DEATH accepts any failing end of the process; the EXPECT_EXIT after it pins the status
  // to EXIT_FAILURE.
  EXPECT_DEATH(VIX_ASSERT(x == 4), AssertCondition("x == 4"));
  EXPECT_EXIT(VIX_ASSERT(x == 4), testing::ExitedWithCode(EXIT_FAILURE), "crashing");
}

// The stop's two lines reach standard error once, and nothing else does.
TEST(DiagnosticsDeathTest, AStopWritesItsMessageOnceToStandardError) {
  // The pattern is anchored at both ends, so a repeated message or the ordinary line on standard
  // error would fail it. The child unsets the variable first, because a debugger output inherited
  // from the environment could add copies.
  EXPECT_EXIT(
      {
        unsetenv(plat::kDebugOutputVariable);
        plat::ResetDebugOutput();
        vixprintf("an ordinary line\n");
        VIX_ASSERT_MSG(false, "once");
      },
      testing::ExitedWithCode(EXIT_FAILURE),
      "^crashing\\.\\.\\.\\.\nAssert At: \\[File [^]]+\\] \\[Line [0-9]+\\] \\[Reason: once\\]\n$");
}

TEST(DiagnosticsDeathTest, MessageAssertPrintsAndStops) {
  EXPECT_DEATH(VIX_ASSERT_MSG(false, "NOOB (iNdex Out Of Bounds)"),
               AssertMessage("NOOB (iNdex Out Of Bounds)"));
}

TEST(DiagnosticsDeathTest, AssertMessageIsCutAt2047Characters) {
  // Longer than both limits, so one text shows the cut in the printed output and the later cut in
  // the buffer.
  std::string longText(3000, 'b');
  EXPECT_DEATH(VixAssertFunction("%s", longText.c_str()),
               "crashing\\.\\.\\.\\.\n" + std::string(1023, 'b'));
  // vixprintf cuts each write at 1023 characters; the shared buffer holds 2047.
  EXPECT_EXIT(
      {
        VixNonFatalAssertFunction("%s", longText.c_str());
        std::fprintf(stderr, "len=%zu", std::strlen(vix::SharedMessageBuffer()));
        std::fflush(stderr);
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "len=2047");
}

// Thrown by ThrowingStop to leave a failed assertion without ending the process. The std::string
// copies the text, so it stays readable after the handler's argument is gone.
struct Stopped {
  std::string message;
};

[[noreturn]] void ThrowingStop(const char* message) { throw Stopped{message}; }
// Returns to its caller, which must not let execution continue past the failed assertion.
void ReturningStop(const char*) {}

TEST(StopHandler, ReplacedHandlerGetsTheMessageAndUnwinds) {
  // SetStopHandler returns the handler it replaces. The check that follows relies on earlier cases
  // having left the default in place.
  const vix::StopHandler previous = vix::SetStopHandler(ThrowingStop);
  EXPECT_EQ(previous, &vix::DefaultStopHandler);
  std::string caught;
  testing::internal::CaptureStdout();
  try {
    VIX_ASSERT_MSG(false, "bad header");
  } catch (const Stopped& stop) {
    caught = stop.message;
  }
  // The default stop's text does not appear when a replacement handler takes the message.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(vix::SetStopHandler(nullptr), &ThrowingStop);
  EXPECT_NE(caught.find("[Reason: bad header]"), std::string::npos) << caught;
  // With a start position of 0, rfind can match only at the beginning, which makes this a prefix
  // test.
  EXPECT_EQ(caught.rfind("Assert At: [File ", 0), 0u) << caught;
}

TEST(StopHandlerDeathTest, NullRestoresTheDefaultStop) {
  vix::SetStopHandler(ThrowingStop);
  vix::SetStopHandler(nullptr);
  EXPECT_EXIT(VIX_ASSERT_MSG(false, "again"), testing::ExitedWithCode(EXIT_FAILURE), AssertMessage("again"));
}

TEST(StopHandlerDeathTest, AHandlerThatReturnsIsFollowedByTheDefaultStop) {
  EXPECT_EXIT(
      {
        vix::SetStopHandler(ReturningStop);
        VIX_ASSERT(1 == 2);
      },
      testing::ExitedWithCode(EXIT_FAILURE), AssertCondition("1 == 2"));
}

// A stop while a file is read names the file first; notes nest (the
// innermost is named), end with their scope, and an unwinding stop prints
// none of them.
TEST(StopNoteDeathTest, AStopNamesTheFileBeingReadFirst) {
  // The leading anchor demands that the note comes out before anything else on standard error.
  const std::string named = "^ERROR: <data://levels/one\\.nav> failed a check while it was read: the program stops\n";
  EXPECT_DEATH(
      {
        vix::StopNote level("data://levels/one.qsx");
        vix::StopNote mesh("data://levels/one.nav");
        VIX_ASSERT(1 == 2);
      },
      named + AssertCondition("1 == 2"));
  // The mesh note has ended with its block, so the innermost note is the OwnLine one. Its
  // formatted text replaces the usual sentence: the format and 12 give "ERROR: key 12 has no
  // text". The outer level note is not printed.
  EXPECT_DEATH(
      {
        vix::StopNote level("data://levels/one.qsx");
        { vix::StopNote mesh("data://levels/one.nav"); }
        vix::StopNote own(vix::StopNote::OwnLine{}, "ERROR: key %d has no text", 12);
        VIX_ASSERT_MSG(false, "stale");
      },
      "^ERROR: key 12 has no text\n" + AssertMessage("stale"));
  {
    vix::StopNote level("data://levels/one.qsx");
    { vix::StopNote mesh("data://levels/one.nav"); }
    // Ending the inner note made the outer one current again.
    EXPECT_STREQ(vix::StopNote::Current(),
                 "ERROR: <data://levels/one.qsx> failed a check while it was read: the program stops");
  }
  EXPECT_EQ(vix::StopNote::Current(), nullptr);
  // This stop unwinds instead of ending the process: the note's destructor runs during the throw,
  // which leaves no current note and nothing on standard error.
  vix::SetStopHandler(ThrowingStop);
  testing::internal::CaptureStderr();
  try {
    vix::StopNote level("data://levels/one.qsx");
    VIX_ASSERT(1 == 2);
  } catch (const Stopped&) {
  }
  vix::SetStopHandler(nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(vix::StopNote::Current(), nullptr);
}

TEST(DiagnosticsDeathTest, FatalErrorExitsWithMinusOne) {
  // The process status keeps the low eight bits, so an exit code of -1 is seen as 255.
  EXPECT_EXIT(vix::fatalerror("bad %d", 7), testing::ExitedWithCode(255), "\\[FATALERROR\\] bad 7");
}

TEST(Diagnostics, NonFatalAssertShowsTextAndContinues) {
  testing::internal::CaptureStderr();
  VixNonFatalAssertFunction("careful %d", 2);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Non Fatal Error: careful 2"), std::string::npos);
  // The buffer holds the bare message; the "Non Fatal Error: " prefix appears in the printed text
  // alone.
  EXPECT_STREQ(vix::SharedMessageBuffer(), "careful 2");
}

TEST(Diagnostics, MessageHelpers) {
  testing::internal::CaptureStdout();
  vix::vixmessageh("a%d", 1);
  // The leading number does not show up in the output, and the joined text has a single line
  // break, after the second message.
  vix::vixmessageh(12345u, "b%d", 2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "a1b2\n");

  testing::internal::CaptureStdout();
  // Prints nothing to standard output but still formats into the shared buffer.
  vix::win_messageh("quiet %s", "text");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_STREQ(vix::SharedMessageBuffer(), "quiet text");
}

TEST(Checkpoints, RingWrapsAfter64Entries) {
  // With 64 slots, the 65th write (cp64) lands on the starting slot again and replaces cp0, while
  // the slot after it still holds cp1. The index ends one past the start, wrapped to 0 if the
  // start was 63.
  const int start = vix::CheckpointWriteIndex();
  for (int i = 0; i < 65; ++i) {
    char text[16];
    std::snprintf(text, sizeof(text), "cp%d", i);
    vix::SetCheckpoint(text);
  }
  EXPECT_EQ(vix::CheckpointWriteIndex(), (start + 65) % 64);
  EXPECT_STREQ(vix::CheckpointSlot(start), "cp64");
  EXPECT_STREQ(vix::CheckpointSlot((start + 1) % 64), "cp1");
}

TEST(CheckpointsDeathTest, TextMustFitSlot) {
  // 63 characters and the terminator fill a slot exactly; 64 characters fail the strict
  // comparison. Adding 63 modulo 64 steps back one slot to the last one written without going
  // negative, for example from index 0 to 63.
  std::string ok(63, 'c');
  vix::SetCheckpoint(ok.c_str());
  EXPECT_STREQ(vix::CheckpointSlot((vix::CheckpointWriteIndex() + 63) % 64), ok.c_str());
  std::string tooLong(64, 'c');
  EXPECT_DEATH(vix::SetCheckpoint(tooLong.c_str()),
               AssertCondition("strlen( setstring ) < kgchkpointbuffersize"));
}

TEST(Checkpoints, ScopesRecordBeginAndEndAndNest) {
  EXPECT_EQ(vix::CheckpointScope::GetContext(), nullptr);
  {
    vix::CheckpointScope outer("TolvVP::%s", "Queue");
    EXPECT_STREQ(vix::CheckpointSlot((vix::CheckpointWriteIndex() + 63) % 64), "beg TolvVP::Queue");
    EXPECT_EQ(vix::CheckpointScope::GetContext(), &outer);
    {
      vix::CheckpointScope inner("step%d", 2);
      EXPECT_EQ(vix::CheckpointScope::GetContext(), &inner);
      EXPECT_EQ(inner.GetPrevious(), &outer);
    }
    // Leaving the inner scope records its end under the same formatted name and makes the outer
    // scope current again.
    EXPECT_STREQ(vix::CheckpointSlot((vix::CheckpointWriteIndex() + 63) % 64), "end step2");
    EXPECT_EQ(vix::CheckpointScope::GetContext(), &outer);
  }
  EXPECT_STREQ(vix::CheckpointSlot((vix::CheckpointWriteIndex() + 63) % 64), "end TolvVP::Queue");
  EXPECT_EQ(vix::CheckpointScope::GetContext(), nullptr);
}

TEST(CheckpointsDeathTest, ScopeNameLengthLimit) {
  // The "beg " prefix takes four characters, so a name of 59 makes 63 and fits, while 60 makes 64
  // and stops.
  std::string name59(59, 'n');
  {
    vix::CheckpointScope scope("%s", name59.c_str());
    EXPECT_EQ(std::strlen(vix::CheckpointSlot((vix::CheckpointWriteIndex() + 63) % 64)), 63u);
  }
  std::string name60(60, 'n');
  EXPECT_DEATH({ vix::CheckpointScope scope("%s", name60.c_str()); },
               AssertCondition("strlen( setstring ) < kgchkpointbuffersize"));
}

TEST(CheckpointsDeathTest, EndingAnOuterScopeFirstStops) {
  // The outer scope is on the heap so that it can be deleted while the inner one is current;
  // automatic objects would be destroyed in the reverse order of their construction.
  EXPECT_DEATH(
      {
        auto* outer = new vix::CheckpointScope("outer");
        vix::CheckpointScope inner("inner");
        delete outer;
      },
      AssertCondition("this == sCurrentContext"));
}

} // namespace
