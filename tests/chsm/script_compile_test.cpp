// Statements compiled and run once: messages, results passing between nested
// calls, and refused statements.
#include "script_testing.h"

#include "kernel/mem_test_support.h"

#include "pkg/script/script.h"
#include "vix/kernel/random.h"
#include "vix/mem/memmanager.h"
#include "vix/reflect/ObjectFunctor.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using vix::ConstString;
using vix::script::CompiledScript;
using vix::script::CompileScript;
using vix::script::IntrinsicNameResolver;

// One row of the table. It holds bare pointers, so a text that is no literal must live in a global
// string for as long as the tests run.
struct StatementCase {
  const char* text;
  // The result of the compile alone. A row may hold true and still expect an error message, as
  // with an argument that cannot be converted.
  bool compiles;
  const char* printed; // expected output of compile and one run
};

// Cases are named by their statement text.
void PrintTo(const StatementCase& c, std::ostream* os) { *os << c.text; }

// String results that do not fit the result buffer, left unread and read,
// then results of every size.
const std::string kTooLongText =
    "Probe:Echo(\"" + std::string(300, 'x') + "\"), Probe:TakeFloat(Math:Add(1, 2)), " +
    "Probe:TakeBool(Script:CompareString(Probe:Echo(\"" + std::string(300, 'y') + "\"), \"y\")), " +
    "Probe:TakeBool(Script:Not(0)), Script:Print(Probe:Echo(\"fits\"))";
// Points into the string above and so has to be defined after it: globals of one file are set up
// in the order they are written.
const char* const kTooLong = kTooLongText.c_str();
// A text that does not come whole is printed as an empty line.
const std::string kPrintCutText = "Script:Print(Probe:Echo(\"" + std::string(300, 'z') + "\"))";

class StatementTable : public ::testing::TestWithParam<StatementCase> {};

// Compiles and runs one statement with the output captured throughout, then compares everything
// printed with the row, character by character. Messages of the compile and output of the run are
// therefore checked together and in their order.
TEST_P(StatementTable, CompilesAndRuns) {
  scripttest::InitializeClassesOnce();
  const StatementCase& c = GetParam();
  testing::internal::CaptureStdout();
  // Declared outside the inner block, so it outlives the script compiled with it.
  scripttest::ProbeResolver resolver;
  bool compiled;
  {
    CompiledScript script;
    compiled = CompileScript(&resolver, c.text, &script);
    if (compiled) {
      // An EXPECT, because an ASSERT would leave the test here with the output still captured, and
      // the next capture would then stop the program.
      EXPECT_TRUE(script.Execute());
    }
  }
  // Read after the block has closed, so anything printed while the script is destroyed would count
  // as well.
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(compiled, c.compiles) << c.text;
  EXPECT_EQ(printed, c.printed) << c.text;
}

// Rows with nested calls can be worked out by hand: Subtract(Note(5), Add(Note(2), Note(1)))
// prints 5, 2 and 1 in that order and gives 5 - (2 + 1) = 2. An error that is printed twice is
// expected twice. In the long row the first string of 300 characters is never read and gives no
// message; the second is cut short when it is read, so the comparison with "y" gives 0, and the
// calls after it still work.
INSTANTIATE_TEST_SUITE_P(
    Statements, StatementTable,
    ::testing::Values(
        StatementCase{"Script:Print(\"hello\")", true, "hello\n"},
        StatementCase{"Script:Print(\"a\"), Script:Print(\"b\")", true, "a\nb\n"},
        StatementCase{"Script:Print(\"a\") Script:Print(\"b\")", true, "a\nb\n"},
        StatementCase{"", true,
                      "WTF - why are is allocating 0 functions failing?? did it always fail, or "
                      "is this new ??\n"},
        StatementCase{"Script:NoSuch()", false,
                      "ERROR: Could not find functor: NoSuch in class ScriptIntrinsicExecutor\n"},
        StatementCase{"Script:Not()", false,
                      "Script::EvaluateFunction(Not): expected 1 parameters, only 0 provided\n"},
        StatementCase{"Script:Not(true, false)", false,
                      "Script::EvaluateFunction(Not): expected 1 parameters, more provided\n"},
        StatementCase{"Print(\"x\")", false,
                      "ERROR: Unexpected '(' -- Did you forget a ':'? -- Check your functor names.\n"
                      "WTF - why are is allocating 0 functions failing?? did it always fail, or "
                      "is this new ??\n"
                      "ERROR: Unexpected '(' -- Did you forget a ':'? -- Check your functor names.\n"},
        StatementCase{"Nobody:Print(\"x\")", false,
                      "ERROR: ScriptSelfContext needed to resolve 'Nobody' in scripts!\n"
                      "ERROR: ScriptSelfContext needed to resolve 'Nobody' in scripts!\n"},
        StatementCase{"Entity:Print(\"x\")", false,
                      "ERROR: ScriptSelfContext needed to resolve 'Entity' in scripts!\n"
                      "ERROR: ScriptSelfContext needed to resolve 'Entity' in scripts!\n"},
        StatementCase{"Scene:Print(\"x\")", false,
                      "ERROR: Could not resolve 'Scene' in scripts!\n"
                      "ERROR: Could not resolve 'Scene' in scripts!\n"},
        // A comma inside quotes splits the literal.
        StatementCase{"Script:Print(\"a,b\")", false,
                      "Script::EvaluateFunction(Print): expected 1 parameters, more provided\n"},
        StatementCase{"Probe:TakeFloat(Math:Add(1, 2))", true, "float 3\n"},
        StatementCase{"Probe:TakeBool(Script:CompareString(\"ab\", \"ab\"))", true, "bool 1\n"},
        StatementCase{"Probe:TakeBool(Script:Not(Math:Less(2, 2)))", true, "bool 1\n"},
        StatementCase{"Probe:TakeFloat(Math:GetY(Math:AddVector3(1 2 3, 4 5 6)))", true, "float 7\n"},
        StatementCase{"Probe:TakeFloat(Math:Add4(1, 2, 3, 4))", true, "float 10\n"},
        StatementCase{"Probe:TakeFloat(Script:IntToReal(7))", true, "float 7\n"},
        // Nested calls run depth first, left to right, each result going to
        // its own argument.
        StatementCase{"Probe:TakeFloat(Math:Subtract(Probe:Note(5), Math:Add(Probe:Note(2), Probe:Note(1)))), "
                      "Probe:Note(Probe:Note(9))",
                      true, "note 5\nnote 2\nnote 1\nfloat 2\nnote 9\nnote 9\n"},
        StatementCase{"Probe:TakeInt(Probe:EchoInt(-7)), Probe:TakeFloat(Script:IntToReal(Probe:EchoInt(40000)))",
                      true, "int -7\nfloat 40000\n"},
        StatementCase{"Probe:TakeFloat(Math:RandFloatRange(3, 1))", true,
                      "ERROR: Math:RandFloatRange: max 1.000000 is below min 3.000000\nfloat 3\n"},
        StatementCase{"Probe:TakeFloat(Math:RandFloatRange(2, 2))", true, "float 2\n"},
        StatementCase{"Script:Stop()", true, "ERROR: Script:Stop needs a running script\n"},
        StatementCase{"Script:Wait(false)", true, "ERROR: Script:Wait needs a running script\n"},
        StatementCase{"Script:Not(maybe)", true,
                      "ERROR: Script function Not: cannot convert argument 'maybe'\n"},
        StatementCase{"Script:Print(\"%s%n\")", true, "%s%n\n"},
        StatementCase{"Probe:TakeObject(Probe:Me())", true, "object probe\n"},
        StatementCase{"Probe:TakeVector(Math:NormalVector3(0 0 5))", true, "vector 0 0 1\n"},
        StatementCase{"Probe:TakeFloat(2.5), Probe:TakeBool(1)", true, "float 2.5\nbool 1\n"},
        StatementCase{"Script:Print(Probe:Echo(\"echo\"))", true, "echo\n"},
        // A string result nobody reads leaves nothing behind for the next.
        StatementCase{"Probe:Echo(\"twice\"), Script:Print(Probe:Echo(\"twice\"))", true, "twice\n"},
        StatementCase{"Script:Print(Probe:Echo(\"same\")), Script:Print(Probe:Echo(\"same\"))", true,
                      "same\nsame\n"},
        // Results without strings share the layers; a string between them
        // and a result read as the wrong kind leave the next ones whole.
        StatementCase{"Probe:TakeFloat(Math:Add(1, 2)), Script:Print(Probe:Echo(\"mid\")), "
                      "Probe:TakeVector(Math:ScaleVector3(0 1 0, Math:Add(1, 1)))",
                      true, "float 3\nmid\nvector 0 2 0\n"},
        StatementCase{"Math:Add(1, 2), Probe:TakeVector(Math:Add(1, 2)), Probe:TakeFloat(Math:GetZ(0 0 4)), "
                      "Script:Print(Probe:Echo(\"after\"))",
                      true, "vector 0 0 0\nfloat 4\nafter\n"},
        StatementCase{kTooLong, true,
                      "float 3\nERROR: BinaryDeserializer:: string of 300 characters cut short\n"
                      "bool 0\nbool 1\nfits\n"},
        StatementCase{kPrintCutText.c_str(), true,
                      "ERROR: BinaryDeserializer:: string of 300 characters cut short\n\n"}));

TEST(CompiledScriptTest, AnOpenCallCompilesButNeverRuns) {
  scripttest::InitializeClassesOnce();
  IntrinsicNameResolver resolver;
  CompiledScript script;
  testing::internal::CaptureStdout();
  // The closing bracket is missing. The compile reports success and only the run refuses, without
  // a message, so a caller has to look at the result of Execute as well.
  EXPECT_TRUE(CompileScript(&resolver, "Script:Print(\"x\"", &script));
  EXPECT_FALSE(script.Execute());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(CompiledScriptTest, TheCompileKeepsItsLiteralsInATemporaryFrameState) {
  scripttest::InitializeClassesOnce();
  vix::CFrameZone& frame = vix::GetCurrentMemoryManager()->GetFrameZone();
  // The temporary end moves down as memory is taken, so a lower value means that something is
  // held, and the same value that all of it was given back.
  const uintptr_t before = frame.TemporaryEnd();
  {
    vix::script::ScriptAllocator allocator;
    // Constructing the allocator makes it the current one; its destructor sets the context back to
    // null and gives the frame memory back.
    EXPECT_EQ(vix::script::ScriptAllocatorContext::GetContext()->mpAllocator, &allocator);
    EXPECT_LT(frame.TemporaryEnd(), before); // the state's record
  }
  EXPECT_EQ(vix::script::ScriptAllocatorContext::GetContext(), nullptr);
  EXPECT_EQ(frame.TemporaryEnd(), before);
  // Whatever the compile does with its literals, the frame zone is as it was.
  scripttest::ProbeResolver resolver;
  // A whole statement, a call left open, a call with two arguments where the others pass one, and
  // an open call around a closed one: the compile ends in different ways, and each has to give its
  // memory back.
  for (const char* text : {"Probe:TakeFloat(2.5), Probe:TakeVector(1 2 3)", "Probe:TakeFloat(2.5",
                           "Probe:TakeFloat(1, 2)", "Probe:TakeVector(Math:ScaleVector3(1 2 3, 2)"}) {
    CompiledScript script;
    testing::internal::CaptureStdout();
    // The result is ignored on purpose, as the state left behind must be the same whether the
    // statement is taken or refused.
    CompileScript(&resolver, text, &script);
    testing::internal::GetCapturedStdout();
    // Checked while the script is still alive, so what a compiled script keeps cannot lie in the
    // temporary frame memory.
    EXPECT_EQ(frame.TemporaryEnd(), before) << text;
    EXPECT_EQ(vix::script::ScriptAllocatorContext::GetContext(), nullptr) << text;
  }
}

// A level runs its statements with its own memory current and ends with
// them: what a result took there must be given back by the time the statement
// has run, whether the string was read or left unread.
TEST(CompiledScriptTest, AStatementKeepsNoMemoryOfTheLevelItRanIn) {
  scripttest::InitializeClassesOnce();
  scripttest::ProbeResolver resolver;
  for (const char* text : {"Probe:Echo(\"left\")", "Script:Print(Probe:Echo(\"read\"))",
                           "Probe:TakeFloat(Math:Add(1, 2)), Probe:Echo(\"last\")",
                           "Probe:TakeBool(Script:CompareString(Probe:Echo(\"a\"), \"a\"))"}) {
    CompiledScript script;
    // Compiled before the level's memory becomes current, so the count below covers what the run
    // took and not what the script itself is made of. An ASSERT is fine here, since the capture
    // has not started.
    ASSERT_TRUE(CompileScript(&resolver, text, &script)) << text;
    memtest::OwnManager level(true);
    bool ran = false;
    int held = 0;
    testing::internal::CaptureStdout();
    {
      // Makes the level's memory current up to the closing brace; what Execute allocates through
      // the current manager comes from there.
      memtest::CurrentManagerScope current(level.mManager);
      ran = script.Execute();
      vix::IZoneManager* list = level.mManager.GetListZoneManager();
      // Counted right after the run, with the script still alive: a block that waited for the
      // script's destructor would be found here.
      for (auto it = list->BlocksBegin(); it != list->BlocksEnd(); ++it)
        ++held;
    }
    testing::internal::GetCapturedStdout();
    // The results are carried out of the block, so a failed check neither allocates from the
    // level's memory nor prints into the capture.
    EXPECT_TRUE(ran) << text;
    EXPECT_EQ(held, 0) << text;
  }
}

// Objects pass between calls by their place in a table: the table is
// emptied when a run ends, so it does not grow with every object a long
// session's statements ever passed.
TEST(CompiledScriptTest, ARunForgetsTheObjectsItsResultsPassed) {
  scripttest::InitializeClassesOnce();
  scripttest::ProbeResolver resolver;
  CompiledScript script;
  ASSERT_TRUE(CompileScript(&resolver, "Probe:TakeObject(Probe:Me()), Probe:TakeObject(Probe:Me())", &script));
  testing::internal::CaptureStdout();
  // Two runs, because emptying the table must not harm the script: the second run has to store its
  // objects anew and find them again, not use places remembered from the first.
  for (int run = 0; run < 2; ++run) {
    EXPECT_TRUE(script.Execute());
    // Each run passes two objects, and none may be left once Execute has returned.
    EXPECT_EQ(vix::script::ResultObjectCount(), 0u) << "run " << run;
  }
  // Each call still takes the probe itself, in the second run as in the first.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "object probe\nobject probe\nobject probe\nobject probe\n");
}

TEST(CompiledScriptTest, CompileAndRunOnce) {
  scripttest::InitializeClassesOnce();
  testing::internal::CaptureStdout();
  EXPECT_TRUE(vix::script::CompileAndRunScript("Script:Print(\"once\")"));
  // A statement that does not compile is not run, and the call answers false.
  EXPECT_FALSE(vix::script::CompileAndRunScript("Script:Nope()"));
  std::string printed = testing::internal::GetCapturedStdout();
  // Only the first five characters are compared, the length of "once" and its line end, because
  // the refused statement prints an error of its own behind them.
  EXPECT_EQ(printed.substr(0, 5), "once\n");
}

TEST(CompiledScriptTest, ARunRepeatsWithFreshNestedResults) {
  scripttest::InitializeClassesOnce();
  IntrinsicNameResolver resolver;
  CompiledScript script;
  scripttest::ProbeResolver probe_resolver;
  ASSERT_TRUE(CompileScript(&probe_resolver, "Probe:TakeVector(Math:ScaleVector3(1 2 3, 2))", &script));
  testing::internal::CaptureStdout();
  EXPECT_TRUE(script.Execute());
  // The nested call has to work from the literals again: 2 times (1 2 3) is (2 4 6) both times. A
  // first result left in place of its input would show here as other numbers, such as 4 8 12.
  EXPECT_TRUE(script.Execute());
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed, "vector 2 4 6\nvector 2 4 6\n");
}

TEST(IntrinsicMathTest, Values) {
  auto& m = vix::script::MathIntrinsicExecutor::Instance();
  vix::TVector3<float> y = m.YUpFromBankAngle(90);
  // Checked with a tolerance, since 90 degrees has no exact value in radians and the sine and
  // cosine come out slightly off. The angle 0 below has no such error and is compared exactly.
  EXPECT_NEAR(y.x, 1.0f, 1e-4f);
  EXPECT_NEAR(y.y, 0.0f, 1e-4f);
  vix::TVector3<float> z = m.ZUpFromSpinAngle(0);
  EXPECT_EQ(z, vix::TVector3<float>(0, 0, 1));
  // Equal values are not less: the comparison is strict.
  EXPECT_FALSE(m.Less(1, 1));
  // The points differ only in z, so the distance is 5 - 3 = 2.
  EXPECT_FLOAT_EQ(m.DistanceVector3({1, 2, 3}, {1, 2, 5}), 2.0f);
  // A fixed seed gives the same 20000 numbers in each run of the test, so a failure can be
  // repeated.
  vix::SRand(1);
  for (int i = 0; i < 20000; ++i) {
    float r = vix::script::RandFloat();
    ASSERT_GE(r, 0.0f);
    // The upper end belongs to the range: a draw of 30000 to 30002 gives exactly 1, as the next
    // test works out.
    ASSERT_LE(r, 1.0f);
  }
}

TEST(IntrinsicMathTest, RandFloatFollowsTheEngineSequence) {
  vix::SRand(7);
  int n = vix::Rand();
  // Draws above 30002 are thrown away. The 30003 numbers from 0 to 30002 split into 10001 groups
  // of three, so each result is equally likely; 30003 would already give 1.0001.
  while (n > 30002)
    n = vix::Rand();
  // The division by 3 is done in whole numbers and drops the rest: 5 gives 1 and so 0.0001, 30002
  // gives 10000 and so 1.
  float expected = float(n / 3) / 10000.0f;
  // Seeded again so that RandFloat starts at the same place in the sequence as the loop above did.
  // It must use the same draws and the same arithmetic, which is why the results are compared
  // exactly.
  vix::SRand(7);
  EXPECT_EQ(vix::script::RandFloat(), expected);
}

TEST(IntrinsicClassesTest, FunctorsRegisteredInOrder) {
  // The class set-up has to come first, as the lookups below search the descriptions of the
  // classes.
  scripttest::InitializeClassesOnce();
  const char* script_names[] = {"Print", "Not", "StopIf", "GotoIf", "Goto",
                                "Precondition", "Stop", "Wait", "IntToReal", "CompareString"};
  const auto& sd = vix::script::ScriptIntrinsicExecutor::GetClassStatic()->Description();
  // Each name is looked up by itself and printed on failure, so one missing functor does not hide
  // another. Scripts call these functors by name, so a renamed one breaks the statements that use
  // it.
  for (const char* name : script_names)
    EXPECT_NE(sd.FindFunctor(name), nullptr) << name;
  const char* math_names[] = {"RandFloat", "RandFloatRange", "RandVector3", "SubtractVector3",
                              "AddVector3", "NormalVector3", "ScaleVector3", "DistanceVector3",
                              "Less", "YUpFromBankAngle", "ZUpFromSpinAngle", "Add", "Add4",
                              "Subtract", "GetX", "GetY", "GetZ"};
  const auto& md = vix::script::MathIntrinsicExecutor::GetClassStatic()->Description();
  for (const char* name : math_names)
    EXPECT_NE(md.FindFunctor(name), nullptr) << name;
}

} // namespace
