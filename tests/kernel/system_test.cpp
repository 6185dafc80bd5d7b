/*
 * Checks the clock, the named variables, the expansion of $(name) references, the command table
 * and the console routing. The state behind them belongs to the whole process, so values and
 * commands set by one test are still there in the next; tests therefore use their own names or
 * overwrite what they need. Commands and console lines end in small recording routines that append
 * their arguments to gCalls or gRouted, which the tests clear before use. Checks that need an
 * untouched process, or that expect the program to stop, run in a child process.
 */
#include "vix/kernel/system.h"
#include "vix/kernel/system_console.h"

#include "testing/death.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using vix::CSystem;

// ---- clock -----------------------------------------------------------------

// First use in a fresh process: the object's construction reads the clock
// without going back through its own accessor.
void ReadClockFirst() {
  // This read comes before GetRef, so it has to build the system object itself. The start cycle is
  // taken during that construction and so cannot be later than the cycle returned here.
  const int64_t cycle = CSystem::GetClockCycle();
  const CSystem& system = CSystem::GetRef();
  const bool ok = cycle >= system.GetStartClockCycle() && system.GetStartSeconds() >= 0.0 &&
                  system.GetLastHighResSeconds() >= system.GetStartSeconds();
  // _Exit skips static destructors and exit handlers, so the exit code reflects this check alone.
  std::_Exit(ok ? 0 : 1);
}

TEST(SystemClockDeathTest, FirstUseBuildsTheSystemObjectOnce) {
  // The threadsafe style starts the program again for the child, so no earlier test has used the
  // clock there. A plain fork would inherit a system object that is already built.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ReadClockFirst(), testing::ExitedWithCode(0), "");
}

TEST(SystemClock, HighResSecondsNeverDecrease) {
  double previous = vix::GetHighResSeconds();
  for (int i = 0; i < 1000; ++i) {
    const double now = vix::GetHighResSeconds();
    ASSERT_GE(now, previous);
    // The accessor stores what it returns, so the two values are equal to the last bit.
    EXPECT_EQ(CSystem::GetRef().GetLastHighResSeconds(), now);
    previous = now;
  }
  const double sincestart = vix::GetHighResSecondsSinceStart();
  EXPECT_GE(sincestart, 0.0);
  EXPECT_GE(vix::GetHighResSecondsSinceStart(), sincestart);
}

TEST(SystemClock, CyclesFollowTheClockRate) {
  const double rate = CSystem::GetClockRate();
  EXPECT_EQ(rate, 1e9); // the steady clock counts nanoseconds
  const double before = vix::GetHighResSeconds();
  const int64_t cycle = CSystem::GetClockCycle();
  const double after = vix::GetHighResSeconds();
  // A cycle read between two readings in seconds must lie between them once they are multiplied by
  // the rate. This ties both accessors to one clock with one zero point.
  EXPECT_GE(cycle, int64_t(before * rate));
  EXPECT_LE(cycle, int64_t(after * rate));

  EXPECT_EQ(CSystem::ClockCyclesToMicroSeconds(int64_t(rate)), 1000000);
  EXPECT_EQ(CSystem::ClockCyclesToMicroSeconds(2500), 2); // truncated
  EXPECT_EQ(CSystem::ClockCyclesToMicroSeconds(0), 0);
}

// ---- variables -------------------------------------------------------------

TEST(SystemVariables, UnsetNamesReadDefaults) {
  // An unset text reads as the word NoVariable, which tells it apart from a variable set to an
  // empty text.
  EXPECT_EQ(CSystem::GetGlobalStringVariable("joyconfig"), "NoVariable");
  EXPECT_EQ(CSystem::GetGlobalIntVariable("never.set"), 0);
  EXPECT_EQ(CSystem::GetGlobalFloatVariable("never.set"), 0.0f);
  // Reading creates nothing.
  EXPECT_EQ(CSystem::GetGlobalStringVariable("joyconfig"), "NoVariable");
}

TEST(SystemVariables, SetInsertsOrOverwritesPerKind) {
  CSystem::SetGlobalStringVariable("v", "one");
  CSystem::SetGlobalIntVariable("v", 7);
  CSystem::SetGlobalFloatVariable("v", 2.5f);
  // Reading starts after all three writes, so a slot shared between the kinds would show up as a
  // lost value. The same name can hold a text, an integer and a float at once.
  EXPECT_EQ(CSystem::GetGlobalStringVariable("v"), "one");
  EXPECT_EQ(CSystem::GetGlobalIntVariable("v"), 7);
  EXPECT_EQ(CSystem::GetGlobalFloatVariable("v"), 2.5f);

  CSystem::SetGlobalStringVariable("v", "");
  CSystem::SetGlobalIntVariable("v", -3);
  CSystem::SetGlobalFloatVariable("v", -0.25f);
  EXPECT_EQ(CSystem::GetGlobalStringVariable("v"), "");
  EXPECT_EQ(CSystem::GetGlobalIntVariable("v"), -3);
  EXPECT_EQ(CSystem::GetGlobalFloatVariable("v"), -0.25f);
}

// ---- ExpandString ----------------------------------------------------------

std::string Expand(const char* in, size_t outsize = 256) {
  // The buffer holds no zero byte beforehand, so a terminator found in it was written by
  // ExpandString.
  std::vector<char> out(outsize, '#');
  return CSystem::ExpandString(out.data(), outsize, in);
}

TEST(SystemExpandString, ReplacesReferencesByStringVariables) {
  CSystem::SetGlobalStringVariable("X", "yz");
  CSystem::SetGlobalStringVariable("Dir", "data://levels");
  struct Case {
    const char* in;
    const char* out;
  };
  // A reference opens with $ directly followed by a parenthesis, so "$ ( X)" is copied as it
  // stands. In "$$(X)" the first $ is plain text and the second opens the reference. The name ends
  // at the first closing parenthesis, and an empty name is looked up like any other.
  const Case cases[] = {
      {"a$(X)b", "ayzb"},
      {"a$(Unset)b", "aNoVariableb"},
      {"$(Dir)/$(X).qsx", "data://levels/yz.qsx"},
      {"$()", "NoVariable"},
      {"$X (X) $ ( X)", "$X (X) $ ( X)"},
      {"$$(X)", "$yz"},
      {"$(X))", "yz)"},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Expand(c.in), c.out) << c.in;
}

TEST(SystemExpandString, ValueCharactersThatDoNotFitAreDropped) {
  CSystem::SetGlobalStringVariable("Long", "123456");
  // Six bytes hold five characters and the terminator: ab takes two, 123 fits and 456 is dropped.
  // With a single byte there is room for the terminator alone.
  EXPECT_EQ(Expand("ab$(Long)", 6), "ab123");
  EXPECT_EQ(Expand("$(Long)", 1), "");
  EXPECT_EQ(Expand("abcde", 6), "abcde");
}

TEST(SystemExpandStringDeathTest, StopsWhereTheTextCannotBeExpanded) {
  EXPECT_DEATH(Expand("a$(X b"), vixtest::AssertMessage("a$(X b"));
  EXPECT_DEATH(Expand("abc", 3), vixtest::AssertCondition("out < outsize"));
  CSystem::SetGlobalStringVariable("Long", "123456");
  // Characters of a value may be dropped, but those of the input may not. In four bytes, a and the
  // 12 of the value take all three places, so the b that follows stops the program.
  EXPECT_DEATH(Expand("a$(Long)b", 4), vixtest::AssertCondition("out < outsize"));

  // A name of 510 characters is still looked up, and one more stops the program. The accepted case
  // shows that the length causes the stop, not the form of the reference.
  const std::string okname(510, 'k');
  EXPECT_EQ(Expand(("$(" + okname + ")").c_str()), "NoVariable");
  const std::string longname(511, 'k');
  EXPECT_DEATH(Expand(("$(" + longname + ")").c_str()),
               vixtest::AssertCondition("keylen < sizeof(keybuf) - 1"));
}

// ---- commands --------------------------------------------------------------

std::vector<vix::CommandArgs> gCalls;

// Returns 7 so that tests can tell whether a caller passes the routine's result on: Main does,
// ExecuteCommand returns 0.
int RecordCommand(vix::CommandArgs args) {
  gCalls.push_back(args);
  return 7;
}

int OtherCommand(vix::CommandArgs) { return 99; }

TEST(SystemCommands, RegisteringAnExistingNameKeepsTheFirstRoutine) {
  // A name no other test registers: the command table lives for the program.
  EXPECT_TRUE(CSystem::RegisterCommand("test.keepfirst", RecordCommand));
  EXPECT_FALSE(CSystem::RegisterCommand("test.keepfirst", OtherCommand));
  EXPECT_EQ(CSystem::FindCommand("test.keepfirst"), &RecordCommand);
  EXPECT_EQ(CSystem::FindCommand("test.missing"), nullptr);
}

TEST(SystemCommands, ExecuteRunsTheWholeLineWithNoArguments) {
  // The result is ignored because another test may have registered this name already; the table
  // then keeps the same routine.
  CSystem::RegisterCommand("test.record", RecordCommand);
  gCalls.clear();
  EXPECT_EQ(CSystem::ExecuteCommand("test.record"), 0);
  ASSERT_EQ(gCalls.size(), 1u);
  EXPECT_TRUE(gCalls[0].empty());
  // The whole line serves as the name, so "test.record extra" matches no command and nothing runs.
  // The return value is 0 either way, and the call count is what shows the difference.
  EXPECT_EQ(CSystem::ExecuteCommand("test.record extra"), 0);
  EXPECT_EQ(gCalls.size(), 1u);
}

TEST(SystemCommands, MainRunsTheNamedCommandWithItsArguments) {
  CSystem::RegisterCommand("test.record", RecordCommand);
  gCalls.clear();
  char prog[] = "grix", name[] = "test.record", a[] = "-x", b[] = "5", missing[] = "nope";
  char* argv[] = {prog, name, a, b};
  // Main drops the program name and passes on the rest, with the command's own name as the first
  // argument.
  EXPECT_EQ(CSystem::Main(4, argv), 7);
  ASSERT_EQ(gCalls.size(), 1u);
  EXPECT_EQ(gCalls[0], (vix::CommandArgs{"test.record", "-x", "5"}));

  char* unknown[] = {prog, missing};
  EXPECT_EQ(CSystem::Main(2, unknown), 0);
  EXPECT_EQ(gCalls.size(), 1u);
}

TEST(SystemCommands, ListingsNameEveryCommandInOrder) {
  // Registered in reverse, so finding a before b shows that the listing is sorted by name. The
  // searched text needs both lines next to each other, so no other command may have a name that
  // sorts between them.
  CSystem::RegisterCommand("test.b", OtherCommand);
  CSystem::RegisterCommand("test.a", OtherCommand);
  const std::string banner = "//////////////////////////////////////////\n";

  testing::internal::CaptureStdout();
  CSystem::ListCommands();
  const std::string listing = testing::internal::GetCapturedStdout();
  // 18 is the length of the heading: 16 characters and two line ends.
  EXPECT_EQ(listing.substr(0, 2 * banner.size() + 18), banner + banner + "Listing commands\n\n");
  EXPECT_NE(listing.find("Command: test.a\nCommand: test.b\n"), std::string::npos);
  EXPECT_EQ(listing.substr(listing.size() - 2 * banner.size() - 1), "\n" + banner + banner);

  char prog[] = "grix";
  char* argv[] = {prog};
  testing::internal::CaptureStdout();
  EXPECT_EQ(CSystem::Main(1, argv), 0);
  const std::string usage = testing::internal::GetCapturedStdout();
  // Searching backwards from position 0 can match at the very start alone, which makes this a
  // prefix test.
  EXPECT_EQ(usage.rfind("vixnum [RELEASE ", 0), 0u);
  EXPECT_NE(usage.find("]\nusage:  vixnum command [command options]\n\tnum of avail commands [ "),
            std::string::npos);
  EXPECT_NE(usage.find("\tRoutine [test.a]\n\tRoutine [test.b]\n"), std::string::npos);
}

// ---- console ---------------------------------------------------------------

TEST(SystemConsole, SetStringWordsSetStringVariables) {
  // Each setstring takes the two words after it, and a word that is no command, such as junk, is
  // skipped. The last setstring has a name but no value, so it sets nothing; its words are
  // consumed all the same.
  vix::CommandArgs args{"setstring", "c.one", "1", "junk", "setstring", "c.two", "2", "setstring", "c.three"};
  CSystem::ConsoleHandler(args);
  EXPECT_TRUE(args.empty());
  EXPECT_EQ(CSystem::GetGlobalStringVariable("c.one"), "1");
  EXPECT_EQ(CSystem::GetGlobalStringVariable("c.two"), "2");
  EXPECT_EQ(CSystem::GetGlobalStringVariable("c.three"), "NoVariable");
}

std::vector<vix::CommandArgs> gRouted;
void RecordRoute(vix::CommandArgs& args) { gRouted.push_back(args); }
void IgnoreRoute(vix::CommandArgs&) {}

TEST(SystemConsole, CommandLinesGoToTheCommandHandler) {
  gRouted.clear();
  vix::CConsoleManager::RouteCommand("nothing registered yet");
  EXPECT_TRUE(gRouted.empty());

  // IgnoreRoute records nothing, so the entries found below show that the later registration is
  // the one in force.
  vix::CConsoleManager::RegisterHandler("Command", IgnoreRoute);
  vix::CConsoleManager::RegisterHandler("Command", RecordRoute);
  vix::CConsoleManager::RouteCommand("  setstring \t K   v ");
  vix::CConsoleManager::RouteCommand("");
  ASSERT_EQ(gRouted.size(), 2u);
  EXPECT_EQ(gRouted[0], (vix::CommandArgs{"setstring", "K", "v"}));
  EXPECT_TRUE(gRouted[1].empty());

  // The system's handler can serve as the command handler.
  vix::CConsoleManager::RegisterHandler("Command", CSystem::ConsoleHandler);
  vix::CConsoleManager::RouteCommand("setstring routed yes");
  EXPECT_EQ(CSystem::GetGlobalStringVariable("routed"), "yes");
}

} // namespace
